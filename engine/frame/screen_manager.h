// The named screens of the program and the one that is current. The
// game's manager derives from it.
#pragma once

#include <cstdint>

#include "engine/foundation/ptr_vector.h"

class Screen;

class ScreenManager {
public:
    PtrVector screens;  // owned, in registration order
    Screen* current = nullptr;

    ScreenManager();
    virtual ~ScreenManager();
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Called by the window on focus changes while a screen is current.
    virtual void onFocusLost() {}
    virtual void onFocusGained() {}

    // Takes ownership of the screen; returns 1.
    int32_t addScreen(Screen* screen);
    // The first screen with this name, ASCII letters compared without
    // regard to case; null when none.
    Screen* findScreen(const char* name) const;
    // Leaves the current screen and enters the named one, whose first
    // update and render tick come one period after enter has returned.
    // 0 (and nothing changes) when no screen has the name.
    int32_t switchTo(const char* name, int32_t argument);
    // Asks the window to close; the shut-down runs when the message loop
    // delivers the request.
    void quit();
    // Leaves the current screen and deletes every screen.
    void endAll();
};
