// The SSE2 pieces of the span routines: eight pixels drawn at once, the
// linear runs and the perspective blocks.
#pragma once

#include "engine/render3d/span_shared.h"

namespace {

#if defined(QUILLON_SPAN_SSE2)
// The values of eight neighbouring pixels: lanes 0 to 3 of the first
// vector are pixels 0 to 3, of the second pixels 4 to 7.
struct Lanes8 {
    __m128i u0, u1, v0, v1, z0, z1;
};

inline __m128i spread(uint32_t q, uint32_t dq, uint32_t even, uint32_t odd) {
    return _mm_setr_epi32(static_cast<int>(q + even), static_cast<int>(q + dq + odd), static_cast<int>(q + 2 * dq + even),
                          static_cast<int>(q + 3 * dq + odd));
}

// Eight pixels at once. The texels are fetched one by one; the depth
// test, the depth store and the pixel merge are done on all eight.
template <int K, bool Z>
inline void group8(uint16_t* col, uint16_t* dep, const uint16_t* texels, const Lanes8& l) {
    const __m128i maskU = _mm_set1_epi32((1 << K) - 1);
    const __m128i maskV = _mm_set1_epi32(((1 << K) - 1) << K);
    const __m128i idx0 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(l.u0, 16), maskU),
                                      _mm_and_si128(_mm_srli_epi32(l.v0, 16 - K), maskV));
    const __m128i idx1 = _mm_or_si128(_mm_and_si128(_mm_srli_epi32(l.u1, 16), maskU),
                                      _mm_and_si128(_mm_srli_epi32(l.v1, 16 - K), maskV));
    __m128i tex = _mm_cvtsi32_si128(texels[_mm_cvtsi128_si32(idx0)]);
    tex = _mm_insert_epi16(tex, texels[_mm_extract_epi16(idx0, 2)], 1);
    tex = _mm_insert_epi16(tex, texels[_mm_extract_epi16(idx0, 4)], 2);
    tex = _mm_insert_epi16(tex, texels[_mm_extract_epi16(idx0, 6)], 3);
    tex = _mm_insert_epi16(tex, texels[_mm_extract_epi16(idx1, 0)], 4);
    tex = _mm_insert_epi16(tex, texels[_mm_extract_epi16(idx1, 2)], 5);
    tex = _mm_insert_epi16(tex, texels[_mm_extract_epi16(idx1, 4)], 6);
    tex = _mm_insert_epi16(tex, texels[_mm_extract_epi16(idx1, 6)], 7);
    __m128i* colVec = reinterpret_cast<__m128i*>(col);
    __m128i* depVec = reinterpret_cast<__m128i*>(dep);
    if (Z) {
        const __m128i d0 = _mm_srli_epi32(l.z0, 9), d1 = _mm_srli_epi32(l.z1, 9);
        // Biased by 0x8000 the unsigned 16-bit compare becomes a signed
        // one, and the signed pack saturates depths of 0x10000 or more to
        // 0xFFFF, which never passes.
        const __m128i bias32 = _mm_set1_epi32(0x8000);
        const __m128i bias16 = _mm_set1_epi16(static_cast<short>(0x8000));
        const __m128i d16 = _mm_packs_epi32(_mm_sub_epi32(d0, bias32), _mm_sub_epi32(d1, bias32));
        const __m128i cells = _mm_xor_si128(_mm_loadu_si128(depVec), bias16);
        const __m128i pass = _mm_cmpgt_epi16(cells, d16);
        _mm_storeu_si128(depVec, _mm_xor_si128(_mm_min_epi16(cells, d16), bias16));
        const __m128i old = _mm_loadu_si128(colVec);
        _mm_storeu_si128(colVec, _mm_or_si128(_mm_and_si128(pass, tex), _mm_andnot_si128(pass, old)));
    } else {
        // The low 16 bits of z >> 9 (bits 9 to 24 of z), sign-extended so
        // that the signed pack keeps them as they are.
        const __m128i low0 = _mm_srai_epi32(_mm_slli_epi32(l.z0, 7), 16);
        const __m128i low1 = _mm_srai_epi32(_mm_slli_epi32(l.z1, 7), 16);
        _mm_storeu_si128(depVec, _mm_packs_epi32(low0, low1));
        _mm_storeu_si128(colVec, tex);
    }
}

