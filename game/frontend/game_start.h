// The game's start-up and exit, which the engine's start and stop hand
// over to (gameStart and gameExit are declared with the engine's hooks).
#pragma once

#include <cstdint>

struct Display;

// The one display, opened by gameStart and handed to every screen; null
// when its allocation failed.
extern Display* gameDisplay;

// Pauses of the loading and exit sequences, in ms.
constexpr uint32_t LOAD_FIRST_PAUSE = 500;
constexpr uint32_t LOAD_SECOND_PAUSE = 1000;
constexpr uint32_t EXIT_PICTURE_PAUSE = 2000;
constexpr uint32_t EXIT_MUSIC_STEP = 20;
constexpr uint32_t EXIT_BLACK_PAUSE = 50;

// Folders of the recorded runs, made in the program folder at start.
extern const char* const TIME_TRIAL_FOLDERS[5];
