// The desktop window backend: host events become the handheld's messages.
#include "platform/sdl/sdl_window_internal.h"
#include "platform/window.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Feeds SDL events into SDL's own queue and checks which plat messages come out of getMessage. The
// fixture opens a popup window whose procedure leaves everything to the default one, and keeps
// both the plat window and the SDL window behind it. Each test pushes events with the push
// helpers, then calls take() once to collect the resulting messages in order. Messages are only
// collected, not dispatched, so a close request does not destroy the window before TearDown does.
intptr_t quietProc(plat::Window* w, uint32_t m, uintptr_t wp, intptr_t lp) {
    return plat::defaultWindowProc(w, m, wp, lp);
}

class SdlWindowTest : public ::testing::Test {
protected:
    // Runs before each test, so registering the same class name again has to succeed too. The last
    // step drains the queue, since a leftover focus or erase message would break the exact lists
    // the tests compare.
    void SetUp() override {
        ASSERT_TRUE(plat::registerWindowClass("SdlTest", quietProc));
        window = plat::createWindow("SdlTest", "Probe", plat::WINDOW_POPUP | plat::WINDOW_VISIBLE, 0, 0, 10, 10);
        ASSERT_NE(window, nullptr);
        sdl = plat::sdl::gameSdlWindow();
        ASSERT_NE(sdl, nullptr);
        take();  // whatever the driver said about the new window
    }
    void TearDown() override { plat::destroyWindow(window); }

    // Every message that the events pushed so far turn into.
    std::vector<plat::Message> take() {
        std::vector<plat::Message> out;
        // The timer message marks the end of the list, so events that turn into nothing still give
        // an empty result instead of a wait for more.
        plat::setTimer(window, 1, 0);  // due at once: it comes after the input
        plat::Message m;
        while (plat::getMessage(&m) && m.message != plat::MSG_TIMER) out.push_back(m);
        // A timer left running could cut a later take() short.
        plat::killTimer(window, 1);
        return out;
    }

    // Only the key symbol is filled in; scancode and modifiers stay zero. SDL copies the event
    // when it is pushed, so a local one will do.
    void pushKey(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = SDL_GetWindowID(sdl);
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    // Coordinates are desktop window pixels, twice the handheld's screen pixels.
    void pushButton(Uint32 type, Uint8 button, Sint32 x, Sint32 y) {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = SDL_GetWindowID(sdl);
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        SDL_PushEvent(&e);
    }
    // The button state in the event stays 0, so nothing in it tells a drag from hovering; only the
    // button events pushed before do.
    void pushMotion(Sint32 x, Sint32 y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = SDL_GetWindowID(sdl);
        e.motion.x = x;
        e.motion.y = y;
        SDL_PushEvent(&e);
    }
    void pushWindowEvent(Uint8 event) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(sdl);
        e.window.event = event;
        SDL_PushEvent(&e);
    }

    plat::Window* window = nullptr;
    SDL_Window* sdl = nullptr;
};

// The desktop window follows the 240 x 320 screen, not the 10 x 10 popup: twice that is 480 x 640.
TEST_F(SdlWindowTest, ShowsTheScreenAtTwiceItsSize) {
    EXPECT_EQ(plat::sdl::windowScale(), 2);
    int w = 0, h = 0;
    SDL_GetWindowSize(sdl, &w, &h);
    EXPECT_EQ(w, 480);
    EXPECT_EQ(h, 640);
    // Message boxes find their owner's desktop window through this.
    EXPECT_EQ(plat::sdl::sdlWindowOf(window), sdl);
    EXPECT_EQ(plat::sdl::sdlWindowOf(nullptr), nullptr);
}

TEST_F(SdlWindowTest, KeysBecomeTheButtonsVirtualKeys) {
    struct Case {
        SDL_Keycode key;
        uintptr_t vk;
    };
    // Letters are expected as upper-case codes, although SDL's key symbols for them are the
    // lower-case characters.
    const Case cases[] = {
        {SDLK_LEFT, 0x25}, {SDLK_UP, 0x26},     {SDLK_RIGHT, 0x27}, {SDLK_DOWN, 0x28},
        {SDLK_SPACE, 0x20}, {SDLK_ESCAPE, 0x1B}, {SDLK_RETURN, 0x0D}, {SDLK_r, 'R'},
        {SDLK_1, '1'},     {SDLK_4, '4'},       {SDLK_d, 'D'},      {SDLK_e, 'E'},
        {SDLK_m, 'M'},     {SDLK_b, 'B'},       {SDLK_BACKSPACE, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vk);
        pushKey(SDL_KEYDOWN, c.key);
        pushKey(SDL_KEYDOWN, c.key, 1);
        pushKey(SDL_KEYUP, c.key);
        auto got = take();
        // Key-downs of typing keys bring a character along; keep the keys.
        std::vector<plat::Message> keys;
        for (auto& m : got)
            if (m.message != plat::MSG_CHAR) keys.push_back(m);
        ASSERT_EQ(keys.size(), 3u);
        EXPECT_EQ(keys[0].message, plat::MSG_KEYDOWN);
        EXPECT_EQ(keys[0].wParam, c.vk);
        EXPECT_EQ(keys[0].lParam & plat::KEY_PREVIOUSLY_DOWN, 0);
        EXPECT_EQ(keys[1].message, plat::MSG_KEYDOWN);
        EXPECT_NE(keys[1].lParam & plat::KEY_PREVIOUSLY_DOWN, 0);  // the auto-repeat
        EXPECT_EQ(keys[2].message, plat::MSG_KEYUP);
        EXPECT_EQ(keys[2].wParam, c.vk);
        EXPECT_EQ(keys[0].window, window);
    }
    pushKey(SDL_KEYDOWN, SDLK_CAPSLOCK);  // no button of the game
    EXPECT_TRUE(take().empty());
}

TEST_F(SdlWindowTest, LeftButtonIsThePenInScreenPixels) {
    pushMotion(50, 50);  // hovering is not touching
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 10, 10);
    pushButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 101, 203);
    pushMotion(479, 639);
    pushMotion(600, -5);  // dragged outside: kept on the screen's edge
    pushButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 20, 40);
    pushMotion(60, 60);
    auto got = take();
    struct Want {
        uint32_t message;
        intptr_t point;
    };
    // Halving drops the remainder: 101, 203 becomes 50, 101. The drag to 600, -5 is clamped to
    // 239, 0.
    const Want want[] = {
        {plat::MSG_LBUTTONDOWN, plat::penPoint(50, 101)},
        {plat::MSG_MOUSEMOVE, plat::penPoint(239, 319)},
        {plat::MSG_MOUSEMOVE, plat::penPoint(239, 0)},
        {plat::MSG_LBUTTONUP, plat::penPoint(10, 20)},
    };
    // Seven events give four messages: the right button and both hovering moves leave no trace.
    ASSERT_EQ(got.size(), std::size(want));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i].message, want[i].message);
        EXPECT_EQ(got[i].lParam, want[i].point);
    }
}

TEST_F(SdlWindowTest, WindowEventsBecomeFocusEraseAndClose) {
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
    pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    // SDL_QUIT names no window, yet it has to reach the game as a second close message.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    auto got = take();
    std::vector<uint32_t> messages;
    for (auto& m : got) messages.push_back(m.message);
    std::vector<uint32_t> want = {plat::MSG_KILLFOCUS, plat::MSG_SETFOCUS, plat::MSG_ERASEBKGND, plat::MSG_CLOSE,
                                  plat::MSG_CLOSE};
    EXPECT_EQ(messages, want);
}

}  // namespace
