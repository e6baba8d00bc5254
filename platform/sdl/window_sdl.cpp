// Desktop windows through SDL2: the window shows the handheld's screen at
// an integer scale, the keyboard stands in for the buttons and the left
// mouse button for the pen.
#include "platform/common/window_detail.h"
#include "platform/os.h"
#include "platform/sdl/sdl_window_internal.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat {

namespace {

// Desktop side of one window, owned through Window::native from nativeCreate to nativeDestroy. It
// can exist without a desktop window: when video or window creation fails, sdl stays null and
// activationSocket stays -1, so callers check those fields as well as the struct pointer.
struct NativeWindow {
    SDL_Window* sdl = nullptr;
    int scale = 2;
    // Follows the left button; translate drops mouse moves while this is false.
    bool penDown = false;
    int activationSocket = -1;  // a second instance connects here
};

NativeWindow* nativeOf(Window* w) { return w ? static_cast<NativeWindow*>(w->native) : nullptr; }

// Brings video up on first need. The early check keeps later windows from initialising the
// subsystem again.
bool videoReady() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "Quillon: no video: %s\n", SDL_GetError());
        return false;
    }
    // No SDL text events are handled here: typed characters come from translateMessage, which
    // derives them from key-down messages.
    SDL_StopTextInput();
    return true;
}

// Starts at 2 and shrinks to 1 when the screen does not fit the first display's usable area. With
// 1024x600 usable, 480x640 is too tall, so the scale becomes 1. It never drops below 1, and it
// stays 2 when the bounds cannot be read.
int chooseScale() {
    SDL_Rect usable;
    int scale = 2;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (scale > 1 && (sdl::SCREEN_WIDTH * scale > usable.w || sdl::SCREEN_HEIGHT * scale > usable.h)) --scale;
    }
    return scale;
}

// The abstract socket name of a window: it vanishes with the process.
socklen_t activationAddress(const char* className, const char* title, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    // The listening and the connecting side must build this string identically, so a change here
    // affects both. The user id keeps the sessions of different users apart.
    std::string id = std::string("quillon-window:") + className + "/" + title + "-" + std::to_string(::getuid());
    // The name starts at sun_path + 1 because the zero byte left by memset at index 0 marks it as
    // abstract. With a 108-byte sun_path at most 106 bytes are kept, and longer names match on
    // those alone.
    size_t n = std::min(id.size(), sizeof(addr->sun_path) - 2);
    std::memcpy(addr->sun_path + 1, id.data(), n);
    // Abstract names are compared over their exact length, so the length covers the leading zero
    // and the n copied bytes but not the padding.
    return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
}

// Returns a non-blocking listening socket, or -1 when, for example, the name is already bound. The
// window still works then, but does not answer activation itself.
int listenForActivation(const Window* w) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr;
    socklen_t len = activationAddress(w->className.c_str(), w->title.c_str(), &addr);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 || ::listen(fd, 4) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Relies on the "quillon" pointer stored by nativeCreate. Events still queued for a destroyed
// window find no SDL window and give null, so translate drops them.
Window* windowOfId(Uint32 id) {
    SDL_Window* s = SDL_GetWindowFromID(id);
    if (!s) return nullptr;
    return static_cast<Window*>(SDL_GetWindowData(s, "quillon"));
}

