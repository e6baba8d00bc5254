#include "engine/gfx2d/blit_zoom.h"

#include <type_traits>

#include "engine/frame/surface.h"
#include "engine/gfx2d/blit_pixel.h"
#include "engine/gfx2d/sprite.h"

namespace {

using namespace blit;

// ---- the sine table -------------------------------------------------------

__extension__ typedef unsigned __int128 Wide;

// pi x 2^62, truncated.
constexpr uint64_t PI_Q62 = 14488038916154245684ull;
constexpr uint64_t ONE_Q62 = uint64_t(1) << 62;

constexpr uint64_t mulQ62(uint64_t a, uint64_t b) { return static_cast<uint64_t>((Wide(a) * b) >> 62); }

// Taylor series of sin (odd) or cos (even) for 0 <= x <= pi/4, in 2.62
// fixed point. The error stays far below 2^-50, while no entry that is not
// a whole number lies nearer than 1e-4 to one, so truncation is exact.
constexpr uint64_t seriesQ62(uint64_t x, bool sine) {
    const uint64_t x2 = mulQ62(x, x);
    uint64_t term = sine ? x : ONE_Q62;
    uint64_t n = sine ? 1 : 0;
    int64_t sum = 0;
    bool add = true;
    while (term != 0) {
        sum += add ? static_cast<int64_t>(term) : -static_cast<int64_t>(term);
        add = !add;
        term = mulQ62(term, x2) / ((n + 1) * (n + 2));
        n += 2;
    }
    return static_cast<uint64_t>(sum);
}

// sin(i / 10 degrees) x 16384 for 0 <= i <= 900, truncated.
constexpr int16_t firstQuadrant(int32_t i) {
    // Entries whose exact value is a whole number are pinned, as the game's
    // table holds them.
    if (i == 0) return 0;
    if (i == 300) return 8192;
    if (i == 900) return 16384;
    const bool sine = i <= 450;
    const uint64_t x = static_cast<uint64_t>(Wide(PI_Q62) * static_cast<uint64_t>(sine ? i : 900 - i) / 1800);
    return static_cast<int16_t>(seriesQ62(x, sine) >> 48);
}

struct SineTable {
    int16_t v[3600];
};

constexpr SineTable buildSineTable() {
    SineTable t{};
    int16_t quadrant[901] = {};
    for (int32_t i = 0; i <= 900; ++i) quadrant[i] = firstQuadrant(i);
    for (int32_t i = 0; i < 3600; ++i) {
        if (i <= 900) t.v[i] = quadrant[i];
        else if (i <= 1800) t.v[i] = quadrant[1800 - i];
        else if (i <= 2700) t.v[i] = static_cast<int16_t>(-quadrant[i - 1800]);
        else t.v[i] = static_cast<int16_t>(-quadrant[3600 - i]);
    }
    // The whole-number entries of the other quadrants, as the game's table
    // holds them (its own rounding left them uneven).
    t.v[1500] = 8191;
    t.v[1800] = 0;
    t.v[2100] = -8192;
    t.v[3300] = -8191;
    return t;
}

constexpr SineTable SINE = buildSineTable();
static_assert(SINE.v[1] == 28 && SINE.v[300] == 8192 && SINE.v[449] == 11564 && SINE.v[450] == 11585);
static_assert(SINE.v[900] == 16384 && SINE.v[2700] == -16384 && SINE.v[3300] == -8191 && SINE.v[3599] == -28);

int32_t sinDegrees64(int64_t angle) {
    if (angle < 0) return -sinDegrees64(-angle);
    return static_cast<int32_t>(SINE.v[((angle * 10) >> 16) % 3600]) * 4;
}

// ---- scaling ---------------------------------------------------------------

struct Scaled {
    int32_t left, top;          // placed box
    int32_t col0, col1;         // clipped columns
    int32_t row0, row1;         // clipped rows
    uint32_t step;              // source pixels per destination pixel, 10-bit fraction
};

// Places and clips a scaled sprite; false when nothing shows.
bool placeScaled(const Sprite& sprite, const BlitClip& clip, Scaled* out) {
    if (sprite.zoom <= 0) return false;
    const uint32_t uz = static_cast<uint32_t>(sprite.zoom);
    const int32_t zw = static_cast<int32_t>((uz * static_cast<uint32_t>(sprite.frameWidth) + 512u) >> 10);
    const int32_t zh = static_cast<int32_t>((uz * static_cast<uint32_t>(sprite.frameHeight) + 512u) >> 10);
    if (zw <= 0 || zh <= 0) return false;
    const Anchor shift = anchorShift(sprite.flags, zw, zh);
    out->left = sprite.x - clip.originX + shift.dx;
    out->top = sprite.y - clip.originY + shift.dy;
    out->row0 = clip.top > out->top ? clip.top : out->top;
    out->row1 = clip.bottom < out->top + zh ? clip.bottom : out->top + zh;
    out->col0 = clip.left > out->left ? clip.left : out->left;
    out->col1 = clip.right < out->left + zw ? clip.right : out->left + zw;
    out->step = 0x100000u / uz;
    return out->row0 < out->row1 && out->col0 < out->col1;
}

// Source column of the first clipped pixel, and how many pixels of the row
// read inside the frame (all of them unless the picture is shorter than
// its frame size says).
void scaledColumns(const Scaled& p, const FrameSource& frame, uint32_t* firstColumn, int32_t* count) {
    const uint32_t first = (static_cast<uint32_t>(p.col0 - p.left) * p.step) >> 10;
    int32_t n = p.col1 - p.col0;
    while (n > 0 && first + ((static_cast<uint32_t>(n - 1) * p.step) >> 10) >= static_cast<uint32_t>(frame.width)) --n;
    *firstColumn = first;
    *count = n;
}

template <class Rule>
void zoomRows(const Rule& rule, const Surface& surface, const Scaled& p, const FrameSource& frame) {
    uint32_t first;
    int32_t n;
    scaledColumns(p, frame, &first, &n);
    // The source columns are the same on every row: worked out once per
    // run of up to CHUNK destination columns.
    constexpr int32_t CHUNK = 256;
    uint32_t columns[CHUNK];
    for (int32_t j0 = 0; j0 < n; j0 += CHUNK) {
        const int32_t m = n - j0 < CHUNK ? n - j0 : CHUNK;
        for (int32_t j = 0; j < m; ++j) columns[j] = (static_cast<uint32_t>(j0 + j) * p.step) >> 10;
        // The rows' first pixels stepped by the pitch, the picture's fields
        // read once.
        uint8_t* firstPixel = reinterpret_cast<uint8_t*>(surface.pixelAt(p.col0 + j0, p.row0));
        const intptr_t pitch = surface.yPitch;
        const uint16_t* const pixels = frame.pixels;
        const intptr_t stride = frame.stride;
        const uint32_t height = static_cast<uint32_t>(frame.height);
        for (int32_t r = p.row0; r < p.row1; ++r, firstPixel += pitch) {
            const uint32_t sr = (static_cast<uint32_t>(r - p.top) * p.step) >> 10;
            if (sr >= height) break;
            const intptr_t base = static_cast<intptr_t>(sr) * stride + first;
            const uint16_t* s = pixels + base;
            uint16_t* d = reinterpret_cast<uint16_t*>(firstPixel);
            if constexpr (std::is_same_v<Rule, KeyedCopy>) {
                // The common case, sprites placed in the 3D view: four
                // pixels a step, a key pixel leaving the destination.
                int32_t j = 0;
                for (; j + 4 <= m; j += 4) {
                    const uint16_t a = s[columns[j]], b = s[columns[j + 1]];
                    const uint16_t c = s[columns[j + 2]], e = s[columns[j + 3]];
                    if (a != COLOUR_KEY) d[j] = a;
                    if (b != COLOUR_KEY) d[j + 1] = b;
                    if (c != COLOUR_KEY) d[j + 2] = c;
                    if (e != COLOUR_KEY) d[j + 3] = e;
                }
                for (; j < m; ++j)
                    if (s[columns[j]] != COLOUR_KEY) d[j] = s[columns[j]];
            } else {
                for (int32_t j = 0; j < m; ++j) {
                    const uint32_t c = columns[j];
                    if constexpr (Rule::usesPixelAlpha) rule.apply(d[j], s[c], frame.alpha[base + c]);
                    else rule.apply(d[j], s[c], 0);
                }
            }
        }
    }
}

// ---- smooth scaling --------------------------------------------------------

uint16_t average4(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    const uint32_t blue = ((a & 0x1Fu) + (b & 0x1Fu) + (c & 0x1Fu) + (d & 0x1Fu) + 2) >> 2;
    const uint32_t red = ((a >> 11) + (b >> 11) + (c >> 11) + (d >> 11)) / 4;
    const uint32_t green = (((a & 0x7E0u) + (b & 0x7E0u) + (c & 0x7E0u) + (d & 0x7E0u) + 3) >> 2) & 0x7E0u;
    return static_cast<uint16_t>((red << 11) | green | blue);
}

// The smooth modes: the colour of the four samples and, for the pixel-alpha
// modes, the rounded average of their alphas as weight.
template <uint32_t MODE>
void hqRows(const Surface& surface, const Scaled& p, const FrameSource& frame, uint32_t a) {
    constexpr bool pixelAlpha = (MODE & ALPHA_PIXEL) != 0;
    constexpr bool layerAlpha = (MODE & ALPHA_LAYER) != 0;
    uint32_t first;
    int32_t n;
    scaledColumns(p, frame, &first, &n);
    if (n <= 0) return;
    const uint32_t step = p.step;
    const uint32_t halfStep = step >> 1;
    const uint32_t t0 = (step >> 11) * static_cast<uint32_t>(frame.stride);
    // The neighbour samples lie up to t0 / 1024 + 1/2 pixels to the right
    // of the nearest one; on wide frames or small zooms that passes the
    // frame's last column, so they stop at it.
    const uint32_t lastColumn = static_cast<uint32_t>(frame.width - 1) - first;
    auto at = [lastColumn](uint32_t position) {
        const uint32_t c = position >> 10;
        return c < lastColumn ? c : lastColumn;
    };
    for (int32_t r = p.row0; r < p.row1; ++r) {
        const uint32_t sr = (static_cast<uint32_t>(r - p.top) * step) >> 10;
        if (sr >= static_cast<uint32_t>(frame.height)) break;
        const intptr_t base = static_cast<intptr_t>(sr) * frame.stride + first;
        const uint16_t* q = frame.pixels + base;
        const uint8_t* qa = pixelAlpha ? frame.alpha + base : nullptr;
        uint16_t* d = surface.pixelAt(p.col0, r);
        for (int32_t j = 0; j < n; ++j) {
            uint32_t i0 = 0, i1 = 0, i2 = 0, i3 = 0;
            if (j > 0) {
                const uint32_t s = static_cast<uint32_t>(j) * step;
                i0 = s >> 10;
                i1 = at(s + halfStep);
                i2 = at(s + t0);
                i3 = at(s + halfStep + t0);
            }
            const uint16_t s0 = q[i0];
            if (s0 == COLOUR_KEY) continue;
            const uint16_t s1 = q[i1], s2 = q[i2], s3 = q[i3];
            const uint16_t colour =
                (s1 == COLOUR_KEY || s2 == COLOUR_KEY || s3 == COLOUR_KEY) ? s0 : average4(s0, s1, s2, s3);
            uint32_t w = 32;
            if constexpr (pixelAlpha)
                w = (clampWeight(qa[i0]) + clampWeight(qa[i1]) + clampWeight(qa[i2]) + clampWeight(qa[i3]) + 2) >> 2;
            if constexpr (layerAlpha) w = pixelAlpha ? (w * a) >> 5 : a;
            d[j] = (pixelAlpha || layerAlpha) ? blend(colour, d[j], w) : colour;
        }
    }
}

// ---- rotation --------------------------------------------------------------

int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}
int64_t ceilDiv(int64_t a, int64_t b) {  // b > 0
    const int64_t q = a / b;
    return (a % b != 0 && a > 0) ? q + 1 : q;
}

