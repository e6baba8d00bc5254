// The perspective span of the plain and the SSE2 paths: exact values
// every eight pixels and a linear run between.
#pragma once

#include <bit>
#include <cstring>

#include "engine/render3d/span_shared.h"
#include "engine/render3d/span_sse2.h"

// GCC's straight-line strength reduction left out of the rows routines:
// it rewrites a block's pixel values, each formed from a base and a
// multiple of the step by one address calculation, as adds from one
// another, and each then needs a copy before its mask. Clang has no such
// switch for a function.
#if defined(__GNUC__) && !defined(__clang__)
#define QUILLON_NO_STRAIGHT_LINE_REDUCTION __attribute__((optimize("no-tree-slsr")))
#else
#define QUILLON_NO_STRAIGHT_LINE_REDUCTION
#endif

namespace {

// Eight pixels of a block from the exact values at its start and the
// per-pixel steps, unrolled so that each pixel is only its texel and depth;
// even pixel numbers get the dither offset `first`, odd ones `second`.
template <int K, bool Z, bool Dither>
[[gnu::always_inline]] inline void block8Plain(uint16_t* col, uint16_t* dep, const uint16_t* texels, PerspPoint at,
                                               uint32_t su, uint32_t sv, uint32_t sz, uint32_t first, uint32_t second) {
    using Uv = UvPair<K>;
    uint64_t uv = Uv::of(at.u, at.v);
    const uint64_t suv = Uv::of(su, sv);
    const uint64_t offEven = Dither ? Uv::of(first, first) : 0, offOdd = Dither ? Uv::of(second, second) : 0;
    if constexpr (Z) {
        uint32_t z = at.z;
#pragma GCC unroll 8
        for (int32_t j = 0; j < 8; ++j) {
            const uint32_t d = z >> 9;
            if (d < dep[j]) {
                dep[j] = static_cast<uint16_t>(d);
                col[j] = texels[Uv::index(uv + ((j & 1) ? offOdd : offEven))];
            }
            uv += suv;
            z += sz;
        }
    } else {
        // Each pixel's u and v from one of two bases and a multiple of the
        // step, which one address calculation forms (the bases kept from
        // being rewritten into a chain of adds, each with a copy).
        const uint64_t uv4 = opaque(uv + 4 * suv), suv3 = opaque(3 * suv);
        const uint64_t at8[8] = {uv, uv + suv, uv + 2 * suv, uv + suv3, uv4, uv4 + suv, uv4 + 2 * suv, uv4 + suv3};
#pragma GCC unroll 8
        for (int32_t j = 0; j < 8; ++j) col[j] = texels[Uv::index(at8[j] + ((j & 1) ? offOdd : offEven))];
        if constexpr (std::endian::native == std::endian::little) {
            // A cell's value is bits 9 to 24 of z: the top half of z << 7,
            // which steps by sz << 7 as z does by sz. Stored as 32 bits
            // over the cell and the one before it, from the last pixel
            // down, each pixel's low half lands on a cell stored after it,
            // so no pixel needs a shift of its own but the first.
            const uint32_t step = sz << 7;
            uint32_t high = (at.z + 7 * sz) << 7;
#pragma GCC unroll 8
            for (int32_t j = 7; j > 0; --j) {
                std::memcpy(dep + j - 1, &high, sizeof high);
                high -= step;
            }
            dep[0] = static_cast<uint16_t>(at.z >> 9);
        } else {
            uint32_t z = at.z;
#pragma GCC unroll 8
            for (int32_t j = 0; j < 8; ++j) {
                dep[j] = static_cast<uint16_t>(z >> 9);
                z += sz;
            }
        }
    }
}

// Exact values at an odd first pixel, every 8 pixels after it with a
// linear run between, and at every pixel after the last block. The last
// block's look-ahead stands on the first pixel after it, so that pixel
// takes the value already computed.
template <int K, bool Z, bool Dither, bool Vector, bool Fast>
[[gnu::always_inline]] inline void perspSpanRun(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture,
                                                int32_t xStart, int32_t width, int32_t r, int32_t w0, int32_t uw0,
                                                int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1) {
    const int32_t column = xStart >> 16;
    uint32_t first = 0, second = 0;
    if (Dither) {
        const DitherOffsets off = ditherOffsets(column);
        first = off.even;
        second = off.odd;
    }
    const uint16_t* texels = texture->texels;
    uint16_t* col = colourRow + column;
    uint16_t* dep = depthRow + column;
    PerspWalk<Fast> walk(w0, uw0, vw0, spanStep(w0, w1, r), spanStep(uw0, uw1, r), spanStep(vw0, vw1, r));
    int32_t n = width;
    // The odd-first-pixel rule goes by column: the buffers are 4-byte
    // aligned with an even pitch, so an odd column is an odd address.
    if (column & 1) {
        widePixel<K, Z>(col, dep, texels, walk.wide(), first);
        if (--n == 0) return;
        ++col;
        ++dep;
        walk.step(walk);
        // Pixel number parity decides the dither offset, so what follows
        // an odd first pixel takes the offsets the other way round.
        const uint32_t t = first;
        first = second;
        second = t;
    }
    PerspPoint cur = walk.point();
    const PerspWalk<Fast> eight = walk.scaled(8);
    // The eight-pixel steps kept in memory for the compiler: the block
    // loop has no register to spare for them, and added from memory they
    // cost no load of their own. The blocks left ride in the low half of
    // vw's walk, which is otherwise 0 (the products read its top half
    // only): vw's eight-pixel step, less 1, counts them down, and the
    // loop ends where the low half is 0 again.
    struct {
        uint64_t wu, vw;
        uint32_t w;
    } by8 = {eight.dwu, eight.dvw - 1, eight.dw};
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+m"(by8));
#endif
    for (walk.vw += static_cast<uint32_t>(n) >> 3; static_cast<uint32_t>(walk.vw) != 0;) {
        walk.wu += by8.wu;
        walk.vw += by8.vw;
        if (!Fast) walk.w += by8.w;
        // Hidden from the compiler, the walk is not formed again from the
        // block count after the blocks (multiplies and reloads): the pixels
        // after them take it as the blocks left it.
        walk.wu = opaque(walk.wu);
        walk.vw = opaque(walk.vw);
        const PerspPoint ahead = walk.template point<true>();
#if defined(QUILLON_SPAN_SSE2)
        if constexpr (Vector) {
            block8Sse2<K, Z, Dither>(col, dep, texels, cur, ahead, first, second);
        } else
#endif
        {
            // Each block restarts from the exact values computed for its
            // end, so the rounding of the steps never carries into the next.
            const uint32_t sz = static_cast<uint32_t>(static_cast<int32_t>(ahead.z - cur.z) >> 3);
            const uint32_t su = static_cast<uint32_t>(static_cast<int32_t>(ahead.u - cur.u) >> 3);
            const uint32_t sv = static_cast<uint32_t>(static_cast<int32_t>(ahead.v - cur.v) >> 3);
            block8Plain<K, Z, Dither>(col, dep, texels, cur, su, sv, sz, first, second);
        }
        col += 8;
        dep += 8;
        cur = ahead;
    }
    const int32_t rest = n & 7;
    if (rest == 0) return;
    texturedPixel<K, Z, true>(col, dep, texels, cur.u + first, cur.v + first, cur.z);
    for (int32_t j = 1; j < rest; ++j) {
        walk.step(walk);
        widePixel<K, Z>(col + j, dep + j, texels, walk.template wide<true>(), (j & 1) ? second : first);
    }
}

// Spans that meet a w outside the fast range are rare; on their own, and
// reading their row again from what the fill handed over, they leave the
// common path its registers (with the row's eleven values as arguments the
// common path kept them all for this call, spilling some).
template <int K, bool Z, bool Dither, bool Vector>
[[gnu::noinline]] void perspRowChecked(const Texture* texture, const SpanRow* row) {
    const int32_t width = row->width;
    perspSpanRun<K, Z, Dither, Vector, false>(row->colourRow, row->depthRow, texture, row->from.x, width,
                                              reciprocalTable[width], row->from.w, row->from.uw, row->from.vw,
                                              row->to.w, row->to.uw, row->to.vw);
}

template <int K, bool Z, bool Dither, bool Vector>
[[gnu::always_inline]] inline void perspRowBlocks(const Texture* texture, const SpanRow* row) {
    const int32_t width = row->width, w0 = row->from.w;
    const int32_t r = reciprocalTable[width];
    // w runs linearly along the span and the farthest exact value is taken
    // at pixel `width`, so when both ends lie in [128, 2^31) so does every
    // one, and none needs the reciprocal's check.
    const int32_t dw = static_cast<int32_t>(spanStep(w0, row->to.w, r));
    const int64_t wEnd = int64_t{w0} + int64_t{width} * dw;
    if (w0 >= 128 && wEnd >= 128 && wEnd <= INT32_MAX)
        perspSpanRun<K, Z, Dither, Vector, true>(row->colourRow, row->depthRow, texture, row->from.x, width, r, w0,
                                                 row->from.uw, row->from.vw, row->to.w, row->to.uw, row->to.vw);
    else
        perspRowChecked<K, Z, Dither, Vector>(texture, row);
}

// The routines as the fills call them: all the rows of a polygon (or as
// many as the fill gathers) in one call, so the set-up around a span is
// paid once for them all.
template <int K, bool Z, bool Dither, bool Vector>
QUILLON_NO_STRAIGHT_LINE_REDUCTION void perspRowsBlocks(const Texture* texture, const SpanRow* rows, int32_t count) {
    if (count <= 0) return;
    // Compared for inequality, the end test counts fewer instructions.
    for (const SpanRow *row = rows, *const end = rows + count; row != end; ++row) {
        if (Dither) ditherRowParity = row->parity;
        perspRowBlocks<K, Z, Dither, Vector>(texture, row);
    }
}

// The routines of one level for its table: the plain blocks, or the SSE2
// ones.
template <bool Vector>
struct BlocksRows {
    template <int K, bool Z, bool Dither>
    static constexpr PerspRowsSpan rows = &perspRowsBlocks<K, Z, Dither, Vector>;
};

}  // namespace
