// The AVX2 perspective routines: every exact value of a span computed
// eight at a time, the pixels drawn in groups of eight.
#include "engine/render3d/span_avx2.h"
#include "engine/render3d/span_levels.h"

#if defined(QUILLON_SPAN_AVX2)
namespace {

// Exact perspective values of eight points.
struct Exact8 {
    __m256i z, u, v;
};

// The lanes set in `lanes` (points whose w is below 128 or not positive)
// of z, u and v, redone one by one with the truncating steps.
[[gnu::noinline]] QUILLON_AVX2 Exact8 redoSmallLanes(__m256i z, __m256i u, __m256i v, __m256i w, __m256i uw, __m256i vw,
                                                     int lanes) {
    alignas(32) uint32_t ws[8], uws[8], vws[8], zs[8], us[8], vs[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(ws), w);
    _mm256_store_si256(reinterpret_cast<__m256i*>(uws), uw);
    _mm256_store_si256(reinterpret_cast<__m256i*>(vws), vw);
    _mm256_store_si256(reinterpret_cast<__m256i*>(zs), z);
    _mm256_store_si256(reinterpret_cast<__m256i*>(us), u);
    _mm256_store_si256(reinterpret_cast<__m256i*>(vs), v);
    for (int lane = 0; lane < 8; ++lane) {
        if (!(lanes & (1 << lane))) continue;
        const PerspPoint p = perspPoint(ws[lane], uws[lane], vws[lane]);
        zs[lane] = p.z;
        us[lane] = p.u;
        vs[lane] = p.v;
    }
    return {_mm256_load_si256(reinterpret_cast<const __m256i*>(zs)), _mm256_load_si256(reinterpret_cast<const __m256i*>(us)),
            _mm256_load_si256(reinterpret_cast<const __m256i*>(vs))};
}

// The reciprocal's steps for eight points, as reciprocalFast takes them,
// which holds for w from 128 on. The products are 64-bit, so the even
// lanes are worked in the low halves of 64-bit lanes where they stand and
// the odd lanes moved down into them.
[[gnu::always_inline]] QUILLON_AVX2 inline Exact8 exact8(__m256i w, __m256i uw, __m256i vw) {
    // The shift that brings w's top bit to bit 30, from the exponent of w
    // as a float: w AND NOT (w >> 1) keeps w's top bit and has no two
    // neighbouring bits set, so its rounding never reaches the next power
    // of two.
    const __m256i single = _mm256_andnot_si256(_mm256_srli_epi32(w, 1), w);
    const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(single)), 23);
    const __m256i s = _mm256_sllv_epi32(lanes(wideConstants()->three), _mm256_sub_epi32(lanes(wideConstants()->exponentBase), exponent));
    const __m256i two = lanes(wideConstants()->two);
    const __m256i sOdd = _mm256_srli_epi64(s, 32);
    __m256i eEven = _mm256_srli_epi64(_mm256_mul_epu32(s, w), 16);
    __m256i eOdd = _mm256_srli_epi64(_mm256_mul_epu32(sOdd, _mm256_srli_epi64(w, 32)), 16);
    // The first x is s << 5; (t (s << 5)) >> 16 is (t s) >> 11.
    __m256i tEven = _mm256_sub_epi64(two, eEven), tOdd = _mm256_sub_epi64(two, eOdd);
    __m256i xEven = _mm256_srli_epi64(_mm256_mul_epu32(tEven, s), 11);
    __m256i xOdd = _mm256_srli_epi64(_mm256_mul_epu32(tOdd, sOdd), 11);
    for (int step = 0; step < 2; ++step) {
        eEven = _mm256_srli_epi64(_mm256_mul_epu32(tEven, eEven), 16);
        eOdd = _mm256_srli_epi64(_mm256_mul_epu32(tOdd, eOdd), 16);
        tEven = _mm256_sub_epi64(two, eEven);
        tOdd = _mm256_sub_epi64(two, eOdd);
        xEven = _mm256_srli_epi64(_mm256_mul_epu32(tEven, xEven), 16);
        xOdd = _mm256_srli_epi64(_mm256_mul_epu32(tOdd, xOdd), 16);
    }
    eEven = _mm256_srli_epi64(_mm256_mul_epu32(tEven, eEven), 16);
    eOdd = _mm256_srli_epi64(_mm256_mul_epu32(tOdd, eOdd), 16);
    const __m256i zEven = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_sub_epi64(two, eEven), xEven), 16);
    const __m256i zOdd = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_sub_epi64(two, eOdd), xOdd), 16);
    // Only the low 32 bits of each (uw >> 5) z' >> 16 are kept: bits 16 to
    // 47 of the signed product.
    const __m256i uws = _mm256_srai_epi32(uw, 5), vws = _mm256_srai_epi32(vw, 5);
    const __m256i uEven = _mm256_srli_epi64(_mm256_mul_epi32(uws, zEven), 16);
    const __m256i uOdd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(uws, 32), zOdd), 16);
    const __m256i vEven = _mm256_srli_epi64(_mm256_mul_epi32(vws, zEven), 16);
    const __m256i vOdd = _mm256_slli_epi64(_mm256_mul_epi32(_mm256_srli_epi64(vws, 32), zOdd), 16);
    return {_mm256_blend_epi32(zEven, _mm256_slli_epi64(zOdd, 32), 0xAA), _mm256_blend_epi32(uEven, uOdd, 0xAA),
            _mm256_blend_epi32(vEven, vOdd, 0xAA)};
}

