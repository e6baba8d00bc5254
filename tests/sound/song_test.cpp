// Songs in the kit: our generated theme module, and small modules built
// for one behaviour each.
#include "platform/common/mixer.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"
#include "tests/sound/tracker_module.h"
#include "tools/common/sound_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

namespace snd = plat::sound;
using namespace soundwriter;

constexpr int RATE = 22050;
constexpr uint32_t LOOPED = snd::FROM_MEMORY | snd::LOOP_NORMAL;

// Keeps the two sides interleaved, left at even indices, so the result holds twice as many values
// as frames. Pulling RATE frames moves the songs on by one second.
std::vector<int16_t> pull(int frames) {
    std::vector<int16_t> buf(static_cast<size_t>(frames) * 2);
    snd::headless::pull(buf.data(), frames);
    return buf;
}

// Covers both sides at once, so a result of 0 means that left and right are both silent.
int peak(const std::vector<int16_t>& v) {
    int m = 0;
    for (int16_t x : v) m = std::max(m, std::abs(static_cast<int>(x)));
    return m;
}

// Gives null when the image or the mode is refused, or when the kit is closed.
snd::Song* load(const std::vector<uint8_t>& image, uint32_t mode = LOOPED) {
    return snd::loadSong(image.data(), static_cast<int32_t>(image.size()), mode);
}

// One held note over a 4-row pattern: about half a second at tempo 6 / 125.
XmSong shortSong() {
    XmSong s;
    s.channels = 2;
    XmInstrument tone;
    tone.name = "tone";
    // One cycle of a square wave, 32 points high and 32 low; looped, it sounds for as long as the
    // note is held.
    for (int i = 0; i < 64; ++i) tone.pcm.push_back(static_cast<int16_t>(i < 32 ? 12000 : -12000));
    tone.loop = true;
    s.instruments.push_back(tone);
    XmPattern p;
    p.rows = 4;
    // Four rows times two channels; the size has to follow both numbers if either changes.
    p.cells.resize(8);
    // The first row of the first channel. The remaining cells stay blank, so nothing cuts the note
    // short.
    p.cells[0] = {49, 1, 0, 0, 0};
    s.patterns.push_back(p);
    // A single order, so the song reaches its end after one pass: 4 rows * 6 ticks * 20 ms = 0.48
    // s.
    s.orders = {0};
    return s;
}

// Opens the stereo mixer for each test and builds the theme as an image only; each test loads its
// own song from it, and the close frees what is left.
class Songs : public ::testing::Test {
protected:
    void SetUp() override {
        snd::headless::failOpens(0);
        ASSERT_TRUE(snd::selectMixer(snd::MIXER_STEREO_LINEAR));
        ASSERT_TRUE(snd::open(RATE, 48, 2));
        theme = xmFile(demoTheme());
    }
    void TearDown() override { snd::close(); }
    std::vector<uint8_t> theme;
};

TEST_F(Songs, ThemeLoadsPlaysAndJumpsToAnOrder) {
    snd::Song* song = load(theme);
    ASSERT_NE(song, nullptr);
    EXPECT_EQ(snd::songType(song), snd::SONG_XM);
    EXPECT_EQ(snd::detail::songOrderCount(song), 5);
    EXPECT_EQ(peak(pull(RATE / 4)), 0);  // loaded, not yet playing
    ASSERT_TRUE(snd::playSong(song));
    EXPECT_TRUE(snd::detail::songPlaying(song));
    EXPECT_GT(peak(pull(RATE)), 4000);
    EXPECT_EQ(snd::detail::songPosition(song), 0);
    ASSERT_TRUE(snd::setSongOrder(song, 3));
    // Lets the player run after the jump before its position is read.
    pull(RATE / 10);
    EXPECT_EQ(snd::detail::songPosition(song), 3);
    // Five orders make 0 to 4 the valid range. A refused jump must leave the position where it
    // was, at 3.
    EXPECT_FALSE(snd::setSongOrder(song, 5));
    EXPECT_FALSE(snd::setSongOrder(song, -1));
    EXPECT_EQ(snd::detail::songPosition(song), 3);
}

TEST_F(Songs, MasterVolumeScalesTheMix) {
    snd::Song* song = load(theme);
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(snd::playSong(song));
    std::vector<int16_t> full = pull(RATE / 2);
    // Stopping ends the player; playing again starts from the top.
    ASSERT_TRUE(snd::stopAllSongs());
    EXPECT_FALSE(snd::detail::songPlaying(song));
    EXPECT_EQ(peak(pull(RATE / 4)), 0);
    // Set while the song is stopped; the volume has to last into the next play.
    ASSERT_TRUE(snd::setSongVolume(song, 128));
    ASSERT_TRUE(snd::playSong(song));
    std::vector<int16_t> half = pull(RATE / 2);
    // Guards the comparison below, which two silent runs would also pass.
    ASSERT_GT(peak(full), 4000);
    // An exact match needs the second play to repeat the first from its very start. The shift
    // rounds down, so -3 becomes -2, where a division would give -1.
    for (size_t i = 0; i < full.size(); ++i) ASSERT_EQ(half[i], (full[i] * 128) >> 8) << i;
    ASSERT_TRUE(snd::setSongVolume(song, 0));
    EXPECT_EQ(peak(pull(RATE / 4)), 0);
    EXPECT_EQ(snd::detail::songVolume(song), 0);
}

