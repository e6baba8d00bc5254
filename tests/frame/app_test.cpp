/*
 * Runs the whole program on the headless platform and checks when it starts, updates, pauses and
 * ends. Most tests script focus changes or a close at ticks counted from T0, call run.run(), and
 * then compare the run's counters, the trace and the window record. The script has to be in place
 * before the run, which returns only after the program has ended. TimerRoad instead calls the
 * window procedure directly.
 */
#include "engine/foundation/resource_cache.h"
#include "engine/frame/app.h"
#include "engine/frame/present_frame.h"
#include "engine/frame/window_proc.h"

#include "frame_harness.h"

#include <algorithm>

namespace frame_test {
namespace {

using plat::headless::windowRecord;

class AppTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        // A second instance left over from another test would make the next run leave before it
        // creates its window.
        plat::headless::setOtherInstance(false, false);
        plat::headless::clearMessageBoxes();
        // The default program has one idle screen. A test that needs more replaces this hook
        // before it calls run.
        run.build = [this](ScreenManager& m, Display* d) {
            main = new ProbeScreen(d, "Main", 32);
            m.addScreen(main);
        };
    }
    void TearDown() override {
        plat::headless::setOtherInstance(false, false);
        FrameTest::TearDown();
    }

    ProgramRun run;
    ProbeScreen* main = nullptr;  // deleted by the exit hook
};

TEST_F(AppTest, RunsTheLoopFromStartToClose) {
    int updates = 0, frames = 0;
    bool globalsMade = false;
    run.build = [&](ScreenManager& m, Display* d) {
        // Read while the program is running, since these globals are null again once WinMain has
        // returned.
        globalsMade = fileSystem && imageCache && imageCache->fileSystem == fileSystem && spriteDefinitionCache &&
                      spriteDefinitionCache->fileSystem == fileSystem && localTextTable;
        main = new ProbeScreen(d, "Main", 32);
        // The screen is gone by the time run returns, so each update copies the counters out.
        main->onUpdate = [&] { updates = main->updates; frames = main->frames; };
        m.addScreen(main);
    };
    plat::headless::scriptClose(T0 + 1100);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.starts, 1);
    EXPECT_EQ(run.startTick, T0 + 100);  // the start timer's first firing
    EXPECT_EQ(run.exits, 1);
    EXPECT_TRUE(globalsMade);
    EXPECT_EQ(fileSystem, nullptr);
    EXPECT_EQ(imageCache, nullptr);
    EXPECT_EQ(spriteDefinitionCache, nullptr);
    EXPECT_EQ(localTextTable, nullptr);
    // First deadline 32 ms after the switch, then every 32 ms, each run by
    // the next 5 ms frame tick; the last loop runs at T0 + 1095.
    EXPECT_EQ(updates, 31);
    // The switch comes at 100, and 100 + 31 * 32 = 1092 is the last deadline before the close, met
    // at 1095. The frame count is copied during the update, before that update's own frame is
    // presented, so it may be one behind.
    EXPECT_GE(frames, 30);
    EXPECT_EQ(currentScreen, nullptr);
    EXPECT_EQ(mainWindow, nullptr);
    const auto& w = windowRecord();
    EXPECT_EQ(w.created, 1);
    EXPECT_EQ(w.destroyed, 1);
    EXPECT_FALSE(w.inputOpen);
    EXPECT_FALSE(w.ranDry);
    // Placed full screen on focus and by the start timer.
    EXPECT_GE(w.placements, 2);
    EXPECT_EQ(w.width, 240);
    EXPECT_EQ(w.height, 320);
    EXPECT_EQ(w.fullScreenFlags, 0x2Au);
    EXPECT_GE(w.foregroundCalls, 2);
}