// As exact8 for the first four points only, in one set of 64-bit lanes;
// lanes 4 to 7 of the result hold copies of them.
[[gnu::always_inline]] QUILLON_AVX2 inline Exact8 exact4(__m256i w, __m256i uw, __m256i vw) {
    const __m256i single = _mm256_andnot_si256(_mm256_srli_epi32(w, 1), w);
    const __m256i exponent = _mm256_srli_epi32(_mm256_castps_si256(_mm256_cvtepi32_ps(single)), 23);
    const __m256i s = _mm256_cvtepu32_epi64(_mm256_castsi256_si128(
        _mm256_sllv_epi32(lanes(wideConstants()->three), _mm256_sub_epi32(lanes(wideConstants()->exponentBase), exponent))));
    const __m256i a = _mm256_cvtepu32_epi64(_mm256_castsi256_si128(w));
    const __m256i two = lanes(wideConstants()->two);
    __m256i e = _mm256_srli_epi64(_mm256_mul_epu32(s, a), 16);
    __m256i t = _mm256_sub_epi64(two, e);
    __m256i x = _mm256_srli_epi64(_mm256_mul_epu32(t, s), 11);
    for (int step = 0; step < 2; ++step) {
        e = _mm256_srli_epi64(_mm256_mul_epu32(t, e), 16);
        t = _mm256_sub_epi64(two, e);
        x = _mm256_srli_epi64(_mm256_mul_epu32(t, x), 16);
    }
    e = _mm256_srli_epi64(_mm256_mul_epu32(t, e), 16);
    const __m256i z = _mm256_srli_epi64(_mm256_mul_epu32(_mm256_sub_epi64(two, e), x), 16);
    const __m256i u = _mm256_srli_epi64(
        _mm256_mul_epi32(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(_mm256_srai_epi32(uw, 5))), z), 16);
    const __m256i v = _mm256_srli_epi64(
        _mm256_mul_epi32(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(_mm256_srai_epi32(vw, 5))), z), 16);
    const __m256i low = lanes(wideConstants()->lowHalves);
    return {_mm256_permutevar8x32_epi32(z, low), _mm256_permutevar8x32_epi32(u, low), _mm256_permutevar8x32_epi32(v, low)};
}

// The values at eight pixels of a span's line (w, uw and vw at its first
// pixel and their steps), exact; with Four, at the first four only.
template <bool Four = false>
[[gnu::always_inline]] QUILLON_AVX2 inline Exact8 exactAtPixels(__m256i pixels, uint32_t w, uint32_t uw, uint32_t vw,
                                                                uint32_t dw, uint32_t duw, uint32_t dvw) {
    const __m256i wl = _mm256_add_epi32(splat8(static_cast<int32_t>(w)), _mm256_mullo_epi32(pixels, splat8(static_cast<int32_t>(dw))));
    const __m256i uwl = _mm256_add_epi32(splat8(static_cast<int32_t>(uw)), _mm256_mullo_epi32(pixels, splat8(static_cast<int32_t>(duw))));
    const __m256i vwl = _mm256_add_epi32(splat8(static_cast<int32_t>(vw)), _mm256_mullo_epi32(pixels, splat8(static_cast<int32_t>(dvw))));
    Exact8 e = Four ? exact4(wl, uwl, vwl) : exact8(wl, uwl, vwl);
    int small = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(lanes(wideConstants()->smallW), wl)));
    if (Four) small &= 0xF;
    if (small != 0) [[unlikely]] e = redoSmallLanes(e.z, e.u, e.v, wl, uwl, vwl, small);
    return e;
}

