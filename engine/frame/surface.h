// A drawing target of 16-bit pixels: every drawing routine takes one.
#pragma once

#include <cstdint>

#include "engine/frame/rect.h"

struct Surface {
    int32_t bitsPerPixel;  // always 16
    int32_t xPitch;        // bytes between horizontal neighbours; may be negative
    int32_t yPitch;        // bytes between vertical neighbours; may be negative
    uint8_t* pixels;       // the pixel at (0, 0)
    Rect clip;             // the part that drawing may change

    uint16_t* pixelAt(int32_t x, int32_t y) const {
        return reinterpret_cast<uint16_t*>(pixels + static_cast<intptr_t>(x) * xPitch +
                                           static_cast<intptr_t>(y) * yPitch);
    }
};