// Narrows [*from, *to) to the steps j where lo < f0 + j df < hi.
void keepInside(int64_t f0, int64_t df, int64_t lo, int64_t hi, int64_t* from, int64_t* to) {
    int64_t a, b;
    if (df == 0) {
        if (lo < f0 && f0 < hi) return;
        a = 0;
        b = 0;
    } else if (df > 0) {
        a = floorDiv(lo - f0, df) + 1;
        b = ceilDiv(hi - f0, df);
    } else {
        a = floorDiv(f0 - hi, -df) + 1;
        b = ceilDiv(f0 - lo, -df);
    }
    if (a > *from) *from = a;
    if (b < *to) *to = b;
}

template <class Rule>
void rotoRows(const Rule& rule, const Surface& surface, const FrameSource& frame, int32_t x0, int32_t y0,
              const Rect& box, int64_t D, int64_t E, int64_t F, int64_t B, int32_t hw, int32_t hh) {
    const int64_t uLimit = static_cast<int64_t>(hw) << 16;
    const int64_t vLimit = static_cast<int64_t>(hh) << 16;
    const int64_t n = box.right - box.left;
    const int64_t dx = box.left - x0;
    for (int32_t r = box.top; r < box.bottom; ++r) {
        const int64_t dy = r - y0;
        const int64_t u0 = D * dx + E * dy;
        const int64_t v0 = F * dx + B * dy;
        // Only the run of pixels that falls inside the frame is visited.
        int64_t from = 0, to = n;
        keepInside(u0, D, -uLimit, uLimit, &from, &to);
        keepInside(v0, F, -vLimit, vLimit, &from, &to);
        if (from >= to) continue;
        uint16_t* d = surface.pixelAt(box.left, r);
        int64_t u = u0 + from * D;
        int64_t v = v0 + from * F;
        for (int64_t j = from; j < to; ++j, u += D, v += F) {
            const int64_t i = u / 65536 + hw;
            const int64_t k = v / 65536 + hh;
            rule.apply(d[j], frame.pixels[k * frame.stride + i], 0);
        }
    }
}

}  // namespace