// The same with the four-point form when at most four points are wanted.
[[gnu::always_inline]] QUILLON_AVX2 inline Exact8 exactAtPixels(int32_t wanted, __m256i pixels, uint32_t w, uint32_t uw,
                                                                uint32_t vw, uint32_t dw, uint32_t duw, uint32_t dvw) {
    if (wanted <= 4) return exactAtPixels<true>(pixels, w, uw, vw, dw, duw, dvw);
    return exactAtPixels<false>(pixels, w, uw, vw, dw, duw, dvw);
}

// Where a perspective span's exact values stand: point k is pixel k + 7
// clamp(k - odd, 0, B) for B blocks, so with an odd first pixel point 0
// is that pixel, points odd to odd + B are the block ends and those after
// them the pixels after the last block.
QUILLON_AVX2 inline __m256i pointPixels(__m256i points, int32_t odd, int32_t blocks) {
    const __m256i c = _mm256_min_epi32(_mm256_max_epi32(_mm256_sub_epi32(points, splat8(odd)), _mm256_setzero_si256()),
                                       splat8(blocks));
    return _mm256_add_epi32(points, _mm256_sub_epi32(_mm256_slli_epi32(c, 3), c));
}

// The pixels of points 0 to 7 of spans with at most eight points, by odd
// first pixel and number of blocks; without blocks, lane j is pixel j -
// odd instead, so that the lanes start on a 4-byte boundary.
struct PointTable {
    alignas(32) int32_t pixels[2][8][8];
};
constexpr PointTable pointTable = [] {
    PointTable t{};
    for (int32_t odd = 0; odd < 2; ++odd) {
        for (int32_t blocks = 0; blocks < 8; ++blocks) {
            for (int32_t k = 0; k < 8; ++k) {
                const int32_t c = k - odd < 0 ? 0 : k - odd > blocks ? blocks : k - odd;
                t.pixels[odd][blocks][k] = blocks == 0 ? k - odd : k + 7 * c;
            }
        }
    }
    return t;
}();

// Lanes 1 to 7 of a, then lane 0 of b.
QUILLON_AVX2 inline __m256i nextLanes(__m256i a, __m256i b) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(a, b, 0x21), a, 4);
}

// The per-pixel steps of the blocks that start at each point: (next - this) >> 3.
QUILLON_AVX2 inline __m256i blockSteps8(__m256i q, __m256i next) {
    return _mm256_srai_epi32(_mm256_sub_epi32(next, q), 3);
}

// The pixels after the last block as the last `rest` lanes of a group of
// eight that ends with the span (lane j is then point `points` - 8 + j).
// Without the depth test the group is drawn before the blocks, whose last
// one draws over its other lanes; with it, those lanes get a depth that
// never passes.
template <int K, bool Z>
QUILLON_AVX2 inline void tailGroup(uint16_t* end, uint16_t* depEnd, const uint16_t* texels, __m256i u, __m256i v,
                                   __m256i z, int32_t rest, __m256i offsets) {
    if (Z) z = _mm256_or_si256(z, _mm256_cmpgt_epi32(splat8(8 - rest), ramp8()));
    group8Avx2<K, Z>(end - 8, depEnd - 8, texels, _mm256_add_epi32(u, offsets), _mm256_add_epi32(v, offsets), z);
}

// The dither offsets of eight lanes from pixel number `first` on.
QUILLON_AVX2 inline __m256i ditherFrom(int32_t first, DitherOffsets off) {
    return (first & 1) ? ditherLanes(off.odd, off.even) : ditherLanes(off.even, off.odd);
}

