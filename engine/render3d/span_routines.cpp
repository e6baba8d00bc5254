#include "engine/render3d/span_routines.h"

#include <cstring>

#include "engine/render3d/fixed_math.h"
#include "engine/render3d/texture.h"

// The vector unit draws eight pixels at a time; QUILLON_NO_SIMD keeps the
// plain loops, which draw exactly the same pixels.
#if defined(__SSE2__) && !defined(QUILLON_NO_SIMD)
#define QUILLON_SPAN_SIMD 1
#include <emmintrin.h>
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
// span routines call this form inline, once per 8 pixels.
inline int32_t reciprocalFast(int32_t a) {
    const int32_t n = __builtin_clz(static_cast<uint32_t>(a)) - 1;
    const int64_t s = int64_t{3} << n;
    int64_t e = (s * a) >> 16;
    int64_t x = s << 5;
    int64_t t = 0x20000 - e;
    x = (t * x) >> 16;
    e = (t * e) >> 16;
    t = 0x20000 - e;
    x = (t * x) >> 16;
    e = (t * e) >> 16;
    t = 0x20000 - e;
    x = (t * x) >> 16;
    e = (t * e) >> 16;
    return static_cast<int32_t>(((0x20000 - e) * x) >> 16);
}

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
template <int K, bool Z>
inline void texturedPixel(uint16_t* col, uint16_t* dep, const uint16_t* texels, uint32_t u, uint32_t v, uint32_t z) {
    const uint32_t d = z >> 9;
    if (Z) {
        if (d < *dep) {
            *dep = static_cast<uint16_t>(d);
            *col = texels[texelIndex<K>(u, v)];
        }
    } else {
        *dep = static_cast<uint16_t>(d);
        *col = texels[texelIndex<K>(u, v)];
    }
}

#if defined(QUILLON_SPAN_SIMD)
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
    const __m128i d0 = _mm_srli_epi32(l.z0, 9), d1 = _mm_srli_epi32(l.z1, 9);
    __m128i* colVec = reinterpret_cast<__m128i*>(col);
    __m128i* depVec = reinterpret_cast<__m128i*>(dep);
    if (Z) {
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
        const __m128i low0 = _mm_srai_epi32(_mm_slli_epi32(d0, 16), 16);
        const __m128i low1 = _mm_srai_epi32(_mm_slli_epi32(d1, 16), 16);
        _mm_storeu_si128(depVec, _mm_packs_epi32(low0, low1));
        _mm_storeu_si128(colVec, tex);
    }
}
#endif

