#include "engine/render3d/span_routines.h"

#include <cstdint>
#include <cstring>

#include "engine/render3d/fixed_math.h"
#include "engine/render3d/texture.h"

// The vector units draw eight pixels at a time: SSE2 on every x86-64, AVX2
// where the processor has it (chosen at run time). QUILLON_NO_SIMD keeps
// the plain loops only. Every path draws exactly the same pixels.
#if defined(__SSE2__) && !defined(QUILLON_NO_SIMD)
#define QUILLON_SPAN_SSE2 1
#include <emmintrin.h>
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUILLON_SPAN_AVX2 1
#include <immintrin.h>
#define QUILLON_AVX2 __attribute__((target("avx2")))
#endif
#endif

// GCC's loop-invariant motion and its closed forms of a loop's final
// values left out of a function (clang has no such switch per function).
#if defined(__GNUC__) && !defined(__clang__)
#define QUILLON_KEEP_INVARIANTS __attribute__((optimize("no-move-loop-invariants", "no-tree-scev-cprop")))
#else
#define QUILLON_KEEP_INVARIANTS
#endif

uint32_t ditherRowParity = 0;

int32_t countLeadingZeros(uint32_t a) {
    if (a == 0) return 31;
    if (a & 0x80000000u) return 1;
    return __builtin_clz(a) - 1;
}

namespace {

// (x y) >> 16 from a 64-bit product, low 32 bits kept.
inline int32_t m16(int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x) * y >> 16)));
}

// The reciprocal's steps as they are, every product cut to 32 bits.
int32_t reciprocalExact(int32_t a) {
    const int32_t n = countLeadingZeros(static_cast<uint32_t>(a));
    const int32_t s = static_cast<int32_t>(3u << n);
    int32_t e = m16(s, a);
    int32_t x = m16(s, 0x200000);
    for (int i = 0; i < 3; ++i) {
        const int32_t t = static_cast<int32_t>(0x20000u - static_cast<uint32_t>(e));
        x = m16(t, x);
        e = m16(t, e);
    }
    return m16(static_cast<int32_t>(0x20000u - static_cast<uint32_t>(e)), x);
}

// From 128 on every intermediate value of the reciprocal is positive and
// below 2^31, so cutting to 32 bits changes nothing and is skipped; the
// span routines call this form inline, once per 8 pixels. Its result is
// below 2^31 too, so the plain spans take it as it is, already widened for
// the products that follow.
inline int64_t reciprocalWide(uint32_t a) {
    // 3 << n, n the leading-zero shift, is 3 << 30 shifted down by the top
    // bit's number.
    const int64_t s = 0xC0000000u >> (31 ^ __builtin_clz(a));
    int64_t e = (s * a) >> 16;
    // The first x is s << 5; (t (s << 5)) >> 16 is (t s) >> 11.
    int64_t t = 0x20000 - e;
    int64_t x = (t * s) >> 11;
    e = (t * e) >> 16;
    t = 0x20000 - e;
    x = (t * x) >> 16;
    e = (t * e) >> 16;
    t = 0x20000 - e;
    x = (t * x) >> 16;
    e = (t * e) >> 16;
    return ((0x20000 - e) * x) >> 16;
}

inline int32_t reciprocalFast(int32_t a) { return static_cast<int32_t>(reciprocalWide(static_cast<uint32_t>(a))); }

inline int32_t spanReciprocal(int32_t a) { return a >= 128 ? reciprocalFast(a) : reciprocalExact(a); }

}  // namespace

int32_t fixedReciprocal(int32_t a) { return spanReciprocal(a); }

namespace {


// Per-pixel step of a value across a span: ((q1 - q0) r) >> 16.
inline uint32_t spanStep(int32_t q0, int32_t q1, int32_t r) {
    const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(q1) - static_cast<uint32_t>(q0));
    return static_cast<uint32_t>(static_cast<int64_t>(d) * r >> 16);
}

template <int K>
inline uint32_t texelIndex(uint32_t u, uint32_t v) {
    constexpr uint32_t mask = (1u << K) - 1;
    return (((v >> 16) & mask) << K) | ((u >> 16) & mask);
}

