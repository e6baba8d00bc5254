/*
 * Checks the platform layer's windows, messages, timers and scripted input against a virtual
 * clock, so no test waits in real time. Each test creates a window whose procedure logs what it is
 * handed, then either pumps the loop until it ends or calls getMessage by hand. The log and the
 * create result are shared globals, so they are reset before each test.
 */
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One call of the window procedure. The tick is read when the procedure runs, so it shows when a
// message was delivered.
struct Seen {
    plat::Window* window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    uint32_t tick;
};
std::vector<Seen> seen;
// What the procedure answers to MSG_CREATE. A test must set it before createWindow, because that
// call is made during creation.
intptr_t createResult = 0;

// Logs before acting, so a close is recorded ahead of the destroy that its default handling
// causes. Posting quit on destroy is what ends the loop in pump.
intptr_t recordingProc(plat::Window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    seen.push_back({w, m, wp, lp, plat::tickCount()});
    if (m == plat::MSG_CREATE) return createResult;
    if (m == plat::MSG_DESTROY) plat::postQuitMessage(0);
    return plat::defaultWindowProc(w, m, wp, lp);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::resetWindows();
        plat::headless::setTick(50000);
        seen.clear();
        createResult = 0;
        ASSERT_TRUE(plat::registerWindowClass("Test", recordingProc));
    }
    void TearDown() override { plat::headless::resetWindows(); }

    // Runs the loop until quit; returns what the procedure saw after create.
    std::vector<Seen> pump() {
        plat::Message msg;
        while (plat::getMessage(&msg)) {
            plat::translateMessage(&msg);
            plat::dispatchMessage(&msg);
        }
        // The copy starts with MSG_CREATE, logged during createWindow before the loop ran, so
        // expected lists must count it.
        return seen;
    }
};

TEST_F(WindowTest, CreateSendsCreateAtOnceAndQueuesFocus) {
    plat::Window* w = plat::createWindow("Test", "T", plat::WINDOW_POPUP | plat::WINDOW_VISIBLE, 0, 0, 10, 10);
    ASSERT_NE(w, nullptr);
    // The focus message for the visible window is still waiting in the queue, so only the create
    // has reached the procedure.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, plat::MSG_CREATE);
    EXPECT_EQ(plat::findWindow("Test", "T"), w);
    EXPECT_EQ(plat::findWindow("Test", "other"), nullptr);
    plat::Message msg;
    ASSERT_TRUE(plat::getMessage(&msg));
    EXPECT_EQ(msg.message, plat::MSG_SETFOCUS);
    EXPECT_EQ(msg.window, w);
}

TEST_F(WindowTest, CreateResultMinusOneCancelsTheWindow) {
    createResult = -1;
    EXPECT_EQ(plat::createWindow("Test", "T", plat::WINDOW_VISIBLE, 0, 0, 10, 10), nullptr);
    EXPECT_EQ(plat::findWindow("Test", "T"), nullptr);
    EXPECT_EQ(plat::createWindow("Unregistered", "T", 0, 0, 0, 10, 10), nullptr);
}

TEST_F(WindowTest, TimersJumpTheVirtualClockInDeadlineOrder) {
    plat::Window* w = plat::createWindow("Test", "T", 0, 0, 0, 10, 10);
    ASSERT_TRUE(plat::setTimer(w, 7, 30));
    ASSERT_TRUE(plat::setTimer(w, 9, 50));
    plat::headless::scriptClose(50000 + 100);
    auto all = pump();
    std::vector<std::pair<uintptr_t, uint32_t>> ticks;
    for (auto& s : all)
        if (s.message == plat::MSG_TIMER) ticks.push_back({s.wParam, s.tick - 50000});
    // Timer 7 would next fire at 120, after the close at 100. Timer 9 is due again at exactly 100,
    // and the close is expected to win that tie.
    std::vector<std::pair<uintptr_t, uint32_t>> expected = {{7, 30}, {9, 50}, {7, 60}, {7, 90}};
    EXPECT_EQ(ticks, expected);
    // The close came at its scripted tick, not later.
    ASSERT_GE(all.size(), 2u);
    // The close is second to last because its default handling destroys the window, which logs
    // MSG_DESTROY at the end.
    EXPECT_EQ(all[all.size() - 2].message, plat::MSG_CLOSE);
    EXPECT_EQ(all[all.size() - 2].tick, 50100u);
    EXPECT_EQ(all.back().message, plat::MSG_DESTROY);
    // getMessage returns false both on quit and when nothing is left to wait for; this flag tells
    // the two apart.
    EXPECT_FALSE(plat::headless::windowRecord().ranDry);
}