// Host keys as the handheld's virtual keys; 0 for keys the game never sees.
uint32_t virtualKey(SDL_Keycode k) {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<uint32_t>('A' + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<uint32_t>('0' + (k - SDLK_0));
    if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return static_cast<uint32_t>('1' + (k - SDLK_KP_1));
    if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<uint32_t>(0x70 + (k - SDLK_F1));
    switch (k) {
        case SDLK_LEFT: return 0x25;
        case SDLK_UP: return 0x26;
        case SDLK_RIGHT: return 0x27;
        case SDLK_DOWN: return 0x28;
        case SDLK_SPACE: return 0x20;
        case SDLK_ESCAPE: return 0x1B;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return 0x0D;
        case SDLK_BACKSPACE: return 0x08;
        case SDLK_TAB: return 0x09;
        // SDL numbers keypad 0 after keypad 9, so it falls outside the 1 to 9 range above.
        case SDLK_KP_0: return 0x30;
        case SDLK_DELETE: return 0x2E;
        case SDLK_LSHIFT:
        case SDLK_RSHIFT: return 0x10;
        case SDLK_LCTRL:
        case SDLK_RCTRL: return 0x11;
        default: return 0;
    }
}

// Converts desktop pixels to screen pixels, then clamps, since a captured pointer can report
// points outside the window. At scale 2, (500, 100) becomes (250, 50) and then (239, 50). Without
// the clamp a negative x would be masked to a large 16-bit value.
intptr_t penAt(const NativeWindow* n, Sint32 x, Sint32 y) {
    // The pen never leaves the handheld's screen, so neither does a point.
    Sint32 px = std::clamp(x / n->scale, 0, sdl::SCREEN_WIDTH - 1);
    Sint32 py = std::clamp(y / n->scale, 0, sdl::SCREEN_HEIGHT - 1);
    return penPoint(static_cast<uint32_t>(px), static_cast<uint32_t>(py));
}

// Turns one SDL event into at most one queued message. Window procedures are not called from here;
// the message waits until getMessage takes it.
void translate(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            // This event names no window, so the request goes to the current input window.
            if (Window* w = detail::inputWindow()) detail::queueInput(w, MSG_CLOSE, 0, 0);
            break;
        case SDL_WINDOWEVENT: {
            Window* w = windowOfId(e.window.windowID);
            if (!w) break;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: detail::queueInput(w, MSG_SETFOCUS, 0, 0); break;
                case SDL_WINDOWEVENT_FOCUS_LOST: detail::queueInput(w, MSG_KILLFOCUS, 0, 0); break;
                case SDL_WINDOWEVENT_CLOSE: detail::queueInput(w, MSG_CLOSE, 0, 0); break;
                case SDL_WINDOWEVENT_EXPOSED: detail::queueInput(w, MSG_ERASEBKGND, 0, 0); break;
                default: break;
            }
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            Window* w = windowOfId(e.key.windowID);
            uint32_t vk = virtualKey(e.key.keysym.sym);
            if (!w || !vk) break;
            // A first press gives 1, an auto-repeat 0x40000001 and a release 0xC0000001.
            intptr_t l = 1;
            if (e.type == SDL_KEYUP) l |= KEY_PREVIOUSLY_DOWN | KEY_RELEASED;
            else if (e.key.repeat) l |= KEY_PREVIOUSLY_DOWN;
            detail::queueInput(w, e.type == SDL_KEYDOWN ? MSG_KEYDOWN : MSG_KEYUP, vk, l);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            Window* w = windowOfId(e.button.windowID);
            NativeWindow* n = nativeOf(w);
            // SDL also reports touches as mouse events under SDL_TOUCH_MOUSEID; those are left
            // out. A null window gives a null n, so this test covers both.
            if (!n || e.button.button != SDL_BUTTON_LEFT || e.button.which == SDL_TOUCH_MOUSEID) break;
            n->penDown = e.type == SDL_MOUSEBUTTONDOWN;
            detail::queueInput(w, n->penDown ? MSG_LBUTTONDOWN : MSG_LBUTTONUP, 0, penAt(n, e.button.x, e.button.y));
            break;
        }
        case SDL_MOUSEMOTION: {
            Window* w = windowOfId(e.motion.windowID);
            NativeWindow* n = nativeOf(w);
            // A pen only moves while it touches the screen.
            if (!n || !n->penDown || e.motion.which == SDL_TOUCH_MOUSEID) break;
            detail::queueInput(w, MSG_MOUSEMOVE, 0, penAt(n, e.motion.x, e.motion.y));
            break;
        }
        default: break;
    }
}

// The connection itself is the whole request, so it is closed unread. The socket does not block,
// which ends the loop once no connection is pending. A socket is opened only after the desktop
// window exists, so n->sdl is valid here.
void acceptActivations() {
    Window* w = detail::inputWindow();
    NativeWindow* n = nativeOf(w);
    if (!n || n->activationSocket < 0) return;
    int c;
    while ((c = ::accept4(n->activationSocket, nullptr, nullptr, SOCK_CLOEXEC)) >= 0) {
        ::close(c);
        // Restoring comes first so that a minimised window is visible again when it is raised.
        SDL_RestoreWindow(n->sdl);
        SDL_RaiseWindow(n->sdl);
    }
}

}  // namespace