// The same index with both coordinates masked in bits 16 and up and v
// moved up by K first, so one shift finishes it (textures are at most 256
// wide, so the bits of v it reads stay inside 32 bits); the linear runs
// and the plain perspective spans count fewer steps this way, the wide
// perspective tails more.
template <int K>
inline uint32_t texelIndexMasked(uint32_t u, uint32_t v) {
    constexpr uint32_t maskU = ((1u << K) - 1) << 16;
    constexpr uint32_t maskV = ((1u << K) - 1) << (16 + K);
    return ((u & maskU) | ((v << K) & maskV)) >> 16;
}

// The dither offsets of even and odd pixel numbers of a span.
struct DitherOffsets {
    uint32_t even = 0, odd = 0;
};

inline DitherOffsets ditherOffsets(int32_t column) {
    const uint32_t p = ditherRowParity & 1;
    const uint32_t x = static_cast<uint32_t>(column) & 1;
    const uint32_t s0 = (x * 0x2000u) | (p == 0 ? 0x4000u : 0u);
    const uint32_t s1 = s0 ^ 0x6000u;
    return {(p << 13) + s0, (p << 13) + s1};
}

// One textured pixel: the depth test (or plain write) and the texel.
template <int K, bool Z, bool Masked = false>
inline void texturedPixel(uint16_t* col, uint16_t* dep, const uint16_t* texels, uint32_t u, uint32_t v, uint32_t z) {
    const uint32_t d = z >> 9;
    const uint32_t index = Masked ? texelIndexMasked<K>(u, v) : texelIndex<K>(u, v);
    if (Z) {
        if (d < *dep) {
            *dep = static_cast<uint16_t>(d);
            *col = texels[index];
        }
    } else {
        *dep = static_cast<uint16_t>(d);
        *col = texels[index];
    }
}

// Pixels i to n - 1 of a run whose values at pixel i are (u, v, z) and
// step by (du, dv, dz); even pixel numbers get the offset `first`, odd
// ones `second`.
template <int K, bool Z, bool Dither>
inline void linearTail(uint16_t* col, uint16_t* dep, const uint16_t* texels, int32_t i, int32_t n, uint32_t u,
                       uint32_t du, uint32_t v, uint32_t dv, uint32_t z, uint32_t dz, uint32_t first, uint32_t second) {
    for (; i < n; ++i) {
        uint32_t uu = u, vv = v;
        if (Dither) {
            const uint32_t off = (i & 1) ? second : first;
            uu += off;
            vv += off;
        }
        texturedPixel<K, Z, true>(col + i, dep + i, texels, uu, vv, z);
        u += du;
        v += dv;
        z += dz;
    }
}

// Exact perspective values at (w, uw, vw): camera z again, and the 16.16
// texel coordinates.
struct PerspPoint {
    uint32_t z, u, v;
};

// Fast: w is known to be at least 128, so the reciprocal needs no check.
template <bool Fast = false>
[[gnu::always_inline]] inline PerspPoint perspPoint(uint32_t w, uint32_t uw, uint32_t vw) {
    const int32_t z = Fast ? reciprocalFast(static_cast<int32_t>(w)) : spanReciprocal(static_cast<int32_t>(w));
    return {static_cast<uint32_t>(z), static_cast<uint32_t>(m16(static_cast<int32_t>(uw) >> 5, z)),
            static_cast<uint32_t>(m16(static_cast<int32_t>(vw) >> 5, z))};
}

// w, uw and vw stepping along a span for the exact values. uw and vw are
// held in the top halves of 64-bit values: stepping them there wraps them
// as 32-bit values, and one arithmetic shift gives uw >> 5 already widened
// for the product. On the fast range w also rides in the low half of uw's
// value: every w the span meets lies in [128, 2^31), so with its step
// sign-extended the low half never carries into the high one.
template <bool Fast>
struct PerspWalk {
    uint64_t wu, vw;      // (uw << 32) + w, and vw << 32
    uint32_t w;           // w itself, off the fast range
    uint64_t dwu, dvw;    // the steps in the same forms
    uint32_t dw, duw;

