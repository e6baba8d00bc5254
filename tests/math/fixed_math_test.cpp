/*
 * Checks the fixed-point math against hand-worked values, recomputed tables and floating-point
 * results. Vectors and lengths are 16.16 numbers with 0x10000 as 1.0, sines and matrix entries use
 * 0x40000000 as 1.0, and a turn has 4096 angle steps. The tables are filled once before the first
 * test, because the lookups need them. Many cases go beyond 32 bits on purpose: how a result wraps
 * or is cut short is part of what is fixed here.
 */
#include "engine/render3d/fixed_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

class MathTest : public ::testing::Test {
protected:
    // The test framework calls this once for the whole suite, so the tests share the tables and
    // only read them.
    static void SetUpTestSuite() { initMathTables(); }
};

// Folds the entries into one number, in order, so swapped entries change it as well. A mismatch
// shows that two tables differ but not where.
uint64_t checksum(const int32_t* t, int n) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < n; ++i) {
        // Going through uint32_t keeps a negative entry from spreading its sign over the upper
        // half of the hash.
        h ^= static_cast<uint32_t>(t[i]);
        h *= 1099511628211ull;
    }
    return h;
}

// Largest r with r * r <= v.
uint64_t isqrt(uint64_t v) {
    // The floating-point root may land one off, so the loops below correct it downwards and
    // upwards until it is exact.
    uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

TEST_F(MathTest, TableSpotValues) {
    // Zero has no reciprocal, and its entry holds 0.
    EXPECT_EQ(reciprocalTable[0], 0);
    EXPECT_EQ(reciprocalTable[1], 0x10000);
    // Entries are 65536 / i without the remainder: 65536 / 3 gives 21845.
    EXPECT_EQ(reciprocalTable[3], 21845);
    EXPECT_EQ(reciprocalTable[255], 257);
    EXPECT_EQ(sineTable[0], 0);
    EXPECT_EQ(sineTable[1024], 0x40000000);
    EXPECT_EQ(sineTable[3072], -0x40000000);
    EXPECT_EQ(cosineOf(0), 0x40000000);
    EXPECT_EQ(sineOf(4096 + 1024), 0x40000000);  // angles wrap at a whole turn
    EXPECT_EQ(sqrtTable[0], 0);
    // Entry i is the root of i / 4096, so 1024 stands for a quarter and gives one half, 0x8000.
    EXPECT_EQ(sqrtTable[1024], 0x8000);
    EXPECT_EQ(sqrtTable[4095], 0xFFF7);
    // Here a quarter turn is 0x4000000, the arc cosine of 0; index 1024 stands for 1.0.
    EXPECT_EQ(acosTable[0], 0x4000000);
    EXPECT_EQ(acosTable[1024], 0);
    EXPECT_EQ(acosTable[512], 0x4000000 * 2 / 3);  // acos(0.5) is a sixth of a turn
}

TEST_F(MathTest, WholeTablesMatchRecomputation) {
    // The initialisers matter: entry 0 of rec and entry 1024 of acs are not set by the loops and
    // must be 0.
    int32_t rec[256] = {}, sine[4096], root[4096], acs[1025] = {};
    for (int i = 1; i < 256; ++i) rec[i] = 65536 / i;
    for (int i = 0; i < 4096; ++i) {
        sine[i] = static_cast<int32_t>(std::sin(2.0 * M_PI * i / 4096.0) * 1073741824.0);
        // The shift by 20 comes from 65536 x 65536 / 4096 = 2^20; for i = 1024 the root of 2^30 is
        // 0x8000.
        root[i] = static_cast<int32_t>(isqrt(static_cast<uint64_t>(i) << 20));  // sqrt(i/4096)*65536
    }
    for (int i = 0; i < 1024; ++i)
        acs[i] = static_cast<int32_t>(std::acos(i / 1024.0) * 134217728.0 / M_PI);
    EXPECT_EQ(checksum(reciprocalTable, 256), checksum(rec, 256));
    EXPECT_EQ(checksum(sineTable, 4096), checksum(sine, 4096));
    EXPECT_EQ(checksum(sqrtTable, 4096), checksum(root, 4096));
    EXPECT_EQ(checksum(acosTable, 1025), checksum(acs, 1025));
    // And against extended precision: truncation may not be off by more than one step.
    for (int i = 0; i < 4096; ++i) {
        // Extended precision bounds the error of each entry separately, which a checksum cannot
        // do.
        long double s = std::sin(2.0L * 3.141592653589793238462643383279L * i / 4096.0L) * 1073741824.0L;
        ASSERT_LE(std::fabs(static_cast<long double>(sineTable[i]) - s), 1.0L) << i;
    }
    // The table must fall at every step; two equal neighbours would fail.
    for (int i = 1; i < 1024; ++i)
        ASSERT_LT(acosTable[i], acosTable[i - 1]) << i;
}

TEST_F(MathTest, SquareRoots) {
    // Inputs below 16 fall on table entry 0. For large ones the expected value uses entry in >>
    // 20, and because 2^16 taken from the input is 2^8 in the root, the result is shifted left by
    // 8: 0x7FFFFFFF >> 20 is 2047.
    struct { uint32_t in; int32_t out; } cases16[] = {
        {0, 0}, {15, 0}, {16, sqrtTable[1]}, {0x10000, 0x10000}, {0x40000, 0x20000},
        {0x90000, 0x30000}, {0x7FFFFFFF, sqrtTable[2047] << 8},
        // Values of 2^31 and more are read unsigned and stay inside the table.
        {0x80000000u, 0xB50000 + 0x400}, {0xFFFFFFFFu, 0xFFF7 << 8},
    };
    for (auto c : cases16) EXPECT_EQ(sqrt16(c.in), c.out) << std::hex << c.in;
    EXPECT_EQ(sqrt16(0x80000000u), sqrtTable[2048] << 8);

    // The 64-bit root is coarser near zero: anything below 0x4000, a quarter, gives 0, and a
    // quarter itself gives exactly one half.
    struct { int64_t in; int64_t out; } cases64[] = {
        {0, 0}, {0x3FFF, 0}, {0x4000, 0x8000}, {0x10000, 0x10000}, {0x40000, 0x20000},
        {0x10000ll * 1024 * 1024, 0x10000ll * 1024},
        {INT64_MAX, static_cast<int64_t>(sqrtTable[2047]) << 24},
        {-1, static_cast<int64_t>(sqrtTable[2047]) << 24},  // a wrapped sum saturates
    };
    for (auto c : cases64) EXPECT_EQ(sqrt64(c.in), c.out) << c.in;
    // Precision across the range: within 1/1000 of the true root above 1.0.
    for (int64_t a = 0x10000; a < (int64_t(1) << 61); a = a * 3 + 7) {
        // The loop stops below 2^61 so that the next value, 3a + 7, still fits in an int64_t.
        double want = std::sqrt(static_cast<double>(a) / 65536.0) * 65536.0;
        EXPECT_NEAR(static_cast<double>(sqrt64(a)), want, want / 1000.0) << a;
    }
}

TEST_F(MathTest, HighBitPair) {
    // The result is the position of the highest set bit, halved: 0x3FFFF has bit 17 on top and
    // gives 8. Zero gives 0, the same as 1 to 3.
    struct { uint64_t in; int32_t out; } cases[] = {
        {0, 0}, {3, 0}, {4, 1}, {0xF, 1}, {0x10, 2}, {0x10000, 8}, {0x3FFFF, 8},
        {0x80000000ull, 15}, {1ull << 32, 16}, {~0ull, 31},
    };
    for (auto c : cases) EXPECT_EQ(highBitPair(c.in), c.out) << c.in;
}

TEST_F(MathTest, ClampUnitAndLengths) {
    // The sign is dropped and the size held at 1.0. INT32_MIN, whose positive value does not fit
    // in 32 bits, must give 1.0 too.
    EXPECT_EQ(clampUnit(-0x18000), 0x10000);
    EXPECT_EQ(clampUnit(-0x8000), 0x8000);
    EXPECT_EQ(clampUnit(0x10001), 0x10000);
    EXPECT_EQ(clampUnit(INT32_MIN), 0x10000);
    // Sides of 3, 4 and 5 units, and of 5, 12 and 13 below, have whole roots, so the comparison
    // can be exact.
    EXPECT_EQ(vecLength(Vec3{0x30000, 0x40000, 0}), 0x50000);
    EXPECT_EQ(vecLength(Vec3{-0x30000, 0, -0x40000}), 0x50000);
    EXPECT_EQ(length64(Vec3L{0x30000, 0x40000, 0}), 0x50000);
    EXPECT_EQ(length64(Vec3L{0, -0xC0000, 0x50000}), 0xD0000);
}

TEST_F(MathTest, LongLengthAnySize) {
    EXPECT_EQ((Vec3L{0x30000, 0x40000, 0}).length(), 0x50000);
    EXPECT_EQ((Vec3L{0x100, 0, 0}).length(), 0x100);
    EXPECT_EQ((Vec3L{0, 0, 0}).length(), 0);
    // Squares may leave the 64-bit range: three sides of 2^31 give three times 2^62. The result is
    // therefore compared as a ratio in long double, within 0.2 percent.
    const Vec3L cases[] = {
        {0x30000ll << 20, 0x40000ll << 20, 0},
        {-(0x7FFFFFFFll << 8), 0x12345678ll << 4, 0x23456789ll},
        {0x80000000ll, 0x80000000ll, -0x80000000ll},
        {INT64_MIN / 2, 0, 0},
        {0x1234567, 0x7654321, -0x3333333},
    };
    for (const Vec3L& v : cases) {
        long double want = std::sqrt(static_cast<long double>(v.x) * v.x + static_cast<long double>(v.y) * v.y +
                                     static_cast<long double>(v.z) * v.z);
        long double got = static_cast<long double>(v.length());
        EXPECT_NEAR(got / want, 1.0L, 0.002L) << v.x << " " << v.y << " " << v.z;
    }
}

TEST_F(MathTest, RotationsMapAxes) {
    // Each rotation is tried on a vector that it turns by a quarter and on one along its own axis,
    // which must stay. The signs fix the direction: rotZ takes x to y, but rotX takes y to -z.
    struct { void (*rot)(Mat3&, uint32_t); Vec3 in, out; } cases[] = {
        {rotZ, {0x10000, 0, 0}, {0, 0x10000, 0}},
        {rotX, {0, 0x10000, 0}, {0, 0, -0x10000}},
        {rotY, {0x10000, 0, 0}, {0, 0, -0x10000}},
        {rotX, {0x10000, 0, 0}, {0x10000, 0, 0}},
        {rotY, {0, 0x10000, 0}, {0, 0x10000, 0}},
        {rotZ, {0, 0, 0x10000}, {0, 0, 0x10000}},
    };
    for (auto& c : cases) {
        Mat3 m;
        c.rot(m, 1024);
        Vec3 v = c.in;
        rotateVec(v, m);
        EXPECT_EQ(v.x, c.out.x);
        EXPECT_EQ(v.y, c.out.y);
        EXPECT_EQ(v.z, c.out.z);
        // The transpose undoes the rotation.
        rotateVecTransposed(v, m);
        EXPECT_EQ(v.x, c.in.x);
        EXPECT_EQ(v.y, c.in.y);
        EXPECT_EQ(v.z, c.in.z);
    }
    Mat3 m;
    rotZ(m, 1024 + 4096 * 3);  // only angle & 4095 counts
    Vec3 v{0x10000, 0, 0};
    rotateVec(v, m);
    EXPECT_EQ(v.y, 0x10000);
}

TEST_F(MathTest, MatMulOrderIsBThenA) {
    Mat3 id, a, b, ab;
    // Multiplying by the identity on either side must return the other matrix bit for bit.
    matIdentity(id);
    rotX(a, 1024);
    rotZ(b, 1024);
    matMul(ab, id, b);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ab.m[i], b.m[i]);
    matMul(ab, a, id);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ab.m[i], a.m[i]);

    // matMul(dst, A, B) = B A: applying it equals applying A first, then B.
    matMul(ab, a, b);
    // The components differ, so a mixed-up axis cannot go unnoticed. Quarter turns hold only 0 and
    // 1.0 in size, so both ways agree without rounding.
    Vec3 v{0x10000, 0x20000, 0x30000}, w = v;
    rotateVec(w, a);
    rotateVec(w, b);
    rotateVec(v, ab);
    EXPECT_EQ(v.x, w.x);
    EXPECT_EQ(v.y, w.y);
    EXPECT_EQ(v.z, w.z);
    // The two orders differ for these rotations.
    Mat3 ba;
    matMul(ba, b, a);
    bool differ = false;
    for (int i = 0; i < 9; ++i) differ |= ba.m[i] != ab.m[i];
    EXPECT_TRUE(differ);

    Mat3 t;
    Mat3 g{{1, 2, 3, 4, 5, 6, 7, 8, 9}};
    matTranspose(t, g);
    const int32_t want[9] = {1, 4, 7, 2, 5, 8, 3, 6, 9};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(t.m[i], want[i]);
}

