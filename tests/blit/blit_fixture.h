// Small surfaces, pictures made in code and a plain per-channel model of the
// pixel rules, for checking the blitters pixel by pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <random>
#include <vector>

#include "engine/frame/surface.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "tests/gfx2d/gfx2d_env.h"

namespace blittest {

// A surface of its own pixels; the clip leaves a guard band around it.
struct Canvas {
    int32_t width, height;
    std::vector<uint16_t> pixels;
    Rect clip;

    Canvas(int32_t w, int32_t h, Rect c, uint32_t seed) : width(w), height(h), pixels(static_cast<size_t>(w * h)), clip(c) {
        std::mt19937 rng(seed);
        for (uint16_t& p : pixels) p = static_cast<uint16_t>(rng());
    }
    // All black, the clip the whole canvas.
    static Canvas black(int32_t w, int32_t h) {
        Canvas c(w, h, Rect{0, 0, w, h}, 0);
        std::fill(c.pixels.begin(), c.pixels.end(), 0);
        return c;
    }
    Surface surface() {
        return Surface{16, 2, width * 2, reinterpret_cast<uint8_t*>(pixels.data()), clip};
    }
    uint16_t& at(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y * width + x)]; }
};

// Pixels that exercise every branch of the rules: the key, black, white,
// single low bits and random colours.
inline uint16_t interestingPixel(std::mt19937& rng) {
    static const uint16_t special[] = {COLOUR_KEY, 0, 0xFFFF, 0x0821, 0x0842, 0xF800, 0x07E0, 0x001F};
    const uint32_t pick = rng() % 16;
    return pick < 8 ? special[pick] : static_cast<uint16_t>(rng());
}

// A picture of random pixels (and alpha values 0 to 32 when asked).
inline Image* randomImage(int32_t w, int32_t h, bool withAlpha, uint32_t seed) {
    Image* image = new Image;
    image->allocate(w, h, withAlpha);
    std::mt19937 rng(seed);
    for (int32_t i = 0; i < w * h; ++i) {
        image->pixels[i] = interestingPixel(rng);
        if (withAlpha) image->alpha[i] = static_cast<uint8_t>(rng() % 33);
    }
    return image;
}

// A picture of one colour.
inline Image* solidImage(int32_t w, int32_t h, uint16_t colour, bool withAlpha = false) {
    Image* image = new Image;
    image->allocate(w, h, withAlpha);
    for (int32_t i = 0; i < w * h; ++i) image->pixels[i] = colour;
    return image;
}

// A picture whose pixel i is i + 1, so every pixel tells where it came from.
inline Image* countingImage(int32_t w, int32_t h, bool withAlpha = false) {
    Image* image = new Image;
    image->allocate(w, h, withAlpha);
    for (int32_t i = 0; i < w * h; ++i) image->pixels[i] = static_cast<uint16_t>(i + 1);
    return image;
}

// A sprite showing the picture, cut into frames of frameHeight rows when
// that is not 0.
inline void showImage(Sprite& sprite, Image* image, int32_t frameHeight = 0) {
    sprite.setImageObject(image);
    if (frameHeight) {
        sprite.definition->stripes = frameHeight;
        sprite.frameHeight = frameHeight;
    }
}

// ---- per-channel model ----------------------------------------------------

struct Rgb {
    int32_t r, g, b;
};
inline Rgb split(uint16_t p) { return Rgb{p >> 11, (p >> 5) & 63, p & 31}; }
inline uint16_t join(Rgb c) { return static_cast<uint16_t>((c.r << 11) | (c.g << 5) | c.b); }

inline uint16_t refBlend(uint16_t s, uint16_t d, int32_t w) {
    const Rgb a = split(s), b = split(d);
    return join(Rgb{(a.r * w + b.r * (32 - w)) >> 5, (a.g * w + b.g * (32 - w)) >> 5, (a.b * w + b.b * (32 - w)) >> 5});
}
inline uint16_t refScale(uint16_t s, int32_t w) {
    const Rgb a = split(s);
    return join(Rgb{(a.r * w) >> 5, (a.g * w) >> 5, (a.b * w) >> 5});
}
// Saturating sum / difference of each channel without its lowest bit.
inline uint16_t refLighten(uint16_t s, uint16_t d) {
    const Rgb a = split(s), b = split(d);
    auto sat = [](int32_t x, int32_t y, int32_t max) { return std::min((x >> 1) + (y >> 1), max) << 1; };
    return join(Rgb{sat(a.r, b.r, 15), sat(a.g, b.g, 31), sat(a.b, b.b, 15)});
}
inline uint16_t refDarken(uint16_t s, uint16_t d) {
    const Rgb a = split(s), b = split(d);
    auto sub = [](int32_t src, int32_t dst) { return std::max((dst >> 1) - (src >> 1), 0) << 1; };
    return join(Rgb{sub(a.r, b.r), sub(a.g, b.g), sub(a.b, b.b)});
}
inline uint16_t refHalf(uint16_t s, uint16_t d) {
    const Rgb a = split(s), b = split(d);
    return join(Rgb{(a.r >> 1) + (b.r >> 1), (a.g >> 1) + (b.g >> 1), (a.b >> 1) + (b.b >> 1)});
}

