// The AVX2 pieces of the span routines shared by the linear runs and the
// perspective spans, and the AVX2 linear run.
#pragma once

#include "engine/render3d/span_shared.h"

namespace {

#if defined(QUILLON_SPAN_AVX2)
// A value in every lane. Written so, a constant is broadcast from memory
// in one instruction instead of being built in a register first.
QUILLON_AVX2 inline __m256i splat8(int32_t q) { return _mm256_broadcastd_epi32(_mm_cvtsi32_si128(q)); }

// The constant lanes of the wide code. They are read through a pointer the
// compiler cannot see through, so that they stay operands in memory: left
// to itself, it builds many of them in a general register and broadcasts
// them, and does that again where it runs short of registers.
struct alignas(32) WideConstants {
    int32_t ramp[8], lowHalves[8], nextLane[8], one[8], eight[8], three[8], exponentBase[8], smallW[8], sixteen[8], low16[8];
    int64_t two[4];
    int8_t sortBytes[32];
    // By texture side 2^K, at K - 5.
    int32_t pairU[4][8], pairV[4][8];
};

constexpr WideConstants wideConstantTable = [] {
    WideConstants k{};
    for (int32_t j = 0; j < 8; ++j) {
        k.ramp[j] = j;
        k.nextLane[j] = j < 7 ? j + 1 : 7;
        k.lowHalves[j] = 2 * (j & 3);
        k.one[j] = 1;
        k.eight[j] = 8;
        k.three[j] = 3;
        k.exponentBase[j] = 127 + 30;
        k.smallW[j] = 128;
        k.sixteen[j] = 16;
        k.low16[j] = 0xFFFF;
        for (int32_t side = 5; side <= 8; ++side) {
            k.pairU[side - 5][j] = (1 << (side - 1)) - 1;
            k.pairV[side - 5][j] = ((1 << side) - 1) << (side - 1);
        }
    }
    for (int32_t j = 0; j < 4; ++j) k.two[j] = 0x20000;
    // Per 128-bit half: the high (texel) halves of four lanes, then their low (depth) halves.
    const int8_t sort[16] = {2, 3, 6, 7, 10, 11, 14, 15, 0, 1, 4, 5, 8, 9, 12, 13};
    for (int32_t j = 0; j < 32; ++j) k.sortBytes[j] = sort[j & 15];
    return k;
}();

[[gnu::always_inline]] inline const WideConstants* wideConstants() {
    return opaque(&wideConstantTable);
}

QUILLON_AVX2 inline __m256i lanes(const int32_t (&q)[8]) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(q)); }
QUILLON_AVX2 inline __m256i lanes(const int64_t (&q)[4]) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(q)); }
QUILLON_AVX2 inline __m256i lanes(const int8_t (&q)[32]) { return _mm256_load_si256(reinterpret_cast<const __m256i*>(q)); }

// The texels of eight lanes' values, each in the low half of its lane, or
// with High in the high half over zeros. Texels are fetched in pairs from
// even indices, so no fetch reaches past the texture, and each pixel's own
// half is shifted into place.
template <int K, bool High = false>
QUILLON_AVX2 inline __m256i texels8Avx2(const uint16_t* texels, __m256i u, __m256i v) {
    const __m256i pairU = _mm256_and_si256(_mm256_srli_epi32(u, 17), lanes(wideConstants()->pairU[K - 5]));
    const __m256i pairV = _mm256_and_si256(_mm256_srli_epi32(v, 17 - K), lanes(wideConstants()->pairV[K - 5]));
    const __m256i pair = _mm256_or_si256(pairU, pairV);
    const __m256i fetched = _mm256_i32gather_epi32(reinterpret_cast<const int*>(texels), pair, 4);
    // Bit 16 of u says which half holds the texel.
    if (High) return _mm256_sllv_epi32(fetched, _mm256_andnot_si256(_mm256_srli_epi32(u, 12), lanes(wideConstants()->sixteen)));
    const __m256i half = _mm256_and_si256(_mm256_srli_epi32(u, 12), lanes(wideConstants()->sixteen));
    return _mm256_and_si256(_mm256_srlv_epi32(fetched, half), lanes(wideConstants()->low16));
}

