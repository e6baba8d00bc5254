// What the window backends share with the common message queue.
#pragma once

#include "platform/window.h"

#include <string>

namespace plat {

struct Window {
    std::string className;
    std::string title;
    WindowProc proc = nullptr;
    uint32_t style = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    void* native = nullptr;  // the backend's own state
};

namespace detail {

// Backend hooks, one set per backend.
void nativeCreate(Window* w);
void nativeDestroy(Window* w);
void nativePlace(Window* w);
void nativeFullScreen(Window* w, uint32_t flags);
void nativeForeground(Window* w);
void nativeCapture(Window* w, bool captured);
void nativeInput(bool open);
// Moves waiting host input into the queue without blocking.
void pumpEvents();
// Blocks until host input may be waiting or the deadline (a tick count)
// has come. Returns false when nothing can ever arrive.
bool waitEvents(bool hasDeadline, uint32_t deadline);

// Queues host input for the window that receives it.
void queueInput(Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam);
// The window host input goes to: the most recently created live one.
Window* inputWindow();
// True when a timer is running (anything the loop could wait for).
bool anyTimer();
// Forgets every window, timer and queued message without calling any
// procedure (tests start each run from nothing).
void resetWindowSystem();

}  // namespace detail
}  // namespace plat