// A perspective span with more than eight exact values: they are computed
// eight at a time into arrays, with their blocks' steps.
template <int K, bool Z, bool Dither>
[[gnu::always_inline]] QUILLON_AVX2 inline void perspSpanAvx2Long(uint16_t* col, uint16_t* dep, const uint16_t* texels,
                                                      int32_t width, int32_t odd, int32_t blocks, int32_t rest,
                                                      int32_t points, uint32_t w, uint32_t uw, uint32_t vw, uint32_t dw,
                                                      uint32_t duw, uint32_t dvw, DitherOffsets off) {
    // Up to 1 + 31 + 7 points, and their blocks' steps.
    alignas(32) uint32_t pz[40], pu[40], pv[40], qz[40], qu[40], qv[40];
    __m256i k = ramp8();
    const __m256i eight = lanes(wideConstants()->eight);
    Exact8 cur = exactAtPixels(pointPixels(k, odd, blocks), w, uw, vw, dw, duw, dvw);
    for (int32_t n = 0; n < points; n += 8) {
        k = _mm256_add_epi32(k, eight);
        Exact8 next{};
        if (n + 8 < points) next = exactAtPixels(points - n - 8, pointPixels(k, odd, blocks), w, uw, vw, dw, duw, dvw);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pz + n), cur.z);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pu + n), cur.u);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pv + n), cur.v);
        _mm256_store_si256(reinterpret_cast<__m256i*>(qz + n), blockSteps8(cur.z, nextLanes(cur.z, next.z)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(qu + n), blockSteps8(cur.u, nextLanes(cur.u, next.u)));
        _mm256_store_si256(reinterpret_cast<__m256i*>(qv + n), blockSteps8(cur.v, nextLanes(cur.v, next.v)));
        cur = next;
    }
    if (odd) texturedPixel<K, Z>(col, dep, texels, pu[0] + off.even, pv[0] + off.even, pz[0]);
    const __m256i offsets = Dither ? ditherFrom(odd, off) : _mm256_setzero_si256();
    const __m256i tailOffsets = Dither ? ditherFrom(width, off) : _mm256_setzero_si256();
    const int32_t tail = points - 8;
    if (!Z && rest > 0) {
        tailGroup<K, Z>(col + width, dep + width, texels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pu + tail)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pv + tail)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pz + tail)), rest, tailOffsets);
    }
    uint16_t* c = col + odd;
    uint16_t* d = dep + odd;
#pragma GCC unroll 2
    for (int32_t b = odd; b < blocks + odd; ++b, c += 8, d += 8) {
        group8Avx2<K, Z>(c, d, texels, lanes8(pu[b], qu[b], offsets), lanes8(pv[b], qv[b], offsets),
                         lanes8(pz[b], qz[b], _mm256_setzero_si256()));
    }
    if (Z && rest > 0) {
        tailGroup<K, Z>(col + width, dep + width, texels, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pu + tail)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pv + tail)),
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pz + tail)), rest, tailOffsets);
    }
}

