/*
 * Sets deadlines around a tick that stands still, runs runFixedStepLoop and checks how many
 * updates, render ticks and frames the current screen got. One call works through the due updates
 * first, then the due render ticks, and shows at most one frame for all of them. Deadlines are
 * absolute 32-bit ticks compared across the wrap, and 0 is reserved for "unscheduled". Tests that
 * set no tick rely on the fixture's being T0.
 */
#include "engine/frame/loop.h"

#include "frame_harness.h"

namespace frame_test {
namespace {

class LoopTest : public FrameTest {};

struct CatchUpCase {
    const char* what;
    uint32_t now;
    uint32_t nextUpdate;  // absolute tick
    int32_t period;
    int updates;
    uint32_t nextUpdateAfter;
};

TEST_F(LoopTest, UpdateCatchUpRules) {
    // A deadline is due only when it lies before now. From T0 - 100 the updates fall at -100, -68,
    // -36 and -4, leaving T0 + 28. More than 500 ms behind, or at 0, the deadline restarts at now
    // - period, which gives one update. With now at 32 that restart lands on 0 itself, so nothing
    // runs. Across the wrap, 0xFFFFFFF8 and 8 are both due at 0x10, leaving 0x18.
    const CatchUpCase cases[] = {
        {"100 ms behind runs four updates", T0, T0 - 100, 32, 4, T0 + 28},
        {"on time runs nothing", T0, T0, 32, 0, T0},
        {"a stall of 2 s costs one update", T0, T0 - 2000, 32, 1, T0},
        {"just inside the 500 ms window catches up", T0, T0 - 500, 100, 5, T0},
        {"just past it restarts", T0, T0 - 501, 100, 1, T0},
        {"0 is unscheduled", T0, 0, 32, 1, T0},
        {"restarting at 0 runs nothing", 32, 0, 32, 0, 0},
        {"a deadline reaching 0 ends the phase", 0x100, 0xFFFFFFC0u, 32, 2, 0},
        {"behind across the wrap", 0x10, 0xFFFFFFF8u, 16, 2, 0x18},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plat::headless::setTick(c.now);
        ProbeScreen s(display, "S", c.period);
        s.nextUpdate = c.nextUpdate;
        // Rendering is kept far ahead, so any frame counted below was asked for by updates alone.
        s.nextRender = c.now + 1000;
        currentScreen = &s;
        runFixedStepLoop();
        EXPECT_EQ(s.updates, c.updates);
        EXPECT_EQ(s.nextUpdate, c.nextUpdateAfter);
        EXPECT_EQ(s.frames, c.updates > 0 ? 1 : 0);
        // The probe dies with this iteration, so the global must let go of it first.
        currentScreen = nullptr;
    }
}

TEST_F(LoopTest, RenderTicksCatchUpLikeUpdatesAndShareOneFrame) {
    ProbeScreen s(display, "S", 32);
    s.renderPeriod = 20;
    s.nextUpdate = T0 - 100;  // four updates
    // With a period of 20 the ticks fall at -50, -30 and -10, leaving T0 + 10.
    s.nextRender = T0 - 50;   // three render ticks
    currentScreen = &s;
    runFixedStepLoop();
    EXPECT_EQ(s.updates, 4);
    EXPECT_EQ(s.renders, 3);
    EXPECT_EQ(s.frames, 1);
    EXPECT_EQ(s.nextRender, T0 + 10);
    // A stalled render deadline restarts one period back; 0 does too.
    s.nextUpdate = T0 + 1000;
    s.nextRender = 0;
    runFixedStepLoop();
    EXPECT_EQ(s.renders, 4);
    EXPECT_EQ(s.nextRender, T0);
    EXPECT_EQ(s.frames, 2);
}

TEST_F(LoopTest, NothingDueShowsNoFrameAndNoScreenDoesNothing) {
    runFixedStepLoop();  // no screen current
    ProbeScreen s(display, "S", 32);
    s.nextUpdate = T0 + 5;
    s.nextRender = T0 + 5;
    currentScreen = &s;
    runFixedStepLoop();
    EXPECT_EQ(s.updates + s.renders + s.frames, 0);
}

TEST_F(LoopTest, SwitchInsideUpdateEndsTheUpdatePhase) {
    ScreenManager manager;
    auto* a = new ProbeScreen(display, "A", 32);
    auto* b = new ProbeScreen(display, "B", 32);
    manager.addScreen(a);
    manager.addScreen(b);
    ASSERT_EQ(manager.switchTo("A", 0), 1);
    // Set after switchTo, which would overwrite both deadlines with one period ahead.
    a->nextUpdate = T0 - 100;  // four updates would be due
    a->nextRender = T0 - 10;
    // The switch happens in the middle of the update phase, so the loop has to notice that the
    // current screen changed and drop A's three remaining updates.
    a->onUpdate = [&] { manager.switchTo("B", 3); };
    trace().clear();
    runFixedStepLoop();
    std::vector<std::string> expected = {"A.update", "A.leave", "B.enter 3"};
    EXPECT_EQ(trace(), expected);
    EXPECT_EQ(currentScreen, b);
    // The render phase belongs to the new screen, whose deadlines lie a
    // period ahead: nothing renders, yet the update asks for a frame.
    EXPECT_EQ(a->renders, 0);
    EXPECT_EQ(b->renders, 0);
    EXPECT_EQ(b->nextUpdate, T0 + 32);
    EXPECT_EQ(b->nextRender, T0 + 32);
    EXPECT_EQ(a->frames + b->frames, 1);
    manager.endAll();
}

TEST_F(LoopTest, SubStateRunsAfterItsScreen) {
    ProbeScreen s(display, "S", 32);
    s.addSubState("Over", new ProbeSubState);
    s.switchSubState("Over", 1);
    // Updates fall at -40 and -8 and one render tick at -10; both updates run before the render,
    // although the render deadline is earlier than the second.
    s.nextUpdate = T0 - 40;
    s.nextRender = T0 - 10;
    currentScreen = &s;
    trace().clear();
    runFixedStepLoop();
    std::vector<std::string> expected = {"S.update", "Over.update", "S.update", "Over.update", "S.render",
                                         "Over.render"};
    EXPECT_EQ(trace(), expected);
}

// Drives the loop every 5 ms for 10 s, as the frame timer does.
std::vector<uint32_t> updateOffsetsFrom(Display* display, uint32_t start) {
    ProbeScreen s(display, "S", 32);
    plat::headless::setTick(start);
    s.nextUpdate = start + 32;
    s.nextRender = start + 32;
    currentScreen = &s;
    for (uint32_t t = 5; t <= 10000; t += 5) {
        plat::headless::setTick(start + t);
        runFixedStepLoop();
    }
    currentScreen = nullptr;
    std::vector<uint32_t> offsets;
    // Unsigned subtraction cancels the wrap, so offsets from any start can be compared directly.
    for (uint32_t tick : s.updateTicks) offsets.push_back(tick - start);
    return offsets;
}

TEST_F(LoopTest, TickCountWrapChangesNothing) {
    std::vector<uint32_t> plain = updateOffsetsFrom(display, T0);
    // The count wraps 4001 ms in. That is no multiple of 32, so no deadline lands on 0 and gets
    // taken for unscheduled.
    std::vector<uint32_t> wrapping = updateOffsetsFrom(display, 0xFFFFFFFFu - 4000);
    // 312 * 32 is 9984, while the next deadline, 10016, is past the end. The loop at 9985 is the
    // first one after the last deadline.
    ASSERT_EQ(plain.size(), 312u);  // deadlines 32 ms apart below 10 s
    EXPECT_EQ(wrapping, plain);
    // Each update runs at the first loop after its deadline.
    EXPECT_EQ(plain.front(), 35u);
    EXPECT_EQ(plain.back(), 9985u);
}

}  // namespace
}  // namespace frame_test
