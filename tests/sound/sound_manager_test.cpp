// The sound manager over the headless kit: what it asks of the kit, and
// what the mixed stream then holds.
#include "engine/foundation/file_system.h"
#include "engine/foundation/sound_manager.h"
#include "engine/frame/globals.h"
#include "platform/common/mixer.h"
#include "platform/headless.h"
#include "platform/headless_sound.h"
#include "platform/os.h"
#include "platform/sound.h"
#include "tests/sound/tracker_module.h"
#include "tests/support/zip_fixture.h"
#include "tools/common/sound_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace snd = plat::sound;
using snd::detail::channel;

const char16_t* const THEME = u"music\\theme.xm";
const char16_t* const CLICK = u"sounds\\click.wav";

std::string text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// Pulls that many stereo frames from the mixer and returns the loudest point of either side.
// Pulling also moves the playing songs and effects on, so a call made only for its side effect is
// a way to let time pass. The cast to int comes before abs so that -32768 gives 32768 instead of a
// value that no longer fits.
int peak(int frames) {
    std::vector<int16_t> buf(static_cast<size_t>(frames) * 2);
    snd::headless::pull(buf.data(), frames);
    int m = 0;
    for (int16_t x : buf) m = std::max(m, std::abs(static_cast<int>(x)));
    return m;
}

class Manager : public ::testing::Test {
protected:
    void SetUp() override {
        // The headless kit's failure setting and counters are global and outlive a test, so each
        // test starts by clearing them.
        snd::headless::failOpens(0);
        snd::headless::resetCounters();
        // The demo set as the build packs it, plus loose fixtures per test.
        folder.put("data.zip", testzip::readFile(std::string(QUILLON_BIN_DIR) + "/data.zip"));
        files = std::make_unique<FileSystem>();
        fileSystem = files.get();
    }
    void TearDown() override {
        // The manager goes first: its destructor closes the kit, and the global file system is
        // still in place while it runs.
        manager.reset();
        fileSystem = nullptr;
        files.reset();
        snd::close();
    }
    // Assignment builds the new manager before it destroys the old one. A test that calls this
    // again must reset manager first, or the old destructor would close the kit after the new
    // manager already exists.
    SoundManager& make() {
        manager = std::make_unique<SoundManager>();
        return *manager;
    }
    // Names use forward slashes here, while the manager asks for the same file with backslashes.
    // Files may be added after the manager has started; a later read still finds them.
    void putLoose(const std::string& name, const std::vector<uint8_t>& bytes) { folder.put(name, text(bytes)); }

    // Declared first, so it is destroyed last, after the file system that reads from it.
    testzip::ProgramFolder folder;
    std::unique_ptr<FileSystem> files;
    std::unique_ptr<SoundManager> manager;
};

TEST_F(Manager, NewManagerIsStoppedWithFullVolumes) {
    SoundManager& m = make();
    EXPECT_EQ(m.started, 0);
    EXPECT_EQ(m.musicVolume(), 256);
    EXPECT_EQ(m.effectsVolume(), 256);
    EXPECT_EQ(m.song, nullptr);
    EXPECT_EQ(m.musicName, nullptr);
    EXPECT_EQ(m.samples.capacity, 4);
    EXPECT_FALSE(snd::isOpen());
    EXPECT_EQ(m.playEffect(CLICK, 256, -1, 0), -1);
    m.playMusic(THEME, 256);
    EXPECT_EQ(m.song, nullptr);
    EXPECT_EQ(m.musicName, nullptr);  // not remembered while stopped
}

TEST_F(Manager, ConfigureStartsTheKitWithTheTableRow) {
    struct Row {
        int setting, mixer, rate;
    } rows[] = {
        {0, snd::MIXER_MONO_NEAREST, 11025},   {1, snd::MIXER_MONO_NEAREST, 22050},
        {2, snd::MIXER_MONO_LINEAR, 22050},    {3, snd::MIXER_STEREO_NEAREST, 22050},
        {4, snd::MIXER_STEREO_LINEAR, 44100},
    };
    for (const Row& r : rows) {
        SoundManager& m = make();
        m.configure(r.setting, 256, 256);
        auto out = snd::detail::output();
        EXPECT_EQ(m.started, 1);
        EXPECT_TRUE(out.open);
        EXPECT_EQ(out.mixer, r.mixer) << "row " << r.setting;
        EXPECT_EQ(out.rate, r.rate) << "row " << r.setting;
        EXPECT_EQ(out.channels, 48);
        EXPECT_EQ(out.flags, 2u);
        EXPECT_EQ(out.bufferMs, 75);
        manager.reset();
        EXPECT_FALSE(snd::isOpen());  // the destructor closes the kit
    }
}

