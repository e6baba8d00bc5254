// For the SDL display backend: the desktop window that shows the game's
// screen and the integer scale it is shown at.
#pragma once

#include <SDL.h>

namespace plat {
struct Window;
}

namespace plat::sdl {

// The window of the newest live game window; null when there is none.
SDL_Window* gameSdlWindow();
// The desktop window of a window; null for null or a window without one.
SDL_Window* sdlWindowOf(Window* window);
// Desktop pixels per screen pixel (2 unless the desktop is too small).
int windowScale();

// The size of the handheld screen the window shows.
constexpr int SCREEN_WIDTH = 240;
constexpr int SCREEN_HEIGHT = 320;

}  // namespace plat::sdl
