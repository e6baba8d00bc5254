// The affine and tint span routines: linear runs at each vector level.
#include "engine/render3d/span_avx2.h"
#include "engine/render3d/span_sse2.h"

namespace {

// The plain run without dither, two pixels a step: the second pixel's
// values are one step on, formed in the copy that each pixel's index and
// depth take anyway, so the pair pays one advance and one loop test.
template <int K, bool Z>
inline void pairedRun(uint16_t* col, uint16_t* dep, const uint16_t* texels, int32_t n, uint32_t u, uint32_t du,
                      uint32_t v, uint32_t dv, uint32_t z, uint32_t dz) {
    using Uv = RunPair<K>;
    uint64_t uv = Uv::of(u, v);
    const uint64_t duv = Uv::of(du, dv);
    // Two steps of the 64-bit value at once wrap as two single steps do.
    const uint64_t duv2 = duv + duv;
    const uint32_t dz2 = dz + dz;
    const uint64_t gather = opaque(Uv::gather);
    // The depth cell lies a fixed distance from its pixel, so one pointer
    // walks both rows.
    const uintptr_t apart = reinterpret_cast<uintptr_t>(dep) - reinterpret_cast<uintptr_t>(col);
    const auto pixel = [&](uint16_t* at, uint64_t uvAt, uint32_t zAt) {
        uint16_t* cell = reinterpret_cast<uint16_t*>(reinterpret_cast<uintptr_t>(at) + apart);
        const uint32_t d = zAt >> 9;
        const uint32_t index = Uv::index(uvAt, gather);
        if (Z) {
            if (d < *cell) {
                *cell = static_cast<uint16_t>(d);
                *at = texels[index];
            }
        } else {
            *cell = static_cast<uint16_t>(d);
            *at = texels[index];
        }
    };
    // An odd pixel first, so that nothing waits for the pairs' end.
    uint16_t* const end = col + n;
    if (n & 1) {
        pixel(col, uv, z);
        ++col;
        uv += duv;
        z += dz;
    }
    for (; col != end; col += 2) {
        pixel(col, uv, z);
        pixel(col + 1, uv + duv, z + dz);
        uv += duv2;
        z += dz2;
    }
}

template <int K, bool Z, bool Dither>
inline void linearRun(uint16_t* col, uint16_t* dep, const uint16_t* texels, int32_t n, uint32_t u, uint32_t du,
                      uint32_t v, uint32_t dv, uint32_t z, uint32_t dz, uint32_t first, uint32_t second) {
#if defined(QUILLON_SPAN_AVX2)
    if (vectorLevel() == VECTOR_AVX2) {
        linearRunAvx2<K, Z, Dither>(col, dep, texels, n, u, du, v, dv, z, dz, first, second);
        return;
    }
#endif
#if defined(QUILLON_SPAN_SSE2)
    if (vectorLevel() == VECTOR_SSE2) {
        linearRunSse2<K, Z, Dither>(col, dep, texels, n, u, du, v, dv, z, dz, first, second);
        return;
    }
#endif
    if constexpr (Dither) {
        linearTail<K, Z, Dither>(col, dep, texels, 0, n, u, du, v, dv, z, dz, first, second);
    } else {
        pairedRun<K, Z>(col, dep, texels, n, u, du, v, dv, z, dz);
    }
}

// One affine row from its two ends, the width already checked.
template <int K, bool Z, bool Dither>
[[gnu::always_inline]] inline void affineRow(uint16_t* colourRow, uint16_t* depthRow, const uint16_t* texels,
                                             int32_t xStart, int32_t width, int32_t u0, int32_t u1, int32_t v0,
                                             int32_t v1, int32_t z0, int32_t z1) {
    const int32_t r = reciprocalTable[width];
    const int32_t column = xStart >> 16;
    DitherOffsets off;
    if (Dither) off = ditherOffsets(column);
    linearRun<K, Z, Dither>(colourRow + column, depthRow + column, texels, width, static_cast<uint32_t>(u0),
                            spanStep(u0, u1, r), static_cast<uint32_t>(v0), spanStep(v0, v1, r),
                            static_cast<uint32_t>(z0), spanStep(z0, z1, r), off.even, off.odd);
}

template <int K, bool Z, bool Dither>
void affineSpan(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
                int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1) {
    if (width <= 0 || width > 255) return;
    affineRow<K, Z, Dither>(colourRow, depthRow, texture->texels, xStart, width, u0, u1, v0, v1, z0, z1);
}

// A polygon's affine rows, each drawn as the named routine draws it; the
// walk hands over widths of 1 to 240 only.
template <int K, bool Z, bool Dither>
void affineRows(const Texture* texture, const SpanRow* rows, int32_t count) {
    const uint16_t* texels = texture->texels;
    for (const SpanRow *row = rows, *end = rows + count; row < end; ++row) {
        if (Dither) ditherRowParity = row->parity;
        const SpanEnd& a = row->from;
        const SpanEnd& b = row->to;
        affineRow<K, Z, Dither>(row->colourRow, row->depthRow, texels, a.x, row->width, a.w, b.w, a.uw, b.uw, a.vw,
                                b.vw);
    }
}

void tintSpan(uint16_t* colourRow, uint16_t* depthRow, int32_t xStart, int32_t width, int32_t z0, int32_t z1,
              uint16_t tintMask, uint16_t tintColour) {
    if (width <= 0 || width > 255) return;
    const int32_t r = reciprocalTable[width];
    const int32_t column = xStart >> 16;
    uint16_t* col = colourRow + column;
    const uint16_t* dep = depthRow + column;
    const uint32_t dz = spanStep(z0, z1, r);
    uint32_t z = static_cast<uint32_t>(z0);
    int32_t i = 0;
#if defined(QUILLON_SPAN_SSE2)
    if (width >= 8 && vectorLevel() != VECTOR_PLAIN) {
        __m128i za = spread(z, dz, 0, 0);
        __m128i zb = _mm_add_epi32(za, _mm_set1_epi32(static_cast<int>(4 * dz)));
        const __m128i dz8 = _mm_set1_epi32(static_cast<int>(8 * dz));
        const __m128i bias32 = _mm_set1_epi32(0x8000);
        const __m128i bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i mask = _mm_set1_epi16(static_cast<short>(tintMask));
        const __m128i colour = _mm_set1_epi16(static_cast<short>(tintColour));
        for (; i + 8 <= width; i += 8) {
            // The same biased compare as the depth-tested spans.
            const __m128i d16 = _mm_packs_epi32(_mm_sub_epi32(_mm_srli_epi32(za, 9), bias32),
                                                _mm_sub_epi32(_mm_srli_epi32(zb, 9), bias32));
            const __m128i cells = _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(dep + i)), bias16);
            const __m128i pass = _mm_cmpgt_epi16(cells, d16);
            __m128i* pixels = reinterpret_cast<__m128i*>(col + i);
            const __m128i old = _mm_loadu_si128(pixels);
            const __m128i tinted = _mm_or_si128(colour, _mm_and_si128(old, mask));
            _mm_storeu_si128(pixels, _mm_or_si128(_mm_and_si128(pass, tinted), _mm_andnot_si128(pass, old)));
            za = _mm_add_epi32(za, dz8);
            zb = _mm_add_epi32(zb, dz8);
        }
        z += static_cast<uint32_t>(i) * dz;
    }
