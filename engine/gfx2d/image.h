// The engine's 2D picture: 16-bit pixels (RGB565 unless the load flags ask
// for another layout), top row first, and an optional alpha plane.
#pragma once

#include <cstdint>

// The transparent colour of colour-keyed sprites and the background that
// outlines grow into: full red and blue, no green.
constexpr uint16_t COLOUR_KEY = 0xF81F;

// Image-load flags. They shape decoding and are part of a picture's cache
// key, so the same file loaded with two flag sets gives two pictures.
constexpr uint32_t LOAD_FLIPHORZ = 0x10;       // no effect on decoding
constexpr uint32_t LOAD_FLIPVERT = 0x20;       // no effect on decoding
constexpr uint32_t LOAD_NO_FORMAT = 0x100;     // with no output bit: every pixel 0
constexpr uint32_t LOAD_RGB444 = 0x200;
constexpr uint32_t LOAD_RGB555 = 0x400;
constexpr uint32_t LOAD_RGB565 = 0x800;
constexpr uint32_t LOAD_FORMAT_MASK = 0xF00;
constexpr uint32_t LOAD_GRAYSCALE = 0x10000;
constexpr uint32_t LOAD_INVERT = 0x20000;
constexpr uint32_t LOAD_NO_RED = 0x40000;
constexpr uint32_t LOAD_NO_GREEN = 0x80000;
constexpr uint32_t LOAD_NO_BLUE = 0x100000;
// Brightness and contrast correction; both settings sit at their neutral
// value, so pixels pass unchanged.
constexpr uint32_t LOAD_COLORCORRECT = 0x200000;

// Opacity of the alpha plane: 0 invisible to 32 opaque.
constexpr uint8_t ALPHA_OPAQUE = 32;

struct Image {
    int32_t width = 0;
    int32_t height = 0;
    uint16_t* pixels = nullptr;  // width x height, row-major, top row first
    uint8_t* alpha = nullptr;    // width x height opacities, or null

    Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    ~Image() { freeBuffers(); }

    // Frees the pixel buffer, then the alpha plane; sizes stay.
    void freeBuffers();

    // Replaces the buffers with new ones of the given size (pixels zero,
    // alpha plane only when asked, all opaque). False for sides that are not
    // positive or an area beyond MAX_AREA; the picture is then empty.
    bool allocate(int32_t w, int32_t h, bool withAlpha);

    // Grows an outline of one pixel in the given colour into the
    // COLOUR_KEY background around the picture's other pixels.
    void outline(uint16_t colour);

    // Largest picture the engine makes or decodes, in pixels.
    static constexpr int32_t MAX_SIDE = 16384;
    static constexpr int32_t MAX_AREA = 4 * 1024 * 1024;
};

// One colour of three 8-bit channels as a pixel in the layout the flags ask
// for (see the flag constants).
uint16_t makePixel(uint32_t flags, uint32_t r, uint32_t g, uint32_t b);