// n pixels whose values run linearly from (u, v, z) by (du, dv, dz); the
// first of them gets the offset `first`, the next `second`, and so on
// alternately.
template <int K, bool Z, bool Dither>
void linearRun(uint16_t* col, uint16_t* dep, const uint16_t* texels, int32_t n, uint32_t u, uint32_t du, uint32_t v,
               uint32_t dv, uint32_t z, uint32_t dz, uint32_t first, uint32_t second) {
    int32_t i = 0;
#if defined(QUILLON_SPAN_SIMD)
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
#endif
    for (; i < n; ++i) {
        uint32_t uu = u, vv = v;
        if (Dither) {
            const uint32_t off = (i & 1) ? second : first;
            uu += off;
            vv += off;
        }
        texturedPixel<K, Z>(col + i, dep + i, texels, uu, vv, z);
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

inline PerspPoint perspPoint(uint32_t w, uint32_t uw, uint32_t vw) {
    const int32_t z = spanReciprocal(static_cast<int32_t>(w));
    return {static_cast<uint32_t>(z), static_cast<uint32_t>(m16(static_cast<int32_t>(uw) >> 5, z)),
            static_cast<uint32_t>(m16(static_cast<int32_t>(vw) >> 5, z))};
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

// Exact values every 8 pixels with a linear run between. Each block
// restarts from the exact values computed for its end, so the rounding of
// the per-pixel steps never carries from one block into the next.
template <int K, bool Z, bool Dither>
void perspSpan(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
               int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1) {
    if (width <= 0 || width > 255) return;
    const int32_t r = reciprocalTable[width];
    const int32_t column = xStart >> 16;
    const uint32_t dw = spanStep(w0, w1, r), duw = spanStep(uw0, uw1, r), dvw = spanStep(vw0, vw1, r);
    uint32_t w = static_cast<uint32_t>(w0), uw = static_cast<uint32_t>(uw0), vw = static_cast<uint32_t>(vw0);
    DitherOffsets off;
    if (Dither) off = ditherOffsets(column);
    const uint16_t* texels = texture->texels;
    uint16_t* col = colourRow + column;
    uint16_t* dep = depthRow + column;
    int32_t remaining = width;
    // Pixel number parity decides the dither offset, so a run that starts
    // on an odd pixel number takes the offsets the other way round.
    uint32_t first = off.even, second = off.odd;

    auto exactPixel = [&]() {
        const PerspPoint p = perspPoint(w, uw, vw);
        texturedPixel<K, Z>(col, dep, texels, p.u + first, p.v + first, p.z);
        ++col;
        ++dep;
        w += dw;
        uw += duw;
        vw += dvw;
        --remaining;
        const uint32_t t = first;
        first = second;
        second = t;
    };

    // The odd-first-pixel rule goes by column: the buffers are 4-byte
    // aligned with an even pitch, so an odd column is an odd address.
    if (column & 1) exactPixel();
    if (remaining >= 8) {
        PerspPoint cur = perspPoint(w, uw, vw);
#if defined(QUILLON_SPAN_SIMD)
        // The block's values as (z, u, v) vectors; the eight pixel lanes are
        // made from them without leaving the vector unit.
        __m128i current = _mm_setr_epi32(static_cast<int>(cur.z), static_cast<int>(cur.u), static_cast<int>(cur.v), 0);
        const __m128i offsets = _mm_setr_epi32(static_cast<int>(first), static_cast<int>(second), static_cast<int>(first),
                                               static_cast<int>(second));
        for (int32_t blocks = remaining >> 3; blocks > 0; --blocks) {
            const uint32_t wa = w + 8 * dw, uwa = uw + 8 * duw, vwa = vw + 8 * dvw;
            const PerspPoint ahead = perspPoint(wa, uwa, vwa);
            const __m128i next = _mm_setr_epi32(static_cast<int>(ahead.z), static_cast<int>(ahead.u), static_cast<int>(ahead.v), 0);
            const __m128i steps = _mm_srai_epi32(_mm_sub_epi32(next, current), 3);
            // Pixels 0 to 3 as (z, u, v) rows, turned into one vector per
            // value; pixels 4 to 7 lie four steps further on.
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
                l.u0 = _mm_add_epi32(l.u0, offsets);
                l.v0 = _mm_add_epi32(l.v0, offsets);
            }
            l.z1 = _mm_add_epi32(l.z0, _mm_shuffle_epi32(four, _MM_SHUFFLE(0, 0, 0, 0)));
            l.u1 = _mm_add_epi32(l.u0, _mm_shuffle_epi32(four, _MM_SHUFFLE(1, 1, 1, 1)));
            l.v1 = _mm_add_epi32(l.v0, _mm_shuffle_epi32(four, _MM_SHUFFLE(2, 2, 2, 2)));
            group8<K, Z>(col, dep, texels, l);
            col += 8;
            dep += 8;
            w = wa;
            uw = uwa;
            vw = vwa;
            current = next;
            remaining -= 8;
        }
#else
        for (int32_t blocks = remaining >> 3; blocks > 0; --blocks) {
            const uint32_t wa = w + 8 * dw, uwa = uw + 8 * duw, vwa = vw + 8 * dvw;
            const PerspPoint ahead = perspPoint(wa, uwa, vwa);
            const uint32_t sz = static_cast<uint32_t>(static_cast<int32_t>(ahead.z - cur.z) >> 3);
            const uint32_t su = static_cast<uint32_t>(static_cast<int32_t>(ahead.u - cur.u) >> 3);
            const uint32_t sv = static_cast<uint32_t>(static_cast<int32_t>(ahead.v - cur.v) >> 3);
            linearRun<K, Z, Dither>(col, dep, texels, 8, cur.u, su, cur.v, sv, cur.z, sz, first, second);
            col += 8;
            dep += 8;
            w = wa;
            uw = uwa;
            vw = vwa;
            cur = ahead;
            remaining -= 8;
        }
#endif
    }
    while (remaining > 0) exactPixel();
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
#if defined(QUILLON_SPAN_SIMD)
    if (width >= 8) {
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