// With both volumes at zero the setting is stored but the kit is never asked to open. Raising
// either volume later starts the output with the stored row, here row 3 at 22050 Hz.
TEST_F(Manager, SilentConfigurationDoesNotStart) {
    SoundManager& m = make();
    m.configure(3, 0, 0);
    EXPECT_EQ(m.started, 0);
    EXPECT_EQ(m.outputSetting, 3);
    EXPECT_EQ(snd::headless::openAttempts(), 0);
    m.setEffectsVolume(10);
    EXPECT_EQ(m.started, 1);
    EXPECT_EQ(snd::detail::output().rate, 22050);
}

// Each failed open but the last is followed by a 100 ms wait. Three failures give 4 attempts and
// 300 ms; 25 failures stop at 20 attempts with 19 waits, 1900 ms. Even then started is 1, so
// started alone does not mean that a device is open.
TEST_F(Manager, StartRetriesTwentyTimesThenRunsSilently) {
    struct Case {
        int failures, attempts;
        uint32_t slept;
        bool open;
    } cases[] = {{0, 1, 0, true}, {3, 4, 300, true}, {19, 20, 1900, true}, {25, 20, 1900, false}};
    for (const Case& c : cases) {
        snd::headless::resetCounters();
        snd::headless::failOpens(c.failures);
        // A fixed tick makes the difference read below equal to the time spent waiting between
        // attempts.
        plat::headless::setTick(5000);
        SoundManager& m = make();
        m.configure(2, 256, 256);
        EXPECT_EQ(snd::headless::openAttempts(), c.attempts) << c.failures;
        EXPECT_EQ(plat::tickCount() - 5000, c.slept) << c.failures;
        EXPECT_EQ(m.started, 1) << c.failures;
        EXPECT_EQ(snd::isOpen(), c.open) << c.failures;
        // Without a device every call fails quietly.
        EXPECT_EQ(m.playEffect(CLICK, 256, 40, 0), 40);
        m.playMusic(THEME, 256);
        EXPECT_EQ(m.song != nullptr, c.open);
        EXPECT_EQ(channel(40).active, c.open);
        manager.reset();
    }
    // The last case asks for more failures than the manager makes attempts, so the setting is
    // cleared again here.
    snd::headless::failOpens(0);
}

TEST_F(Manager, BothVolumesZeroCloseAndMusicVolumeReplaysTheSong) {
    SoundManager& m = make();
    m.configure(2, 256, 256);
    m.playMusic(THEME, 200);
    ASSERT_NE(m.song, nullptr);
    EXPECT_GT(peak(11025), 1000);
    // Music volume zero frees the song instead of playing it silently. The name and the base
    // volume stay, and the later rise to 128 replays the song from them.
    m.setMusicVolume(0);
    EXPECT_EQ(m.song, nullptr);
    EXPECT_EQ(snd::detail::liveSongs(), 0);
    EXPECT_TRUE(snd::isOpen());  // effects still on
    m.setEffectsVolume(0);
    EXPECT_EQ(m.started, 0);
    EXPECT_FALSE(snd::isOpen());
    ASSERT_NE(m.musicName, nullptr);
    EXPECT_EQ(std::u16string(m.musicName), THEME);

    m.setMusicVolume(128);
    EXPECT_EQ(m.started, 1);
    EXPECT_TRUE(snd::isOpen());
    ASSERT_NE(m.song, nullptr);
    EXPECT_TRUE(snd::detail::songPlaying(m.song));
    EXPECT_EQ(snd::detail::songVolume(m.song), 100);  // 200 x 128 / 256
    EXPECT_EQ(m.musicBaseVolume, 200);
    // The floor is half of the earlier one because the song's volume fell from 200 to 100.
    EXPECT_GT(peak(11025), 500);
}

