// Engine start-up and shut-down: the engine's globals and the game's hooks.
#pragma once

#include <cstdint>

// Supplied by the game's front end: start-up (opens the display, registers
// the screens and makes the first switch; 0 ends the program) and exit.
int gameStart();
int gameExit();

// The hooks engineStart and engineStop call. They are the game's own unless
// replaced, which lets a test run the whole program with screens of its own.
struct GameHooks {
    int (*start)();
    int (*exit)();
};
// Installs hooks (null members fall back to the game's) and returns the
// previous ones.
GameHooks setGameHooks(GameHooks hooks);

// Creates the engine's globals, then returns the result of the start hook.
int32_t engineStart();
// Runs the exit hook when a screen is current (the engine had started),
// then deletes the engine's globals that exist. Returns the hook's result
// (0 without it).
int32_t engineStop();