    PerspWalk(int32_t w0, int32_t uw0, int32_t vw0, uint32_t dw0, uint32_t duw0, uint32_t dvw0)
        : wu(high(static_cast<uint32_t>(uw0)) + (Fast ? static_cast<uint32_t>(w0) : 0)),
          vw(high(static_cast<uint32_t>(vw0))), w(static_cast<uint32_t>(w0)), dwu(stepOf(dw0, duw0)), dvw(high(dvw0)),
          dw(dw0), duw(duw0) {}
    static uint64_t high(uint32_t q) { return uint64_t{q} << 32; }
    static uint64_t stepOf(uint32_t dw, uint32_t duw) {
        return high(duw) + (Fast ? static_cast<uint64_t>(int64_t{static_cast<int32_t>(dw)}) : 0);
    }

    // The same walk stepping `times` pixels at a time (its w steps stay in
    // range when the pixels it lands on do).
    PerspWalk scaled(uint32_t times) const {
        PerspWalk s = *this;
        s.dw = dw * times;
        s.duw = duw * times;
        s.dvw = dvw * times;
        // On the fast range w's part times `times` does not overflow (the
        // pixels it lands on keep w inside the range), so the step times
        // `times` is the scaled step in the same form.
        s.dwu = Fast ? dwu * times : stepOf(s.dw, s.duw);
        return s;
    }
    void step(const PerspWalk& by) {
        wu += by.dwu;
        vw += by.dvw;
        if (!Fast) w += by.dw;
    }
    // z' and the two products before their shift by 16.
    struct Wide {
        int64_t z, u, v;
    };
    [[gnu::always_inline]] Wide wide() const {
        const int64_t z = Fast ? reciprocalWide(static_cast<uint32_t>(wu)) : spanReciprocal(static_cast<int32_t>(w));
        return {z, (static_cast<int64_t>(wu) >> 37) * z, (static_cast<int64_t>(vw) >> 37) * z};
    }
    [[gnu::always_inline]] PerspPoint point() const {
        const Wide p = wide();
        return {static_cast<uint32_t>(p.z), static_cast<uint32_t>(p.u >> 16), static_cast<uint32_t>(p.v >> 16)};
    }
};

// One pixel from the exact values before the products' shift: the texel
// coordinates' whole parts sit at bit 32, where the index takes them
// straight (the dither offset moves up with them).
template <int K, bool Z, typename Wide>
[[gnu::always_inline]] inline void widePixel(uint16_t* col, uint16_t* dep, const uint16_t* texels, const Wide& p,
                                             uint32_t offset) {
    constexpr uint64_t side = (1u << K) - 1;
    const uint64_t o = uint64_t{offset} << 16;
    const uint32_t index = static_cast<uint32_t>((((static_cast<uint64_t>(p.u) + o) >> 32) & side) |
                                                 (((static_cast<uint64_t>(p.v) + o) >> (32 - K)) & (side << K)));
    const uint32_t d = static_cast<uint32_t>(p.z) >> 9;
    if (Z) {
        if (d < *dep) {
            *dep = static_cast<uint16_t>(d);
            *col = texels[index];
        }
    } else {
        *dep = static_cast<uint16_t>(d);
        *col = texels[index];
    }
}

// A value the compiler may not look into, so that it cannot rewrite what
// is formed from it.
inline uint64_t opaque(uint64_t q) {
#if defined(__GNUC__) || defined(__clang__)
    asm("" : "+r"(q));
#endif
    return q;
}

// u and v of a pixel in one 64-bit value, so that one add steps both: u in
// the low half, v from bit 36. Bits 32 to 35 count the carries out of u (one
// at most for each of a block's 7 steps and one for a dither offset), so
// they never reach v, and the bits of v lost off the top lie above every
// bit the index reads. The index then needs only its two fields masked and
// brought together by one multiply: the 2^(36 - K) term moves iu, at bit
// 16, right below iv, at bit 52. The 2^12 term's copies land where the final
// shift drops them; it is there so that the compiler multiplies by the
// constant as it stands instead of making the multiply a copy, a shift and
// an add. No two shifted copies overlap, so nothing carries into the index.
template <int K>
struct UvPair {
    static constexpr uint64_t side = (1u << K) - 1;
    static constexpr uint64_t mask = (side << 16) | (side << 52);
    static constexpr uint64_t gather = 1 + (uint64_t{1} << 12) + (uint64_t{1} << (36 - K));
    static uint64_t of(uint32_t u, uint32_t v) { return uint64_t{u} | (uint64_t{v} << 36); }
    static uint32_t index(uint64_t uv) { return static_cast<uint32_t>(((uv & mask) * gather) >> (52 - K)); }
};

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
        uint32_t z = at.z;