const int16_t (&degreeSineTable)[3600] = SINE.v;

int32_t sinDegrees(int32_t angle) { return sinDegrees64(angle); }

void blitSpriteZoomed(Surface& surface, Sprite& sprite, const BlitClip& clip) {
    FrameSource frame;
    if (!frameSource(sprite, &frame)) return;
    Scaled p;
    if (!placeScaled(sprite, clip, &p)) return;
    const uint32_t mode = sprite.flags & BLIT_MODE_MASK;
    // The keyed pixel-alpha and half blends have no scaled rule.
    if (mode == 0x12 || mode == 0x13 || mode == BLIT_MODE_HALF) return;
    withModeRule(mode, sprite.alpha, [&](const auto& rule) {
        using Rule = std::decay_t<decltype(rule)>;
        if constexpr (Rule::usesPixelAlpha) {
            if (!frame.alpha) return;
        }
        zoomRows(rule, surface, p, frame);
    });
}

void blitSpriteHqZoomed(Surface& surface, Sprite& sprite, const BlitClip& clip) {
    FrameSource frame;
    if (!frameSource(sprite, &frame)) return;
    Scaled p;
    if (!placeScaled(sprite, clip, &p)) return;
    const uint32_t a = clampWeight(sprite.alpha);
    switch (sprite.flags & BLIT_MODE_MASK) {
        case 0x10: hqRows<0x10>(surface, p, frame, a); break;
        case 0x11: hqRows<0x11>(surface, p, frame, a); break;
        case 0x12:
            if (frame.alpha) hqRows<0x12>(surface, p, frame, a);
            break;
        case 0x13:
            if (frame.alpha) hqRows<0x13>(surface, p, frame, a);
            break;
        default: break;
    }
}