TEST_F(MathTest, ProductsWrapInThirtyTwoBits) {
    // (0x40000000 * 0x7FFFFFFF) >> 30 = 0x7FFFFFFF per term; three of them wrap.
    Mat3 ones{{MATRIX_ONE, MATRIX_ONE, MATRIX_ONE, 0, 0, 0, 0, 0, 0}};
    Vec3 v{0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
    rotateVec(v, ones);
    EXPECT_EQ(v.x, static_cast<int32_t>(0x7FFFFFFFu * 3u));
    // Each term is 0x7FFFFFFF, and their sum 0xFFFFFFFE reads as -2.
    EXPECT_EQ(dot16(Vec3{0x7FFFFFFF, 0x7FFFFFFF, 0}, Vec3{0x10000, 0x10000, 0}), -2);
    Vec3 r;
    // The call returns its destination, so this line also fills r for the check of z below: half
    // of 0x7FFFFFFF, cut to 0x3FFFFFFF.
    EXPECT_EQ(scaleVec(r, 0x10000, -0x30000, 0x7FFFFFFF, 0x8000).y, -0x18000);
    EXPECT_EQ(r.z, 0x3FFFFFFF);
    EXPECT_EQ(subVec(r, Vec3{INT32_MIN, 5, 0}, Vec3{1, 7, 0}).x, INT32_MAX);
    EXPECT_EQ(r.y, -2);
    cross16(r, Vec3{0x10000, 0, 0}, Vec3{0, 0x10000, 0});
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    EXPECT_EQ(r.z, 0x10000);
    Vec3 a{0x20000, 0x30000, 0x40000};
    // (2, 3, 4) x (1, 0, 0) is (0, 4, -3). Writing a component before the others have been worked
    // out from the old values would spoil this.
    cross16(a, a, Vec3{0x10000, 0, 0});  // result may alias an argument
    EXPECT_EQ(a.x, 0);
    EXPECT_EQ(a.y, 0x40000);
    EXPECT_EQ(a.z, -0x30000);
}

TEST_F(MathTest, TransformVec64LargeInputs) {
    Mat3 id;
    matIdentity(id);
    // Results are the low 32 bits read as signed, so z loses its leading 0x123.
    Vec3L v{0x7FFFFFFF, -0x80000000ll, 0x123456789ABll};
    transformVec64(v, id);
    EXPECT_EQ(v.x, 0x7FFFFFFF);
    EXPECT_EQ(v.y, -0x80000000ll);
    EXPECT_EQ(v.z, static_cast<int32_t>(0x456789ABu));
    v = Vec3L{0x80000000ll, INT64_MIN, INT64_MAX};
    // Even the identity changes these: the low half of INT64_MIN is 0, and that of INT64_MAX is
    // all ones, which is -1.
    transformVec64(v, id);
    EXPECT_EQ(v.x, INT32_MIN);
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, -1);

    // A quarter turn about z with a component far beyond 32 bits: each term
    // is the low 32 bits of the exact (96-bit) product >> 30.
    Mat3 m;
    rotZ(m, 1024);
    const int64_t big = 0x0000123480000000ll;
    v = Vec3L{big, 0x10000, 0};
    transformVec64(v, m);
    EXPECT_EQ(v.x, -0x10000);  // -s * y
    EXPECT_EQ(v.y, static_cast<int32_t>(static_cast<uint32_t>(big)));
    // Half a unit matrix with a negative large component: exact 96-bit product, shifted.
    Mat3 half{{0x20000000, 0, 0, 0, 0x20000000, 0, 0, 0, 0x20000000}};
    v = Vec3L{-0x300000001ll, 0x7FFFFFFFFFFFll, 3};
    transformVec64(v, half);
    // Halving shifts the exact product, so a negative odd value rounds down and not towards zero.
    EXPECT_EQ(v.x, static_cast<int32_t>(static_cast<uint64_t>(-0x300000001ll >> 1)));
    EXPECT_EQ(v.y, static_cast<int32_t>(static_cast<uint64_t>(0x7FFFFFFFFFFFll >> 1)));
    EXPECT_EQ(v.z, 1);
}

