// The game's start-up and exit through the whole program: loading and exit
// pictures, the screens, the first switch, the time-trial folders, and
// everything given back at the end.
#include <sys/stat.h>

#include "engine/render3d/model_slot.h"
#include "engine/render3d/texture.h"
#include "tests/frontend/frontend_fixture.h"

using namespace fetest;

namespace {

// A path that does not exist makes stat fail, so it counts as no folder rather than as an error.
bool isFolder(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class StartUp : public FrontendTest {};

// The values are copied out while the game is up and compared after run() returns, since by then
// the exit has emptied the sprite caches and the screen list. The locals start empty or false, so
// a start that never calls afterStart fails the checks below.
TEST_F(StartUp, ShowsBothLoadingPicturesThenEntersThePilotSlots) {
    std::vector<uint16_t> load1, load2;
    std::vector<std::string> screenNames;
    std::string current;
    int32_t page = -1;
    bool displayOpen = false, modelsReady = false, namedKept = false;
    Observed run;
    run.afterStart = [&] {
        load1 = definitionPixels(u"load\\load1.spr");
        load2 = definitionPixels(u"load\\load2.spr");
        for (int32_t i = 0; i < gameManager.screens.length; ++i)
            screenNames.push_back(gameManager.screens.at<Screen>(i)->name);
        current = currentScreen ? currentScreen->name : "";
        page = gameManager.page;
        displayOpen = gameDisplay && gameDisplay->backBuffer;
        modelsReady = meshCache && textureCache && modelSlotTable.capacity >= MODEL_SLOTS_START;
        namedKept = imageCache->keepNamed == 1 && spriteDefinitionCache->keepNamed == 1;
    };
    // The watcher and the close time must be set before run(): the first pauses come during
    // loading, and the scripted close is what ends the run.
    plat::headless::setSleepWatcher(watchSleep);
    plat::headless::scriptClose(T0 + 2500);
    EXPECT_EQ(run.run(), 0);

    // At least two, not exactly two, because the exit adds its own pauses to the same list. The
    // assert stops the test before the indexing below could go past the end.
    ASSERT_GE(pauses().size(), 2u);
    EXPECT_EQ(pauses()[0].ms, LOAD_FIRST_PAUSE);
    EXPECT_EQ(pauses()[1].ms, LOAD_SECOND_PAUSE);
    ASSERT_EQ(load1.size(), 240u * 320u);
    // The first picture stands fully faded in during the first pause; the
    // second lies under it and shows alone once the first has faded out.
    EXPECT_TRUE(pauses()[0].panel == load1);
    EXPECT_TRUE(pauses()[1].panel == load2);
    // Were the two pictures equal, the comparisons above could not tell which of them was on the
    // panel.
    EXPECT_FALSE(load1 == load2);

    EXPECT_EQ(screenNames, (std::vector<std::string>{"Menu", "Market", "Race"}));
    EXPECT_EQ(current, "Menu");
    EXPECT_EQ(page, PAGE_LOGIN);
    EXPECT_TRUE(displayOpen);
    EXPECT_TRUE(modelsReady);
    EXPECT_TRUE(namedKept);
    // The table may spell its folders with backslashes, which stat would take as part of a name
    // here, so they are turned into slashes first. The folders are looked for after the exit, on
    // disk.
    for (const char* f : TIME_TRIAL_FOLDERS) {
        std::string path = folder.path() + "/" + f;
        for (char& c : path)
            if (c == '\\') c = '/';
        EXPECT_TRUE(isFolder(path)) << path;
    }
}

TEST_F(StartUp, FillsTheGameStateInItsOrder) {
    // The checks inside afterStart would be skipped without a word if it were never called; this
    // flag, false until then, makes the test fail in that case.
    bool menuLoaded = false;
    Observed run;
    run.afterStart = [&] {
        const GameManager& g = gameManager;
        // The defaults, then the files: setup's start values reach the four
        // slots, the ship rows and the career table are read.
        EXPECT_EQ(g.level, 1);
        EXPECT_EQ(g.optionsReturnPage, 1);
        EXPECT_EQ(g.mainMenuItem, 1);
        EXPECT_EQ(g.trailsOption, 1);
        EXPECT_EQ(g.smallView, 1);
        EXPECT_EQ(g.penPadOption, 1);
        EXPECT_EQ(g.commentaryOn, 1);
        EXPECT_EQ(g.saveNeeded, 0);
        EXPECT_EQ(g.currentShip, 1);
        EXPECT_EQ(g.currentTrack, 1);
        EXPECT_EQ(g.soundLevel, 2);
        EXPECT_NE(g.soundManager, nullptr);
        for (const CareerProfile& p : g.profiles) {
            EXPECT_EQ(p.money, 3000);
            EXPECT_EQ(p.year, 2031);
        }
        // Slots count from 0 but their names from 1, so index 2 carries the 3.
        EXPECT_EQ(std::string(g.profiles[2].name), "<EMPTY3");
        EXPECT_NE(g.shipData[0].name[0], 0);
        EXPECT_GT(g.musicCount, 0);
        const MenuScreen* m = static_cast<MenuScreen*>(g.findScreen("Menu"));
        menuLoaded = m && m->isFile("menu\\login.cut");
    };
    plat::headless::scriptClose(T0 + 2500);
    EXPECT_EQ(run.run(), 0);
    EXPECT_TRUE(menuLoaded);
}

TEST_F(StartUp, QuickStartRaceSetsUpPracticeInTheSecondSlot) {
    folder.put("race/setup.txt", setupWith(1, "7"));
    Observed run;
    int32_t fields[8] = {};
    run.afterStart = [&] {
        const GameManager& g = gameManager;
        // The order here must match that of expected below, as a failure names only the field's
        // index. The array is local to the callback, so its 8 values are copied out.
        const int32_t got[8] = {g.currentTrack, g.freeTrack, g.activeProfile, g.currentShip,
                                g.profiles[1].careerShip, g.profiles[1].cockpitView, g.smallView, g.gameKind};
        std::memcpy(fields, got, sizeof fields);
        EXPECT_STREQ(currentScreen ? currentScreen->name : "", "Race");
    };
    plat::headless::scriptClose(T0 + 2500);
    EXPECT_EQ(run.run(), 0);
    const int32_t expected[8] = {7, 7, 1, 4, 4, 1, 1, GAME_PRACTICE};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(fields[i], expected[i]) << "field " << i;
}

// A start without sound reads the save like any other, so the pilot-slot
// page, which saves on entry, writes the same pilots back.
TEST_F(StartUp, WithoutSoundTheSavedPilotsStay) {
    // A save is made with a game manager filled by hand, written to the folder, and the manager is
    // then replaced. The names seen after the start can therefore only have come from the file.
    GameManager& g = gameManager;
    for (int32_t n = 0; n < PROFILE_COUNT; ++n) {
        g.profiles[n].reset(2031, 0, 3000);
        std::snprintf(g.profiles[n].name, NAME_SIZE, "SAVED%d", static_cast<int>(n + 1));
        g.profiles[n].money = 10000 + n;
    }
    g.activeProfile = 2;
    g.selectProfile(2);
    uint8_t saved[SAVE_GAME_SIZE];
    g.encodeSave(saved);
    // The length is passed because the save is binary: built from the pointer alone, the string
    // would end at the first zero byte.
    folder.put("savegame.zrn", std::string(reinterpret_cast<char*>(saved), sizeof saved));
    destroyGameManager();
    constructGameManager();
    folder.put("race/setup.txt", setupWith(0, "0"));

    std::string names[PROFILE_COUNT];
    int32_t active = -1;
    Observed run;
    run.afterStart = [&] {
        for (int32_t n = 0; n < PROFILE_COUNT; ++n) names[n] = gameManager.profiles[n].name;
        active = gameManager.activeProfile;
        EXPECT_EQ(gameManager.soundManager, nullptr);
    };
    plat::headless::scriptClose(T0 + 2500);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(active, 2);
    const std::string file = testzip::readFile(folder.path() + "/savegame.zrn");
    // The size must hold before the slots are compared, since compare throws when its offset lies
    // past the end of the string.
    ASSERT_EQ(file.size(), static_cast<size_t>(SAVE_GAME_SIZE));
    for (int32_t n = 0; n < PROFILE_COUNT; ++n) {
        const std::string name = "SAVED" + std::to_string(n + 1);
        EXPECT_EQ(names[n], name);
        // The names stand 342 bytes apart from byte 4, so slot 2 is at 4 + 684 = 688. Seven bytes
        // are compared, the six of SAVED3 and its closing zero, so a longer name with the same
        // beginning fails.
        EXPECT_EQ(file.compare(4 + 342 * static_cast<size_t>(n), name.size() + 1, name.c_str(), name.size() + 1), 0)
            << "slot " << n << " in the file";
    }
}

// The close message runs the exit sequence: the exit picture, the music
// falling to silence, black, and then everything given back.
class ShutDown : public FrontendTest {
protected:
    // Runs the program to its end with the given sound setting and checks the exit from both
    // sides: beforeExit takes what the exit will free, afterExit looks at what is left.
    void closeWithSoundLevel(const char* soundLevel, bool sound) {
        folder.put("race/setup.txt", setupWith(0, soundLevel));
        std::vector<uint16_t> load3;
        bool soundBefore = false, allFreed = false;
        Observed run;
        run.beforeExit = [&] {
            load3 = definitionPixels(u"load\\load3.spr");
            soundBefore = gameManager.soundManager != nullptr;
            // Drops the loading pauses, so that index 0 below is the exit picture's pause.
            pauses().clear();
        };
        run.afterExit = [&] {
            // The mesh and texture caches must be gone altogether, while the sprite and image
            // caches still exist and must only be empty.
            allFreed = gameDisplay == nullptr && gameManager.soundManager == nullptr &&
                       gameManager.screens.length == 0 && currentScreen == nullptr && meshCache == nullptr &&
                       textureCache == nullptr && spriteDefinitionCache->count() == 0 && imageCache->count() == 0;
        };
        plat::headless::setSleepWatcher(watchSleep);
        plat::headless::scriptClose(T0 + 2500);
        EXPECT_EQ(run.run(), 0);
        // Confirms that the setup text really switched the sound on or off, without which the
        // volume checks below would test the wrong case.
        EXPECT_EQ(soundBefore, sound);
        EXPECT_TRUE(allFreed);

        // 2000 ms on the picture, 33 music steps of 20 ms, 50 ms on black.
        ASSERT_EQ(pauses().size(), 35u);
        EXPECT_EQ(pauses()[0].ms, EXIT_PICTURE_PAUSE);
        ASSERT_EQ(load3.size(), 240u * 320u);
        EXPECT_TRUE(pauses()[0].panel == load3);
        for (size_t i = 1; i <= 33; ++i) EXPECT_EQ(pauses()[i].ms, EXIT_MUSIC_STEP);
        EXPECT_EQ(pauses()[34].ms, EXIT_BLACK_PAUSE);
        // Every one of the 76800 pixels must be 0 by the last pause.
        EXPECT_EQ(countPixels(pauses()[34].panel, 0), 240 * 320);
        if (sound) {
            EXPECT_GT(pauses()[1].musicVolume, 0);
            EXPECT_EQ(pauses()[33].musicVolume, 0);
        } else {
            // The recorded volume is -1 when there is no sound, which keeps that case apart from
            // music that has fallen to 0.
            EXPECT_EQ(pauses()[1].musicVolume, -1);
        }
    }
};

TEST_F(ShutDown, WithSoundTheMusicFallsToSilence) { closeWithSoundLevel("2", true); }

// Without sound the picture and the fade still come; the music steps only wait.
TEST_F(ShutDown, WithoutSoundThePicturesAndPausesStay) { closeWithSoundLevel("0", false); }

}  // namespace
