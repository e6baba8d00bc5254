// The race and ship lists' own rules: the time-trial recording's delete
// button, and the career's first ship going on without the header.
#include <filesystem>
#include <fstream>

#include "game/core/ghost_file.h"
#include "game/race/race_screen.h"
#include "tests/menu_input/menu_input_fixture.h"

using namespace menutest;

namespace {

// Every test starts on the main page, one step past the pilot page where the base fixture leaves
// the menus.
class Lists : public MenuInput {
protected:
    void SetUp() override {
        MenuInput::SetUp();
        toMainPage();
    }
    // A recording of the race for the active pilot, where the race keeps it.
    std::string makeRecording(int32_t race) {
        // ghostFilePath() builds the path from currentTrack, so the wanted race is swapped in for
        // the call and the old one put back.
        const int32_t kept = gameManager.currentTrack;
        gameManager.currentTrack = race;
        const std::string path = ghostFilePath();
        gameManager.currentTrack = kept;
        // The stream does not create folders itself. It is a temporary, so the file is written and
        // closed when the next statement ends.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << "recording";
        return path;
    }
    void toRaceList(const char* button, const char* file) {
        // BUTTON2 and BUTTON3 are not focused on arrival, so a first tap only selects them and the
        // second opens the list.
        tapObject(button);
        tapObject(button);
        ticks(40);
        ASSERT_TRUE(m->isFile(file));
        ASSERT_EQ(m->pageStarted, 1);
    }
};

TEST_F(Lists, TheRaceAndTheMenuNameTheRecordingAlike) {
    // Races count from 1, so this covers both ends of the range and one in between; 0 below means
    // no race.
    for (int32_t race : {1, 7, RACE_COUNT}) {
        gameManager.currentTrack = race;
        char menuName[PATH_SIZE] = {}, raceName[PATH_SIZE] = {};
        ASSERT_TRUE(ghostFileName(menuName, PATH_SIZE));
        RaceScreen probe(nullptr, "probe");
        ASSERT_TRUE(probe.ghostFileName(raceName, PATH_SIZE));
        EXPECT_STREQ(menuName, raceName);
        EXPECT_NE(std::string(menuName).find(".zrn"), std::string::npos);
        EXPECT_NE(ghostFilePath().find("Login_1"), std::string::npos);
    }
    gameManager.currentTrack = 0;
    char out[PATH_SIZE];
    EXPECT_FALSE(ghostFileName(out, PATH_SIZE));
    EXPECT_FALSE(ghostFileExists());
    deleteGhostFile();  // nothing to delete: nothing happens
}

TEST_F(Lists, ATimeTrialRecordingIsDeletedByItsButton) {
    // The list opens on this race, so its recording must exist before the page is entered.
    const int32_t race = gameManager.activeCareer().freeTrack;
    const std::string path = makeRecording(race);
    toRaceList("BUTTON2", "menu\\freetrack.cut");
    EXPECT_EQ(gameManager.currentTrack, race);
    ASSERT_TRUE(runs("BUTTONDELGHOST"));
    EXPECT_TRUE(ghostFileExists());

    int32_t x = 0, y = 0;
    ASSERT_TRUE(centreOf("BUTTONDELGHOST", &x, &y));
    // Down and up are sent apart: the press alone deletes the file and shows frame 1, and the
    // button goes only on release.
    pen(plat::MSG_LBUTTONDOWN, x, y);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(m->findObject("BUTTONDELGHOST")->sprite->frame, 1);
    EXPECT_TRUE(m->isFile("menu\\freetrack.cut"));
    pen(plat::MSG_LBUTTONUP, x, y);
    EXPECT_FALSE(runs("BUTTONDELGHOST"));
    EXPECT_EQ(gameManager.currentTrack, race);

    // A race with a recording shows the button as it is picked, one
    // without hides it.
    const int32_t other = race == 2 ? 3 : 2;
    // The row above never has a recording: race 2 gives other 3, and up returns to 2, whose file
    // was just deleted; otherwise other is 2 and up reaches 1.
    makeRecording(other);
    tapObject(other == 2 ? "BUTTON2" : "BUTTON3");
    EXPECT_EQ(gameManager.currentTrack, other);
    EXPECT_TRUE(runs("BUTTONDELGHOST"));
    press(VK_ARROW_UP);
    EXPECT_NE(gameManager.currentTrack, other);
    EXPECT_FALSE(runs("BUTTONDELGHOST"));
}

TEST_F(Lists, PracticeOffersNoRecordingToDelete) {
    const std::string path = makeRecording(gameManager.activeCareer().freeTrack);
    // Same race and same page file as the time trial, so only the kind of game can hide the
    // button.
    toRaceList("BUTTON1", "menu\\freetrack.cut");
    EXPECT_FALSE(runs("BUTTONDELGHOST"));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(Lists, CareersFirstShipGoesOnWithoutTheHeader) {
    toRaceList("BUTTON3", "menu\\careertrack.cut");
    press(VK_ACTION);  // the focused race
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\careership.cut"));
    ASSERT_NE(m->headerBackground, nullptr);
    const GameManager& g = gameManager;
    // Race 1 has its costs at index 0. This rules out a lack of money as the reason if the last
    // tap fails.
    ASSERT_GE(g.money, g.shipCosts[0].rent + g.careerCosts[g.currentTrack - 1].entryFee);
    // A first tap picks the ship and keeps the header.
    tapObject("BUTTON2");
    // The tap on BUTTON2 took the focus away, so this one only selects, whichever row the list
    // opened on.
    tapObject("BUTTON1");
    EXPECT_NE(m->headerBackground, nullptr);
    EXPECT_FALSE(runs("ONBUTTON1"));
    tapObject("BUTTON1");
    EXPECT_EQ(m->headerBackground, nullptr);
    EXPECT_TRUE(runs("ONBUTTON1"));
}

}  // namespace
