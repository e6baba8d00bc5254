// Game sound: the lists of race\sounds.txt and the numbered play calls,
// heard through the headless sound kit.
#include "platform/common/mixer.h"
#include "platform/headless_sound.h"
#include "tests/gamecore/game_fixture.h"
#include "tools/common/sound_writer.h"

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

namespace snd = plat::sound;

// Pulls the given number of frames, two samples each, out of the headless mixer and returns the
// largest absolute value, or 0 for silence. Pulling moves playback on, so a second call hears what
// comes next, not the same stretch again.
int peak(int frames) {
    std::vector<int16_t> buf(static_cast<size_t>(frames) * 2);
    snd::headless::pull(buf.data(), frames);
    int m = 0;
    // The sample is widened first because the magnitude of -32768 does not fit in 16 bits.
    for (int16_t x : buf) m = std::max(m, std::abs(static_cast<int>(x)));
    return m;
}

// Only the first token, the sound level, varies. The other eleven are valid so that the set-up is
// read to its end.
std::string setupWithSound(const char* level) {
    return quoted({level, "0", "0", "0", "1", "1", "0", "0", "1", "3000", "2031", "0"});
}

class GameSound : public GameTest {
protected:
    // The demo archive with a set-up of the given sound level over it.
    void startWithDemoSounds(const char* level) {
        // The loose file has to be written before useDemoData, which mounts the folder: a file
        // added after the mount might not be seen. fillGameState comes last because its loaders
        // read through that mount.
        putRace("setup.txt", setupWithSound(level));
        useDemoData();
        fillGameState();
    }
};

TEST_F(GameSound, DemoListsAreReadAndPreloaded) {
    useDemoData();
    fillGameState();
    GameManager& g = gameManager;
    ASSERT_NE(g.soundManager, nullptr);
    EXPECT_EQ(g.soundManager->started, 1);
    EXPECT_EQ(g.musicCount, 8);
    EXPECT_EQ(g.soundCount, 85);
    EXPECT_STREQ(g.musicFiles[0], "music\\theme.xm");
    EXPECT_STREQ(g.musicFiles[8], "");
    EXPECT_STREQ(g.soundFiles[0], "sounds\\pagein.wav");
    EXPECT_STREQ(g.soundFiles[1], "sounds\\pageout.wav");
    EXPECT_STREQ(g.soundFiles[2], "sounds\\click.wav");
    EXPECT_STREQ(g.soundFiles[3], "sounds\\confirm.wav");
    EXPECT_STREQ(g.soundFiles[24], "sounds\\cars\\engine1.wav");
    EXPECT_STREQ(g.soundFiles[85], "");
    EXPECT_STREQ(g.engineSoundFiles[5], "sounds\\cars\\engine6.wav");
    EXPECT_STREQ(g.raceSoundFiles[0], "sounds\\tracks\\race01.wav");
    EXPECT_STREQ(g.raceSoundNames[23], "race24.wav");
    // Every effect the list names is loaded once, and every one exists.
    std::set<std::string> named(g.soundFiles, g.soundFiles + g.soundCount);
    // The set drops repeated names, so this holds only if effects listed more than once share a
    // single sample.
    ASSERT_EQ(g.soundManager->samples.length, static_cast<int32_t>(named.size()));
    for (int i = 0; i < g.soundManager->samples.length; ++i)
        EXPECT_NE(g.soundManager->samples.at<SoundSample>(i)->sample, nullptr) << i;
}

TEST_F(GameSound, PlaySoundIsHeardOnTheChannelAskedFor) {
    startWithDemoSounds("1");
    GameManager& g = gameManager;
    ASSERT_NE(g.soundManager, nullptr);
    // The arguments are the sound's number, its volume, the channel and the loop flag.
    g.playSound(SOUND_CONFIRM, 255, 12, 0);
    // The variable is a copy of the channel's state at this moment, so it is fetched again after
    // the next playSound.
    auto c = snd::detail::channel(12);
    EXPECT_TRUE(c.active);
    EXPECT_FALSE(c.paused);
    EXPECT_EQ(c.volume, 255);
    // The lookup returns the sample loaded at start-up, so equal pointers show that playing by
    // number used that one and made no second copy.
    EXPECT_EQ(c.sample, g.soundManager->findOrLoadSample(u"sounds\\confirm.wav")->sample);
    EXPECT_GT(peak(2205), 1000);

    g.playSound(36, 100, 45, 1);
    c = snd::detail::channel(45);
    EXPECT_TRUE(c.active);
    EXPECT_EQ(c.loopMode, snd::LOOP_NORMAL);
    EXPECT_EQ(c.volume, 100);
    // Two-argument calls take any free channel without a loop.
    g.playSound(SOUND_CLICK, 200);
    EXPECT_TRUE(snd::detail::channel(0).active);
    EXPECT_NE(snd::detail::channel(0).loopMode, snd::LOOP_NORMAL);
}