TEST_F(Manager, SameSongIsNotRestarted) {
    SoundManager& m = make();
    m.configure(2, 256, 256);
    m.playMusic(THEME, 256);
    snd::Song* first = m.song;
    ASSERT_NE(first, nullptr);
    m.setMusicOrder(2);
    // At 22050 Hz this is a tenth of a second, enough to mix on from the new order without leaving
    // it.
    peak(2205);
    ASSERT_EQ(snd::detail::songPosition(first), 2);
    m.playMusic(u"music\\theme.xm", 100);  // an equal name in another string
    EXPECT_EQ(m.song, first);
    EXPECT_EQ(snd::detail::songPosition(first), 2);
    // The second call asked for 100 and was ignored as a whole: a song that is already playing
    // keeps its volume as well as its place.
    EXPECT_EQ(snd::detail::songVolume(first), 256);
    EXPECT_EQ(snd::detail::liveSongs(), 1);
}

TEST_F(Manager, MusicVolumeScalesTheBaseVolume) {
    SoundManager& m = make();
    m.configure(2, 128, 256);
    m.playMusic(THEME, 200);
    ASSERT_NE(m.song, nullptr);
    EXPECT_EQ(snd::songType(m.song), snd::SONG_XM);
    EXPECT_EQ(snd::detail::songVolume(m.song), 100);
    m.setMusicVolume(64);
    EXPECT_EQ(snd::detail::songVolume(m.song), 50);
    // The music volume is not capped at 256, and the division drops the fraction: 234.375 becomes
    // 234.
    m.setMusicVolume(300);
    EXPECT_EQ(snd::detail::songVolume(m.song), 234);  // 200 x 300 / 256
    m.stopMusic();
    EXPECT_EQ(m.song, nullptr);
    EXPECT_NE(m.musicName, nullptr);
    EXPECT_EQ(peak(4410), 0);
    // A second stop with no song must be harmless.
    m.stopMusic();
}

TEST_F(Manager, TrackerModuleGetsTheWiderPanSeparation) {
    putLoose("music/left.mod", soundtest::leftOnlyMod());
    SoundManager& m = make();
    m.configure(4, 256, 256);  // a stereo row
    m.playMusic(u"music\\left.mod", 256);
    ASSERT_NE(m.song, nullptr);
    EXPECT_EQ(snd::songType(m.song), snd::SONG_MOD);
    // A quarter of a second at the 44100 Hz of row 4, two points per frame.
    std::vector<int16_t> buf(2 * 11025);
    snd::headless::pull(buf.data(), 11025);
    double left = 0, right = 0;
    for (size_t i = 0; i < buf.size(); i += 2) {
        left += std::abs(buf[i]);
        right += std::abs(buf[i + 1]);
    }
    // 85 % separation: the hard-left channel leaks (1 - 0.85) / 2 to the right.
    ASSERT_GT(right, 0);
    // The left side gets (1 + 0.85) / 2 = 0.925 and the right 0.075, a ratio of about 12.3. On a
    // mono row both sides would be equal and the ratio 1.
    EXPECT_NEAR(left / right, 1.85 / 0.15, 1.0);
}

TEST_F(Manager, FailedSongLoadKeepsNoFreedHandle) {
    // Two kinds of failure are covered: a file that does not exist, and one that is read but is no
    // song.
    putLoose("music/broken.xm", std::vector<uint8_t>(400, 0x33));
    SoundManager& m = make();
    m.configure(2, 256, 256);
    for (const char16_t* next : {u"music\\missing.xm", u"music\\broken.xm"}) {
        // The theme is started anew in each pass so that the failing load has a live song to
        // replace. The old song must be gone afterwards, while the name remembered is that of the
        // song that failed.
        m.playMusic(THEME, 256);
        ASSERT_NE(m.song, nullptr);
        m.playMusic(next, 256);
        EXPECT_EQ(m.song, nullptr);
        EXPECT_EQ(snd::detail::liveSongs(), 0);
        EXPECT_EQ(std::u16string(m.musicName), next);
        EXPECT_EQ(peak(2205), 0);
        // Calls that use the song must find none.
        m.setMusicOrder(1);
        m.setMusicVolume(200);
        m.stopMusic();
    }
}

