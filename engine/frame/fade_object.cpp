#include "engine/frame/fade_object.h"

#include <cstring>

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

// Each channel is blended in its own 16-bit lane (the largest sum, 63 x 32,
// fits easily), a vector of pixels at a time. Green never leaves its place:
// its sum's low five bits are the truncated part, so a mask finishes it.
typedef uint16_t Lanes8 __attribute__((vector_size(16)));
typedef uint16_t Lanes16 __attribute__((vector_size(32)));

template <class Lanes>
__attribute__((always_inline)) inline int32_t fadeLanes(uint16_t* pixels, int32_t count, uint32_t keep,
                                                        uint32_t cr, uint32_t cg, uint32_t cb) {
    constexpr int32_t N = static_cast<int32_t>(sizeof(Lanes) / 2);
    Lanes k, vr, vg, vb;
    for (int32_t i = 0; i < N; ++i) {
        k[i] = static_cast<uint16_t>(keep);
        vr[i] = static_cast<uint16_t>(cr);
        vg[i] = static_cast<uint16_t>(cg);
        vb[i] = static_cast<uint16_t>(cb);
    }
    int32_t i = 0;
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

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
__attribute__((target("avx2"))) int32_t fadeLanesWide(uint16_t* pixels, int32_t count, uint32_t keep,
                                                      uint32_t cr, uint32_t cg, uint32_t cb) {
    return fadeLanes<Lanes16>(pixels, count, keep, cr, cg, cb);
}
bool haveWideLanes() {
    static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return wide;
}
#endif

inline uint16_t fadePixel(uint16_t p, uint32_t cr, uint32_t cg, uint32_t cb, uint32_t keep) {
    uint32_t r = ((p >> 11) * keep + cr) >> 5;
    uint32_t g = (((p >> 5) & 0x3F) * keep + cg) >> 5;
    uint32_t b = ((p & 0x1F) * keep + cb) >> 5;
    return static_cast<uint16_t>((r << 11) | (g << 5) | b);
}

}  // namespace

void fadeRow(uint16_t* pixels, int32_t count, uint16_t colour, int32_t level) {
    uint32_t l = static_cast<uint32_t>(level);
    uint32_t keep = FADE_SOLID - l;
    uint32_t cr = (colour >> 11) * l, cg = ((colour >> 5) & 0x3F) * l, cb = (colour & 0x1F) * l;
    int32_t i = 0;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    if (haveWideLanes()) i = fadeLanesWide(pixels, count, keep, cr, cg, cb);
#endif
    i += fadeLanes<Lanes8>(pixels + i, count - i, keep, cr, cg, cb);
    for (; i < count; ++i) pixels[i] = fadePixel(pixels[i], cr, cg, cb, keep);
}

void FadeObject::draw(Surface& surface) {
    // A level set outside 0..32 draws as the nearest valid one instead of
    // overflowing the channels into each other.
    int32_t l = level < 0 ? 0 : level > FADE_SOLID ? FADE_SOLID : level;
    if (l == 0 || width == 0 || height == 0) return;
    const Rect& c = surface.clip;
    if (rectIsEmpty(c)) return;
    int32_t n = c.right - c.left;
    for (int32_t y = c.top; y < c.bottom; ++y) {
        if (surface.xPitch == 2) {
            fadeRow(surface.pixelAt(c.left, y), n, colour, l);
            continue;
        }
        for (int32_t x = c.left; x < c.right; ++x) fadeRow(surface.pixelAt(x, y), 1, colour, l);
    }
}
