/*
 * Fixed-point arithmetic for vectors and 3 x 3 matrices: matrix elements carry 30 fraction bits,
 * lengths and roots 16. The roots scale their argument by powers of four and look up the rest in a
 * table, so initMathTables has to run before them. Sums are formed in unsigned integers, where
 * overflow wraps instead of being undefined.
 */
#include "engine/render3d/fixed_math.h"

#include <bit>
#include <cmath>

int32_t reciprocalTable[256];
int32_t sineTable[4096];
int32_t sqrtTable[4096];
int32_t acosTable[1025];

void initMathTables() {
    const double pi = 3.14159265358979323846;
    for (int32_t i = 1; i < 256; ++i)
        reciprocalTable[i] = 0x10000 / i;
    // 4096 steps make a full turn and 1.0 is 2^30, which entry 1024, the quarter turn, reaches.
    for (int32_t i = 0; i < 4096; ++i)
        sineTable[i] = static_cast<int32_t>(std::sin(i * 2 * pi / 4096) * 1073741824.0);
    for (int32_t i = 0; i < 4096; ++i)
        sqrtTable[i] = static_cast<int32_t>(std::sqrt(i / 4096.0) * 65536.0);
    for (int32_t i = 0; i < 1024; ++i)
        acosTable[i] = static_cast<int32_t>(std::acos(i / 1024.0) * 134217728.0 / pi);
    acosTable[1024] = 0;
}

namespace {

// Low 32 bits of (m x v) >> 30 for a 64-bit v. Those are bits 30..61 of the
// full product, which the product modulo 2^64 already holds.
inline uint32_t term64(int32_t m, int64_t v) {
    uint64_t p = static_cast<uint64_t>(static_cast<int64_t>(m)) * static_cast<uint64_t>(v);
    return static_cast<uint32_t>(p >> 30);
}

inline uint64_t magnitude(int64_t v) {
    uint64_t u = static_cast<uint64_t>(v);
    return v < 0 ? 0 - u : u;
}

}  // namespace

void transformVec64(Vec3L& v, const Mat3& m) {
    // The copy keeps the old components, since each row's result overwrites v while later rows
    // still need them.
    Vec3L o = v;
    int64_t* out[3] = {&v.x, &v.y, &v.z};
    for (int r = 0; r < 3; ++r) {
        uint32_t s = term64(m.m[r * 3], o.x) + term64(m.m[r * 3 + 1], o.y) + term64(m.m[r * 3 + 2], o.z);
        *out[r] = static_cast<int32_t>(s);
    }
}

// Drops the sign as well: -0x8000 gives 0x8000. Negating as unsigned also covers INT32_MIN.
int32_t clampUnit(int32_t x) {
    uint32_t m = x < 0 ? 0u - static_cast<uint32_t>(x) : static_cast<uint32_t>(x);
    return m > 0x10000u ? 0x10000 : static_cast<int32_t>(m);
}

int32_t vecLength(const Vec3& v) {
    uint32_t x = static_cast<uint32_t>(v.x >> 8);
    uint32_t y = static_cast<uint32_t>(v.y >> 8);
    uint32_t z = static_cast<uint32_t>(v.z >> 8);
    return sqrt16(x * x + y * y + z * z);
}

int32_t sqrt16(uint32_t a) {
    // n = (highest set bit pair among 15..8) - 7; the table index then
    // lies in 1024..4095 (or below for a < 1.0).
    int32_t n = 0;
    if (a >= 0x10000u)
        n = highBitPair(a) - 7;
    // Dividing by 4^n is undone by doubling the root n times: 4.0 (0x40000) has n = 2, reads entry
    // 1024, which is 0.5, and returns 2.0.
    return sqrtTable[a >> (2 * n + 4)] << n;
}

// The floor of log4(a); the early return also covers zero, which has no highest bit.
int32_t highBitPair(uint64_t a) {
    if (a < 4)
        return 0;
    return (63 - std::countl_zero(a)) >> 1;
}

int64_t sqrt64(int64_t a) {
    // A negative value is taken as a sum of squares that ran into the sign bit.
    if (a < 0)
        a = INT64_MAX;
    int32_t c = highBitPair(static_cast<uint64_t>(a));
    // Below 2^14, which is 0.25 in 16.16, the final left shift would be negative, so such values
    // give 0.
    if (c < 7)
        return 0;
    return static_cast<int64_t>(sqrtTable[a >> (2 * c - 10)]) << (c - 7);
}

int64_t length64(const Vec3L& v) {
    uint64_t x = static_cast<uint64_t>(v.x), y = static_cast<uint64_t>(v.y), z = static_cast<uint64_t>(v.z);
    int64_t sum = static_cast<int64_t>(x * x + y * y + z * z);
    return sqrt64(sum >> 16);
}

void Vec3L::add(const Vec3& d) {
    x = static_cast<int64_t>(static_cast<uint64_t>(x) + static_cast<uint64_t>(static_cast<int64_t>(d.x)));
    y = static_cast<int64_t>(static_cast<uint64_t>(y) + static_cast<uint64_t>(static_cast<int64_t>(d.y)));
    z = static_cast<int64_t>(static_cast<uint64_t>(z) + static_cast<uint64_t>(static_cast<int64_t>(d.z)));
}