// Eight pixels from their values in eight lanes.
template <int K, bool Z>
QUILLON_AVX2 inline void group8Avx2(uint16_t* col, uint16_t* dep, const uint16_t* texels, __m256i u, __m256i v,
                                    __m256i z) {
    const __m256i d = _mm256_srli_epi32(z, 9);
    __m128i* colVec = reinterpret_cast<__m128i*>(col);
    __m128i* depVec = reinterpret_cast<__m128i*>(dep);
    if (Z) {
        // The unsigned pack saturates depths of 0x10000 or more to 0xFFFF,
        // which never passes. A cell that is not above d keeps its value
        // and its pixel.
        const __m256i texel = texels8Avx2<K>(texels, u, v);
        const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi32(texel, d), 0xD8);
        const __m128i cells = _mm_loadu_si128(depVec);
        const __m128i nearest = _mm_min_epu16(cells, _mm256_extracti128_si256(both, 1));
        const __m128i keep = _mm_cmpeq_epi16(nearest, cells);
        _mm_storeu_si128(depVec, nearest);
        _mm_storeu_si128(colVec, _mm_blendv_epi8(_mm256_castsi256_si128(both), _mm_loadu_si128(colVec), keep));
    } else {
        // Each lane as the depth's low 16 bits under the texel; the bytes
        // are then sorted into eight texels and eight depths.
        const __m256i texel = texels8Avx2<K, true>(texels, u, v);
        const __m256i pairs = _mm256_blend_epi16(d, texel, 0xAA);
        const __m256i sorted = _mm256_shuffle_epi8(pairs, lanes(wideConstants()->sortBytes));
        const __m256i both = _mm256_permute4x64_epi64(sorted, 0xD8);
        _mm_storeu_si128(colVec, _mm256_castsi256_si128(both));
        _mm_storeu_si128(depVec, _mm256_extracti128_si256(both, 1));
    }
}

QUILLON_AVX2 inline __m256i ramp8() { return lanes(wideConstants()->ramp); }

// The 16-bit lanes from `from` to `to` - 1 of eight: -1, the others 0.
QUILLON_AVX2 inline __m128i lanesBetween(int32_t from, int32_t to) {
    alignas(16) static const int16_t edges[24] = {0, 0, 0, 0, 0, 0, 0, 0, -1, -1, -1, -1, -1, -1, -1, -1,
                                                  0, 0, 0, 0, 0, 0, 0, 0};
    return _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(edges + 8 - from)),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(edges + 16 - to)));
}

// As group8Avx2 for a span of fewer than eight pixels: only the lanes set
// in `take` may change. col and dep are 4-byte aligned; the 32-bit words
// that hold no pixel of the span are neither read nor written, so nothing
// past the row's ends is touched.
template <int K, bool Z>
QUILLON_AVX2 inline void group8Avx2Within(uint16_t* col, uint16_t* dep, const uint16_t* texels, __m256i u, __m256i v,
                                          __m256i z, __m128i take) {
    const __m256i low16 = lanes(wideConstants()->low16);
    const __m128i words = _mm_or_si128(take, _mm_slli_epi32(take, 16));
    int* colWords = reinterpret_cast<int*>(col);
    int* depWords = reinterpret_cast<int*>(dep);
    const __m128i cells = _mm_maskload_epi32(depWords, words);
    const __m128i old = _mm_maskload_epi32(colWords, words);
    const __m256i texel = texels8Avx2<K>(texels, u, v);
    const __m256i d = _mm256_srli_epi32(z, 9);
    if (Z) {
        const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi32(texel, d), 0xD8);
        const __m128i nearest = _mm_min_epu16(cells, _mm256_extracti128_si256(both, 1));
        const __m128i keep = _mm_or_si128(_mm_cmpeq_epi16(nearest, cells), _mm_andnot_si128(take, _mm_set1_epi16(-1)));
        _mm_maskstore_epi32(depWords, words, _mm_blendv_epi8(cells, nearest, take));
        _mm_maskstore_epi32(colWords, words, _mm_blendv_epi8(_mm256_castsi256_si128(both), old, keep));
    } else {
        const __m256i both = _mm256_permute4x64_epi64(_mm256_packus_epi32(texel, _mm256_and_si256(d, low16)), 0xD8);
        _mm_maskstore_epi32(colWords, words, _mm_blendv_epi8(old, _mm256_castsi256_si128(both), take));
        _mm_maskstore_epi32(depWords, words, _mm_blendv_epi8(cells, _mm256_extracti128_si256(both, 1), take));
    }
}