// One pixel of a mode as the rule table reads; false when it writes nothing.
inline bool refPixel(uint32_t mode, uint16_t s, uint16_t& d, int32_t a, int32_t pa) {
    const bool key = s == COLOUR_KEY;
    switch (mode) {
        case 0x0: d = s; return true;
        case 0x1: d = refBlend(s, d, a); return true;
        case 0x2: d = refBlend(s, d, pa); return true;
        case 0x3: d = refBlend(s, d, (pa * a) >> 5); return true;
        case 0x10: if (key) return false; d = s; return true;
        case 0x11: if (key) return false; d = refBlend(s, d, a); return true;
        case 0x12: if (key) return false; d = refBlend(s, d, pa); return true;
        case 0x13: if (key) return false; d = refBlend(s, d, (pa * a) >> 5); return true;
        case 0x34: if (key) return false; d = refHalf(s, d); return true;
        case 0x1000: if (s == 0) return false; d = refLighten(s, d); return true;
        case 0x1010: if (key || s == 0) return false; d = refLighten(s, d); return true;
        case 0x2000: if (s == 0) return false; d = refDarken(s, d); return true;
        case 0x2010: if (key || s == 0) return false; d = refDarken(s, d); return true;
        case 0x1001:
        case 0x2001:
        case 0x2003: {
            const int32_t w = mode == 0x2003 ? (pa * a) >> 5 : a;
            if (s == 0 || w == 0) return false;
            const uint16_t t = refScale(s, w);
            if (t == 0) return false;
            d = mode == 0x1001 ? refLighten(t, d) : refDarken(t, d);
            return true;
        }
        default: return false;
    }
}

// Every mode of the unscaled blitter with the flags that make it.
constexpr uint32_t ALL_MODES[] = {0x0, 0x1, 0x2, 0x3, 0x10, 0x11, 0x12, 0x13, 0x34,
                                  0x1000, 0x1001, 0x1010, 0x2000, 0x2001, 0x2003, 0x2010};

// Left/top shift of a w x h box by the GRAB bits.
inline void refAnchor(uint32_t flags, int32_t w, int32_t h, int32_t* left, int32_t* top) {
    const uint32_t hz = flags & (GRAB_RIGHT | GRAB_HCENTER), vt = flags & (GRAB_BOTTOM | GRAB_VCENTER);
    if (hz == GRAB_RIGHT) *left -= w;
    if (hz == GRAB_HCENTER) *left -= w / 2;
    if (vt == GRAB_BOTTOM) *top -= h;
    if (vt == GRAB_VCENTER) *top -= h / 2;
}

// Places of a sprite that cross each edge of a clip, lie inside it and lie
// outside it, for a sprite of about w x h pixels.
struct Place {
    const char* name;
    int32_t x, y;
};
inline std::vector<Place> placesAround(const Rect& clip, int32_t w, int32_t h) {
    const int32_t cx = (clip.left + clip.right - w) / 2, cy = (clip.top + clip.bottom - h) / 2;
    return {{"inside", cx, cy},
            {"left edge", clip.left - w / 2, cy},
            {"right edge", clip.right - w / 2, cy},
            {"top edge", cx, clip.top - h / 2},
            {"bottom edge", cx, clip.bottom - h / 2},
            {"top-left corner", clip.left - w / 3, clip.top - h / 3},
            {"bottom-right corner", clip.right - w / 3, clip.bottom - h / 3},
            {"outside", clip.right + 2, cy}};
}

inline int32_t countDifferent(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
    int32_t n = 0;
    for (size_t i = 0; i < a.size(); ++i) n += a[i] != b[i];
    return n;
}

}  // namespace blittest
