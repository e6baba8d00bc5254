/*
 * Exercises Screen and ScreenManager directly, without the frame loop: construction values,
 * switching, lookup by name, sub states, layers and the held-key mask. The probes write each enter
 * and leave to trace(), which the tests clear just before the step whose order they check. A
 * manager owns the screens added to it and keeps its current pointer in step with the global
 * currentScreen. Screens built on the stack are therefore never added to one.
 */
#include "engine/frame/keys.h"
#include "engine/frame/layer.h"

#include "frame_harness.h"

namespace frame_test {
namespace {

class ScreenTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // The count is shared by all probes and outlives them, so deletions in earlier tests would
        // otherwise carry over.
        ProbeScreen::destroyed() = 0;
    }
};

TEST_F(ScreenTest, ConstructionValues) {
    ProbeScreen s(display, "Menu");
    Screen plain(display, "Plain");
    EXPECT_EQ(plain.updatePeriod, 100);
    EXPECT_EQ(plain.renderPeriod, 100);
    EXPECT_STREQ(plain.name, "Plain");
    // A deadline of 0 means unscheduled to the frame loop; switchTo is what fills in real ones.
    EXPECT_EQ(plain.nextUpdate, 0u);
    EXPECT_EQ(plain.nextRender, 0u);
    EXPECT_EQ(plain.heldKeys, 0u);
    EXPECT_EQ(plain.owner, nullptr);
    EXPECT_EQ(plain.display, display);
    EXPECT_EQ(plain.layers.capacity, 8);
    EXPECT_EQ(plain.subStates.capacity, 4);
    EXPECT_EQ(plain.currentSubState, nullptr);
    // The grid covers the display in 8 x 10 cells and starts with the
    // whole display marked: 30 columns, plus the one the right edge falls
    // on, by all 32 rows.
    EXPECT_EQ(plain.grid.cellWidth, 8);
    EXPECT_EQ(plain.grid.cellHeight, 10);
    // That is 79360 pixels, more than the display's 76800, because whole cells are counted,
    // including the extra column.
    EXPECT_EQ(plain.grid.dirtyArea(), 31 * 32 * 8 * 10);
}

TEST_F(ScreenTest, SwitchToLeavesEntersThenSchedulesOnePeriodAhead) {
    ScreenManager m;
    auto* a = new ProbeScreen(display, "A", 32);
    auto* b = new ProbeScreen(display, "B", 50);
    // Different from the update period, so that mixed-up deadlines would show.
    b->renderPeriod = 70;
    EXPECT_EQ(m.addScreen(a), 1);
    EXPECT_EQ(m.addScreen(b), 1);
    EXPECT_EQ(a->owner, &m);
    ASSERT_EQ(m.switchTo("A", 0), 1);
    trace().clear();
    // Moves the tick on by 40 during enter, so the deadlines become T0 + 90 and T0 + 110. Counted
    // from before enter, the first would be T0 + 50, only 10 ms after the screen is ready.
    b->enterSleepMs = 40;  // a long enter (a race is built there)
    ASSERT_EQ(m.switchTo("B", 7), 1);
    std::vector<std::string> want = {"A.leave", "B.enter 7"};
    EXPECT_EQ(trace(), want);
    EXPECT_EQ(b->enterArgument, 7);
    EXPECT_EQ(m.current, b);
    EXPECT_EQ(currentScreen, b);
    // The deadlines count from the end of enter.
    EXPECT_EQ(b->nextUpdate, T0 + 40 + 50);
    EXPECT_EQ(b->nextRender, T0 + 40 + 70);
    // Also clears currentScreen, which would otherwise point at a deleted screen once the manager
    // is gone.
    m.endAll();
}

TEST_F(ScreenTest, SwitchToUnknownChangesNothingAndSameScreenReenters) {
    ScreenManager m;
    auto* a = new ProbeScreen(display, "A");
    m.addScreen(a);
    m.switchTo("A", 0);
    // An arbitrary mark: a failed switch must not reschedule the screen that stays current.
    a->nextUpdate = 123;
    trace().clear();
    EXPECT_EQ(m.switchTo("Nowhere", 1), 0);
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(currentScreen, a);
    EXPECT_EQ(a->nextUpdate, 123u);
    // The lower-case name finds "A", which is already current; it is still left and entered again
    // with the new argument.
    EXPECT_EQ(m.switchTo("a", 2), 1);
    std::vector<std::string> want = {"A.leave", "A.enter 2"};
    EXPECT_EQ(trace(), want);
    m.endAll();
}

TEST_F(ScreenTest, FindScreenIgnoresLetterCaseAndTakesTheFirst) {
    ScreenManager m;
    auto* race = new ProbeScreen(display, "Race");
    auto* menu1 = new ProbeScreen(display, "MENU");
    auto* menu2 = new ProbeScreen(display, "menu");
    m.addScreen(race);
    m.addScreen(menu1);
    m.addScreen(menu2);
    EXPECT_EQ(m.findScreen("race"), race);
    EXPECT_EQ(m.findScreen("RACE"), race);
    // Both menus match, and the one added first wins, so menu2 cannot be reached by name.
    EXPECT_EQ(m.findScreen("Menu"), menu1);
    // The whole name has to match: neither a shorter nor a longer one counts.
    EXPECT_EQ(m.findScreen("Rac"), nullptr);
    EXPECT_EQ(m.findScreen("Races"), nullptr);
    EXPECT_EQ(m.findScreen(nullptr), nullptr);
}