void blitSpriteRotoZoomed(Surface& surface, Sprite& sprite, const BlitClip& clip) {
    FrameSource frame;
    if (!frameSource(sprite, &frame)) return;
    if (sprite.zoom <= 0) return;
    const uint32_t mode = sprite.flags & BLIT_MODE_MASK;
    if (mode != TRANS_COLOR && mode != BLT_LIGHTEN) return;

    const int32_t x0 = sprite.x - clip.originX;
    const int32_t y0 = sprite.y - clip.originY;
    const int32_t hw = frame.width / 2;
    const int32_t hh = frame.height / 2;

    // 1 / zoom in 8.8; beyond 256 times the source step is 0 and nothing
    // sensible can be drawn.
    const int64_t k = (0x4000000u / static_cast<uint32_t>(sprite.zoom)) >> 8;
    if (k == 0) return;
    const int64_t cosine = sinDegrees64(static_cast<int64_t>(sprite.angle) + 0x5A0000);
    const int64_t sine = sinDegrees64(sprite.angle);
    const int64_t minusSine = sinDegrees64(static_cast<int64_t>(sprite.angle) + 0xB40000);
    const int64_t D = (cosine / 256) * k;
    const int64_t B = D;
    const int64_t E = (minusSine / 256) * k;
    const int64_t F = (sine / 256) * k;

    // The scan box holds the frame as it is drawn: its corners turned and
    // enlarged by the same step the pixels are read with (so the sprite is
    // never cut at large zooms), plus a pixel for the rounding.
    const int64_t ac = cosine < 0 ? -cosine : cosine;
    const int64_t as = sine < 0 ? -sine : sine;
    const int64_t scaleDen = 2 * k * 65536;  // 16.16 sine times 8.8 step
    const int64_t halfW = (ac * frame.width + as * frame.height) * 256 / scaleDen + 2;
    const int64_t halfH = (as * frame.width + ac * frame.height) * 256 / scaleDen + 2;
    Rect box;
    box.left = static_cast<int32_t>(x0 - halfW > clip.left ? x0 - halfW : clip.left);
    box.right = static_cast<int32_t>(x0 + halfW + 1 < clip.right ? x0 + halfW + 1 : clip.right);
    box.top = static_cast<int32_t>(y0 - halfH > clip.top ? y0 - halfH : clip.top);
    box.bottom = static_cast<int32_t>(y0 + halfH + 1 < clip.bottom ? y0 + halfH + 1 : clip.bottom);
    if (box.left >= box.right || box.top >= box.bottom) return;

    withModeRule(mode, sprite.alpha, [&](const auto& rule) {
        rotoRows(rule, surface, frame, x0, y0, box, D, E, F, B, hw, hh);
    });
}
