// The message queue, timers and window records both backends share; the
// backends only create the native side and feed host input.
#include "platform/common/window_detail.h"
#include "platform/os.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace plat {

namespace {

struct WindowClass {
    std::string name;
    WindowProc proc;
};

struct Timer {
    Window* window;
    uint32_t id;
    uint32_t period;
    uint32_t due;
};

std::vector<WindowClass> classes;
// Held by pointer so that a Window keeps its address while the vector grows; callers use that
// address as the handle.
std::vector<std::unique_ptr<Window>> windows;
std::deque<Message> queue;
std::vector<Timer> timers;
Window* captured = nullptr;
bool quitPosted = false;

// Deadlines are compared by signed difference so that the tick-count wrap
// does not stall a timer.
bool reached(uint32_t now, uint32_t due) { return static_cast<int32_t>(now - due) >= 0; }

// Compares addresses without reading through w, so a null or already destroyed window is simply
// not found.
Window* find(Window* w) {
    for (auto& p : windows)
        if (p.get() == w) return w;
    return nullptr;
}

void dropQueued(Window* w) {
    queue.erase(std::remove_if(queue.begin(), queue.end(), [w](const Message& m) { return m.window == w; }),
                queue.end());
}

}  // namespace

// Registering a known name swaps the procedure for windows created later; existing windows keep
// the one copied into them.
bool registerWindowClass(const char* className, WindowProc proc) {
    if (!className || !proc) return false;
    for (auto& c : classes) {
        if (c.name == className) {
            c.proc = proc;
            return true;
        }
    }
    classes.push_back({className, proc});
    return true;
}

Window* createWindow(const char* className, const char* title, uint32_t style, int32_t x, int32_t y,
                     int32_t width, int32_t height) {
    if (!className) return nullptr;
    const WindowClass* cls = nullptr;
    for (auto& c : classes)
        if (c.name == className) cls = &c;
    if (!cls) return nullptr;
    auto owned = std::make_unique<Window>();
    Window* w = owned.get();
    w->className = className;
    w->title = title ? title : "";
    w->proc = cls->proc;
    w->style = style;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    // Listed before the hook and MSG_CREATE run, because queueInput, postMessage and setTimer
    // refuse a window that find does not know.
    windows.push_back(std::move(owned));
    detail::nativeCreate(w);
    // A result of -1 refuses the creation; the procedure then still gets MSG_DESTROY through
    // destroyWindow.
    if (w->proc(w, MSG_CREATE, 0, 0) == -1) {
        destroyWindow(w);
        return nullptr;
    }
    // The procedure may have destroyed its own window during MSG_CREATE, so the pointer is looked
    // up again before it is handed out.
    return isWindow(w) ? w : nullptr;
}

// The procedure hears MSG_DESTROY while the window is still listed and usable. Timers and messages
// are purged afterwards, which also removes any it added in that call. The record is freed last,
// as the native hooks still receive it.
bool destroyWindow(Window* w) {
    if (!find(w)) return false;
    w->proc(w, MSG_DESTROY, 0, 0);
    timers.erase(std::remove_if(timers.begin(), timers.end(), [w](const Timer& t) { return t.window == w; }),
                 timers.end());
    dropQueued(w);
    if (captured == w) releasePen();
    detail::nativeDestroy(w);
    windows.erase(std::remove_if(windows.begin(), windows.end(), [w](auto& p) { return p.get() == w; }),
                  windows.end());
    return true;
}

bool isWindow(Window* w) { return w && find(w); }

Window* findWindow(const char* className, const char* title) {
    for (auto& p : windows)
        if (className && title && p->className == className && p->title == title) return p.get();
    return nullptr;
}

// Serves one message per call in a fixed order: queued messages, then a posted quit, then the
// timer due first. Only when none is ready does it wait and look again. False means the loop
// should end.
bool getMessage(Message* out) {
    for (;;) {
        detail::pumpEvents();
        if (!queue.empty()) {
            *out = queue.front();
            queue.pop_front();
            return true;
        }
        if (quitPosted) {
            // Cleared on delivery, so a later message loop does not end at once.
            quitPosted = false;
            *out = {nullptr, MSG_QUIT, 0, 0};
            return false;
        }
        uint32_t now = tickCount();
        Timer* next = nullptr;
        for (auto& t : timers)
            if (!next || static_cast<int32_t>(t.due - next->due) < 0) next = &t;
        // A timer of period 100 due at 1000 but served at 1350 is next due at 1450; the ticks
        // missed in between are not made up.
        if (next && reached(now, next->due)) {
            // One tick per timer however late it is, as a busy handheld did.
            next->due = now + next->period;
            *out = {next->window, MSG_TIMER, next->id, 0};
            return true;
        }
        if (!detail::waitEvents(next != nullptr, next ? next->due : 0)) {
            *out = {nullptr, MSG_QUIT, 0, 0};
            return false;
        }
    }
}

