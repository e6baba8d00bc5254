// The key page: reached from the options page, one key per function in
// turn with the highlight walking along, the new keys driving the menu and
// the player's ship in a real race, kept in the save file, and reset.
#include "game/race/race_screen.h"
#include "game/world/ship.h"
#include "tests/menu_input/menu_input_fixture.h"

using namespace menutest;

namespace {

// Right, left, up, down, boost, pause, settings.
constexpr uint32_t NEW_KEYS[KEY_BINDINGS] = {'A', 'B', 'C', 'D', 'E', 'F', 'G'};
const char* const LABELS[KEY_BINDINGS] = {"DEFRIGHT", "DEFLEFT", "DEFUP", "DEFDOWN", "DEFBOOST", "DEFPAUSE",
                                          "DEFSETTINGS"};

class KeyPage : public MenuInput {
protected:
    void toKeyPage() {
        toOptionsByPen();
        tapObject("REDEFINE");
        ticks(10);
        ASSERT_TRUE(m->isFile("menu\\keys.cut"));
        ASSERT_EQ(m->pageStarted, 1);
        ASSERT_EQ(gameManager.page, PAGE_KEYS);
    }
    bool highlightOn(const char* label) const {
        const CutObject* o = m->findObject(label);
        return m->redefineHighlight && o && o->sprite && m->redefineHighlight->x == o->sprite->x &&
               m->redefineHighlight->y == o->sprite->y && m->redefineHighlight->view == m->view;
    }
    CareerProfile& pilot() { return gameManager.activeCareer(); }
};

TEST_F(KeyPage, NewKeysSteerTheRaceAndStayInTheSave) {
    toKeyPage();
    EXPECT_EQ(m->redefineStep, 1);
    EXPECT_TRUE(highlightOn("DEFRIGHT"));
    for (const char* label : LABELS) {
        ASSERT_NE(m->findObject(label), nullptr) << label;
        EXPECT_NE(m->findObject(label)->textSprite, nullptr) << label;
    }
    ASSERT_NE(m->descriptionSprite, nullptr);

    for (int32_t s = 0; s < KEY_BINDINGS; ++s) {
        SCOPED_TRACE(LABELS[s]);
        EXPECT_TRUE(highlightOn(LABELS[s]));
        press(NEW_KEYS[s]);
        EXPECT_EQ(pilot().keys[s], static_cast<int32_t>(NEW_KEYS[s]));
    }
    EXPECT_EQ(m->redefineHighlight, nullptr);
    EXPECT_EQ(gameManager.saveNeeded, 1);
    ticks(10);
    ASSERT_TRUE(m->isFile("menu\\options.cut"));
    for (int32_t s = 0; s < KEY_BINDINGS; ++s) EXPECT_EQ(pilot().keys[s], static_cast<int32_t>(NEW_KEYS[s]));

    // The menu follows the new keys: down is 'D', the pause key 'F'
    // presses what is focused.
    focusByKeys("BUTTONOK");
    press('F');
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\main.cut"));
    // The arrows still move the focus; the old boost button no longer
    // leaves the game, the new one does.
    press(VK_BOOST);
    EXPECT_FALSE(runs("ONBUTTONEXIT"));
    for (int i = 0; i < 8 && std::strcmp(focused(), "BUTTON1") != 0; ++i) press('D');
    ASSERT_STREQ(focused(), "BUTTON1");
    press('F');  // practice
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\freetrack.cut"));
    press('F');  // the focused race
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\freeship.cut"));
    for (int i = 0; i < 8 && std::strcmp(focused(), "BUTTON1") != 0; ++i) press('C');
    press(VK_ACTION);  // the focused ship
    ticks(5);
    ASSERT_NE(currentScreen, nullptr);
    ASSERT_STREQ(currentScreen->name, "Race");
    RaceScreen* race = static_cast<RaceScreen*>(currentScreen);
    ASSERT_GT(race->racerCount, 0);
    Ship* ship = race->racers[0];

    // The first release starts the countdown; then the new right key
    // steers the ship to the right and the old arrow no longer does.
    press('C');
    ASSERT_NE(race->countdownStart, 0);
    for (int i = 0; i < 400 && race->onGrid; ++i) race->update();
    ASSERT_EQ(race->onGrid, 0);
    for (int i = 0; i < 10; ++i) race->update();
    keyDown(VK_ARROW_RIGHT);
    race->update();
    EXPECT_EQ(race->steerMask & 3, 0);
    EXPECT_EQ(ship->controlFlags & 3, 0);
    keyUp(VK_ARROW_RIGHT);
    EXPECT_EQ(ship->isAi, 0);
    // Held for a while, the right key turns the nose further right than
    // the left key does.
    auto turnHolding = [&](uint32_t vk, int32_t flags) {
        keyDown(vk);
        const int32_t before = ship->yaw;
        for (int i = 0; i < 8; ++i) {
            race->update();
            EXPECT_EQ(ship->controlFlags & 3, flags);
        }
        keyUp(vk);
        return ship->yaw - before;
    };
    const int32_t right = turnHolding('A', 2);
    const int32_t left = turnHolding('B', 1);
    EXPECT_GT(right, left);
    race->update();
    EXPECT_EQ(ship->controlFlags & 3, 0);

    // Leaving the options saved them: the save holds them, one four-byte
    // number each, and a new start reads them back.
    std::string bound;
    for (uint32_t k : NEW_KEYS) bound += std::string{static_cast<char>(k), 0, 0, 0};
    EXPECT_NE(saveFile().find(bound), std::string::npos);
    const int32_t slot = gameManager.activeProfile;
    restart();
    for (int32_t s = 0; s < KEY_BINDINGS; ++s)
        EXPECT_EQ(gameManager.profiles[slot].keys[s], static_cast<int32_t>(NEW_KEYS[s]));
}

TEST_F(KeyPage, ResetGivesTheButtonsBackAndIsSaved) {
    toKeyPage();
    for (uint32_t k : NEW_KEYS) press(k);
    ticks(10);
    ASSERT_TRUE(m->isFile("menu\\options.cut"));
    tapObject("REDEFINE");
    ticks(10);
    ASSERT_TRUE(m->isFile("menu\\keys.cut"));
    gameManager.saveNeeded = 0;
    tapObject("KEYSRESET");
    for (int32_t k : pilot().keys) EXPECT_EQ(k, -1);
    EXPECT_EQ(m->redefineHighlight, nullptr);
    EXPECT_EQ(gameManager.saveNeeded, 1);
    ticks(10);
    EXPECT_TRUE(m->isFile("menu\\options.cut"));
    // The engine's buttons are the pilot's keys again.
    focusByKeys("BUTTONOK");
    press(VK_PAUSE);
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\main.cut"));
    press('E');
    EXPECT_FALSE(runs("ONBUTTONEXIT"));
    press(VK_BOOST);
    EXPECT_TRUE(runs("ONBUTTONEXIT"));
}

TEST_F(KeyPage, BackLeavesWithoutBindingAndKey255IsNotTaken) {
    toKeyPage();
    press('A');
    EXPECT_EQ(pilot().keys[0], 'A');
    EXPECT_TRUE(highlightOn("DEFLEFT"));
    press(255);
    EXPECT_EQ(pilot().keys[1], -1);
    EXPECT_EQ(m->redefineStep, 2);
    tapObject("BUTTONBACK");
    EXPECT_EQ(m->redefineHighlight, nullptr);
    // The page is on its way out: a key now is no binding.
    press('Q');
    EXPECT_EQ(pilot().keys[1], -1);
    ticks(10);
    EXPECT_TRUE(m->isFile("menu\\options.cut"));
    EXPECT_EQ(pilot().keys[0], 'A');
    // Back on the page every binding is asked for again from the first.
    tapObject("REDEFINE");
    ticks(10);
    ASSERT_TRUE(m->isFile("menu\\keys.cut"));
    EXPECT_EQ(m->redefineStep, 1);
    EXPECT_TRUE(highlightOn("DEFRIGHT"));
}

}  // namespace