TEST_F(ScreenTest, EndAllLeavesAndDeletesEveryScreen) {
    {
        // The inner block ends the manager's life before the last count is read.
        ScreenManager m;
        m.addScreen(new ProbeScreen(display, "A"));
        m.addScreen(new ProbeScreen(display, "B"));
        m.switchTo("B", 0);
        trace().clear();
        m.endAll();
        // Only the current screen is left; A was never entered and is deleted without a leave.
        EXPECT_EQ(trace(), std::vector<std::string>{"B.leave"});
        EXPECT_EQ(currentScreen, nullptr);
        EXPECT_EQ(m.current, nullptr);
        EXPECT_EQ(m.screens.length, 0);
        EXPECT_EQ(ProbeScreen::destroyed(), 2);
        EXPECT_EQ(m.switchTo("A", 0), 0);
        // The manager's destructor deletes what is registered then.
        m.addScreen(new ProbeScreen(display, "C"));
    }
    EXPECT_EQ(ProbeScreen::destroyed(), 3);
}

TEST_F(ScreenTest, SubStatesAreFoundByExactNameOnly) {
    ProbeScreen s(display, "S");
    auto* pause = new ProbeSubState;
    auto* help = new ProbeSubState;
    s.addSubState("Pause", pause);
    s.addSubState("Help", help);
    EXPECT_EQ(pause->screen, &s);
    EXPECT_STREQ(pause->name, "Pause");
    EXPECT_EQ(s.findSubState("Pause"), pause);
    // Unlike screens, sub states are matched with letter case.
    EXPECT_EQ(s.findSubState("pause"), nullptr);

    struct Step {
        const char* name;
        int32_t argument;
        ScreenSubState* current;
        std::vector<std::string> trace;
    };
    // The steps build on each other, each starting from the sub state the one before left current.
    // An unknown name still leaves the current sub state, whereas ScreenManager::switchTo changes
    // nothing for an unknown screen.
    const Step steps[] = {
        {"Pause", 4, pause, {"Pause.enter 4"}},
        {"Help", 5, help, {"Pause.leave", "Help.enter 5"}},
        {"help", 6, nullptr, {"Help.leave"}},  // unknown: none current, no enter
        {"Pause", 1, pause, {"Pause.enter 1"}},
        {nullptr, 2, nullptr, {"Pause.leave"}},
        {nullptr, 3, nullptr, {}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name ? step.name : "null");
        trace().clear();
        s.switchSubState(step.name, step.argument);
        EXPECT_EQ(s.currentSubState, step.current);
        EXPECT_EQ(trace(), step.trace);
    }
}

TEST_F(ScreenTest, LayersSortByKeyKeepingInsertionOrder) {
    ProbeScreen s(display, "S");
    // The last argument is the sort key. The keys 5, 5, 1, 9 give the order c, a, b, d: equal keys
    // stay as added.
    Layer* a = s.addLayer(0, 0, 240, 320, 5);
    Layer* b = s.addLayer(10, 20, 30, 40, 5);
    Layer* c = s.addLayer(0, 0, 240, 320, 1);
    Layer* d = s.addLayer(0, 0, 240, 320, 9);
    ASSERT_EQ(s.layers.length, 4);
    EXPECT_EQ(s.layers.pointerAt(0), c);
    EXPECT_EQ(s.layers.pointerAt(1), a);
    EXPECT_EQ(s.layers.pointerAt(2), b);
    EXPECT_EQ(s.layers.pointerAt(3), d);
    EXPECT_EQ(b->screen, &s);
    EXPECT_EQ(b->x, 10);
    EXPECT_EQ(b->y, 20);
    EXPECT_EQ(b->width, 30);
    EXPECT_EQ(b->height, 40);
    EXPECT_EQ(s.removeLayer(a), 1);
    EXPECT_EQ(s.layers.length, 3);
    EXPECT_EQ(s.layers.pointerAt(1), b);
    // The result is 1 here too, so it does not tell a caller whether a layer was really removed.
    Layer stranger;
    EXPECT_EQ(s.removeLayer(&stranger), 1);  // not held: nothing happens
    EXPECT_EQ(s.layers.length, 3);
}

TEST_F(ScreenTest, HeldKeysOnlyForEngineKeysBelowSixteen) {
    ProbeScreen s(display, "S");
    s.setKeyHeld(INPUT_KEY_DOWN, KEY_B);
    s.setKeyHeld(INPUT_KEY_DOWN, KEY_LEFT);
    s.setKeyHeld(INPUT_KEY_DOWN, 16);
    s.setKeyHeld(INPUT_KEY_DOWN, -3);
    // KEY_B is bit 15 (0x8000) and KEY_LEFT bit 0; 16 and -3 lie outside 0 to 15 and leave no
    // trace.
    EXPECT_EQ(s.heldKeys, 0x8001u);
    s.setKeyHeld(INPUT_KEY_UP, KEY_B);
    EXPECT_EQ(s.heldKeys, 0x0001u);
    s.setKeyHeld(INPUT_POINTER_UP, KEY_LEFT);  // any kind but down clears
    EXPECT_EQ(s.heldKeys, 0u);
}

}  // namespace
}  // namespace frame_test