TEST_F(GameSound, NumbersOutsideTheListPlayNothing) {
    startWithDemoSounds("2");
    GameManager& g = gameManager;
    ASSERT_NE(g.soundManager, nullptr);
    peak(4410);
    // A real sound and a real song just past the ends of the lists: only
    // the counts keep them from playing.
    ASSERT_LT(g.soundCount, SOUND_LIST_SIZE);
    ASSERT_LT(g.musicCount, MUSIC_LIST_SIZE);
    std::strcpy(g.soundFiles[g.soundCount], g.soundFiles[SOUND_CONFIRM]);
    std::strcpy(g.musicFiles[g.musicCount], g.musicFiles[MUSIC_MENU]);
    // The count itself is the first number refused, since valid ones end at count - 1. The others
    // lie further out on both sides, down to the most negative integer.
    for (int32_t index : {g.soundCount, 99, 100, 5000, -1, INT32_MIN}) {
        g.playSound(index, 255, 20, 0);
        EXPECT_FALSE(snd::detail::channel(20).active) << index;
    }
    for (int32_t index : {g.musicCount, 40, -1}) {
        g.playMusic(index, 255);
        EXPECT_EQ(g.soundManager->song, nullptr) << index;
    }
    EXPECT_EQ(peak(2205), 0);
}