#pragma GCC unroll 8
        for (int32_t j = 0; j < 8; ++j) {
            col[j] = texels[Uv::index(at8[j] + ((j & 1) ? offOdd : offEven))];
            dep[j] = static_cast<uint16_t>(z >> 9);
            z += sz;
        }
    }
}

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
    const WideConstants* k = &wideConstantTable;
    asm("" : "+r"(k));
    return k;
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
    if (width <= 0 || width > 255) return;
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
#endif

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
    linearTail<K, Z, Dither>(col, dep, texels, 0, n, u, du, v, dv, z, dz, first, second);
}

template <int K, bool Z, bool Dither>
void affineSpan(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
                int32_t u0, int32_t u1, int32_t v0, int32_t v1, int32_t z0, int32_t z1) {
    if (width <= 0 || width > 255) return;
    const int32_t r = reciprocalTable[width];
    const int32_t column = xStart >> 16;
    DitherOffsets off;
    if (Dither) off = ditherOffsets(column);
    linearRun<K, Z, Dither>(colourRow + column, depthRow + column, texture->texels, width, static_cast<uint32_t>(u0),
                            spanStep(u0, u1, r), static_cast<uint32_t>(v0), spanStep(v0, v1, r),
                            static_cast<uint32_t>(z0), spanStep(z0, z1, r), off.even, off.odd);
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
    for (int32_t blocks = n >> 3; blocks > 0; --blocks) {
        walk.step(eight);
        const PerspPoint ahead = walk.point();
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
        widePixel<K, Z>(col + j, dep + j, texels, walk.wide(), (j & 1) ? second : first);
    }
}

// Spans that meet a w outside the fast range are rare; on their own they
// leave the common path its registers.
template <int K, bool Z, bool Dither, bool Vector>
[[gnu::noinline]] void perspSpanChecked(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart,
                                        int32_t width, int32_t r, int32_t w0, int32_t uw0, int32_t vw0, int32_t w1,
                                        int32_t uw1, int32_t vw1) {
    perspSpanRun<K, Z, Dither, Vector, false>(colourRow, depthRow, texture, xStart, width, r, w0, uw0, vw0, w1, uw1, vw1);
}

template <int K, bool Z, bool Dither, bool Vector>
[[gnu::always_inline]] inline void perspSpanBlocks(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart,
                                       int32_t width, int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1,
                                       int32_t vw1) {
    if (width <= 0 || width > 255) return;
    const int32_t r = reciprocalTable[width];
    // w runs linearly along the span and the farthest exact value is taken
    // at pixel `width`, so when both ends lie in [128, 2^31) so does every
    // one, and none needs the reciprocal's check.
    const int32_t dw = static_cast<int32_t>(spanStep(w0, w1, r));
    const int64_t wEnd = int64_t{w0} + int64_t{width} * dw;
    if (w0 >= 128 && wEnd >= 128 && wEnd <= INT32_MAX)
        perspSpanRun<K, Z, Dither, Vector, true>(colourRow, depthRow, texture, xStart, width, r, w0, uw0, vw0, w1, uw1, vw1);
    else
        perspSpanChecked<K, Z, Dither, Vector>(colourRow, depthRow, texture, xStart, width, r, w0, uw0, vw0, w1, uw1, vw1);
}

// The routines as the fills call them: all the rows of a polygon (or as
// many as the fill gathers) in one call, so the set-up around a span is
// paid once for them all. Moving loop invariants out of the loops would
// hold the reciprocal's constants in registers, which the block loop
// needs for its own values (it then keeps them on the stack); left where
// they are, the constants are immediates. The walk after the blocks is
// the one the blocks stepped, not formed again from the block count.
template <int K, bool Z, bool Dither, bool Vector>
QUILLON_KEEP_INVARIANTS void perspRowsBlocks(const Texture* texture, const SpanRow* rows, int32_t count) {
    for (const SpanRow* row = rows; row < rows + count; ++row) {
        if (Dither) ditherRowParity = row->parity;
        perspSpanBlocks<K, Z, Dither, Vector>(row->colourRow, row->depthRow, texture, row->from.x, row->width,
                                              row->from.w, row->from.uw, row->from.vw, row->to.w, row->to.uw,
                                              row->to.vw);
    }
}

