// What the span routines share: the choice of vector code, the
// reciprocal and the pieces of a pixel (steps, texel index, dither
// offsets, the exact perspective values and their walk along a span).
// For the span routines' own files only.
#pragma once

#include <cstdint>
#include <cstring>

#include "engine/render3d/fixed_math.h"
#include "engine/render3d/opaque.h"
#include "engine/render3d/span_routines.h"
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

// The reciprocal's steps as they are, every product cut to 32 bits.
int32_t reciprocalExact(int32_t a);

#define QUILLON_FOUR(macro, base, z, dither) \
    macro(base##256, 8, z, dither) macro(base##128, 7, z, dither) macro(base##64, 6, z, dither) macro(base##32, 5, z, dither)

namespace {

// (x y) >> 16 from a 64-bit product, low 32 bits kept.
inline int32_t m16(int32_t x, int32_t y) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(x) * y >> 16)));
}

// a for the bit scan, as a copy the scan may overwrite. The scan keeps
// its destination register as an input (on a zero input it leaves it as
// it was), and in a loop of exact values that register is often one the
// value before wrote last: each would wait for the one before it (in the
// race, about 4% of the whole frame's time). Scanning a copy that ends
// there writes the copy's own register. Worth its copy only in the loops.
template <bool Fresh>
inline uint32_t scanned(uint32_t a) {
    if constexpr (Fresh) return opaque(a);
    return a;
}

// From 128 on every intermediate value of the reciprocal is positive and
// below 2^31, so cutting to 32 bits changes nothing and is skipped; the
// span routines call this form inline, once per 8 pixels. Its result is
// below 2^31 too, so the plain spans take it as it is, already widened for
// the products that follow.
template <bool Fresh = false>
inline int64_t reciprocalWide(uint32_t a) {
    // 3 << n, n the leading-zero shift, is 3 << 30 shifted down by the top
    // bit's number.
    const int64_t s = 0xC0000000u >> (31 ^ __builtin_clz(scanned<Fresh>(a)));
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


// u and v of a linear run's pixel in one 64-bit value, so that one add
// steps both: u in the low half, v from bit 40. Bits 32 to 39 count the
// carries out of u, one at most for each of a run's 254 steps and one for
// a dither offset, so they never reach v; the bits of v lost off the top
// lie above every bit the index reads. As in UvPair, one multiply brings
// the two masked fields together: the 2^(40 - K) term moves iu, at bit 16,
// right below iv, at bit 56.
template <int K>
struct RunPair {
    static constexpr uint64_t side = (1u << K) - 1;
    static constexpr uint64_t mask = (side << 16) | (side << 56);
    static constexpr uint64_t gather = 1 + (uint64_t{1} << (40 - K));
    static uint64_t of(uint32_t u, uint32_t v) { return uint64_t{u} | (uint64_t{v} << 40); }
    // The multiplier as `by`, kept in a register (the compiler would
    // otherwise make the multiply by a constant this wide a chain of
    // shifts and adds).
    static uint32_t index(uint64_t uv, uint64_t by) { return static_cast<uint32_t>(((uv & mask) * by) >> (56 - K)); }
};

// Pixels i to n - 1 (n at most 255) of a run whose values at pixel i are
// (u, v, z) and step by (du, dv, dz); even pixel numbers get the offset
// `first`, odd ones `second`.
template <int K, bool Z, bool Dither>
inline void linearTail(uint16_t* col, uint16_t* dep, const uint16_t* texels, int32_t i, int32_t n, uint32_t u,
                       uint32_t du, uint32_t v, uint32_t dv, uint32_t z, uint32_t dz, uint32_t first, uint32_t second) {
    using Uv = RunPair<K>;
    uint64_t uv = Uv::of(u, v);
    const uint64_t duv = Uv::of(du, dv);
    const uint64_t offEven = Dither ? Uv::of(first, first) : 0, offOdd = Dither ? Uv::of(second, second) : 0;
    const uint64_t gather = opaque(Uv::gather);
    for (; i < n; ++i) {
        const uint32_t d = z >> 9;
        const uint32_t index = Uv::index(uv + ((i & 1) ? offOdd : offEven), gather);
        if (Z) {
            if (d < dep[i]) {
                dep[i] = static_cast<uint16_t>(d);
                col[i] = texels[index];
            }
        } else {
            dep[i] = static_cast<uint16_t>(d);
            col[i] = texels[index];
        }
        uv += duv;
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
    // Fresh: in a loop of exact values (see scanned).
    template <bool Fresh = false>
    [[gnu::always_inline]] Wide wide() const {
        const int64_t z =
            Fast ? reciprocalWide<Fresh>(static_cast<uint32_t>(wu)) : spanReciprocal(static_cast<int32_t>(w));
        return {z, (static_cast<int64_t>(wu) >> 37) * z, (static_cast<int64_t>(vw) >> 37) * z};
    }
    template <bool Fresh = false>
    [[gnu::always_inline]] PerspPoint point() const {
        const Wide p = wide<Fresh>();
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

}  // namespace