Vec3 Vec3L::toVec3() const {
    return Vec3{static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(z)};
}

// The quotient is 16.16, cut to 32 bits and sign-extended: 3.0 / 2.0 gives 0x18000.
Vec3L& Vec3L::divide(int64_t s) {
    const auto scaled = [](int64_t c) { return static_cast<int64_t>(static_cast<uint64_t>(c) << 16); };
    // The divisor is tested once for the whole vector; -1 is negation,
    // which wraps where INT64_MIN / -1 would trap.
    if (s == 0) {
        x = y = z = 0;
    } else if (s == -1) {
        x = static_cast<int32_t>(0 - static_cast<uint64_t>(scaled(x)));
        y = static_cast<int32_t>(0 - static_cast<uint64_t>(scaled(y)));
        z = static_cast<int32_t>(0 - static_cast<uint64_t>(scaled(z)));
    } else {
        x = static_cast<int32_t>(scaled(x) / s);
        y = static_cast<int32_t>(scaled(y) / s);
        z = static_cast<int32_t>(scaled(z) / s);
    }
    return *this;
}

int64_t Vec3L::dot(const Vec3L& b) const {
    auto term = [](int64_t p, int64_t q) {
        return static_cast<uint32_t>((static_cast<uint64_t>(p) * static_cast<uint64_t>(q)) >> 16);
    };
    uint32_t s = term(x, b.x) + term(y, b.y) + term(z, b.z);
    return static_cast<int32_t>(s);
}

int64_t Vec3L::length() const {
    uint64_t ax = magnitude(x), ay = magnitude(y), az = magnitude(z);
    uint64_t largest = (ax >= ay && ax >= az) ? ax : (ay >= az ? ay : az);
    int32_t a = 0;
    if (largest >= 0x80000000ull) {
        // An even shift that leaves the largest component's top bit at 28 or 29: 2^31 has pair 15,
        // so a is 2.
        a = 2 * (highBitPair(largest) - 14);
        ax >>= a;
        ay >>= a;
        az >>= a;
    }
    // Every value is now below 2^30, so the sum of squares fits in 63 bits.
    int64_t s = static_cast<int64_t>(ax * ax + ay * ay + az * az);
    if (s > 0x40000000) {
        // Lengths that do not fit in 64 bits wrap instead of overflowing.
        return static_cast<int64_t>(static_cast<uint64_t>(sqrt64((s + 0x8000) >> 16)) << a);
    }
    // A small sum skips the shift by 16 to keep its precision, so its root is 256 times too large:
    // 65536 gives 65536, and the shift by 8 makes it 256.
    int64_t r = sqrt64(s);
    return a > 8 ? static_cast<int64_t>(static_cast<uint64_t>(r) << (a - 8)) : r >> (8 - a);
}

// The minus sits on the lower sine here, as in rotY but not rotZ: with a positive sine,
// transformVec64 turns +y towards -z.
void rotX(Mat3& r, uint32_t angle) {
    int32_t c = cosineOf(angle), s = sineOf(angle);
    r = Mat3{{MATRIX_ONE, 0, 0, 0, c, s, 0, -s, c}};
}

void rotY(Mat3& r, uint32_t angle) {
    int32_t c = cosineOf(angle), s = sineOf(angle);
    r = Mat3{{c, 0, s, 0, MATRIX_ONE, 0, -s, 0, c}};
}

void rotZ(Mat3& r, uint32_t angle) {
    int32_t c = cosineOf(angle), s = sineOf(angle);
    r = Mat3{{c, -s, 0, s, c, 0, 0, 0, MATRIX_ONE}};
}

void matMul(Mat3& dst, const Mat3& a, const Mat3& b) {
    // Read into locals and written once at the end, so that no store to
    // dst can be taken to change a or b on the way.
    const Mat3 x = a, y = b;
    Mat3 r;
    auto element = [&](int i, int j) {
        // Rows of b meet columns of a, so the product applies a first and then b.
        uint32_t s = static_cast<uint32_t>(mul30(y.m[i * 3], x.m[j]));
        s += static_cast<uint32_t>(mul30(y.m[i * 3 + 1], x.m[3 + j]));
        s += static_cast<uint32_t>(mul30(y.m[i * 3 + 2], x.m[6 + j]));
        r.m[i * 3 + j] = static_cast<int32_t>(s);
    };
    element(0, 0), element(0, 1), element(0, 2);
    element(1, 0), element(1, 1), element(1, 2);
    element(2, 0), element(2, 1), element(2, 2);
    dst = r;
}

void matIdentity(Mat3& m) {
    m = Mat3{{MATRIX_ONE, 0, 0, 0, MATRIX_ONE, 0, 0, 0, MATRIX_ONE}};
}

// dst must not be src: an element written early is read again later for its mirror place.
void matTranspose(Mat3& dst, const Mat3& src) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            dst.m[i * 3 + j] = src.m[j * 3 + i];
}