#if defined(QUILLON_SPAN_AVX2)
template <int K, bool Z, bool Dither>
QUILLON_AVX2 void perspRowsAvx2(const Texture* texture, const SpanRow* rows, int32_t count) {
    for (const SpanRow* row = rows; row < rows + count; ++row) {
        if (Dither) ditherRowParity = row->parity;
        perspSpanAvx2<K, Z, Dither>(row->colourRow, row->depthRow, texture, row->from.x, row->width, row->from.w,
                                    row->from.uw, row->from.vw, row->to.w, row->to.uw, row->to.vw);
    }
}
#endif

// The named routines' argument list in front of a rows routine: one row,
// at the parity already set.
template <PerspRowsSpan Rows>
void perspFromArguments(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
                        int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1) {
    const SpanRow row{{xStart, w0, uw0, vw0}, {xStart, w1, uw1, vw1}, colourRow, depthRow, width, ditherRowParity};
    Rows(texture, &row, 1);
}

struct PerspLevelRoutine {
    PerspRowsSpan rows;
    PerspSpan span;
};

template <PerspRowsSpan Rows>
constexpr PerspLevelRoutine perspLevelRoutine = {Rows, &perspFromArguments<Rows>};

// The perspective routine of each vector level, the plain one standing in
// for a level the build has no code for: the one place the level picks a
// perspective routine, for the named routines and for the fills alike.
template <int K, bool Z, bool Dither>
constexpr PerspLevelRoutine perspRoutines[3] = {
    perspLevelRoutine<&perspRowsBlocks<K, Z, Dither, false>>,
#if defined(QUILLON_SPAN_SSE2)
    perspLevelRoutine<&perspRowsBlocks<K, Z, Dither, true>>,
#else
    perspLevelRoutine<&perspRowsBlocks<K, Z, Dither, false>>,
#endif
#if defined(QUILLON_SPAN_AVX2)
    perspLevelRoutine<&perspRowsAvx2<K, Z, Dither>>,
#elif defined(QUILLON_SPAN_SSE2)
    perspLevelRoutine<&perspRowsBlocks<K, Z, Dither, true>>,
#else
    perspLevelRoutine<&perspRowsBlocks<K, Z, Dither, false>>,
#endif
};