// q + i dq in lane i, plus the offsets.
QUILLON_AVX2 inline __m256i lanes8(uint32_t q, uint32_t dq, __m256i offsets) {
    const __m256i steps = _mm256_mullo_epi32(splat8(static_cast<int>(dq)), ramp8());
    return _mm256_add_epi32(_mm256_add_epi32(splat8(static_cast<int>(q)), steps), offsets);
}

QUILLON_AVX2 inline __m256i ditherLanes(uint32_t first, uint32_t second) {
    return _mm256_setr_epi32(static_cast<int>(first), static_cast<int>(second), static_cast<int>(first),
                             static_cast<int>(second), static_cast<int>(first), static_cast<int>(second),
                             static_cast<int>(first), static_cast<int>(second));
}

template <int K, bool Z, bool Dither>
QUILLON_AVX2 void linearRunAvx2(uint16_t* col, uint16_t* dep, const uint16_t* texels, int32_t n, uint32_t u,
                                uint32_t du, uint32_t v, uint32_t dv, uint32_t z, uint32_t dz, uint32_t first,
                                uint32_t second) {
    const __m256i none = _mm256_setzero_si256();
    const __m256i even = Dither ? ditherLanes(first, second) : none, swapped = Dither ? ditherLanes(second, first) : none;
    if (n < 8) {
        // All in one group: lane j is pixel j - odd, from the 4-byte
        // aligned pixel before an odd first one.
        const int32_t odd = static_cast<int32_t>((reinterpret_cast<uintptr_t>(col) >> 1) & 1);
        const uint32_t back = static_cast<uint32_t>(odd);
        const __m256i offsets = odd ? swapped : even;
        group8Avx2Within<K, Z>(col - odd, dep - odd, texels, lanes8(u - back * du, du, offsets),
                               lanes8(v - back * dv, dv, offsets), lanes8(z - back * dz, dz, none),
                               lanesBetween(odd, odd + n));
        return;
    }
    __m256i ul = lanes8(u, du, even), vl = lanes8(v, dv, even), zl = lanes8(z, dz, none);
    const __m256i du8 = splat8(static_cast<int>(8 * du));
    const __m256i dv8 = splat8(static_cast<int>(8 * dv));
    const __m256i dz8 = splat8(static_cast<int>(8 * dz));
    int32_t i = 0;
    for (; i + 8 <= n; i += 8) {
        group8Avx2<K, Z>(col + i, dep + i, texels, ul, vl, zl);
        ul = _mm256_add_epi32(ul, du8);
        vl = _mm256_add_epi32(vl, dv8);
        zl = _mm256_add_epi32(zl, dz8);
    }
    if (i == n) return;
    // The pixels left as the last lanes of a group that ends with the run.
    // Its other lanes are the group before's last pixels with the same
    // values: drawn again they come out the same, and a depth cell that
    // took a pixel's depth does not pass it a second time.
    const uint32_t from = static_cast<uint32_t>(n - 8);
    const __m256i offsets = (n & 1) ? swapped : even;
    group8Avx2<K, Z>(col + n - 8, dep + n - 8, texels, lanes8(u + from * du, du, offsets), lanes8(v + from * dv, dv, offsets),
                     lanes8(z + from * dz, dz, none));
}
#endif

}  // namespace
