/*
 * Manages a picture's heap buffers, grows outlines in it and packs colours into 16-bit pixels.
 * Allocating frees the old buffers before the new size is checked, and outlining swaps in a new
 * pixel buffer, so a pixel pointer taken earlier is stale after either. Colour packing uses no
 * picture state.
 */
#include "engine/gfx2d/image.h"

#include <cstring>

#include "engine/foundation/heap.h"

void Image::freeBuffers() {
    heapFree(pixels);
    pixels = nullptr;
    heapFree(alpha);
    alpha = nullptr;
}

bool Image::allocate(int32_t w, int32_t h, bool withAlpha) {
    freeBuffers();
    // The sizes are set again only at the end, so a refused size leaves an empty picture, not old
    // sizes over null pointers.
    width = 0;
    height = 0;
    if (w <= 0 || h <= 0 || w > MAX_SIDE || h > MAX_SIDE) return false;
    const int64_t area = static_cast<int64_t>(w) * h;
    if (area > MAX_AREA) return false;
    pixels = static_cast<uint16_t*>(heapAlloc(static_cast<int32_t>(area * 2)));
    std::memset(pixels, 0, static_cast<size_t>(area) * 2);
    if (withAlpha) {
        alpha = static_cast<uint8_t*>(heapAlloc(static_cast<int32_t>(area)));
        std::memset(alpha, ALPHA_OPAQUE, static_cast<size_t>(area));
    }
    width = w;
    height = h;
    return true;
}

void Image::outline(uint16_t colour) {
    if (!pixels || width <= 0 || height <= 0) return;
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 2;
    uint16_t* grown = static_cast<uint16_t*>(heapAlloc(static_cast<int32_t>(bytes)));
    // Neighbours are tested in the untouched pixels and colours go to this copy; in place, a pixel
    // just coloured would count as a neighbour and the outline would spread on.
    std::memcpy(grown, pixels, bytes);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t y0 = y > 0 ? y - 1 : 0;
        const int32_t y1 = y + 1 < height ? y + 1 : y;
        for (int32_t x = 0; x < width; ++x) {
            if (pixels[y * width + x] != COLOUR_KEY) continue;
            const int32_t x0 = x > 0 ? x - 1 : 0;
            const int32_t x1 = x + 1 < width ? x + 1 : x;
            bool touches = false;
            for (int32_t ny = y0; ny <= y1 && !touches; ++ny)
                for (int32_t nx = x0; nx <= x1; ++nx)
                    if (pixels[ny * width + nx] != COLOUR_KEY) {
                        touches = true;
                        break;
                    }
            if (touches) grown[y * width + x] = colour;
        }
    }
    heapFree(pixels);
    pixels = grown;
}

uint16_t makePixel(uint32_t flags, uint32_t r, uint32_t g, uint32_t b) {
    r &= 0xFF;
    g &= 0xFF;
    b &= 0xFF;
    if (flags & LOAD_INVERT) {
        r = 255 - r;
        g = 255 - g;
        b = 255 - b;
    }
    if (flags & LOAD_NO_RED) r = 0;
    if (flags & LOAD_NO_GREEN) g = 0;
    if (flags & LOAD_NO_BLUE) b = 0;
    if (flags & LOAD_GRAYSCALE) {
        // Green weighs double, and channels dropped above count as 0: 200, 100, 40 gives (200 +
        // 200 + 40) / 4 = 110.
        const uint32_t y = (r + 2 * g + b) / 4;
        r = g = b = y;
    }
    // With several layout bits set, the first test wins.
    if (flags & LOAD_RGB444) return static_cast<uint16_t>(((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    if (flags & LOAD_RGB555) return static_cast<uint16_t>(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    if (flags & LOAD_RGB565) return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
    return 0;
}