// Sends timer messages straight to mainWindowProc. While frames are suspended the result is 0 and
// nothing is done, whatever the timer's id.
TEST_F(AppTest, TimerRoad) {
    plat::registerWindowClass("TimerTest", plat::defaultWindowProc);
    plat::Window* w = plat::createWindow("TimerTest", "T", 0, 0, 0, 10, 10);
    ProbeScreen s(display, "S", 32);
    currentScreen = &s;
    struct Case {
        const char* what;
        uintptr_t id;
        int32_t suspended;
        intptr_t result;
        int updates;     // the loop ran
        int placements;  // placed full screen and brought to the front
    };
    const Case cases[] = {
        {"frame timer runs the loop", TIMER_FRAME, 0, 1, 1, 0},
        {"keep-front places, then runs the loop", TIMER_KEEP_FRONT, 0, 1, 1, 1},
        {"any other id runs the loop", 77, 0, 1, 1, 0},
        {"suspended does nothing", TIMER_FRAME, 1, 0, 0, 0},
        {"suspended keep-front does nothing", TIMER_KEEP_FRONT, 1, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        s.updates = 0;
        // A deadline in the past makes one update due at once, so the update count shows whether
        // the loop ran.
        s.nextUpdate = T0 - 1;
        frameSuspended = c.suspended;
        // The window record keeps counting from row to row, so each row compares with the counts
        // before its message.
        int placedBefore = windowRecord().placements;
        int frontBefore = windowRecord().foregroundCalls;
        EXPECT_EQ(mainWindowProc(w, plat::MSG_TIMER, c.id, 0), c.result);
        EXPECT_EQ(s.updates, c.updates);
        EXPECT_EQ(windowRecord().placements - placedBefore, c.placements);
        // One placement brings the window to the front twice.
        EXPECT_EQ(windowRecord().foregroundCalls - frontBefore, c.placements * 2);
    }
}

// The close at 50 comes before the start timer at 100. The exit hook must not run then, because it
// would use a manager and a display that the start hook has not made.
TEST_F(AppTest, CloseBeforeTheEngineStartedRunsNoExitHook) {
    plat::headless::scriptClose(T0 + 50);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.starts, 0);
    EXPECT_EQ(run.exits, 0);
    EXPECT_EQ(windowRecord().destroyed, 1);
    EXPECT_FALSE(windowRecord().inputOpen);
    EXPECT_EQ(plat::tickCount(), T0 + 50);
}

// The timer would start the program at 100, but the focus is away from 50 to 1000. The start then
// happens at the very tick the focus returns, with no further 100 ms of waiting.
TEST_F(AppTest, FocusLostBeforeTheStartTimerDelaysTheStart) {
    plat::headless::scriptFocus(T0 + 50, false);
    plat::headless::scriptFocus(T0 + 1000, true);
    plat::headless::scriptClose(T0 + 1200);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.starts, 1);
    EXPECT_EQ(run.startTick, T0 + 1000);
    EXPECT_EQ(run.exits, 1);
}

TEST_F(AppTest, FocusLossSuspendsTheLoopAndTheReturnCostsOneUpdate) {
    std::vector<uint32_t> ticks;
    run.build = [&](ScreenManager& m, Display* d) {
        main = new ProbeScreen(d, "Main", 32);
        main->onUpdate = [&] { ticks.push_back(plat::tickCount() - T0); };
        m.addScreen(main);
    };
    plat::headless::scriptFocus(T0 + 500, false);
    plat::headless::scriptFocus(T0 + 3000, true);
    plat::headless::scriptClose(T0 + 3100);
    EXPECT_EQ(run.run(), 0);
    const auto& t = trace();
    auto lost = std::find(t.begin(), t.end(), "manager.focusLost");
    auto gained = std::find(t.begin(), t.end(), "manager.focusGained");
    // Both words must be in the trace, in this order, or the range counted below would not be
    // valid.
    ASSERT_NE(lost, t.end());
    ASSERT_NE(gained, t.end());
    EXPECT_LT(lost, gained);
    EXPECT_EQ(std::count(lost, gained, std::string("Main.update")), 0);
    // Nothing ran while the window had no focus. The first loop after the
    // return (the frame tick at 3000) runs one update for the whole stall;
    // its deadline is then now, so the next tick runs the next one, and the
    // 32 ms rhythm goes on from there.
    std::vector<uint32_t> around;
    // 480 lies between the last two updates before the loss, which ran at 455 and 485.
    for (uint32_t tick : ticks)
        if (tick > 480) around.push_back(tick);
    // Deadlines fall at 100 + 32 * n, so 484 is met at 485, and 516 already lies in the pause.
    // After the return, 3032 and 3064 are met at 3035 and 3065. The next, 3096, would need the
    // tick at 3100, when the window closes.
    std::vector<uint32_t> want = {485, 3000, 3005, 3035, 3065};
    EXPECT_EQ(around, want);
}

