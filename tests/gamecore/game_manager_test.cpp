// The one game manager: how it is built and taken down, profile selection
// and menu pages.
#include "engine/frame/screen.h"
#include "tests/gamecore/game_fixture.h"

#include <cstring>

namespace {

using Manager = GameTest;

// Reports its own destruction through a counter that belongs to the test, which must outlive the
// screen. The screens are created with new because the manager deletes them.
struct CountedScreen : Screen {
    CountedScreen(int* deaths) : Screen(nullptr, "Counted"), deaths(deaths) {}
    ~CountedScreen() override { ++*deaths; }
    int* deaths;
};

TEST_F(Manager, BuiltEmptyBeforeTheTestsRun) {
    // The fixture built a new instance; it starts like the one of the C
    // start-up: no screens, every field zero.
    GameManager& g = gameManager;
    EXPECT_EQ(g.screens.length, 0);
    EXPECT_EQ(g.current, nullptr);
    EXPECT_EQ(g.soundManager, nullptr);
    EXPECT_EQ(g.money, 0);
    EXPECT_EQ(g.optionsReturnPage, 0);
    EXPECT_STREQ(g.profiles[3].name, "");
    EXPECT_STREQ(g.shipDescriptions[5], "");
    EXPECT_EQ(g.raceArrowMaterials[1], nullptr);
}

// The reference g is bound before the rebuild and read after it, so the new manager must be built
// in the same storage as the old one.
TEST_F(Manager, RebuildDeletesOwnedScreensAndClearsEveryField) {
    GameManager& g = gameManager;
    int deaths = 0;
    g.addScreen(new CountedScreen(&deaths));
    g.addScreen(new CountedScreen(&deaths));
    g.money = 77;
    // Gives the text tables something to lose; otherwise the empty description checked below would
    // prove nothing.
    g.setDescriptions();
    destroyGameManager();
    EXPECT_EQ(deaths, 2);
    destroyGameManager();  // a second call does nothing
    EXPECT_EQ(deaths, 2);
    constructGameManager();
    EXPECT_EQ(g.screens.length, 0);
    EXPECT_EQ(g.money, 0);
    EXPECT_STREQ(g.raceDescriptions[0], "");
    EXPECT_EQ(g.findScreen("Counted"), nullptr);
}

// The free and career values differ on purpose. The current ship and track must follow the career
// pair, 5 and 13, not the free pair, 2 and 7.
TEST_F(Manager, SelectProfileMakesTheWorkingCopy) {
    GameManager& g = gameManager;
    for (CareerProfile& p : g.profiles) p.reset(2031, 0, 3000);
    CareerProfile& p = g.profiles[2];
    std::strcpy(p.name, "Vega");
    p.year = 2035;
    p.season = 3;
    p.money = 800;
    p.level = 2;
    p.freeShip = 2;
    p.careerShip = 5;
    p.freeTrack = 7;
    p.careerTrack = 13;
    p.trackListOffset = 12;
    g.selectProfile(2);
    EXPECT_STREQ(g.pilotName, "Vega");
    EXPECT_EQ(g.year, 2035);
    EXPECT_EQ(g.season, 3);
    EXPECT_EQ(g.money, 800);
    EXPECT_EQ(g.level, 2);
    EXPECT_EQ(g.freeShip, 2);
    EXPECT_EQ(g.careerShip, 5);
    EXPECT_EQ(g.currentShip, 5);
    EXPECT_EQ(g.freeTrack, 7);
    EXPECT_EQ(g.careerTrack, 13);
    EXPECT_EQ(g.currentTrack, 13);
    EXPECT_EQ(g.trackListOffset, 12);

    // A slot that is not there changes nothing.
    for (int32_t bad : {-1, 4, 1000}) {
        // Valid slots are 0 to 3, so -1 and 4 are the nearest wrong ones on either side.
        g.selectProfile(bad);
        EXPECT_STREQ(g.pilotName, "Vega") << bad;
        EXPECT_EQ(g.money, 800) << bad;
    }
}

TEST_F(Manager, SetPageRemembersThePreviousPage) {
    GameManager& g = gameManager;
    // Written directly, so that the first setPage call has a known page to move into previousPage.
    // The checks use plain numbers and so also pin the values of the page constants.
    g.page = PAGE_MAIN;
    g.setPage(PAGE_OPTIONS);
    EXPECT_EQ(g.previousPage, 1);
    EXPECT_EQ(g.page, 8);
    g.setPage(PAGE_KEYS);
    EXPECT_EQ(g.previousPage, 8);
    EXPECT_EQ(g.page, 9);
}

TEST_F(Manager, ProfileResetForADeletedSlot) {
    CareerProfile p;
    // Filling the record with a nonzero byte exposes any checked field that reset forgets to
    // write.
    std::memset(&p, 0x5A, sizeof p);
    p.reset(2031, 0, 3000);
    EXPECT_STREQ(p.name, "<EMPTY");
    // The label takes indexes 0 to 5. The rest of the name must be zeros too, not just the one
    // byte that ends the string.
    for (int i = 6; i < NAME_SIZE; ++i) EXPECT_EQ(p.name[i], 0) << i;
    EXPECT_EQ(p.year, 2031);
    EXPECT_EQ(p.season, 0);
    EXPECT_EQ(p.money, 3000);
    EXPECT_EQ(p.raceOpen[3], 1);
    // Index 3 is the last open race checked and 4 is closed. For ships, index 1 is owned while 0
    // and 2 are not.
    EXPECT_EQ(p.raceOpen[4], 0);
    EXPECT_EQ(p.shipOwned[0], 0);
    EXPECT_EQ(p.shipOwned[1], 1);
    EXPECT_EQ(p.shipOwned[2], 0);
    EXPECT_EQ(p.trackListOffset, 0);
    EXPECT_EQ(p.keys[6], -1);
    EXPECT_EQ(p.difficulty, 1.0f);
}

}  // namespace
