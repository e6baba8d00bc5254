// The main window's procedure: window messages become engine calls.
#pragma once

#include <cstdint>

#include "platform/window.h"

// The main window's timers.
constexpr uint32_t TIMER_KEEP_FRONT = 2;  // re-places the window, runs the loop
constexpr uint32_t TIMER_START = 3;       // starts the engine once
constexpr uint32_t TIMER_FRAME = 275;     // runs the loop
constexpr uint32_t KEEP_FRONT_PERIOD_MS = 5000;
constexpr uint32_t START_DELAY_MS = 100;
constexpr uint32_t FRAME_PERIOD_MS = 5;

constexpr int32_t SCREEN_WIDTH = 240;
constexpr int32_t SCREEN_HEIGHT = 320;

intptr_t mainWindowProc(plat::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Posts the close request to the main window; the shut-down runs when the
// message loop delivers it.
void postCloseMessage();