// A whole perspective span: all of its exact values are computed eight at
// a time (see pointPixels) and kept in registers when there are at most
// eight of them; then its blocks and the pixels after them are drawn in
// groups of eight.
template <int K, bool Z, bool Dither>
[[gnu::always_inline]] QUILLON_AVX2 inline void perspSpanAvx2(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart,
                                int32_t width, int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1,
                                int32_t vw1) {
    const int32_t r = reciprocalTable[width];
    const int32_t column = xStart >> 16;
    const int32_t odd = column & 1;
    const int32_t after = width - odd;
    const int32_t blocks = after >> 3, rest = after & 7;
    const int32_t points = odd + blocks + (rest > 0 ? rest : 1);
    const uint32_t dw = spanStep(w0, w1, r), duw = spanStep(uw0, uw1, r), dvw = spanStep(vw0, vw1, r);
    const uint32_t w = static_cast<uint32_t>(w0), uw = static_cast<uint32_t>(uw0), vw = static_cast<uint32_t>(vw0);
    DitherOffsets off;
    if (Dither) off = ditherOffsets(column);
    const uint16_t* texels = texture->texels;
    uint16_t* col = colourRow + column;
    uint16_t* dep = depthRow + column;
    if (points > 8) {
        perspSpanAvx2Long<K, Z, Dither>(col, dep, texels, width, odd, blocks, rest, points, w, uw, vw, dw, duw, dvw, off);
        return;
    }
    const __m256i ramp = ramp8();
    // Lanes of pixel numbers odd + j: after an odd first pixel they start odd.
    const __m256i offsets = Dither ? ditherFrom(odd, off) : _mm256_setzero_si256();
    if (blocks == 0) {
        // Every pixel exact, all in one group: lane j is pixel j - odd,
        // from the 4-byte aligned pixel before an odd first one, or with
        // eight pixels from an odd column, pixel j.
        if (width == 8) {
            const Exact8 e = exactAtPixels(ramp, w, uw, vw, dw, duw, dvw);
            const __m256i even = Dither ? ditherFrom(0, off) : _mm256_setzero_si256();
            group8Avx2<K, Z>(col, dep, texels, _mm256_add_epi32(e.u, even), _mm256_add_epi32(e.v, even), e.z);
            return;
        }
        const Exact8 e = exactAtPixels(width + odd, _mm256_load_si256(reinterpret_cast<const __m256i*>(pointTable.pixels[odd][0])), w,
                                       uw, vw, dw, duw, dvw);
        group8Avx2Within<K, Z>(col - odd, dep - odd, texels, _mm256_add_epi32(e.u, offsets),
                               _mm256_add_epi32(e.v, offsets), e.z, lanesBetween(odd, odd + width));
        return;
    }
    const Exact8 e = exactAtPixels(points, _mm256_load_si256(reinterpret_cast<const __m256i*>(pointTable.pixels[odd][blocks])),
                                   w, uw, vw, dw, duw, dvw);
    if (odd) {
        texturedPixel<K, Z>(col, dep, texels, static_cast<uint32_t>(_mm256_cvtsi256_si32(e.u)) + off.even,
                            static_cast<uint32_t>(_mm256_cvtsi256_si32(e.v)) + off.even,
                            static_cast<uint32_t>(_mm256_cvtsi256_si32(e.z)));
    }
    const __m256i toTail = _mm256_add_epi32(ramp, splat8(points - 8));
    const __m256i tailOffsets = Dither ? ditherFrom(width, off) : _mm256_setzero_si256();
    if (!Z && rest > 0) {
        tailGroup<K, Z>(col + width, dep + width, texels, _mm256_permutevar8x32_epi32(e.u, toTail),
                        _mm256_permutevar8x32_epi32(e.v, toTail), _mm256_permutevar8x32_epi32(e.z, toTail), rest,
                        tailOffsets);
    }
    const __m256i next = lanes(wideConstants()->nextLane);
    const __m256i sz = blockSteps8(e.z, _mm256_permutevar8x32_epi32(e.z, next));
    const __m256i su = blockSteps8(e.u, _mm256_permutevar8x32_epi32(e.u, next));
    const __m256i sv = blockSteps8(e.v, _mm256_permutevar8x32_epi32(e.v, next));
    __m256i at = splat8(odd);
    const __m256i one = lanes(wideConstants()->one);
    uint16_t* c = col + odd;
    uint16_t* d = dep + odd;
    for (int32_t b = 0; b < blocks; ++b, c += 8, d += 8, at = _mm256_add_epi32(at, one)) {
        const __m256i bu = _mm256_add_epi32(_mm256_permutevar8x32_epi32(e.u, at),
                                            _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(su, at), ramp));
        const __m256i bv = _mm256_add_epi32(_mm256_permutevar8x32_epi32(e.v, at),
                                            _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(sv, at), ramp));
        const __m256i bz = _mm256_add_epi32(_mm256_permutevar8x32_epi32(e.z, at),
                                            _mm256_mullo_epi32(_mm256_permutevar8x32_epi32(sz, at), ramp));
        group8Avx2<K, Z>(c, d, texels, _mm256_add_epi32(bu, offsets), _mm256_add_epi32(bv, offsets), bz);
    }
    if (Z && rest > 0) {
        tailGroup<K, Z>(col + width, dep + width, texels, _mm256_permutevar8x32_epi32(e.u, toTail),
                        _mm256_permutevar8x32_epi32(e.v, toTail), _mm256_permutevar8x32_epi32(e.z, toTail), rest,
                        tailOffsets);
    }
}

template <int K, bool Z, bool Dither>
QUILLON_AVX2 void perspRowsAvx2(const Texture* texture, const SpanRow* rows, int32_t count) {
    for (const SpanRow* row = rows; row < rows + count; ++row) {
        if (Dither) ditherRowParity = row->parity;
        perspSpanAvx2<K, Z, Dither>(row->colourRow, row->depthRow, texture, row->from.x, row->width, row->from.w,
                                    row->from.uw, row->from.vw, row->to.w, row->to.uw, row->to.vw);
    }
}

struct Avx2Rows {
    template <int K, bool Z, bool Dither>
    static constexpr PerspRowsSpan rows = &perspRowsAvx2<K, Z, Dither>;
};

}  // namespace

extern const PerspLevelTable perspAvx2Level = perspLevelTable<Avx2Rows>();
#endif