template <int K, bool Z, bool Dither>
void linearRunSse2(uint16_t* col, uint16_t* dep, const uint16_t* texels, int32_t n, uint32_t u, uint32_t du, uint32_t v,
                   uint32_t dv, uint32_t z, uint32_t dz, uint32_t first, uint32_t second) {
    int32_t i = 0;
    if (n >= 8) {
        const uint32_t oe = Dither ? first : 0, oo = Dither ? second : 0;
        Lanes8 l{spread(u, du, oe, oo), {}, spread(v, dv, oe, oo), {}, spread(z, dz, 0, 0), {}};
        l.u1 = _mm_add_epi32(l.u0, _mm_set1_epi32(static_cast<int>(4 * du)));
        l.v1 = _mm_add_epi32(l.v0, _mm_set1_epi32(static_cast<int>(4 * dv)));
        l.z1 = _mm_add_epi32(l.z0, _mm_set1_epi32(static_cast<int>(4 * dz)));
        const __m128i du8 = _mm_set1_epi32(static_cast<int>(8 * du));
        const __m128i dv8 = _mm_set1_epi32(static_cast<int>(8 * dv));
        const __m128i dz8 = _mm_set1_epi32(static_cast<int>(8 * dz));
        const int32_t groups = n >> 3;
        for (int32_t g = 0; g < groups; ++g, i += 8) {
            group8<K, Z>(col + i, dep + i, texels, l);
            l.u0 = _mm_add_epi32(l.u0, du8);
            l.u1 = _mm_add_epi32(l.u1, du8);
            l.v0 = _mm_add_epi32(l.v0, dv8);
            l.v1 = _mm_add_epi32(l.v1, dv8);
            l.z0 = _mm_add_epi32(l.z0, dz8);
            l.z1 = _mm_add_epi32(l.z1, dz8);
        }
        const uint32_t done = static_cast<uint32_t>(i);
        u += done * du;
        v += done * dv;
        z += done * dz;
    }
    linearTail<K, Z, Dither>(col, dep, texels, i, n, u, du, v, dv, z, dz, first, second);
}

// One block of eight pixels between the exact values at its two ends.
template <int K, bool Z, bool Dither>
[[gnu::always_inline]] inline void block8Sse2(uint16_t* col, uint16_t* dep, const uint16_t* texels, PerspPoint cur,
                                              PerspPoint ahead, uint32_t first, uint32_t second) {
    // The block's values as (z, u, v) vectors; the eight pixel lanes are
    // made from them without leaving the vector unit.
    const __m128i current = _mm_setr_epi32(static_cast<int>(cur.z), static_cast<int>(cur.u), static_cast<int>(cur.v), 0);
    const __m128i next = _mm_setr_epi32(static_cast<int>(ahead.z), static_cast<int>(ahead.u), static_cast<int>(ahead.v), 0);
    const __m128i steps = _mm_srai_epi32(_mm_sub_epi32(next, current), 3);
    // Pixels 0 to 3 as (z, u, v) rows, turned into one vector per value;
    // pixels 4 to 7 lie four steps further on.
    const __m128i p1 = _mm_add_epi32(current, steps);
    const __m128i p2 = _mm_add_epi32(p1, steps);
    const __m128i p3 = _mm_add_epi32(p2, steps);
    const __m128i zu01 = _mm_unpacklo_epi32(current, p1), zu23 = _mm_unpacklo_epi32(p2, p3);
    const __m128i v01 = _mm_unpackhi_epi32(current, p1), v23 = _mm_unpackhi_epi32(p2, p3);
    const __m128i four = _mm_slli_epi32(steps, 2);
    Lanes8 l;
    l.z0 = _mm_unpacklo_epi64(zu01, zu23);
    l.u0 = _mm_unpackhi_epi64(zu01, zu23);
    l.v0 = _mm_unpacklo_epi64(v01, v23);
    if (Dither) {
        const __m128i offsets = _mm_setr_epi32(static_cast<int>(first), static_cast<int>(second),
                                               static_cast<int>(first), static_cast<int>(second));
        l.u0 = _mm_add_epi32(l.u0, offsets);
        l.v0 = _mm_add_epi32(l.v0, offsets);
    }
    l.z1 = _mm_add_epi32(l.z0, _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 0, 0, 0)));
    l.u1 = _mm_add_epi32(l.u0, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 1, 1, 1)));
    l.v1 = _mm_add_epi32(l.v0, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 2, 2)));
    group8<K, Z>(col, dep, texels, l);
}
#endif

}  // namespace
