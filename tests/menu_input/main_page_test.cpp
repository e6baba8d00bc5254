// The main page by pen and keys: a first tap selects, a second one on the
// selected button goes there; the page comes back on the item last used;
// the pause key presses what is focused; the pilot's name at the foot of
// the page leads back to the pilot slots.
#include "engine/gfx2d/sprite_view.h"
#include "tests/menu_input/menu_input_fixture.h"

using namespace menutest;

namespace {

class MainPage : public MenuInput {
protected:
    void SetUp() override {
        MenuInput::SetUp();
        toMainPage();
    }
};

TEST_F(MainPage, FirstTapSelectsAndASecondOneGoes) {
    struct Case {
        const char* button;
        const char* file;  // where the second tap goes
        int32_t item;
    };
    // The page starts on Practice: each case taps another button than
    // the one focused.
    EXPECT_STREQ(focused(), "BUTTON1");
    const Case cases[] = {{"BUTTON2", "menu\\freetrack.cut", 2},
                          {"BUTTON3", "menu\\careertrack.cut", 3},
                          {"BUTTON4", "menu\\results.cut", 4},
                          {"BUTTON5", "menu\\help.cut", 5},
                          {"BUTTON6", "menu\\credits.cut", 6},
                          {"BUTTON1", "menu\\freetrack.cut", 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_TRUE(m->isFile("menu\\main.cut"));
        tapObject(c.button);
        ticks(5);
        EXPECT_TRUE(m->isFile("menu\\main.cut"));
        EXPECT_STREQ(focused(), c.button);
        EXPECT_EQ(m->selectedRow, c.item);
        EXPECT_EQ(gameManager.mainMenuItem, c.item);
        tapObject(c.button);
        ticks(10);
        EXPECT_TRUE(m->isFile(c.file));
        // Back again; the page comes back on the item just used.
        press(VK_ARROW_LEFT);
        ticks(40);
        ASSERT_TRUE(m->isFile("menu\\main.cut"));
        ASSERT_EQ(m->pageStarted, 1);
        EXPECT_STREQ(focused(), c.button);
    }
}

// A tap while the page still flies in picks an item and shows its line;
// once the page has started, one line shows, whatever is tapped next.
class MainPageArrival : public MenuInput {
protected:
    int32_t descriptionLines() const {
        const Sprite* line = m->descriptionSprite;
        if (!line) return 0;
        int32_t n = 0;
        for (int32_t i = 0; i < m->view->spriteCount(); ++i) {
            const Sprite* s = m->view->spriteAt(i);
            n += s->x == line->x && s->y == line->y && s->z == line->z;
        }
        return n;
    }
};

TEST_F(MainPageArrival, ATapBeforeThePageStartedLeavesOneDescription) {
    penTap(START_X, START_Y);
    ticks(15);
    ASSERT_TRUE(m->isFile("menu\\main.cut"));
    tapObject("BUTTON3");
    ASSERT_NE(m->descriptionSprite, nullptr);
    ticks(40);
    EXPECT_EQ(descriptionLines(), 1);
    for (const char* button : {"BUTTON2", "BUTTON4"}) {
        tapObject(button);
        ticks(30);
        ASSERT_TRUE(m->isFile("menu\\main.cut"));
        EXPECT_STREQ(focused(), button);
        EXPECT_EQ(descriptionLines(), 1) << button;
    }
}

TEST_F(MainPage, ATapOnAnotherButtonOnlyMovesTheSelection) {
    tapObject("BUTTON4");
    tapObject("BUTTON3");
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_STREQ(focused(), "BUTTON3");
    EXPECT_EQ(gameManager.mainMenuItem, 3);
    // A tap beside the selected button confirms nothing either.
    penTap(5, 250);
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
}

TEST_F(MainPage, KeysSelectAndThePauseKeyGoes) {
    focusByKeys("BUTTON2");
    EXPECT_EQ(gameManager.mainMenuItem, 2);
    EXPECT_NE(m->descriptionSprite, nullptr);
    press(VK_PAUSE);
    ticks(10);
    EXPECT_TRUE(m->isFile("menu\\freetrack.cut"));
    EXPECT_EQ(gameManager.gameKind, GAME_TIME_TRIAL);
    // Left goes back, and the page is focused on time trial again.
    press(VK_ARROW_LEFT);
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_STREQ(focused(), "BUTTON2");
}

TEST_F(MainPage, ThePilotsNameLeadsBackToThePilotSlots) {
    // Beside the strip nothing happens.
    penTap(50, 305);
    penTap(190, 305);
    penTap(120, 295);
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_EQ(gameManager.page, PAGE_MAIN);

    plat::headless::setSleepWatcher(fetest::watchSleep);
    fetest::pauses().clear();
    penTap(120, 305);
    plat::headless::setSleepWatcher(nullptr);
    // The music fades out in 33 steps of 20 ms on the way.
    int32_t steps = 0;
    for (const fetest::Pause& p : fetest::pauses()) steps += p.ms == 20;
    EXPECT_EQ(steps, 33);
    EXPECT_EQ(currentScreen, m);
    EXPECT_EQ(gameManager.page, PAGE_LOGIN);
    EXPECT_EQ(gameManager.previousPage, PAGE_LOGIN);
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\login.cut"));
    EXPECT_EQ(m->pageStarted, 1);
    // Another pilot, without a restart.
    penTap(100, 105);  // the second slot
    penTap(START_X, START_Y);
    ticks(40);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_EQ(gameManager.activeProfile, 1);
    EXPECT_STREQ(gameManager.pilotName, "PILOT2");
}

}  // namespace