#endif
    // Four pixels to a 64-bit word where every z of the span stays below
    // 2^25 (depth below 0x10000, so no cell can be beaten by a wrapped z).
    // z << 6 and cell << 15 share a 32-bit lane with a free top bit: lanes
    // hold pixels 0 and 2, or 1 and 3, and the top bit after
    // cell << 15 + 0x7FFFFFFF - z << 6 says z >> 9 < cell, with no borrow
    // reaching the next lane.
    constexpr int64_t zLimit = int64_t{1} << 25;
    const int64_t zLast = static_cast<int64_t>(z) + static_cast<int64_t>(width - 1 - i) * static_cast<int32_t>(dz);
    if (i + 4 <= width && z < zLimit && zLast >= 0 && zLast < zLimit) {
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "pixel i is bits 16 i of a word");
        const auto pair = [](uint64_t a, uint64_t b) { return a | b << 32; };
        const uint64_t step = static_cast<uint64_t>(static_cast<int64_t>(static_cast<int32_t>(dz)) * 256);
        const uint64_t zStep = step + (step << 32);
        uint64_t zEven = pair(uint64_t{z} << 6, uint64_t{z + 2 * dz} << 6);
        uint64_t zOdd = pair(uint64_t{z + dz} << 6, uint64_t{z + 3 * dz} << 6);
        constexpr uint64_t evenCells = 0x0000FFFF0000FFFFull, oddCells = 0x7FFF80007FFF8000ull;
        constexpr uint64_t bias = 0x7FFFFFFF7FFFFFFFull;
        // In a register: as a constant the compiler moves the masks past
        // the shifts and needs a second one.
        const uint64_t top = opaque(0x8000000080000000ull);
        const uint64_t mask = 0x0001000100010001ull * tintMask, colour = 0x0001000100010001ull * tintColour;
        for (; i + 4 <= width; i += 4) {
            uint64_t cells, old;
            std::memcpy(&cells, dep + i, sizeof cells);
            std::memcpy(&old, col + i, sizeof old);
            const uint64_t even = (((cells & evenCells) << 15) + bias - zEven) & top;
            const uint64_t odd = (((cells >> 1) & oddCells) + bias - zOdd) & top;
            // The top bit of each passing pixel's own 16 bits, then all of them.
            const uint64_t tops = odd | (even >> 16);
            const uint64_t pass = (tops >> 15) * 0xFFFF;
            const uint64_t tinted = colour | (old & mask);
            const uint64_t result = old ^ ((old ^ tinted) & pass);
            std::memcpy(col + i, &result, sizeof result);
            zEven += zStep;
            zOdd += zStep;
        }
        z = static_cast<uint32_t>(z0) + static_cast<uint32_t>(i) * dz;
    }
    for (; i < width; ++i) {
        if ((z >> 9) < dep[i]) col[i] = static_cast<uint16_t>(tintColour | (col[i] & tintMask));
        z += dz;
    }
}

}  // namespace