// A preloaded song starts later without being read again: its file may
// be gone by then. Other songs may play while it waits.
TEST_F(Manager, PreloadedSongStartsWithoutTheFile) {
    const std::string path = folder.path() + "/music/left.mod";
    putLoose("music/left.mod", soundtest::leftOnlyMod());
    SoundManager& m = make();
    m.configure(4, 256, 256);
    m.playMusic(THEME, 256);
    m.preloadMusic(u"music\\left.mod");
    EXPECT_EQ(snd::detail::liveSongs(), 2);
    EXPECT_NE(snd::songType(m.song), snd::SONG_MOD);  // the theme plays on
    // This must succeed, or the start below could read the file again and the test would prove
    // nothing.
    ASSERT_EQ(std::remove(path.c_str()), 0);
    m.stopMusic();
    m.playMusic(u"music\\left.mod", 256);
    ASSERT_NE(m.song, nullptr);
    EXPECT_EQ(snd::songType(m.song), snd::SONG_MOD);
    EXPECT_GT(peak(2205), 0);
    // The waiting song became the current one instead of being loaded a second time, and the theme
    // was freed by the stop.
    EXPECT_EQ(snd::detail::liveSongs(), 1);

    // The file is put back because the later preloads have to read it.
    putLoose("music/left.mod", soundtest::leftOnlyMod());
    m.preloadMusic(u"music\\left.mod");  // already playing: nothing more
    EXPECT_EQ(snd::detail::liveSongs(), 1);
    m.stopMusic();
    m.preloadMusic(u"music\\left.mod");
    m.playMusic(THEME, 256);  // another song: the preloaded one waits on
    EXPECT_EQ(snd::detail::liveSongs(), 2);
    m.dropPreloadedMusic();
    EXPECT_EQ(snd::detail::liveSongs(), 1);
    m.preloadMusic(u"music\\left.mod");
    m.configure(4, 0, 0);  // the output closes and takes the waiting song with it
    EXPECT_EQ(snd::detail::liveSongs(), 0);
}

TEST_F(Manager, EffectVolumeIsScaledByTheEffectsVolume) {
    SoundManager& m = make();
    m.configure(2, 256, 128);
    EXPECT_EQ(m.playEffect(CLICK, 128, 5, 0), 5);
    // 128 x 128 / 256 = 64.
    EXPECT_EQ(channel(5).volume, 64);
    EXPECT_FALSE(channel(5).paused);
    EXPECT_EQ(channel(5).loopMode, snd::LOOP_OFF);
    m.setEffectsVolume(0);
    EXPECT_EQ(m.started, 1);  // the music keeps the output on
    // Muted effects return -1 even for a named channel, unlike a missing file, which returns the
    // channel.
    EXPECT_EQ(m.playEffect(CLICK, 128, 6, 0), -1);
    EXPECT_FALSE(channel(6).active);
}

TEST_F(Manager, EffectChannelsAndLooping) {
    SoundManager& m = make();
    // The music is off, so what is heard below comes from effects alone, and muting the effects
    // later stops the output.
    m.configure(2, 0, 256);
    EXPECT_EQ(m.playEffect(u"sounds\\cars\\engine1.wav", 200, 40, 1), 40);
    EXPECT_EQ(channel(40).loopMode, snd::LOOP_NORMAL);
    EXPECT_EQ(channel(40).volume, 200);
    EXPECT_EQ(m.playEffect(CLICK, 256, -1, 0), -1);  // the kit's pick is not returned
    EXPECT_TRUE(channel(0).active);
    m.setChannelFrequency(40, 33075);
    EXPECT_EQ(channel(40).frequency, 33075);
    // Unlike the music volume, a channel volume is capped: 300 ends as 256. The result is 1 while
    // started and 0 once stopped.
    EXPECT_EQ(m.setChannelVolume(40, 300), 1);
    EXPECT_EQ(channel(40).volume, 256);
    m.setEffectsVolume(64);
    EXPECT_EQ(m.setChannelVolume(40, 128), 1);
    // 128 x 64 / 256 = 32.
    EXPECT_EQ(channel(40).volume, 32);
    EXPECT_GT(peak(11025), 100);  // the engine loop is heard
    m.setEffectsVolume(0);
    EXPECT_EQ(m.started, 0);
    EXPECT_EQ(m.setChannelVolume(40, 128), 0);
}

TEST_F(Manager, SameEffectLoadsOnce) {
    SoundManager& m = make();
    m.configure(2, 256, 256);
    m.playEffect(CLICK, 256, -1, 0);
    m.playEffect(u"sounds\\click.wav", 256, -1, 0);
    m.preloadSample(CLICK);
    EXPECT_EQ(m.samples.length, 1);
    EXPECT_EQ(snd::detail::liveSamples(), 1);
    m.preloadSample(u"sounds\\confirm.wav");
    EXPECT_EQ(m.samples.length, 2);
    // The return value is the number of entries dropped, and the kit's samples are freed with
    // them.
    EXPECT_EQ(m.clearSamples(), 2);
    EXPECT_EQ(m.samples.length, 0);
    EXPECT_EQ(snd::detail::liveSamples(), 0);
}