template <int K, bool Z, bool Dither>
inline void perspSpan(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
                      int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1) {
    perspRoutines<K, Z, Dither>[vectorLevel()].span(colourRow, depthRow, texture, xStart, width, w0, uw0, vw0, w1, uw1,
                                                    vw1);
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
        constexpr uint64_t bias = 0x7FFFFFFF7FFFFFFFull, top = 0x8000000080000000ull;
        const uint64_t mask = 0x0001000100010001ull * tintMask, colour = 0x0001000100010001ull * tintColour;
        for (; i + 4 <= width; i += 4) {
            uint64_t cells, old;
            std::memcpy(&cells, dep + i, sizeof cells);
            std::memcpy(&old, col + i, sizeof old);
            const uint64_t even = (((cells & evenCells) << 15) + bias - zEven) & top;
            const uint64_t odd = (((cells >> 1) & oddCells) + bias - zOdd) & top;
            const uint64_t ones = (even >> 31) | (odd >> 15);  // bit 0 of each passing pixel
            const uint64_t pass = (ones << 16) - ones;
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
#define QUILLON_PERSP(name, k, z, dither)                                                                       \
    void name(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,   \
              int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1) {                     \
        perspSpan<k, z, dither>(colourRow, depthRow, texture, xStart, width, w0, uw0, vw0, w1, uw1, vw1);       \
    }
#define QUILLON_TINT(name)                                                                                      \
    void name(uint16_t* colourRow, uint16_t* depthRow, const Texture*, int32_t xStart, int32_t width,           \
              int32_t z0, int32_t z1, uint16_t tintMask, uint16_t tintColour) {                                 \
        tintSpan(colourRow, depthRow, xStart, width, z0, z1, tintMask, tintColour);                       \
    }
#define QUILLON_FOUR(macro, base, z, dither) \
    macro(base##256, 8, z, dither) macro(base##128, 7, z, dither) macro(base##64, 6, z, dither) macro(base##32, 5, z, dither)

QUILLON_FOUR(QUILLON_AFFINE, spanAffine, false, false)
QUILLON_FOUR(QUILLON_AFFINE, spanAffineDither, false, true)
QUILLON_FOUR(QUILLON_PERSP, spanPersp, false, false)
QUILLON_FOUR(QUILLON_PERSP, spanPerspDither, false, true)
QUILLON_FOUR(QUILLON_AFFINE, spanAffineZ, true, false)
QUILLON_FOUR(QUILLON_AFFINE, spanAffineDitherZ, true, true)
QUILLON_FOUR(QUILLON_PERSP, spanPerspZ, true, false)
QUILLON_FOUR(QUILLON_PERSP, spanPerspDitherZ, true, true)
QUILLON_TINT(spanTint256)
QUILLON_TINT(spanTint128)
QUILLON_TINT(spanTint64)
QUILLON_TINT(spanTint32)

// By side, depth test and dither, the level's entry.
static const PerspLevelRoutine* perspRoutineForLevel(int32_t log2Side, bool depthTest, bool dither) {
    static constexpr const PerspLevelRoutine* routines[4][2][2] = {
        {{perspRoutines<5, false, false>, perspRoutines<5, false, true>},
         {perspRoutines<5, true, false>, perspRoutines<5, true, true>}},
        {{perspRoutines<6, false, false>, perspRoutines<6, false, true>},
         {perspRoutines<6, true, false>, perspRoutines<6, true, true>}},
        {{perspRoutines<7, false, false>, perspRoutines<7, false, true>},
         {perspRoutines<7, true, false>, perspRoutines<7, true, true>}},
        {{perspRoutines<8, false, false>, perspRoutines<8, false, true>},
         {perspRoutines<8, true, false>, perspRoutines<8, true, true>}},
    };
    if (log2Side < 5 || log2Side > 8) return nullptr;
    return &routines[log2Side - 5][depthTest][dither][vectorLevel()];
}

PerspSpan perspSpanForLevel(int32_t log2Side, bool depthTest, bool dither) {
    const PerspLevelRoutine* r = perspRoutineForLevel(log2Side, depthTest, dither);
    return r ? r->span : nullptr;
}

PerspRowsSpan perspRowsSpanForLevel(int32_t log2Side, bool depthTest, bool dither) {
    const PerspLevelRoutine* r = perspRoutineForLevel(log2Side, depthTest, dither);
    return r ? r->rows : nullptr;
}

#define QUILLON_A(n) {#n, SPAN_AFFINE, n, nullptr, nullptr}
#define QUILLON_P(n) {#n, SPAN_PERSP, nullptr, n, nullptr}
#define QUILLON_T(n) {#n, SPAN_TINT, nullptr, nullptr, n}
#define QUILLON_ROW(m, base) m(base##256), m(base##128), m(base##64), m(base##32)

const SpanEntry spanRoutineTable[36] = {
    QUILLON_ROW(QUILLON_A, spanAffine),    QUILLON_ROW(QUILLON_A, spanAffineDither),
    QUILLON_ROW(QUILLON_P, spanPersp),     QUILLON_ROW(QUILLON_P, spanPerspDither),
    QUILLON_ROW(QUILLON_A, spanAffineZ),   QUILLON_ROW(QUILLON_A, spanAffineDitherZ),
    QUILLON_ROW(QUILLON_P, spanPerspZ),    QUILLON_ROW(QUILLON_P, spanPerspDitherZ),
    QUILLON_ROW(QUILLON_T, spanTint),
};

const SpanEntry* findSpanRoutine(const char* name) {
    if (!name) return nullptr;
    for (const SpanEntry& e : spanRoutineTable) {
        if (std::strcmp(e.name, name) == 0) return &e;
    }
    return nullptr;
}
