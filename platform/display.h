// The handheld's direct frame-buffer access: the display is opened over the
// main window, drawing happens between beginDraw and endDraw straight into
// the frame buffer, and the buffer's layout is given by two pitches.
#pragma once

#include <cstdint>

namespace plat {

struct Window;

// The physical panel: 240 x 320 pixels of 16-bit RGB565, portrait.
constexpr int32_t PANEL_WIDTH = 240;
constexpr int32_t PANEL_HEIGHT = 320;

// Bytes between horizontally (x) and vertically (y) adjacent pixels of the
// frame buffer, seen in portrait; either may be negative.
struct FramePitch {
    int32_t x;
    int32_t y;
};

// Opens the display full screen over the window; true on success.
bool openDisplay(Window* window);
void closeDisplay();
FramePitch framePitch();

// The frame buffer's pixel (0, 0) until endDraw. On a backend that shows
// the frame on a host screen, endDraw is where it becomes visible.
uint8_t* beginDraw();
void endDraw();

// The frame buffer of the device whose buffer sits at a fixed address and
// is written without beginDraw and endDraw: pixel (0, 0), pitches
// FIXED_FRAME_PITCH.
constexpr FramePitch FIXED_FRAME_PITCH{-640, 2};
uint8_t* fixedFrameBufferAddress();

}  // namespace plat