// A failed load leaves an entry with a null sample, which stops further lookups under that name. A
// file that appears later stays unheard until the cache is emptied.
TEST_F(Manager, MissingEffectIsCachedAndNotLookedForAgain) {
    SoundManager& m = make();
    m.configure(2, 256, 256);
    EXPECT_EQ(m.playEffect(u"sounds\\late.wav", 256, 3, 0), 3);
    ASSERT_EQ(m.samples.length, 1);
    EXPECT_EQ(m.samples.at<SoundSample>(0)->sample, nullptr);
    EXPECT_FALSE(channel(3).active);
    putLoose("sounds/late.wav", soundwriter::wavFile(std::vector<int16_t>(100, 1000), 22050));
    m.playEffect(u"sounds\\late.wav", 256, 3, 0);
    EXPECT_EQ(m.samples.length, 1);
    EXPECT_FALSE(channel(3).active);
    // Once the output restarts the cache is gone and the file is found.
    m.setOutput(4);
    EXPECT_EQ(m.samples.length, 0);
    m.playEffect(u"sounds\\late.wav", 256, 3, 0);
    EXPECT_TRUE(channel(3).active);
}

TEST_F(Manager, BadEffectFilesAreSilentlyAbsent) {
    std::vector<uint8_t> good = soundwriter::wavFile(std::vector<int16_t>(200, 3000), 22050);
    std::vector<uint8_t> lying = good;
    // The two low bytes of the little-endian size change 400 into 65535, though only 400 bytes of
    // sound follow.
    lying[40] = 0xFF;  // data size far beyond the end
    lying[41] = 0xFF;
    putLoose("sounds/lying.wav", lying);
    // Thirty bytes end inside the header, before the data size at offset 40.
    putLoose("sounds/truncated.wav", std::vector<uint8_t>(good.begin(), good.begin() + 30));
    soundwriter::WavFormat adpcm;
    adpcm.format = 2;
    putLoose("sounds/adpcm.wav", soundwriter::wavFile(adpcm, std::vector<uint8_t>(64, 1)));
    // A valid song under an effect's name: the content decides, not the extension.
    putLoose("sounds/music.wav", soundwriter::xmFile(soundwriter::demoTheme()));
    SoundManager& m = make();
    m.configure(2, 0, 256);
    int ch = 10;
    for (const char16_t* name : {u"sounds\\lying.wav", u"sounds\\truncated.wav", u"sounds\\adpcm.wav",
                                 u"sounds\\music.wav"}) {
        // Each file gets its own channel, 10 to 13, and asks to loop, so a sound that started by
        // mistake would still be active and audible at the end.
        EXPECT_EQ(m.playEffect(name, 256, ch, 1), ch);
        EXPECT_FALSE(channel(ch).active);
        ++ch;
    }
    // All four failures are cached as entries, but none holds a sample in the kit.
    EXPECT_EQ(m.samples.length, 4);
    EXPECT_EQ(snd::detail::liveSamples(), 0);
    EXPECT_EQ(peak(2205), 0);
}

TEST_F(Manager, OutputChangeRestartsAndReplaysTheSong) {
    SoundManager& m = make();
    m.configure(2, 256, 256);
    m.playMusic(THEME, 256);
    m.preloadSample(CLICK);
    int attempts = snd::headless::openAttempts();
    m.setOutput(2);
    EXPECT_EQ(snd::headless::openAttempts(), attempts);  // unchanged: nothing
    // A changed setting costs exactly one more open. The sample cache is emptied and the song is
    // loaded and played again.
    m.configure(4, 256, 256);
    EXPECT_EQ(snd::headless::openAttempts(), attempts + 1);
    EXPECT_EQ(snd::detail::output().rate, 44100);
    EXPECT_EQ(m.samples.length, 0);
    ASSERT_NE(m.song, nullptr);
    EXPECT_TRUE(snd::detail::songPlaying(m.song));
    // Stopped, a new setting is only stored.
    m.configure(4, 0, 0);
    EXPECT_EQ(m.started, 0);
    m.setOutput(0);
    EXPECT_EQ(m.outputSetting, 0);
    EXPECT_FALSE(snd::isOpen());
}

}  // namespace