TEST_F(WindowTest, TimersKeepTheirPeriodAcrossTheTickWrap) {
    plat::headless::setTick(0xFFFFFFF0u);
    plat::Window* w = plat::createWindow("Test", "T", 0, 0, 0, 10, 10);
    ASSERT_TRUE(plat::setTimer(w, 1, 10));
    // The close is a smaller number than the current tick but still lies ahead: 0x20 - 0xFFFFFFF0
    // wraps to 48 ticks. The timer fires at 10, 20, 30 and 40 of those.
    plat::headless::scriptClose(0x20);
    auto all = pump();
    std::vector<uint32_t> ticks;
    for (auto& s : all)
        if (s.message == plat::MSG_TIMER) ticks.push_back(s.tick);
    std::vector<uint32_t> expected = {0xFFFFFFFAu, 0x4u, 0xEu, 0x18u};
    EXPECT_EQ(ticks, expected);
}

TEST_F(WindowTest, KilledTimerStopsAndNothingLeftRunsDry) {
    plat::Window* w = plat::createWindow("Test", "T", 0, 0, 0, 10, 10);
    plat::setTimer(w, 1, 10);
    EXPECT_TRUE(plat::killTimer(w, 1));
    EXPECT_FALSE(plat::killTimer(w, 1));
    plat::Message msg;
    // The window is not visible, so no focus message is queued either. With no event to jump to,
    // the call gives up and leaves the clock where it was.
    EXPECT_FALSE(plat::getMessage(&msg));
    EXPECT_TRUE(plat::headless::windowRecord().ranDry);
    EXPECT_EQ(plat::tickCount(), 50000u);
}

TEST_F(WindowTest, ScriptedInputArrivesAsMessages) {
    plat::Window* w = plat::createWindow("Test", "T", 0, 0, 0, 10, 10);
    plat::headless::scriptKey(50010, 0x25, true);
    // The last argument marks a repeat, which shows up as KEY_PREVIOUSLY_DOWN in lParam.
    plat::headless::scriptKey(50020, 0x25, true, true);
    plat::headless::scriptKey(50030, 0x25, false);
    plat::headless::scriptPen(50040, plat::headless::Pen::Down, 12, 300);
    plat::headless::scriptPen(50040, plat::headless::Pen::Move, 13, 301);
    plat::headless::scriptFocus(50050, false);
    plat::headless::scriptClose(50060);
    auto all = pump();
    struct Want {
        uint32_t message;
        uintptr_t wParam;
        intptr_t lParam;
        uint32_t tick;
    };
    // Pen positions pack y above x: (12, 300) becomes 300 * 65536 + 12 = 19660812. The two pen
    // events share tick 50040 and must keep the order they were scripted in.
    const Want want[] = {
        {plat::MSG_CREATE, 0, 0, 50000},
        {plat::MSG_KEYDOWN, 0x25, 1, 50010},
        {plat::MSG_KEYDOWN, 0x25, 1 | plat::KEY_PREVIOUSLY_DOWN, 50020},
        {plat::MSG_KEYUP, 0x25, 1 | plat::KEY_PREVIOUSLY_DOWN | plat::KEY_RELEASED, 50030},
        {plat::MSG_LBUTTONDOWN, 0, (300 << 16) | 12, 50040},
        {plat::MSG_MOUSEMOVE, 0, (301 << 16) | 13, 50040},
        {plat::MSG_KILLFOCUS, 0, 0, 50050},
        {plat::MSG_CLOSE, 0, 0, 50060},
        {plat::MSG_DESTROY, 0, 0, 50060},
    };
    ASSERT_EQ(all.size(), std::size(want));
    for (size_t i = 0; i < all.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(all[i].window, w);
        EXPECT_EQ(all[i].message, want[i].message);
        EXPECT_EQ(all[i].wParam, want[i].wParam);
        EXPECT_EQ(all[i].lParam, want[i].lParam);
        EXPECT_EQ(all[i].tick, want[i].tick);
    }
}