// A start hook that returns 0 ends the program at the first start timer. WinMain still returns 0,
// and the exit hook is skipped because the start hook made nothing to release.
TEST_F(AppTest, StartHookFailureEndsTheProgram) {
    run.startResult = 0;
    plat::headless::scriptClose(T0 + 100000);  // never reached
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.starts, 1);
    EXPECT_EQ(run.exits, 0);
    EXPECT_EQ(windowRecord().destroyed, 1);
    EXPECT_EQ(plat::tickCount(), T0 + 100);
}

TEST_F(AppTest, QuitFromAScreenClosesThroughTheMessageLoop) {
    run.build = [&](ScreenManager& m, Display* d) {
        main = new ProbeScreen(d, "Main", 32);
        // No close is scripted here, so the run can end only through this request.
        main->onUpdate = [&m] { m.quit(); };
        m.addScreen(main);
    };
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(run.exits, 1);
    // One update asked to quit; the close ran before the next frame tick.
    auto updates = std::count(trace().begin(), trace().end(), "Main.update");
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(trace().back(), "gameExit");
}

// Goes to WinMain without ProgramRun, so the hooks already installed are used. frameCounter is a
// global that other tests move too, hence the comparison with its earlier value.
TEST_F(AppTest, TheGamesOwnHooksRunUntilClosed) {
    uint32_t framesBefore = frameCounter;
    plat::headless::scriptClose(T0 + 2000);
    EXPECT_EQ(WinMain(nullptr), 0);
    EXPECT_GT(frameCounter, framesBefore);
    EXPECT_EQ(currentScreen, nullptr);
    EXPECT_EQ(windowRecord().destroyed, 1);
    EXPECT_EQ(fileSystem, nullptr);
}

// The second instance brings the first one forward and leaves before it creates a window or starts
// the engine.
TEST_F(AppTest, SecondInstanceActivatesTheFirstAndLeaves) {
    plat::headless::setOtherInstance(true, true);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(plat::headless::otherInstanceActivations(), 1);
    EXPECT_EQ(windowRecord().created, 0);
    EXPECT_EQ(run.starts, 0);
}

TEST_F(AppTest, TooLittleMemoryShowsTheBoxAndExitsWithZero) {
    // The limit is 6 * 1024 * 1024 = 0x600000 bytes. One byte less is refused, and exactly that
    // much is enough.
    plat::headless::setAvailableMemory(0x600000 - 1);
    // The exit happens in a child process, so the box it shows is not in this process's list,
    // which is still empty below.
    EXPECT_EXIT(run.run(), ::testing::ExitedWithCode(0),
                "Not enough memory: You need at least 6 MB of free RAM to run this game\\. Please free up some "
                "memory or adjust memory settings and try again\\.");
    plat::headless::setAvailableMemory(0x600000);
    plat::headless::scriptClose(T0 + 10);
    EXPECT_EQ(run.run(), 0);
    EXPECT_EQ(windowRecord().created, 1);
    EXPECT_TRUE(plat::headless::messageBoxes().empty());
    plat::headless::setAvailableMemory(0);
}

}  // namespace
}  // namespace frame_test
