/*
 * Receives the window's messages and turns them into engine calls. Creation sets a keep-front
 * timer and a start timer; the start timer runs engineStart once and, on success, sets the frame
 * timer, whose ticks drive the fixed-step loop. Key and pen events go to the current screen first,
 * then to its sub-state. Losing focus halts the timer work through frameSuspended until focus
 * returns.
 */
#include "engine/frame/window_proc.h"

#include "engine/frame/display.h"
#include "engine/frame/engine_start.h"
#include "engine/frame/globals.h"
#include "engine/frame/keys.h"
#include "engine/frame/loop.h"
#include "engine/frame/screen.h"
#include "engine/frame/screen_manager.h"

namespace {

constexpr uint32_t FULL_SCREEN_FLAGS =
    plat::FULLSCREEN_HIDE_TASKBAR | plat::FULLSCREEN_HIDE_INPUT_BUTTON | plat::FULLSCREEN_HIDE_START_ICON;

void placeFullScreen(plat::Window* window) {
    plat::placeWindow(window, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    plat::setFullScreen(window, FULL_SCREEN_FLAGS);
}

void bringToFront(plat::Window* window) {
    plat::bringToForeground(window);
    plat::setActiveWindow(window);
}

intptr_t keyRoad(int32_t kind, uintptr_t wParam) {
    // Arrows are turned before the lookup, so both the engine key and the virtual key given to
    // onKey fit the display orientation.
    int32_t vk = rotateArrowKey(static_cast<int32_t>(wParam));
    int32_t key = mapKey(vk);
    Screen* s = currentScreen;
    if (!s || vk == VK_DROPPED_A || vk == VK_DROPPED_B) return 0;
    s->setKeyHeld(kind, key);
    s->onKey(kind, key, vk);
    // currentScreen is read again because onKey may have switched screens; the sub-state called is
    // the one current afterwards.
    if (currentScreen && currentScreen->currentSubState) currentScreen->currentSubState->onKey(kind, key, vk);
    return 0;
}

intptr_t penRoad(plat::Window* window, int32_t kind, intptr_t lParam) {
    auto bits = static_cast<uint32_t>(lParam);
    // lParam packs x in the low 16 bits and y in the high 16.
    int32_t x = static_cast<int32_t>(bits & 0xFFFF);
    int32_t y = static_cast<int32_t>(bits >> 16);
    if (displayOrientation != 1) {
        // Every orientation but 1 gets the same quarter turn: a pen at (50, 100) becomes x = 319 -
        // 100 = 219, y = 50.
        int32_t turnedX = 319 - y;
        y = x;
        x = turnedX;
    }
    if (kind == INPUT_POINTER_DOWN) plat::capturePen(window);
    else if (kind == INPUT_POINTER_UP) plat::releasePen();
    if (Screen* s = currentScreen) {
        s->onPointer(kind, x, y);
        if (currentScreen && currentScreen->currentSubState) currentScreen->currentSubState->onPointer(kind, x, y);
    }
    return 1;
}

intptr_t timerRoad(plat::Window* window, uintptr_t id) {
    // A start that falls due without focus is only delayed, because TIMER_START is killed further
    // down and keeps firing until then.
    if (frameSuspended) return 0;
    if (id == TIMER_KEEP_FRONT || id == TIMER_START) {
        placeFullScreen(window);
        bringToFront(window);
    }
    if (id == TIMER_START) {
        // Killed first, since the timer repeats and would start the engine a second time.
        plat::killTimer(window, TIMER_START);
        if (engineStart() == 0) {
            plat::destroyWindow(window);
            return 0;
        }
        bringToFront(window);
        plat::setTimer(window, TIMER_FRAME, FRAME_PERIOD_MS);
        return 0;
    }
    runFixedStepLoop();
    return 1;
}

}  // namespace

intptr_t mainWindowProc(plat::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    switch (message) {
        case plat::MSG_CREATE:
            mainWindow = window;
            plat::setTimer(window, TIMER_KEEP_FRONT, KEEP_FRONT_PERIOD_MS);
            plat::openInput();
            plat::setTimer(window, TIMER_START, START_DELAY_MS);
            return 1;
        case plat::MSG_DESTROY:
            mainWindow = nullptr;
            plat::postQuitMessage(0);
            return 1;
        case plat::MSG_SETFOCUS:
            frameSuspended = 0;
            placeFullScreen(window);
            if (currentScreen && currentScreen->owner) currentScreen->owner->onFocusGained();
            return 1;
        case plat::MSG_KILLFOCUS:
            frameSuspended = 1;
            if (currentScreen && currentScreen->owner) currentScreen->owner->onFocusLost();
            return 1;
        case plat::MSG_CLOSE:
            engineStop();
            // Cleared before the window is destroyed, so messages arriving during destruction find
            // no screen to call.
            currentScreen = nullptr;
            plat::destroyWindow(window);
            plat::closeInput();
            return 1;
        case plat::MSG_ERASEBKGND:
            // Marks only the screen's grid: the back buffer still holds the picture, so the next
            // frame copies it again without redrawing the layers.
            if (currentScreen) currentScreen->grid.markAll();
            return 1;
        case plat::MSG_KEYDOWN:
            // A held key repeats its key-down message; only the first one reaches the screen.
            if (lParam & plat::KEY_PREVIOUSLY_DOWN) return 1;
            return keyRoad(INPUT_KEY_DOWN, wParam);
        case plat::MSG_KEYUP:
            return keyRoad(INPUT_KEY_UP, wParam);
        case plat::MSG_CHAR:
        case plat::MSG_SYSKEYDOWN:
        case plat::MSG_SYSKEYUP:
        case plat::MSG_SYSCHAR:
            return 0;
        case plat::MSG_TIMER:
            return timerRoad(window, wParam);
        case plat::MSG_MOUSEMOVE:
            return penRoad(window, INPUT_POINTER_MOVE, lParam);
        case plat::MSG_LBUTTONDOWN:
            return penRoad(window, INPUT_POINTER_DOWN, lParam);
        case plat::MSG_LBUTTONUP:
            return penRoad(window, INPUT_POINTER_UP, lParam);
        default:
            return plat::defaultWindowProc(window, message, wParam, lParam);
    }
}

// Posted, not handled on the spot, so a screen can ask to quit from its own update and engineStop
// runs after that call has returned.
void postCloseMessage() { plat::postMessage(mainWindow, plat::MSG_CLOSE, 0, 0); }