TEST_F(MathTest, LongVectorHelpers) {
    Vec3L v{0x10000, -0x30000, 0x7FFFFFFF};
    // The divisor is 16.16 as well: 0x20000 is 2.0 and halves each component.
    v.divide(0x20000);
    EXPECT_EQ(v.x, 0x8000);
    EXPECT_EQ(v.y, -0x18000);
    EXPECT_EQ(v.z, 0x3FFFFFFF);
    v = Vec3L{0x100000000ll, -7, 7};
    v.divide(0x10000);  // 2^32 keeps only its low 32 bits
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, -7);
    v = Vec3L{0xC0000000ll, 0, 0};
    v.divide(0x10000);
    EXPECT_EQ(v.x, static_cast<int32_t>(0xC0000000u));  // sign-extended
    v = Vec3L{INT64_MIN, 5, -3};
    // As a fixed-point number -1 is -1 / 65536, so dividing by it multiplies by -65536. INT64_MIN
    // has nothing left in its low 32 bits.
    v.divide(-1);
    EXPECT_EQ(v.x, 0);
    EXPECT_EQ(v.y, -(5 << 16));
    v.divide(0);  // no division by zero: components become 0
    EXPECT_EQ(v.y, 0);
    EXPECT_EQ(v.z, 0);

    Vec3L p{0x7FFFFFFF00000000ll, 0, 0};
    // The addition is 64 bits wide: taking 1 away borrows from the upper half.
    p.add(Vec3{-1, 0x7FFFFFFF, 0});
    EXPECT_EQ(p.x, 0x7FFFFFFEFFFFFFFFll);
    EXPECT_EQ(p.y, 0x7FFFFFFF);
    Vec3L q{INT64_MAX, 0, 0};
    // Past the largest value the sum wraps to the smallest and does not saturate.
    q.add(Vec3{1, 0, 0});
    EXPECT_EQ(q.x, INT64_MIN);

    // Narrowing keeps the low 32 bits as signed: 0x180000000 leaves 0x80000000, which is
    // INT32_MIN.
    Vec3 s = Vec3L{0x1FFFFFFFFll, -1, 0x180000000ll}.toVec3();
    EXPECT_EQ(s.x, -1);
    EXPECT_EQ(s.y, -1);
    EXPECT_EQ(s.z, INT32_MIN);

    // In units this is 2 x 1 + 3 x 2 - 1 x 4 = 4.
    EXPECT_EQ((Vec3L{0x20000, 0x30000, -0x10000}).dot(Vec3L{0x10000, 0x20000, 0x40000}), 0x40000);
    // Each term keeps its low 32 bits: 2^32 * 1.0 contributes 0.
    EXPECT_EQ((Vec3L{0x100000000ll, 0x10000, 0}).dot(Vec3L{0x10000, -0x10000, 0}), -0x10000);
}

}  // namespace
