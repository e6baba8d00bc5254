// One displayed frame of the current screen: every layer redraws its dirty
// rectangles into the back buffer, then the display copies the screen's
// dirty rectangles to the frame buffer.
#pragma once

#include <cstdint>

// Frames presented since start.
extern uint32_t frameCounter;

// Every 100th frame also redraws the screen's first layer and copies the
// whole screen, so nothing stale survives for long.
constexpr uint32_t FULL_REDRAW_INTERVAL = 100;

void presentFrame();