TEST_F(WindowTest, TranslateAddsCharacterAfterKeyDown) {
    plat::Window* w = plat::createWindow("Test", "T", 0, 0, 0, 10, 10);
    plat::headless::scriptKey(50001, 'D', true);
    plat::headless::scriptKey(50001, 0x25, true);  // arrows type nothing
    plat::headless::scriptClose(50002);
    auto all = pump();
    std::vector<uint32_t> messages;
    for (auto& s : all) messages.push_back(s.message);
    // Both keys fall on tick 50001, and the character for 'D' is expected behind the second key
    // down, not straight after the first.
    std::vector<uint32_t> expected = {plat::MSG_CREATE, plat::MSG_KEYDOWN, plat::MSG_KEYDOWN, plat::MSG_CHAR,
                                      plat::MSG_CLOSE, plat::MSG_DESTROY};
    EXPECT_EQ(messages, expected);
    EXPECT_EQ(all[3].wParam, uintptr_t{'d'});
    (void)w;
}

TEST_F(WindowTest, DestroyDropsQueuedMessagesAndTimers) {
    plat::Window* w = plat::createWindow("Test", "T", 0, 0, 0, 10, 10);
    plat::setTimer(w, 1, 10);
    EXPECT_TRUE(plat::postMessage(w, 0x400, 1, 2));
    // The procedure runs inside this call and posts the quit, while the timer and the 0x400
    // message are still pending.
    EXPECT_TRUE(plat::destroyWindow(w));
    EXPECT_FALSE(plat::isWindow(w));
    EXPECT_FALSE(plat::postMessage(w, 0x400, 1, 2));
    EXPECT_FALSE(plat::destroyWindow(w));
    plat::Message msg;
    EXPECT_FALSE(plat::getMessage(&msg));  // the quit posted by the destroy
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].message, plat::MSG_DESTROY);
    // Nothing is left to wait for.
    EXPECT_FALSE(plat::getMessage(&msg));
    EXPECT_TRUE(plat::headless::windowRecord().ranDry);
}

TEST_F(WindowTest, QuitComesAfterMessagesAlreadyQueued) {
    plat::Window* w = plat::createWindow("Test", "T", 0, 0, 0, 10, 10);
    plat::postQuitMessage(0);
    // Posted after the quit request, yet delivered first: quit is reported once the queue is
    // empty.
    plat::postMessage(w, 0x400, 5, 0);
    plat::Message msg;
    ASSERT_TRUE(plat::getMessage(&msg));
    EXPECT_EQ(msg.message, 0x400u);
    EXPECT_FALSE(plat::getMessage(&msg));
    EXPECT_EQ(msg.message, plat::MSG_QUIT);
}

TEST_F(WindowTest, PenCaptureFollowsTheWindow) {
    plat::Window* w = plat::createWindow("Test", "T", 0, 0, 0, 10, 10);
    plat::capturePen(w);
    EXPECT_EQ(plat::penCapture(), w);
    EXPECT_TRUE(plat::headless::windowRecord().penCaptured);
    // The capture is not released by hand, so destroying the window has to clear both the
    // platform's answer and the headless record.
    plat::destroyWindow(w);
    EXPECT_EQ(plat::penCapture(), nullptr);
    EXPECT_FALSE(plat::headless::windowRecord().penCaptured);
}

}  // namespace
