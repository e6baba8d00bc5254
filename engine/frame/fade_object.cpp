#include "engine/frame/fade_object.h"

#include <cstring>

#include "engine/foundation/vector_level.h"
#include "engine/frame/layer.h"
#include "engine/frame/surface.h"

FadeObject::FadeObject() {
    flags = 0x78;
    visible = 1;
}

// The race sets its flash every tick; only a change redraws what lies
// under it, and a fade changes only the pixels it covers.
void FadeObject::setColour(uint16_t c) {
    if (c == colour) return;
    colour = c;
    invalidate();
}

void FadeObject::setLevel(int32_t l) {
    if (l == level) return;
    level = l;
    invalidate();
}

int32_t FadeObject::addLevel(int32_t delta) {
    int32_t n = level + delta;
    n = n < 0 ? 0 : n > FADE_SOLID ? FADE_SOLID : n;
    if (n == level) return 0;
    invalidate();
    level = n;
    return 1;
}

namespace {

// A fade's level as the products the channels need: keep = 32 - level, and
// each colour channel times the level.
struct FadeWeights {
    uint32_t keep, red, green, blue;
};

FadeWeights fadeWeights(uint16_t colour, int32_t level) {
    const uint32_t l = static_cast<uint32_t>(level);
    return {FADE_SOLID - l, (colour >> 11) * l, ((colour >> 5) & 0x3F) * l, (colour & 0x1F) * l};
}

inline uint16_t fadePixel(uint16_t p, const FadeWeights& f) {
    const uint32_t r = ((p >> 11) * f.keep + f.red) >> 5;
    const uint32_t g = (((p >> 5) & 0x3F) * f.keep + f.green) >> 5;
    const uint32_t b = ((p & 0x1F) * f.keep + f.blue) >> 5;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

// Four pixels in one 64-bit word, each channel of all four in its own
// product: every channel's sum stays inside its pixel's 16 bits (blue's
// is at most 31 x 32 at bits 0 to 9, green's 63 x 32 at bits 5 to 15, red,
// moved down to bits 6 to 10 first, at bits 6 to 15), so no carry crosses
// into the next pixel. The truncated blue and green lie five bits above
// their places, so one shift brings both down; red's lies in place.
struct FadeQuads {
    uint64_t keep, blue, green, red;
};

constexpr uint64_t QUAD_LANES = 0x0001000100010001ull;

FadeQuads fadeQuads(const FadeWeights& f) {
    return {f.keep, f.blue * QUAD_LANES, (uint64_t{f.green} << 5) * QUAD_LANES, (uint64_t{f.red} << 6) * QUAD_LANES};
}

inline uint64_t fadeQuad(uint64_t p, const FadeQuads& f) {
    constexpr uint64_t blue = 0x1F * QUAD_LANES, green = 0x7E0 * QUAD_LANES, red = 0x7C0 * QUAD_LANES,
                       blueTop = 0x3E0 * QUAD_LANES, greenTop = 0xFC00 * QUAD_LANES, redTop = 0xF800 * QUAD_LANES;
    const uint64_t b = ((p & blue) * f.keep + f.blue) & blueTop;
    const uint64_t g = ((p & green) * f.keep + f.green) & greenTop;
    const uint64_t r = (((p >> 5) & red) * f.keep + f.red) & redTop;
    return ((b | g) >> 5) | r;
}

// Rows of count pixels, `pitch` pixels apart, four at a time; the last two
// or three go as a half or quarter of a word.
void fadePlain(uint16_t* first, int32_t pitch, int32_t count, int32_t rows, const FadeWeights& f) {
    const FadeQuads quads = fadeQuads(f);
    for (int32_t y = 0; y < rows; ++y, first += pitch) {
        int32_t i = 0;
#pragma GCC unroll 2
        for (; i + 4 <= count; i += 4) {
            uint64_t quad;
            std::memcpy(&quad, first + i, sizeof quad);
            quad = fadeQuad(quad, quads);
            std::memcpy(first + i, &quad, sizeof quad);
        }
        if (i + 2 <= count) {
            uint32_t pair;
            std::memcpy(&pair, first + i, sizeof pair);
            pair = static_cast<uint32_t>(fadeQuad(pair, quads));
            std::memcpy(first + i, &pair, sizeof pair);
            i += 2;
        }
        if (i < count) first[i] = static_cast<uint16_t>(fadeQuad(first[i], quads));
    }
}

#if defined(__SSE2__) && !defined(QUILLON_NO_SIMD)
// Each channel is blended in its own 16-bit lane (the largest sum, 63 x 32,
// fits easily), a vector of pixels at a time. Green never leaves its place:
// its sum's low five bits are the truncated part, so a mask finishes it.
typedef uint16_t Lanes8 __attribute__((vector_size(16)));
typedef uint16_t Lanes16 __attribute__((vector_size(32)));

// The pixels from i on in whole vectors; returns where they end.
template <class Lanes>
[[gnu::always_inline]] inline int32_t fadeLanes(uint16_t* pixels, int32_t i, int32_t count, const FadeWeights& f) {
    constexpr int32_t N = static_cast<int32_t>(sizeof(Lanes) / 2);
    // A vector plus a number has the number in every lane.
    const Lanes k = Lanes{} + static_cast<uint16_t>(f.keep), vr = Lanes{} + static_cast<uint16_t>(f.red),
                vg = Lanes{} + static_cast<uint16_t>(f.green), vb = Lanes{} + static_cast<uint16_t>(f.blue);
#pragma GCC unroll 2
    for (; i + N <= count; i += N) {
        Lanes p;
        std::memcpy(&p, pixels + i, sizeof p);
        Lanes r = (((p >> 11) * k + vr) << 6) & 0xF800;
        Lanes g = (((p >> 5) & 0x3F) * k + vg) & 0x7E0;
        Lanes b = ((p & 0x1F) * k + vb) >> 5;
        p = r | g | b;
        std::memcpy(pixels + i, &p, sizeof p);
    }
    return i;
}

// Rows in vectors of `Wide` lanes, then of eight, then pixel by pixel.
template <class Wide>
[[gnu::always_inline]] inline void fadeVectors(uint16_t* first, int32_t pitch, int32_t count, int32_t rows,
                                               const FadeWeights& f) {
    for (int32_t y = 0; y < rows; ++y, first += pitch) {
        int32_t i = fadeLanes<Wide>(first, 0, count, f);
        if (sizeof(Wide) > sizeof(Lanes8)) i = fadeLanes<Lanes8>(first, i, count, f);
        for (; i < count; ++i) first[i] = fadePixel(first[i], f);
    }
}

void fadeSse2(uint16_t* first, int32_t pitch, int32_t count, int32_t rows, const FadeWeights& f) {
    fadeVectors<Lanes8>(first, pitch, count, rows, f);
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) void fadeAvx2(uint16_t* first, int32_t pitch, int32_t count, int32_t rows,
                                              const FadeWeights& f) {
    fadeVectors<Lanes16>(first, pitch, count, rows, f);
}
#endif
#endif

}  // namespace

void fadeRows(uint16_t* first, int32_t pitch, int32_t count, int32_t rows, uint16_t colour, int32_t level) {
    if (count <= 0 || rows <= 0) return;
    const FadeWeights f = fadeWeights(colour, level);
    switch (vectorLevel()) {
#if defined(__SSE2__) && !defined(QUILLON_NO_SIMD)
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
        case VECTOR_AVX2:
            fadeAvx2(first, pitch, count, rows, f);
            return;
#endif
        case VECTOR_SSE2:
            fadeSse2(first, pitch, count, rows, f);
            return;
#endif
        default:
            fadePlain(first, pitch, count, rows, f);
    }
}

void fadeRow(uint16_t* pixels, int32_t count, uint16_t colour, int32_t level) {
    fadeRows(pixels, 0, count, 1, colour, level);
}

void FadeObject::draw(Surface& surface) {
    // A level set outside 0..32 draws as the nearest valid one instead of
    // overflowing the channels into each other.
    int32_t l = level < 0 ? 0 : level > FADE_SOLID ? FADE_SOLID : level;
    if (l == 0 || width == 0 || height == 0) return;
    const Rect& c = surface.clip;
    if (rectIsEmpty(c)) return;
    const int32_t n = c.right - c.left, rows = c.bottom - c.top;
    // Rows whose pixels lie 2 bytes apart go as runs, a whole clip in one call.
    if (surface.xPitch == 2 && surface.yPitch % 2 == 0) {
        fadeRows(surface.pixelAt(c.left, c.top), surface.yPitch / 2, n, rows, colour, l);
        return;
    }
    for (int32_t y = c.top; y < c.bottom; ++y) {
        if (surface.xPitch == 2) {
            fadeRow(surface.pixelAt(c.left, y), n, colour, l);
            continue;
        }
        for (int32_t x = c.left; x < c.right; ++x) fadeRow(surface.pixelAt(x, y), 1, colour, l);
    }
}
