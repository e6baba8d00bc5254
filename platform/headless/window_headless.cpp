// Headless windows: no pixels on any screen, a script of input at virtual
// times, and a clock that jumps to the next timer instead of waiting.
#include "platform/common/window_detail.h"
#include "platform/headless.h"
#include "platform/os.h"

#include <vector>

namespace plat {

namespace {

struct ScriptEvent {
    uint32_t at;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
};

std::vector<ScriptEvent> script;  // in delivery order
headless::WindowRecord record;
void (*idleWatcher)(uint32_t) = nullptr;

// The signed difference keeps the order right across the tick wrap, as long as the two times lie
// less than 2^31 ms apart.
bool reached(uint32_t now, uint32_t at) { return static_cast<int32_t>(now - at) >= 0; }

// With events at 10, 20 and 20, a new one at 15 goes in after the first and a new one at 20 goes
// last.
void addEvent(const ScriptEvent& e) {
    // Keep the script ordered by time; equal times keep scripting order.
    auto it = script.end();
    while (it != script.begin() && static_cast<int32_t>(e.at - (it - 1)->at) < 0) --it;
    script.insert(it, e);
}

}  // namespace

namespace detail {

void nativeCreate(Window* w) {
    ++record.created;
    // A visible window is activated on creation, as on the handheld.
    if (w->style & WINDOW_VISIBLE) queueInput(w, MSG_SETFOCUS, 0, 0);
}
void nativeDestroy(Window*) { ++record.destroyed; }
void nativePlace(Window* w) {
    ++record.placements;
    record.x = w->x;
    record.y = w->y;
    record.width = w->width;
    record.height = w->height;
}
void nativeFullScreen(Window*, uint32_t flags) {
    ++record.fullScreenCalls;
    record.fullScreenFlags = flags;
}
void nativeForeground(Window*) { ++record.foregroundCalls; }
void nativeCapture(Window*, bool captured) { record.penCaptured = captured; }
void nativeInput(bool open) { record.inputOpen = open; }

void pumpEvents() {
    uint32_t now = tickCount();
    size_t n = 0;
    while (n < script.size() && reached(now, script[n].at)) {
        const ScriptEvent& e = script[n++];
        // The receiver is chosen at delivery, not when scripted; an event that comes due with no
        // window open is dropped.
        if (Window* w = inputWindow()) queueInput(w, e.message, e.wParam, e.lParam);
    }
    script.erase(script.begin(), script.begin() + static_cast<std::ptrdiff_t>(n));
}

bool waitEvents(bool hasDeadline, uint32_t deadline) {
    // Called before the clock and script are read, because the watcher may add events or move the
    // time.
    if (idleWatcher) idleWatcher(tickCount());
    uint32_t now = tickCount();
    // Scripted events count only while a window exists to take them.
    bool haveScript = !script.empty() && inputWindow();
    if (!hasDeadline && !haveScript) {
        record.ranDry = true;
        return false;
    }
    uint32_t target = deadline;
    if (haveScript && (!hasDeadline || static_cast<int32_t>(script.front().at - deadline) < 0))
        target = script.front().at;
    // With now 1000, a timer due at 1100 and a pen event at 1040, the clock jumps to 1040. A
    // target already past leaves it alone, so time never runs backwards.
    if (static_cast<int32_t>(target - now) > 0) headless::advance(target - now);
    return true;
}

}  // namespace detail

namespace headless {

void scriptKey(uint32_t at, uint32_t virtualKey, bool down, bool autoRepeat) {
    intptr_t l = 1;
    if (down) {
        if (autoRepeat) l |= KEY_PREVIOUSLY_DOWN;
    } else {
        // A release carries both flags, since the key was down until then.
        l |= KEY_PREVIOUSLY_DOWN | KEY_RELEASED;
    }
    addEvent({at, down ? MSG_KEYDOWN : MSG_KEYUP, virtualKey, l});
}

void scriptPen(uint32_t at, Pen kind, uint32_t x, uint32_t y) {
    uint32_t m = kind == Pen::Down ? MSG_LBUTTONDOWN : kind == Pen::Up ? MSG_LBUTTONUP : MSG_MOUSEMOVE;
    addEvent({at, m, 0, penPoint(x, y)});
}

void scriptFocus(uint32_t at, bool gained) { addEvent({at, gained ? MSG_SETFOCUS : MSG_KILLFOCUS, 0, 0}); }

void scriptClose(uint32_t at) { addEvent({at, MSG_CLOSE, 0, 0}); }

void setIdleWatcher(void (*watcher)(uint32_t)) { idleWatcher = watcher; }

// The virtual clock keeps its time, so a test that needs a certain start tick sets it separately.
// Windows dropped here do not count as destroyed, as the record is cleared last.
void resetWindows() {
    script.clear();
    idleWatcher = nullptr;
    detail::resetWindowSystem();
    record = {};
}

const WindowRecord& windowRecord() { return record; }

}  // namespace headless
}  // namespace plat
