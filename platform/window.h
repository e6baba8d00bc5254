// Windows and messages: the small window layer the frame runs on. One
// thread owns every window; input, focus changes, close requests and timer
// ticks all arrive as messages through getMessage, so handlers never
// overlap.
#pragma once

#include <cstdint>

namespace plat {

struct Window;

// Message numbers. The frame's window procedure switches on these values.
constexpr uint32_t MSG_NULL = 0x000;
constexpr uint32_t MSG_CREATE = 0x001;
constexpr uint32_t MSG_DESTROY = 0x002;
constexpr uint32_t MSG_SETFOCUS = 0x007;
constexpr uint32_t MSG_KILLFOCUS = 0x008;
constexpr uint32_t MSG_CLOSE = 0x010;
constexpr uint32_t MSG_QUIT = 0x012;
constexpr uint32_t MSG_ERASEBKGND = 0x014;
constexpr uint32_t MSG_KEYDOWN = 0x100;
constexpr uint32_t MSG_KEYUP = 0x101;
constexpr uint32_t MSG_CHAR = 0x102;
constexpr uint32_t MSG_SYSKEYDOWN = 0x104;
constexpr uint32_t MSG_SYSKEYUP = 0x105;
constexpr uint32_t MSG_SYSCHAR = 0x106;
constexpr uint32_t MSG_TIMER = 0x113;
constexpr uint32_t MSG_MOUSEMOVE = 0x200;
constexpr uint32_t MSG_LBUTTONDOWN = 0x201;
constexpr uint32_t MSG_LBUTTONUP = 0x202;

// Key messages: bit 30 of lParam is set when the key was already down
// (an auto-repeat on key-down, always on key-up); bit 31 on key-up.
constexpr intptr_t KEY_PREVIOUSLY_DOWN = intptr_t{1} << 30;
constexpr intptr_t KEY_RELEASED = intptr_t{1} << 31;

// Pen messages carry the point as x in the low and y in the high 16 bits
// of lParam, in screen pixels.
constexpr intptr_t penPoint(uint32_t x, uint32_t y) {
    return static_cast<intptr_t>((x & 0xFFFF) | ((y & 0xFFFF) << 16));
}

// Window styles.
constexpr uint32_t WINDOW_POPUP = 0x80000000u;
constexpr uint32_t WINDOW_VISIBLE = 0x10000000u;

// Full-screen flags: hide the task bar, the input-panel button and the
// start icon.
constexpr uint32_t FULLSCREEN_HIDE_TASKBAR = 0x02;
constexpr uint32_t FULLSCREEN_HIDE_INPUT_BUTTON = 0x08;
constexpr uint32_t FULLSCREEN_HIDE_START_ICON = 0x20;

using WindowProc = intptr_t (*)(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

struct Message {
    Window* window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

// A class names a window procedure. Registering a name again replaces the
// procedure (a program run twice in one process registers twice).
bool registerWindowClass(const char* className, WindowProc proc);

// Creates a window of a registered class. MSG_CREATE reaches the procedure
// before this returns; a result of -1 from it cancels the window (null).
// A visible window then gets the focus (MSG_SETFOCUS follows).
Window* createWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                     int32_t width, int32_t height);
// Sends MSG_DESTROY, kills the window's timers and drops its queued
// messages. False for a window that does not exist.
bool destroyWindow(Window* window);
bool isWindow(Window* window);
// The first live window with this class and title, or null.
Window* findWindow(const char* className, const char* title);

// Waits until a message is available and takes it. Posted and input
// messages come first, then the timer whose deadline passed first. Returns
// false when the quit message arrives (or, headless, when nothing could
// ever arrive again).
bool getMessage(Message* out);
// Adds MSG_CHAR after a key-down of a key that types a character.
void translateMessage(const Message* msg);
intptr_t dispatchMessage(const Message* msg);
// Queues a message for a live window; false when the window is gone.
bool postMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Calls the window procedure at once.
intptr_t sendMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Ends getMessage once the messages already queued have been taken.
void postQuitMessage(int32_t exitCode);
// What a procedure returns for messages it does not handle; MSG_CLOSE
// destroys the window.
intptr_t defaultWindowProc(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// Timers by id per window: MSG_TIMER with the id in wParam, first after
// periodMs and then every periodMs. Setting an existing id restarts it.
bool setTimer(Window* window, uint32_t id, uint32_t periodMs);
bool killTimer(Window* window, uint32_t id);

// Pen capture: while captured, pen moves and the release reach the window
// even when the pointer leaves it.
void capturePen(Window* window);
void releasePen();
Window* penCapture();

// Places the window (screen pixels) at the top of the z order.
void placeWindow(Window* window, int32_t x, int32_t y, int32_t width, int32_t height);
// The shell's full-screen call with FULLSCREEN_* flags.
void setFullScreen(Window* window, uint32_t flags);
void bringToForeground(Window* window);
void setActiveWindow(Window* window);

// The hardware-button input session of the game.
void openInput();
void closeInput();

}  // namespace plat
