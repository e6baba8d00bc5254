// Fixed-point vectors, matrices and the start-up tables of the renderer.
//
// Number formats: 16.16 for vector components, lengths and scales
// (0x10000 = 1.0), 2.30 for matrix elements and sines (0x40000000 = 1.0),
// 64-bit 16.16 for world positions. Angles have 4096 steps per turn and
// are used modulo 4096. Products are taken in 64 bits and shifted back;
// sums of products wrap in 32 bits, written as unsigned arithmetic.
#pragma once

#include <cstdint>

#include "engine/foundation/wrap.h"

struct Vec3 {
    int32_t x, y, z;
};

struct Vec3L {
    int64_t x, y, z;

    // this += d, each component of d sign-extended (64-bit, wrapping).
    void add(const Vec3& d);
    // The low 32 bits of each component.
    Vec3 toVec3() const;
    // Each component = (component << 16) / s, keeping the low 32 bits of
    // the quotient sign-extended. A divisor of 0 leaves every component 0.
    Vec3L& divide(int64_t s);
    // Sum of (a_i b_i) >> 16; each term's low 32 bits summed in 32 bits,
    // returned sign-extended.
    int64_t dot(const Vec3L& b) const;
    // Length for components of any size (large ones are scaled down
    // before squaring).
    int64_t length() const;
};

// Row-major: m[0..2] is the first row; M applied to a column vector v is M v.
struct Mat3 {
    int32_t m[9];
};

constexpr int32_t FIXED_ONE = 0x10000;     // 1.0 in 16.16
constexpr int32_t MATRIX_ONE = 0x40000000; // 1.0 in 2.30

// The shifted products, truncated to 32 bits.
inline int32_t mul16(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 16);
}
inline int32_t mul30(int32_t a, int32_t b) {
    return static_cast<int32_t>((static_cast<int64_t>(a) * b) >> 30);
}

inline void rotateVec(Vec3& v, const Mat3& m);            // v = M v
inline void rotateVecTransposed(Vec3& v, const Mat3& m);  // v = M^T v
// v = M v with 2.30 x 64-bit products; each component is the 32-bit sum
// of its three terms, sign-extended.
void transformVec64(Vec3L& v, const Mat3& m);
inline Vec3& scaleVec(Vec3& result, int32_t x, int32_t y, int32_t z, int32_t s);
inline Vec3& subVec(Vec3& result, Vec3 a, Vec3 b);
inline int32_t dot16(const Vec3& a, const Vec3& b);
inline Vec3& cross16(Vec3& result, const Vec3& a, const Vec3& b);
int32_t clampUnit(int32_t x);  // min(|x|, 1.0)
// Length in 16.16 from squares of (component >> 8) summed in 32 bits;
// exact for vectors shorter than 181 units.
int32_t vecLength(const Vec3& v);
// Square root of a 16.16 value. The argument is read as unsigned 32-bit,
// so sums of squares that pass 2^31 still get their root.
int32_t sqrt16(uint32_t a);
// Square root of a non-negative 64-bit 16.16 value; a negative argument
// (a sum of squares that wrapped) gives the root of the largest value.
int64_t sqrt64(int64_t a);
// Index 0..31 of the highest bit pair holding a set bit; 0 below 4.
int32_t highBitPair(uint64_t a);
// sqrt64((x^2 + y^2 + z^2) >> 16), squares and sum modulo 2^64.
int64_t length64(const Vec3L& v);

void rotX(Mat3& result, uint32_t angle);  // [1 0 0; 0 c s; 0 -s c]
void rotY(Mat3& result, uint32_t angle);  // [c 0 s; 0 1 0; -s 0 c]
void rotZ(Mat3& result, uint32_t angle);  // [c -s 0; s c 0; 0 0 1]
// dst = B A; dst must be neither A nor B.
void matMul(Mat3& dst, const Mat3& a, const Mat3& b);
void matIdentity(Mat3& m);
// dst must not be src.
void matTranspose(Mat3& dst, const Mat3& src);

inline int32_t sineOf(uint32_t angle);
inline int32_t cosineOf(uint32_t angle);

// Filled once by initMathTables at game start; zero before.
extern int32_t reciprocalTable[256];  // 65536 / i, entry 0 is 0
extern int32_t sineTable[4096];       // 2.30
extern int32_t sqrtTable[4096];       // sqrt(i / 4096) in 16.16
extern int32_t acosTable[1025];       // arc cosine of i / 1024 as a 16.16 angle

void initMathTables();

inline int32_t sineOf(uint32_t angle) { return sineTable[angle & 4095]; }
inline int32_t cosineOf(uint32_t angle) { return sineTable[(angle + 1024) & 4095]; }

// Three 2.30 x 16.16 terms summed with 32-bit wrap-around.
inline int32_t row30(int32_t a, int32_t b, int32_t c, const Vec3& v) {
    uint32_t s = static_cast<uint32_t>(mul30(a, v.x));
    s += static_cast<uint32_t>(mul30(b, v.y));
    s += static_cast<uint32_t>(mul30(c, v.z));
    return static_cast<int32_t>(s);
}

// Small enough to be worth inlining: every vertex and face of a frame
// goes through these.
inline void rotateVec(Vec3& v, const Mat3& m) {
    const Vec3 o = v;
    v.x = row30(m.m[0], m.m[1], m.m[2], o);
    v.y = row30(m.m[3], m.m[4], m.m[5], o);
    v.z = row30(m.m[6], m.m[7], m.m[8], o);
}

inline void rotateVecTransposed(Vec3& v, const Mat3& m) {
    const Vec3 o = v;
    v.x = row30(m.m[0], m.m[3], m.m[6], o);
    v.y = row30(m.m[1], m.m[4], m.m[7], o);
    v.z = row30(m.m[2], m.m[5], m.m[8], o);
}

inline Vec3& scaleVec(Vec3& result, int32_t x, int32_t y, int32_t z, int32_t s) {
    result.x = mul16(x, s);
    result.y = mul16(y, s);
    result.z = mul16(z, s);
    return result;
}

inline Vec3& subVec(Vec3& result, Vec3 a, Vec3 b) {
    result.x = wrapSub(a.x, b.x);
    result.y = wrapSub(a.y, b.y);
    result.z = wrapSub(a.z, b.z);
    return result;
}

inline int32_t dot16(const Vec3& a, const Vec3& b) {
    uint32_t s = static_cast<uint32_t>(mul16(a.x, b.x));
    s += static_cast<uint32_t>(mul16(a.y, b.y));
    s += static_cast<uint32_t>(mul16(a.z, b.z));
    return static_cast<int32_t>(s);
}

inline Vec3& cross16(Vec3& result, const Vec3& a, const Vec3& b) {
    Vec3 r;
    r.x = wrapSub(mul16(a.y, b.z), mul16(a.z, b.y));
    r.y = wrapSub(mul16(a.z, b.x), mul16(a.x, b.z));
    r.z = wrapSub(mul16(a.x, b.y), mul16(a.y, b.x));
    result = r;
    return result;
}