#define QUILLON_AFFINE(name, k, z, dither)                                                                      \
    void name(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,   \
              int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1) {                         \
        affineSpan<k, z, dither>(colourRow, depthRow, texture, xStart, width, u0, u1, v0, v1, z0, z1);          \
    }
#define QUILLON_TINT(name)                                                                                      \
    void name(uint16_t* colourRow, uint16_t* depthRow, const Texture*, int32_t xStart, int32_t width,           \
              int32_t z0, int32_t z1, uint16_t tintMask, uint16_t tintColour) {                                 \
        tintSpan(colourRow, depthRow, xStart, width, z0, z1, tintMask, tintColour);                       \
    }

QUILLON_FOUR(QUILLON_AFFINE, spanAffine, false, false)
QUILLON_FOUR(QUILLON_AFFINE, spanAffineDither, false, true)
QUILLON_FOUR(QUILLON_AFFINE, spanAffineZ, true, false)
QUILLON_FOUR(QUILLON_AFFINE, spanAffineDitherZ, true, true)
QUILLON_TINT(spanTint256)
QUILLON_TINT(spanTint128)
QUILLON_TINT(spanTint64)
QUILLON_TINT(spanTint32)


AffineRowsSpan affineRowsSpanFor(int32_t log2Side, bool depthTest, bool dither) {
    // By side 2^(5 + i), depth test and dither.
    static constexpr AffineRowsSpan table[4][2][2] = {
        {{affineRows<5, false, false>, affineRows<5, false, true>}, {affineRows<5, true, false>, affineRows<5, true, true>}},
        {{affineRows<6, false, false>, affineRows<6, false, true>}, {affineRows<6, true, false>, affineRows<6, true, true>}},
        {{affineRows<7, false, false>, affineRows<7, false, true>}, {affineRows<7, true, false>, affineRows<7, true, true>}},
        {{affineRows<8, false, false>, affineRows<8, false, true>}, {affineRows<8, true, false>, affineRows<8, true, true>}},
    };
    if (log2Side < 5 || log2Side > 8) return nullptr;
    return table[log2Side - 5][depthTest][dither];
}