TEST_F(Songs, LoopedSongStartsOverUnloopedOneEnds) {
    std::vector<uint8_t> image = xmFile(shortSong());
    snd::Song* looped = load(image);
    snd::Song* once = load(image, snd::FROM_MEMORY);
    ASSERT_NE(looped, nullptr);
    ASSERT_NE(once, nullptr);
    ASSERT_TRUE(snd::playSong(once));
    // A quarter of a second is still inside the 0.48 s pass; the two seconds after it run well
    // past the end.
    EXPECT_GT(peak(pull(RATE / 4)), 1000);
    pull(RATE * 2);
    EXPECT_FALSE(snd::detail::songPlaying(once));
    EXPECT_EQ(peak(pull(RATE / 4)), 0);
    // Played again, it starts from the top.
    ASSERT_TRUE(snd::playSong(once));
    EXPECT_GT(peak(pull(RATE / 4)), 1000);
    // Freed before the looped song starts, so that what is heard next can only come from that one.
    snd::freeSong(once);

    ASSERT_TRUE(snd::playSong(looped));
    // Two seconds are more than four passes, so still playing afterwards proves that the song
    // started over.
    pull(RATE * 2);
    EXPECT_TRUE(snd::detail::songPlaying(looped));
    EXPECT_GT(peak(pull(RATE / 4)), 1000);
}

TEST_F(Songs, PanSeparationWidensATrackerModule) {
    // With separation 0 the module's left-hand sound must reach both sides equally; with 1 it must
    // stay mostly on the left.
    std::vector<uint8_t> image = soundtest::leftOnlyMod();
    struct Case {
        float separation;
        bool sidesEqual;
    } cases[] = {{0.0f, true}, {1.0f, false}};
    for (const Case& c : cases) {
        snd::Song* song = load(image);
        ASSERT_NE(song, nullptr);
        EXPECT_EQ(snd::songType(song), snd::SONG_MOD);
        ASSERT_TRUE(snd::setSongPanSeparation(song, c.separation));
        ASSERT_TRUE(snd::playSong(song));
        std::vector<int16_t> out = pull(RATE / 4);
        // Sums of absolute values over 5512 frames, at most about 181 million, which fits even a
        // 32-bit long.
        long left = 0, right = 0;
        for (size_t i = 0; i < out.size(); i += 2) {
            left += std::abs(out[i]);
            right += std::abs(out[i + 1]);
        }
        // Without sound both sums would be 0 and the equal case would pass for nothing.
        EXPECT_GT(left, 0);
        if (c.sidesEqual)
            EXPECT_EQ(left, right);
        else
            EXPECT_GT(left, 4 * right);
        snd::freeSong(song);
    }
}

TEST_F(Songs, FreeingAPlayingSongSilencesIt) {
    snd::Song* song = load(theme);
    ASSERT_TRUE(snd::playSong(song));
    pull(RATE / 4);
    snd::freeSong(song);
    EXPECT_EQ(snd::detail::liveSongs(), 0);
    // Freeing has to stop the player as well, with no stop call before it.
    EXPECT_EQ(peak(pull(RATE / 4)), 0);
    snd::freeSong(nullptr);
    EXPECT_FALSE(snd::playSong(nullptr));
    EXPECT_EQ(snd::songType(nullptr), snd::SONG_NONE);
}

TEST_F(Songs, RejectedModulesLoadNothing) {
    std::vector<uint8_t> junk(600, 0x5A);
    const char* id = "Extended Module: ";
    // Writes the signature over the filler, without its closing zero, so the image can be told
    // from a real module only by the fields that follow.
    for (int i = 0; id[i]; ++i) junk[static_cast<size_t>(i)] = static_cast<uint8_t>(id[i]);
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        uint32_t mode;
    } cases[] = {
        {"xm header over junk", junk, LOOPED},
        {"cut inside the header", std::vector<uint8_t>(theme.begin(), theme.begin() + 100), LOOPED},
        {"not a module", std::vector<uint8_t>(2000, 0x11), LOOPED},
        {"not from memory", theme, snd::LOOP_NORMAL},
    };
    // The last case uses the valid theme, so its refusal comes from the missing memory flag alone.
    for (const Case& c : cases) EXPECT_EQ(load(c.image, c.mode), nullptr) << c.what;
    // A load that fails part way must leave no song counted as live.
    EXPECT_EQ(snd::detail::liveSongs(), 0);
}

TEST(SongsClosed, NothingLoadsWhileClosed) {
    // This test has no fixture to set the state, so it makes sure itself that the kit is closed.
    snd::close();
    std::vector<uint8_t> theme = xmFile(demoTheme());
    EXPECT_EQ(load(theme), nullptr);
    EXPECT_FALSE(snd::stopAllSongs());
}

}  // namespace
