// Screens that record what the frame does to them, and a way to run the
// whole program in-process on the headless backend with them.
#pragma once

#include "engine/frame/app.h"
#include "engine/frame/display.h"
#include "engine/frame/engine_start.h"
#include "engine/frame/globals.h"
#include "engine/frame/screen.h"
#include "engine/frame/screen_manager.h"
#include "platform/headless.h"
#include "platform/os.h"

#include <functional>
#include <string>
#include <vector>

namespace frame_test {

// Everything the probes saw, in order, as short words ("A.update").
inline std::vector<std::string>& trace() {
    // A static in an inline function is one object for the whole program, so every file that
    // includes this header adds to the same list. FrameTest::SetUp empties it.
    static std::vector<std::string> t;
    return t;
}

struct KeyEvent {
    int32_t kind, key, vk;
    bool operator==(const KeyEvent&) const = default;
};
struct PenEvent {
    int32_t kind, x, y;
    bool operator==(const PenEvent&) const = default;
};

// A screen that notes each call in the trace and in its own counters and lists. Tests hook into it
// through onUpdate, and read the counters while the screen still exists.
class ProbeScreen : public Screen {
public:
    ProbeScreen(Display* d, const char* n, int32_t period = 32) : Screen(d, n) {
        updatePeriod = period;
        renderPeriod = period;
    }
    ~ProbeScreen() override { ++destroyed(); }

    // Counts the probes deleted in the whole process. Nothing here sets it back, so a test has to
    // compare with an earlier value.
    static int& destroyed() {
        static int n = 0;
        return n;
    }

    void enter(int32_t argument) override {
        trace().push_back(std::string(name) + ".enter " + std::to_string(argument));
        enterArgument = argument;
        // Makes entering slow on request. The call is already in the trace by then.
        if (enterSleepMs) plat::sleepMs(enterSleepMs);
    }
    void leave() override { trace().push_back(std::string(name) + ".leave"); }
    void update() override {
        ++updates;
        updateTicks.push_back(plat::tickCount());
        trace().push_back(std::string(name) + ".update");
        // Comes last, so the callback sees this update counted and traced, even when it quits the
        // program or faults.
        if (onUpdate) onUpdate();
    }
    void renderTick() override {
        ++renders;
        trace().push_back(std::string(name) + ".render");
    }
    // Counts presented frames, while renders counts calls of renderTick. It adds no word to the
    // trace, so tests of the order of calls do not see it.
    void afterPresent() override { ++frames; }
    int32_t onKey(int32_t kind, int32_t key, int32_t vk) override {
        keys.push_back({kind, key, vk});
        trace().push_back(std::string(name) + ".key");
        return 0;
    }
    int32_t onPointer(int32_t kind, int32_t x, int32_t y) override {
        pens.push_back({kind, x, y});
        trace().push_back(std::string(name) + ".pen");
        return 0;
    }

    int updates = 0, renders = 0, frames = 0;
    int32_t enterArgument = -1;
    uint32_t enterSleepMs = 0;
    std::vector<uint32_t> updateTicks;
    std::vector<KeyEvent> keys;
    std::vector<PenEvent> pens;
    std::function<void()> onUpdate;
};

// Does for a sub-state what ProbeScreen does for a screen, but keeps no counters: the trace is its
// whole record.
class ProbeSubState : public ScreenSubState {
public:
    void enter(int32_t argument) override { trace().push_back(std::string(name) + ".enter " + std::to_string(argument)); }
    void leave() override { trace().push_back(std::string(name) + ".leave"); }
    void update() override { trace().push_back(std::string(name) + ".update"); }
    void renderTick() override { trace().push_back(std::string(name) + ".render"); }
    int32_t onKey(int32_t, int32_t, int32_t) override {
        trace().push_back(std::string(name) + ".key");
        return 0;
    }
    int32_t onPointer(int32_t, int32_t, int32_t) override {
        trace().push_back(std::string(name) + ".pen");
        return 0;
    }
};

// Records focus changes in the same trace as the screens, so a test can tell which updates fell
// between loss and return.
class FocusManager : public ScreenManager {
public:
    void onFocusLost() override { trace().push_back("manager.focusLost"); }
    void onFocusGained() override { trace().push_back("manager.focusGained"); }
};

// A whole program run: the hooks make a display, a manager and what
// `build` registers, then switch to `first`.
struct ProgramRun {
    // The hooks are plain functions without arguments and find their run through this pointer. It
    // is set just while run() is in WinMain, so one run can be active at a time.
    static ProgramRun*& active() {
        static ProgramRun* p = nullptr;
        return p;
    }

    std::function<void(ScreenManager&, Display*)> build;
    std::string first = "Main";
    // Returned by the start hook; 0 makes the start fail.
    int startResult = 1;
    int starts = 0, exits = 0;
    uint32_t startTick = 0;
    Display* display = nullptr;
    FocusManager* manager = nullptr;

    static int start() {
        ProgramRun& r = *active();
        ++r.starts;
        r.startTick = plat::tickCount();
        trace().push_back("gameStart");
        // Leaves before the display and the manager exist. The exit hook must not follow a failed
        // start, because it uses both.
        if (!r.startResult) return 0;
        r.display = new Display();
        r.display->open(1, 240, 320);
        r.manager = new FocusManager();
        // Must come before the switch below, which looks the first screen up by name.
        if (r.build) r.build(*r.manager, r.display);
        r.manager->switchTo(r.first.c_str(), 0);
        return r.startResult;
    }

    static int exit() {
        ProgramRun& r = *active();
        ++r.exits;
        // Screens are ended while the manager and the display still exist. The display goes last
        // because the screens were built with a pointer to it.
        r.manager->endAll();
        delete r.manager;
        r.manager = nullptr;
        r.display->close();
        delete r.display;
        r.display = nullptr;
        trace().push_back("gameExit");
        return 0;
    }

    // Runs WinMain to its end; the script must close the window.
    int run() {
        // Set before WinMain, since the start hook reads it at once. The earlier hooks are put
        // back afterwards, so that a later WinMain without a ProgramRun gets them again.
        active() = this;
        GameHooks previous = setGameHooks({start, exit});
        int rc = WinMain(nullptr);
        setGameHooks(previous);
        active() = nullptr;
        return rc;
    }
};

}  // namespace frame_test

#include <gtest/gtest.h>

namespace frame_test {

// A clean frame for tests that drive its pieces directly.
class FrameTest : public ::testing::Test {
protected:
    // Far enough from 0 that a tick just before the start, such as T0 - 1, does not wrap around.
    static constexpr uint32_t T0 = 1000000;

    // Puts the clock, the trace and the frame's globals into a known state, because they outlive a
    // single test. A fixture that overrides this has to call it first.
    void SetUp() override {
        plat::headless::resetWindows();
        plat::headless::setTick(T0);
        trace().clear();
        displayOrientation = 1;
        currentScreen = nullptr;
        frameSuspended = 0;
        display = new Display();
        display->open(1, 240, 320);
    }
    void TearDown() override {
        // A test may have pointed this at a screen on its own stack, which is gone by now.
        currentScreen = nullptr;
        displayOrientation = 1;
        frameSuspended = 0;
        display->close();
        delete display;
        plat::headless::resetWindows();
    }

    // Belongs to the fixture and is new for each test. A ProgramRun opens another display of its
    // own.
    Display* display = nullptr;
};

}  // namespace frame_test