namespace detail {

void nativeCreate(Window* w) {
    // Attached before anything can fail, so nativeDestroy frees it on every path.
    auto* n = new NativeWindow;
    w->native = n;
    if (!videoReady()) return;
    n->scale = chooseScale();
    Uint32 flags = (w->style & WINDOW_VISIBLE) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    // The desktop window always shows the whole handheld screen, whatever
    // size the program asks for.
    n->sdl = SDL_CreateWindow(w->title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              sdl::SCREEN_WIDTH * n->scale, sdl::SCREEN_HEIGHT * n->scale, flags);
    if (!n->sdl) {
        std::fprintf(stderr, "Quillon: no window: %s\n", SDL_GetError());
        return;
    }
    // Must be set before events are translated, because windowOfId finds the Window through it.
    SDL_SetWindowData(n->sdl, "quillon", w);
    n->activationSocket = listenForActivation(w);
}

// Clearing native makes a second call harmless and lets nativeOf report null from then on.
void nativeDestroy(Window* w) {
    NativeWindow* n = nativeOf(w);
    if (!n) return;
    if (n->activationSocket >= 0) ::close(n->activationSocket);
    if (n->sdl) SDL_DestroyWindow(n->sdl);
    delete n;
    w->native = nullptr;
}

// On the desktop the window keeps the place the user gives it.
void nativePlace(Window*) {}
void nativeFullScreen(Window*, uint32_t) {}

void nativeForeground(Window* w) {
    NativeWindow* n = nativeOf(w);
    // Only while the window has focus already: a game in the background
    // must not snatch the desktop back every few seconds.
    if (n && n->sdl && (SDL_GetWindowFlags(n->sdl) & SDL_WINDOW_INPUT_FOCUS)) SDL_RaiseWindow(n->sdl);
}

void nativeCapture(Window* w, bool captured) {
    if (nativeOf(w) && SDL_WasInit(SDL_INIT_VIDEO)) SDL_CaptureMouse(captured ? SDL_TRUE : SDL_FALSE);
}

void nativeInput(bool) {}

// Drains everything pending without waiting. Activation requests are looked at only here, not in
// waitEvents.
void pumpEvents() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    acceptActivations();
    SDL_Event e;
    while (SDL_PollEvent(&e)) translate(e);
}

// Blocks until one event or the deadline, and queues at most that event. True does not promise a
// message, so the caller must look again. False means there is no video and no deadline, so
// nothing could end the wait.
bool waitEvents(bool hasDeadline, uint32_t deadline) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (!hasDeadline) return false;
        int32_t left = static_cast<int32_t>(deadline - tickCount());
        if (left > 0) SDL_Delay(static_cast<Uint32>(left));
        return true;
    }
    SDL_Event e;
    int got;
    if (hasDeadline) {
        // The signed difference survives the tick counter's wrap: deadline 5 at tick 0xFFFFFFFB
        // leaves 10 ms. It holds for distances below 2^31 ms.
        int32_t left = static_cast<int32_t>(deadline - tickCount());
        if (left <= 0) return true;
        got = SDL_WaitEventTimeout(&e, left);
    } else {
        got = SDL_WaitEvent(&e);
    }
    if (got) translate(e);
    return true;
}

}  // namespace detail

// Connecting succeeds once the request is in the listener's queue, so true does not mean the
// window has been raised yet; that happens at the other instance's next pumpEvents.
bool activateOtherInstance(const char* className, const char* title) {
    if (!className || !title) return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr;
    socklen_t len = activationAddress(className, title, &addr);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
    ::close(fd);
    return ok;
}

namespace sdl {

SDL_Window* gameSdlWindow() {
    NativeWindow* n = nativeOf(detail::inputWindow());
    return n ? n->sdl : nullptr;
}

SDL_Window* sdlWindowOf(Window* window) {
    // isWindow runs before the pointer is followed, so a window that is no longer live gives null.
    NativeWindow* n = isWindow(window) ? nativeOf(window) : nullptr;
    return n ? n->sdl : nullptr;
}

int windowScale() {
    NativeWindow* n = nativeOf(detail::inputWindow());
    return n ? n->scale : 2;
}

}  // namespace sdl
}  // namespace plat
