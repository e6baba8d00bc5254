// The back buffer the game draws into and its presentation: the dirty
// rectangles of a screen are copied to the device's frame buffer, turned
// into portrait when the game runs in landscape.
#pragma once

#include <cstdint>

#include "engine/frame/rect.h"

struct DirtyGrid;
struct Surface;

// 1 portrait (the game's setting); any other value is landscape for the
// display, and 2 to 4 also turn the arrow keys.
extern int32_t displayOrientation;
// 1 on the device whose frame buffer sits at a fixed address.
extern int32_t fixedFrameBuffer;
// The frame buffer's pitches in bytes, taken when the display opens.
extern int32_t frameXPitch;
extern int32_t frameYPitch;

// The OEM string of the device with the fixed frame buffer.
extern const char16_t FIXED_FRAME_BUFFER_DEVICE[];

struct Display {
    uint16_t* backBuffer = nullptr;  // width x height pixels, rows of yPitch bytes
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitsPerPixel = 0;
    int32_t xPitch = 0;
    int32_t yPitch = 0;

    Display() = default;
    ~Display();
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Opens the frame buffer and makes a black back buffer.
    void open(int32_t orientation, int32_t width, int32_t height);
    // Copies the grid's rectangles to the frame buffer and clears the grid.
    void present(DirtyGrid& grid);
    void close();
};

// Copies every pixel of rect from source to the same place of destination,
// whatever the pitches of either; the surfaces' clips are not used.
void copySurfaceRect(const Surface& source, const Surface& destination, const Rect& rect);

// The whole 240 x 320 portrait picture (pitches 2, 480) to a frame buffer
// with pitches (640, -2), two pixels per store.
void blitRotatedFullScreen(const uint8_t* source, uint8_t* destination);
