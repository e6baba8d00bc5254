// The program's entry after the C start-up.
#pragma once

#include <cstdint>

// Single instance, memory check, the main window and the guarded message
// loop. Returns 0.
int WinMain(void* instance);

// The main window's class and title; a second instance finds the first by
// them.
constexpr char APP_WINDOW_CLASS[] = "Quillon";
constexpr char APP_WINDOW_TITLE[] = "Quillon";
constexpr char APP_INSTANCE_LOCK[] = "Quillon";
// Less free physical memory than this and the game does not start.
constexpr uint32_t MINIMUM_FREE_MEMORY = 0x600000;