TEST_F(GameSound, MusicPlaysOnlyFromLevelTwo) {
    struct Case {
        const char* level;
        bool music;
    } cases[] = {{"1", false}, {"2", true}, {"3", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The level is read during start-up, so each case needs a new manager and a new run
        // through the loaders.
        destroyGameManager();
        constructGameManager();
        startWithDemoSounds(c.level);
        GameManager& g = gameManager;
        ASSERT_NE(g.soundManager, nullptr);
        g.playMusic(MUSIC_MENU, 255);
        EXPECT_EQ(g.soundManager->song != nullptr, c.music);
        EXPECT_EQ(peak(11025) > 500, c.music);
        // Effects play at every level with sound.
        g.playSound(SOUND_CLICK, 255, 3, 0);
        EXPECT_TRUE(snd::detail::channel(3).active);
        if (c.music) {
            EXPECT_EQ(snd::detail::songVolume(g.soundManager->song), 255);
        }
        // The next start-up makes its own sound manager, so this one goes first, and before the
        // sound system closes, in the order TearDown uses. The pointer must be cleared because
        // TearDown deletes whatever it finds there.
        delete g.soundManager;
        g.soundManager = nullptr;
        snd::close();
    }
}

TEST_F(GameSound, LevelZeroHasNoSoundAtAll) {
    startWithDemoSounds("0");
    GameManager& g = gameManager;
    EXPECT_EQ(g.soundManager, nullptr);
    EXPECT_EQ(g.soundCount, 0) << "the list is not read";
    EXPECT_EQ(g.musicCount, 0);
    // With a count of 3, number 0 is within the list, so the missing sound manager is the only
    // thing left to stop the calls.
    g.soundCount = 3;  // even a list filled by hand is not played
    g.playSound(0, 255, 4, 0);
    g.playMusic(0, 255);
    EXPECT_FALSE(snd::isOpen());
}

TEST_F(GameSound, SoundListStopsAtTheFirstMissingToken) {
    // Each text ends early at a different stage. A count is stored as read, even when fewer names
    // follow: "3" with two names gives a count of 3 and an empty third name. Preloading waits for
    // the whole effect list, so the second case loads nothing although click.wav is named, while
    // the third loads its one effect before the engine names run out.
    struct Case {
        const char* what;
        std::string text;
        int32_t music, sounds, preloaded;
        const char *music1, *music2, *sound0, *engine0, *raceName0;
    } cases[] = {
        {"count of 3 with 2 music names", "\"3\" \"a.xm\" \"b.xm\"", 3, 0, 0, "music\\b.xm", "", "", "", ""},
        {"sound list cut short", "\"1\" \"a.xm\" \"4\" \"click.wav\" \"x.wav\"", 1, 4, 0, "", "", "sounds\\click.wav", "", ""},
        {"engines cut short", "\"0\" \"1\" \"click.wav\" \"e1.wav\"", 0, 1, 1, "", "", "sounds\\click.wav", "sounds\\cars\\e1.wav", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        destroyGameManager();
        constructGameManager();
        putRace("setup.txt", setupWithSound("2"));
        putRace("sounds.txt", c.text);
        useDemoData();
        GameManager& g = gameManager;
        // Left-over names beyond the new lists must vanish, which shows that reading starts by
        // clearing the tables.
        std::strcpy(g.musicFiles[5], "stale");
        std::strcpy(g.soundFiles[7], "stale");
        std::strcpy(g.raceSoundNames[0], "");
        fillGameState();
        ASSERT_NE(g.soundManager, nullptr);
        EXPECT_EQ(g.musicCount, c.music);
        EXPECT_EQ(g.soundCount, c.sounds);
        EXPECT_EQ(g.soundManager->samples.length, c.preloaded);
        EXPECT_STREQ(g.musicFiles[1], c.music1);
        EXPECT_STREQ(g.musicFiles[2], c.music2);
        EXPECT_STREQ(g.musicFiles[5], "") << "the lists are emptied first";
        EXPECT_STREQ(g.soundFiles[7], "");
        EXPECT_STREQ(g.soundFiles[0], c.sound0);
        EXPECT_STREQ(g.engineSoundFiles[0], c.engine0);
        EXPECT_STREQ(g.raceSoundNames[0], c.raceName0);
        delete g.soundManager;
        g.soundManager = nullptr;
        snd::close();
    }
}

TEST_F(GameSound, CountsBeyondTheListsKeepTheLaterTokensInPlace) {
    // Both counts exceed their lists. The surplus names must still be read and dropped: if reading
    // stopped when the music list was full, the next surplus song name would be taken for the
    // effect count.
    std::string text = "\"45\"";
    for (int i = 0; i < 45; ++i) text += " \"m" + std::to_string(i) + ".xm\"";
    text += " \"120\"";
    for (int i = 0; i < 120; ++i) text += " \"s" + std::to_string(i) + ".wav\"";
    for (int i = 0; i < 6; ++i) text += " \"engine.wav\"";
    // Each race gets 60 copies of its own letter, from 'a' for index 0 to 'x' for index 23, so a
    // shift by one token would show.
    for (int i = 0; i < 24; ++i) text += " \"" + std::string(60, static_cast<char>('a' + i)) + "\"";
    putRace("setup.txt", setupWithSound("2"));
    putRace("sounds.txt", text);
    useDemoData();
    fillGameState();
    GameManager& g = gameManager;
    EXPECT_EQ(g.musicCount, MUSIC_LIST_SIZE);
    EXPECT_EQ(g.soundCount, SOUND_LIST_SIZE);
    EXPECT_STREQ(g.musicFiles[39], "music\\m39.xm");
    EXPECT_STREQ(g.soundFiles[0], "sounds\\s0.wav");
    EXPECT_STREQ(g.soundFiles[99], "sounds\\s99.wav");
    EXPECT_STREQ(g.engineSoundFiles[5], "sounds\\cars\\engine.wav");
    // Overlong names are cut to the 64-byte path fields.
    EXPECT_EQ(std::string(g.raceSoundFiles[23]), "sounds\\tracks\\" + std::string(49, 'x'));
    EXPECT_EQ(std::string(g.raceSoundNames[0]), std::string(60, 'a'));
    // A sample entry exists for every name kept, even one whose file is missing, such as number 99
    // below.
    EXPECT_EQ(g.soundManager->samples.length, SOUND_LIST_SIZE);
    g.playSound(99, 255, 8, 0);  // a missing file plays nothing and breaks nothing
    EXPECT_FALSE(snd::detail::channel(8).active);
}

TEST_F(GameSound, PathsLongerThanThirtyOneCharactersPlay) {
    const std::string name = "a_rather_long_name_for_a_click_effect.wav";
    std::string click;
    // Borrows the bytes of the demo click, so the long-named file holds a real sound that can be
    // heard. The check after the loop stops the test if no effect has that name.
    for (const auto& f : soundwriter::demoEffects())
        if (f.name == "sounds\\click.wav") click.assign(f.bytes.begin(), f.bytes.end());
    ASSERT_FALSE(click.empty());
    folder.put("sounds/" + name, click);
    putRace("setup.txt", setupWithSound("2"));
    // The first ".." cancels the music folder put in front of the name, and the second would climb
    // above the program folder.
    putRace("sounds.txt", "\"1\" \"../../theme.xm\" \"1\" \"" + name + "\"");
    useDemoData();
    fillGameState();
    GameManager& g = gameManager;
    ASSERT_EQ(std::string(g.soundFiles[0]), "sounds\\" + name);
    // The folder and the name make 48 characters, more than 31 but within the 64-byte field, so
    // the path must be stored and looked up whole.
    ASSERT_GT(std::strlen(g.soundFiles[0]), 31u);
    g.playSound(0, 255, 9, 0);
    EXPECT_TRUE(snd::detail::channel(9).active);
    EXPECT_GT(peak(1000), 500);
    g.playMusic(0, 255);  // a name leaving the program folder finds nothing
    EXPECT_EQ(g.soundManager->song, nullptr);
}

}  // namespace