// Letters come out in lower case, so key 'A' (65) posts 'a' (97); digits, space, Enter, Backspace
// and Escape keep their code. The MSG_CHAR joins the end of the queue, behind input already
// waiting there.
void translateMessage(const Message* msg) {
    if (!msg || msg->message != MSG_KEYDOWN) return;
    uintptr_t vk = msg->wParam;
    char16_t c = 0;
    if (vk >= 'A' && vk <= 'Z') c = static_cast<char16_t>(vk - 'A' + 'a');
    else if ((vk >= '0' && vk <= '9') || vk == 0x20 || vk == 0x0D || vk == 0x08 || vk == 0x1B) c = static_cast<char16_t>(vk);
    if (c) postMessage(msg->window, MSG_CHAR, c, msg->lParam);
}

// A message without a live window, such as the MSG_QUIT from getMessage, yields 0 and reaches no
// procedure.
intptr_t dispatchMessage(const Message* msg) {
    if (!msg || !find(msg->window)) return 0;
    return msg->window->proc(msg->window, msg->message, msg->wParam, msg->lParam);
}

bool postMessage(Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!find(w)) return false;
    queue.push_back({w, message, wParam, lParam});
    return true;
}

// Runs the procedure before returning, ahead of everything in the queue, whereas postMessage
// leaves the message for getMessage.
intptr_t sendMessage(Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!find(w)) return 0;
    return w->proc(w, message, wParam, lParam);
}

// A flag rather than a queued message, so it is seen only after the queue is empty and survives
// the purge when posted from MSG_DESTROY.
void postQuitMessage(int32_t) { quitPosted = true; }

intptr_t defaultWindowProc(Window* w, uint32_t message, uintptr_t, intptr_t) {
    if (message == MSG_CLOSE) destroyWindow(w);
    return 0;
}

bool setTimer(Window* w, uint32_t id, uint32_t periodMs) {
    if (!find(w)) return false;
    // The sum may wrap: at tick 0xFFFFFFF0 a period of 0x20 gives due 0x10. At tick 0xFFFFFFF8 the
    // signed difference is -24, so the timer still waits.
    uint32_t due = tickCount() + periodMs;
    for (auto& t : timers) {
        // The same window and id restart the existing timer, counted from now, instead of adding a
        // second one.
        if (t.window == w && t.id == id) {
            t.period = periodMs;
            t.due = due;
            return true;
        }
    }
    timers.push_back({w, id, periodMs, due});
    return true;
}

// Ticks are made inside getMessage and not queued, so no stale tick is left behind in the queue.
bool killTimer(Window* w, uint32_t id) {
    auto it = std::find_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == w && t.id == id; });
    if (it == timers.end()) return false;
    timers.erase(it);
    return true;
}

void capturePen(Window* w) {
    if (!find(w)) return;
    captured = w;
    detail::nativeCapture(w, true);
}

// Does nothing natively when no window holds the pen, so it may be called repeatedly.
void releasePen() {
    if (captured) detail::nativeCapture(captured, false);
    captured = nullptr;
}

Window* penCapture() { return captured; }

void placeWindow(Window* w, int32_t x, int32_t y, int32_t width, int32_t height) {
    if (!find(w)) return;
    w->x = x;
    w->y = y;
    w->width = width;
    w->height = height;
    // The hook takes the new position from the record, so the fields must be set first.
    detail::nativePlace(w);
}

void setFullScreen(Window* w, uint32_t flags) {
    if (find(w)) detail::nativeFullScreen(w, flags);
}

void bringToForeground(Window* w) {
    if (find(w)) detail::nativeForeground(w);
}

void setActiveWindow(Window* w) {
    if (find(w)) detail::nativeForeground(w);
}

void openInput() { detail::nativeInput(true); }
void closeInput() { detail::nativeInput(false); }

namespace detail {

void queueInput(Window* w, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (find(w)) queue.push_back({w, message, wParam, lParam});
}

// Windows are appended on creation, so the last one is the newest; when it goes, input falls back
// to the one before it.
Window* inputWindow() { return windows.empty() ? nullptr : windows.back().get(); }

bool anyTimer() { return !timers.empty(); }

// The native destroy hook is not called either, and registered classes stay.
void resetWindowSystem() {
    windows.clear();
    queue.clear();
    timers.clear();
    captured = nullptr;
    quitPosted = false;
}

}  // namespace detail
}  // namespace plat
