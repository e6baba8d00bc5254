// Span routines against a plain per-pixel model of the rules, and the
// rules' own cases: width 1, texel order, repeat, depth pass and fail,
// dither offsets, tint, and the reciprocal.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <string>
#include <thread>

#include "engine/render3d/span_routines.h"
#include "tests/render3d/render_test_util.h"

using namespace rtest;

namespace {

struct Kind {
    bool persp, dither, z, tint;
};

Kind kindOf(const std::string& name) {
    Kind k{};
    k.persp = name.find("Persp") != std::string::npos;
    k.dither = name.find("Dither") != std::string::npos;
    k.tint = name.find("Tint") != std::string::npos;
    k.z = k.tint || name.find("Z") != std::string::npos;
    return k;
}

int32_t sideLog2(const std::string& name) {
    if (name.ends_with("256")) return 8;
    if (name.ends_with("128")) return 7;
    if (name.ends_with("64")) return 6;
    return 5;
}

int32_t step(int32_t q0, int32_t q1, int32_t r) {
    return static_cast<int32_t>(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(q1) - static_cast<uint32_t>(q0))) * r >> 16);
}

uint32_t m16(int32_t a, int32_t b) { return static_cast<uint32_t>(static_cast<int64_t>(a) * b >> 16); }

// The rules written out pixel by pixel, with no shortcuts.
void modelSpan(const Kind& kind, int32_t k, uint16_t* col, uint16_t* dep, const uint16_t* tex, int32_t xStart,
               int32_t width, const int32_t* a, uint16_t mask, uint16_t tintColour) {
    const int32_t r = reciprocalTable[width];
    const int32_t x = xStart >> 16;
    const uint32_t P = ditherRowParity & 1, X = static_cast<uint32_t>(x) & 1;
    const uint32_t s0 = (X * 0x2000) | (P == 0 ? 0x4000 : 0), s1 = s0 ^ 0x6000;
    auto offset = [&](int32_t i) -> uint32_t { return kind.dither ? (P << 13) + ((i % 2 == 0) ? s0 : s1) : 0; };
    const uint32_t m = (1u << k) - 1;
    auto pixel = [&](int32_t i, uint32_t u, uint32_t v, uint32_t z) {
        const uint32_t d = z >> 9;
        const uint32_t off = offset(i);
        const uint32_t iu = ((u + off) >> 16) & m, iv = ((v + off) >> 16) & m;
        const uint16_t texel = tex[(iv << k) | iu];
        uint16_t& c = col[x + i];
        uint16_t& cell = dep[x + i];
        if (kind.tint) {
            if (d < cell) c = static_cast<uint16_t>(tintColour | (c & mask));
        } else if (kind.z) {
            if (d < cell) {
                c = texel;
                cell = static_cast<uint16_t>(d);
            }
        } else {
            c = texel;
            cell = static_cast<uint16_t>(d);
        }
    };
    if (kind.tint) {
        const int32_t dz = step(a[0], a[1], r);
        for (int32_t i = 0; i < width; ++i) pixel(i, 0, 0, static_cast<uint32_t>(a[0] + i * dz));
        return;
    }
    if (!kind.persp) {
        const int32_t du = step(a[0], a[1], r), dv = step(a[2], a[3], r), dz = step(a[4], a[5], r);
        uint32_t u = a[0], v = a[2], z = a[4];
        for (int32_t i = 0; i < width; ++i) {
            pixel(i, u, v, z);
            u += du;
            v += dv;
            z += dz;
        }
        return;
    }
    const int32_t dw = step(a[0], a[3], r), duw = step(a[1], a[4], r), dvw = step(a[2], a[5], r);
    uint32_t w = a[0], uw = a[1], vw = a[2];
    struct Exact {
        uint32_t z, u, v;
    };
    auto exact = [](uint32_t w, uint32_t uw, uint32_t vw) {
        const int32_t z = fixedReciprocal(static_cast<int32_t>(w));
        return Exact{static_cast<uint32_t>(z), m16(static_cast<int32_t>(uw) >> 5, z), m16(static_cast<int32_t>(vw) >> 5, z)};
    };
    int32_t i = 0;
    if (x & 1) {
        const Exact e = exact(w, uw, vw);
        pixel(i++, e.u, e.v, e.z);
        w += dw;
        uw += duw;
        vw += dvw;
    }
    if (width - i >= 8) {
        Exact cur = exact(w, uw, vw);
        const int32_t blocks = (width - i) / 8;
        for (int32_t b = 0; b < blocks; ++b) {
            const Exact ahead = exact(w + 8 * dw, uw + 8 * duw, vw + 8 * dvw);
            const uint32_t sz = static_cast<uint32_t>(static_cast<int32_t>(ahead.z - cur.z) >> 3);
            const uint32_t su = static_cast<uint32_t>(static_cast<int32_t>(ahead.u - cur.u) >> 3);
            const uint32_t sv = static_cast<uint32_t>(static_cast<int32_t>(ahead.v - cur.v) >> 3);
            for (int32_t j = 0; j < 8; ++j) pixel(i + j, cur.u + j * su, cur.v + j * sv, cur.z + j * sz);
            i += 8;
            w += 8 * dw;
            uw += 8 * duw;
            vw += 8 * dvw;
            cur = ahead;
        }
    }
    for (; i < width; ++i) {
        const Exact e = exact(w, uw, vw);
        pixel(i, e.u, e.v, e.z);
        w += dw;
        uw += duw;
        vw += dvw;
    }
}

void callSpan(const SpanEntry& e, uint16_t* col, uint16_t* dep, const Texture* t, int32_t x, int32_t width,
              const int32_t* a, uint16_t mask, uint16_t tint) {
    switch (e.kind) {
        case SPAN_AFFINE:
            e.affine(col, dep, t, x, width, a[0], a[1], a[2], a[3], a[4], a[5]);
            break;
        case SPAN_PERSP:
            e.persp(col, dep, t, x, width, a[0], a[1], a[2], a[3], a[4], a[5]);
            break;
        case SPAN_TINT:
            e.tint(col, dep, t, x, width, a[0], a[1], mask, tint);
            break;
    }
}

class SpanTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureTables();
        ditherRowParity = 0;
    }
    void TearDown() override { setVectorLevel(bestVectorLevel()); }
};

using Rng = std::mt19937;

int32_t range(Rng& rng, int64_t lo, int64_t hi) {
    return static_cast<int32_t>(std::uniform_int_distribution<int64_t>(lo, hi)(rng));
}

// Seeded end values of the routine's kind: depths from near to far, texel
// coordinates over many repeats of the texture.
void randomEnds(const Kind& kind, Rng& rng, int32_t* a) {
    if (kind.persp) {
        for (int end = 0; end < 2; ++end) {
            const int32_t z = range(rng, 0x2000, 0x2000000);
            const int32_t w = static_cast<int32_t>((int64_t{32} << 32) / z);
            a[end * 3] = w;
            a[end * 3 + 1] = static_cast<int32_t>(static_cast<int64_t>(range(rng, -0x4000000, 0x4000000)) * w >> 16);
            a[end * 3 + 2] = static_cast<int32_t>(static_cast<int64_t>(range(rng, -0x4000000, 0x4000000)) * w >> 16);
        }
    } else if (kind.tint) {
        a[0] = range(rng, 0x2000, 0x2000000);
        a[1] = range(rng, 0x2000, 0x2000000);
    } else {
        for (int j = 0; j < 4; ++j) a[j] = range(rng, -0x4000000, 0x4000000);
        a[4] = range(rng, 0x2000, 0x2000000);
        a[5] = range(rng, 0x2000, 0x2000000);
    }
}

// One span of the routine over seeded colour and depth rows, against the
// model; the cells around the span must stay as they were.
::testing::AssertionResult matchesModel(const SpanEntry& entry, const TestTexture& texture, int32_t width,
                                        int32_t startColumn, uint32_t parity, const int32_t* a, Rng& rng) {
    const std::string name = entry.name;
    const Kind kind = kindOf(name);
    const uint16_t mask = static_cast<uint16_t>(range(rng, 0, 0xFFFF));
    const uint16_t tint = static_cast<uint16_t>(range(rng, 0, 0xFFFF));
    // The rows from a quick generator seeded once per span: some tests
    // draw tens of thousands of spans.
    std::vector<uint16_t> colour(260), depth(260);
    uint32_t cells = static_cast<uint32_t>(rng());
    for (size_t x = 0; x < colour.size(); ++x) {
        cells = cells * 1664525u + 1013904223u;
        colour[x] = static_cast<uint16_t>(cells >> 16);
        cells = cells * 1664525u + 1013904223u;
        depth[x] = static_cast<uint16_t>(cells >> 16);
    }
    std::vector<uint16_t> wantColour = colour, wantDepth = depth;
    ditherRowParity = parity;
    modelSpan(kind, sideLog2(name), wantColour.data(), wantDepth.data(), texture.texels.data(), startColumn << 16, width,
              a, mask, tint);
    callSpan(entry, colour.data(), depth.data(), texture.get(), (startColumn << 16) | 0x1234, width, a, mask, tint);
    for (size_t x = 0; x < colour.size(); ++x) {
        if (colour[x] != wantColour[x] || depth[x] != wantDepth[x]) {
            return ::testing::AssertionFailure()
                   << name << " level " << vectorLevel() << " width " << width << " column " << startColumn
                   << " parity " << parity << ": at x " << x << " colour " << colour[x] << " want " << wantColour[x]
                   << ", depth " << depth[x] << " want " << wantDepth[x];
        }
    }
    return ::testing::AssertionSuccess();
}

// The vector levels this processor can run, plain first.
std::vector<VectorLevel> vectorLevels() {
    std::vector<VectorLevel> levels;
    for (int l = VECTOR_PLAIN; l <= bestVectorLevel(); ++l) levels.push_back(static_cast<VectorLevel>(l));
    return levels;
}

}  // namespace

TEST_F(SpanTest, EveryRoutineMatchesThePixelRules) {
    const int32_t widths[] = {1, 2, 7, 8, 9, 15, 16, 17, 100, 239, 240};
    for (VectorLevel level : vectorLevels()) {
        ASSERT_EQ(setVectorLevel(level), level);
        Rng rng(1234);
        for (const SpanEntry& entry : spanRoutineTable) {
            const Kind kind = kindOf(entry.name);
            TestTexture texture(sideLog2(entry.name));
            for (int32_t width : widths) {
                for (int32_t startColumn : {4, 5}) {
                    for (uint32_t parity : {0u, 1u}) {
                        int32_t a[6];
                        randomEnds(kind, rng, a);
                        ASSERT_TRUE(matchesModel(entry, texture, width, startColumn, parity, a, rng));
                    }
                }
            }
        }
    }
}

namespace {

// Runs `check(entry, texture, rng)` for every perspective routine at every
// vector level, each level from the same seed.
template <typename Check>
void eachPerspectiveRoutine(uint32_t seed, Check check) {
    for (VectorLevel level : vectorLevels()) {
        ASSERT_EQ(setVectorLevel(level), level);
        Rng rng(seed);
        for (const SpanEntry& entry : spanRoutineTable) {
            if (entry.kind != SPAN_PERSP) continue;
            TestTexture texture(sideLog2(entry.name));
            check(entry, texture, rng);
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
}

}  // namespace

// Each width splits a span in its own way into a first odd pixel, blocks
// of 8 and exact pixels after them.
TEST_F(SpanTest, PerspectiveSpansMatchAtEveryWidth) {
    eachPerspectiveRoutine(99, [](const SpanEntry& entry, const TestTexture& texture, Rng& rng) {
        for (int32_t width = 1; width <= 240; ++width) {
            for (int32_t startColumn : {6, 9}) {
                int32_t a[6];
                randomEnds(kindOf(entry.name), rng, a);
                ASSERT_TRUE(matchesModel(entry, texture, width, startColumn, static_cast<uint32_t>(width) & 1, a, rng));
            }
        }
    });
}

// w at the edges of the reciprocal: below 128, where the 32-bit
// truncation of its steps matters, zero and negative, and near 2^31; some
// spans run from such a w to an ordinary one, and the last ones' steps
// wrap w past 2^31 into negative values. In the very last, w steps by
// 1000 a pixel and only the look-ahead one past the last pixel of a
// 240-pixel span wraps.
TEST_F(SpanTest, PerspectiveSpansMatchAtExtremeW) {
    static const int32_t ends[][2] = {
        {100, 300},       {127, 129},        {1, 2000},
        {0, 5000},        {-5, 400},         {-70000, 70000},
        {0x7FFFFF00, 0x7FFFFFFF}, {0x40000000, 0x3FFFFFFF}, {0x7FFFFFFF, 128},
        {0x20000000, -0x20000000}, {0x7FFFFFF0, -0x7FFFFFF0},
        {2147244147, static_cast<int32_t>(2147244147u + 240100u)},
    };
    eachPerspectiveRoutine(5, [](const SpanEntry& entry, const TestTexture& texture, Rng& rng) {
        for (const auto& end : ends) {
            for (int32_t width : {5, 37, 240}) {
                const int32_t a[6] = {end[0], range(rng, INT32_MIN, INT32_MAX), range(rng, INT32_MIN, INT32_MAX),
                                      end[1], range(rng, INT32_MIN, INT32_MAX), range(rng, INT32_MIN, INT32_MAX)};
                ASSERT_TRUE(matchesModel(entry, texture, width, 7, 0, a, rng));
                ASSERT_TRUE(matchesModel(entry, texture, width, 8, 1, a, rng));
            }
        }
    });
}

// The plain perspective blocks step two values in one 64-bit add and write
// depth cells in pairs from an even column on, so every start column of
// each alignment meets every width, on both row parities, with ends from
// the depths a view meets, from anywhere in the 32-bit range and at the
// reciprocal's edges.
TEST_F(SpanTest, PlainPerspectiveSpansMatchAtEveryWidthAndColumn) {
    ASSERT_EQ(setVectorLevel(VECTOR_PLAIN), VECTOR_PLAIN);
    static const int32_t edgeW[] = {1, 127, 128, 129, 0x7FFFFF00, 0x7FFFFFFF, 0x40000000, 0x3FFFFFFF, 0x200000};
    Rng rng(2718);
    for (const SpanEntry& entry : spanRoutineTable) {
        if (entry.kind != SPAN_PERSP) continue;
        const Kind kind = kindOf(entry.name);
        TestTexture texture(sideLog2(entry.name));
        for (int32_t width = 1; width <= 240; ++width) {
            for (int32_t startColumn = 0; startColumn < 16 && startColumn + width <= 256; ++startColumn) {
                int32_t a[6];
                switch (range(rng, 0, 3)) {
                    case 0:
                        for (int32_t& q : a) q = range(rng, INT32_MIN, INT32_MAX);
                        break;
                    case 1:
                        randomEnds(kind, rng, a);
                        for (int end = 0; end < 2; ++end) a[end * 3] = edgeW[range(rng, 0, 8)];
                        break;
                    default:
                        randomEnds(kind, rng, a);
                        break;
                }
                ASSERT_TRUE(matchesModel(entry, texture, width, startColumn, static_cast<uint32_t>(range(rng, 0, 1)), a, rng));
            }
        }
    }
}

// The affine and tint routines run their vector blocks from the first
// pixel on, so every width meets its own split into blocks and a tail, and
// every start column its own dither parity and place in the row. One test
// per vector level, so that they run side by side.
class EveryWidthAndColumn : public SpanTest, public ::testing::WithParamInterface<int> {};

// Random ends for each width, drawn at every start column the row holds.
::testing::AssertionResult matchesAtEveryWidthAndColumn(const SpanEntry& entry, const TestTexture& texture, Kind kind,
                                                         Rng& rng) {
    for (int32_t width = 1; width <= 240; ++width) {
        int32_t a[6];
        randomEnds(kind, rng, a);
        for (int32_t startColumn = 0; startColumn + width <= 240; ++startColumn) {
            const ::testing::AssertionResult r =
                matchesModel(entry, texture, width, startColumn, static_cast<uint32_t>(startColumn >> 1) & 1, a, rng);
            if (!r) return r;
        }
    }
    return ::testing::AssertionSuccess();
}

TEST_P(EveryWidthAndColumn, AffineAndTintSpansMatch) {
    const auto level = static_cast<VectorLevel>(GetParam());
    if (level > bestVectorLevel()) GTEST_SKIP() << "this processor lacks the level";
    ASSERT_EQ(setVectorLevel(level), level);
    Rng rng(31);
    for (const SpanEntry& entry : spanRoutineTable) {
        if (entry.kind == SPAN_PERSP) continue;
        const Kind kind = kindOf(entry.name);
        TestTexture texture(sideLog2(entry.name));
        ASSERT_TRUE(matchesAtEveryWidthAndColumn(entry, texture, kind, rng));
    }
}

// The wide perspective path splits a span into an odd first pixel, blocks
// and exact pixels after them by its start column and width, draws spans
// without blocks through a group that starts on the 4-byte boundary before
// the first pixel, and computes its exact values four or eight at a time:
// every width at every start column, for the four kinds of one texture
// side (the side only changes the texel mask).
TEST_P(EveryWidthAndColumn, PerspectiveSpansMatch) {
    const auto level = static_cast<VectorLevel>(GetParam());
    if (level > bestVectorLevel()) GTEST_SKIP() << "this processor lacks the level";
    ASSERT_EQ(setVectorLevel(level), level);
    Rng rng(41);
    for (const SpanEntry& entry : spanRoutineTable) {
        if (entry.kind != SPAN_PERSP || sideLog2(entry.name) != 6) continue;
        const Kind kind = kindOf(entry.name);
        TestTexture texture(6);
        ASSERT_TRUE(matchesAtEveryWidthAndColumn(entry, texture, kind, rng));
    }
}

// w leaving the reciprocal's fast range (below 128, not positive, or
// wrapping past 2^31) at every width, so that the lanes to redo fall in
// every place of the four and eight exact values computed at once.
TEST_P(EveryWidthAndColumn, PerspectiveSpansMatchAtExtremeWAtEveryWidth) {
    const auto level = static_cast<VectorLevel>(GetParam());
    if (level > bestVectorLevel()) GTEST_SKIP() << "this processor lacks the level";
    ASSERT_EQ(setVectorLevel(level), level);
    static const int32_t ends[][2] = {
        {100, 300}, {127, 129}, {300, 1}, {0, 5000}, {-5, 400}, {400, -400}, {0x7FFFFF00, 0x7FFFFFFF},
        {0x7FFFFFF0, -0x7FFFFFF0}, {2147244147, static_cast<int32_t>(2147244147u + 240100u)},
    };
    Rng rng(43);
    for (const SpanEntry& entry : spanRoutineTable) {
        if (entry.kind != SPAN_PERSP || sideLog2(entry.name) != 7) continue;
        TestTexture texture(7);
        for (const auto& end : ends) {
            for (int32_t width = 1; width <= 240; ++width) {
                const int32_t a[6] = {end[0], range(rng, INT32_MIN, INT32_MAX), range(rng, INT32_MIN, INT32_MAX),
                                      end[1], range(rng, INT32_MIN, INT32_MAX), range(rng, INT32_MIN, INT32_MAX)};
                for (int32_t startColumn : {10, 13}) {
                    ASSERT_TRUE(matchesModel(entry, texture, width, startColumn, static_cast<uint32_t>(width) & 1, a, rng));
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(VectorLevels, EveryWidthAndColumn,
                         ::testing::Values(VECTOR_PLAIN, VECTOR_SSE2, VECTOR_AVX2));

TEST_F(SpanTest, VectorLevelIsCappedAtTheBest) {
    EXPECT_EQ(vectorLevel(), bestVectorLevel());
    EXPECT_EQ(setVectorLevel(VECTOR_PLAIN), VECTOR_PLAIN);
    EXPECT_EQ(vectorLevel(), VECTOR_PLAIN);
    EXPECT_EQ(setVectorLevel(VECTOR_AVX2), bestVectorLevel());
    EXPECT_EQ(vectorLevel(), bestVectorLevel());
}

TEST_F(SpanTest, WidthOneDrawsOnlyItsStartPixelWithTheStartValues) {
    TestTexture texture(6);
    std::vector<uint16_t> colour(16, 0xAAAA), depth(16, DEPTH_EMPTY);
    spanAffineZ64(colour.data(), depth.data(), texture.get(), 5 << 16, 1, 3 * ONE, 40 * ONE, 2 * ONE, 50 * ONE, ONE, 9 * ONE);
    for (int32_t x = 0; x < 16; ++x) {
        if (x == 5) {
            EXPECT_EQ(colour[x], (2 << 6) | 3);
            EXPECT_EQ(depth[x], ONE >> 9);
        } else {
            EXPECT_EQ(colour[x], 0xAAAA) << x;
            EXPECT_EQ(depth[x], DEPTH_EMPTY) << x;
        }
    }
}

TEST_F(SpanTest, AffineSpanReadsTexelColumnsInOrderAndRepeats) {
    TestTexture texture(5);
    std::vector<uint16_t> colour(40), depth(40);
    spanAffine32(colour.data(), depth.data(), texture.get(), 0, 16, 0, 0x100000, 0, 0, ONE, ONE);
    for (int32_t x = 0; x < 16; ++x) EXPECT_EQ(colour[x], x);
    // 33.0 on a side of 32 is column 1 again; 34.5 rows down is row 2.
    spanAffine32(colour.data(), depth.data(), texture.get(), 20 << 16, 1, 0x210000, 0, 0x228000, 0, ONE, ONE);
    EXPECT_EQ(colour[20], (2 << 5) | 1);
}

TEST_F(SpanTest, DepthTestedSpansDrawOnlyNearerPixels) {
    TestTexture texture(7);
    // Over empty cells every pixel is drawn and stores z >> 9.
    std::vector<uint16_t> colour(64, 0), depth(64, DEPTH_EMPTY);
    spanAffineZ128(colour.data(), depth.data(), texture.get(), 0, 32, 0, 32 * ONE, 0, 0, 0x10000, 0x30000);
    for (int32_t x = 0; x < 32; ++x) {
        EXPECT_EQ(colour[x], x) << x;
        EXPECT_EQ(depth[x], (0x10000 + x * 0x1000) >> 9) << x;
    }
    // Cells nearer than the span keep their pixels and values.
    std::vector<uint16_t> nearColour(64, 0x5555), nearDepth(64, 0x40);
    spanAffineZ128(nearColour.data(), nearDepth.data(), texture.get(), 0, 32, 0, 32 * ONE, 0, 0, 0x10000, 0x30000);
    spanPerspZ128(nearColour.data(), nearDepth.data(), texture.get(), 0, 32, 0x200000, 0, 0, 0x100000, 0, 0);
    EXPECT_EQ(nearColour, std::vector<uint16_t>(64, 0x5555));
    EXPECT_EQ(nearDepth, std::vector<uint16_t>(64, 0x40));
    // A depth of 0x10000 or more never passes, even over an empty cell.
    std::vector<uint16_t> farColour(8, 0x1111), farDepth(8, DEPTH_EMPTY);
    spanAffineZ128(farColour.data(), farDepth.data(), texture.get(), 0, 8, 0, 0, 0, 0, 0x2000000, 0x2000000);
    EXPECT_EQ(farColour, std::vector<uint16_t>(8, 0x1111));
    // Without the test the pixel is written with the low 16 bits.
    spanAffine128(farColour.data(), farDepth.data(), texture.get(), 0, 1, 0, 0, 0, 0, 0x2000000 + (5 << 9), 0);
    EXPECT_EQ(farDepth[0], 5);
    EXPECT_EQ(farColour[0], 0);
}

namespace {

// The dither offset each pixel of an 8-pixel span gets, found by moving a
// constant u across one texel boundary in steps of 1/8 texel.
std::vector<uint32_t> ditherOffsetsSeen(int32_t column, uint32_t parity) {
    TestTexture texture(5);
    std::vector<uint32_t> offsets(8, 0xFFFFFFFF);
    for (int32_t base = 0x10000; base >= 0; base -= 0x2000) {
        std::vector<uint16_t> colour(40), depth(40);
        ditherRowParity = parity;
        spanAffineDither32(colour.data(), depth.data(), texture.get(), column << 16, 8, base, base, 0, 0, ONE, ONE);
        for (int32_t i = 0; i < 8; ++i) {
            if (colour[column + i] == 1) offsets[i] = static_cast<uint32_t>(0x10000 - base);
        }
    }
    return offsets;
}

}  // namespace

TEST_F(SpanTest, DitherOffsetsFollowRowAndColumnParity) {
    struct Case {
        int32_t column;
        uint32_t parity;
        uint32_t even, odd;
    };
    const Case cases[] = {
        {10, 0, 0x4000, 0x2000},
        {10, 1, 0x2000, 0x8000},
        {11, 0, 0x6000, 0x0000},
        {11, 1, 0x4000, 0x6000},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> seen = ditherOffsetsSeen(c.column, c.parity);
        for (int32_t i = 0; i < 8; ++i) {
            EXPECT_EQ(seen[i], (i % 2 == 0) ? c.even : c.odd) << "column " << c.column << " parity " << c.parity << " pixel " << i;
        }
    }
}

TEST_F(SpanTest, TintKeepsMaskedBitsAndNeverWritesDepth) {
    TestTexture texture(6);
    std::vector<uint16_t> colour(20, 0x1234), depth(20, DEPTH_EMPTY);
    depth[3] = 0x10;  // nearer than the tint: left alone
    spanTint64(colour.data(), depth.data(), texture.get(), 0, 10, ONE, ONE, 0, 0xF800);
    for (int32_t x = 0; x < 10; ++x) EXPECT_EQ(colour[x], x == 3 ? 0x1234 : 0xF800) << x;
    EXPECT_EQ(colour[10], 0x1234);
    spanTint32(colour.data(), depth.data(), texture.get(), 10 << 16, 5, ONE, ONE, 0x07FF, 0xF800);
    for (int32_t x = 10; x < 15; ++x) EXPECT_EQ(colour[x], 0xF800 | (0x1234 & 0x07FF)) << x;
    for (int32_t x = 0; x < 20; ++x) EXPECT_EQ(depth[x], x == 3 ? 0x10 : DEPTH_EMPTY) << x;
}

// The depth test at its edges, where the random rows rarely land: cells
// one below, equal to and one above the pixel's own z >> 9, depths at and
// past 0x10000 (which no cell can beat, not even a cell holding their low bits), z wrapping below zero, and masks
// that keep nothing or everything, at every level, width and start column.
TEST_F(SpanTest, TintDepthEdgesMatchThePixelRule) {
    TestTexture texture(6);
    const int32_t ends[][2] = {{0x2000, 0x1FFFFFF}, {0x1FFFFFF, 0x2000},      {0x1FF0000, 0x2010000},
                               {0x2000000, 0x7FFFFFFF}, {0x100, -0x100000}, {0, 0}, {-1, -1}};
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 64; ++w) widths.push_back(w);
    widths.insert(widths.end(), {200, 255});
    for (int l = VECTOR_PLAIN; l <= bestVectorLevel(); ++l) {
        ASSERT_EQ(setVectorLevel(static_cast<VectorLevel>(l)), l);
        for (const auto& e : ends) {
            for (int32_t width : widths) {
                const int32_t r = reciprocalTable[width];
                const uint32_t dz = static_cast<uint32_t>(step(e[0], e[1], r));
                for (int32_t column = 0; column < 4; ++column) {
                    for (int32_t pattern = 0; pattern < 7; ++pattern) {
                        for (uint16_t mask : {uint16_t{0}, uint16_t{0xFFFF}, uint16_t{0x07E0}}) {
                            std::vector<uint16_t> colour(300), depth(300, 0x5A5A);
                            for (size_t x = 0; x < colour.size(); ++x) colour[x] = static_cast<uint16_t>(x * 40503u);
                            std::vector<uint16_t> want = colour;
                            uint32_t z = static_cast<uint32_t>(e[0]);
                            for (int32_t i = 0; i < width; ++i, z += dz) {
                                const uint32_t d = z >> 9;
                                // Pattern 6 puts d's low bits in the cell, which a
                                // depth of 0x10000 or more must still not beat.
                                const int32_t offset = pattern < 3 ? (i + pattern) % 3 - 1 : pattern - 4;
                                const int64_t cell = pattern == 6 ? d & 0xFFFF
                                                                  : std::clamp<int64_t>(int64_t{d} + offset, 0, 0xFFFF);
                                uint16_t& c = want[column + i];
                                depth[column + i] = static_cast<uint16_t>(cell);
                                if (d < cell) c = static_cast<uint16_t>(0xA5C3 | (c & mask));
                            }
                            const std::vector<uint16_t> wantDepth = depth;
                            spanTint64(colour.data(), depth.data(), texture.get(), (column << 16) | 0x1234, width, e[0],
                                       e[1], mask, 0xA5C3);
                            ASSERT_EQ(colour, want) << "level " << l << " ends " << e[0] << " " << e[1] << " width "
                                                    << width << " column " << column << " pattern " << pattern
                                                    << " mask " << mask;
                            ASSERT_EQ(depth, wantDepth);
                        }
                    }
                }
            }
        }
    }
}

TEST_F(SpanTest, ReciprocalAndLeadingZeros) {
    EXPECT_EQ(fixedReciprocal(0x200000), 0xFFFF);
    EXPECT_EQ(fixedReciprocal(0x100000), 0x1FFFF);
    EXPECT_EQ(countLeadingZeros(0x40000000), 0);
    EXPECT_EQ(countLeadingZeros(1), 30);
    EXPECT_EQ(countLeadingZeros(0x80000000u), 1);
    EXPECT_EQ(countLeadingZeros(0), 31);
    // Every positive input against the steps written out with their
    // 32-bit truncations.
    auto model = [](int32_t a) {
        auto m = [](int32_t x, int32_t y) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(int64_t{x} * y >> 16))); };
        const int32_t n = countLeadingZeros(static_cast<uint32_t>(a));
        const int32_t s = static_cast<int32_t>(3u << n);
        int32_t e = m(s, a), x = m(s, 0x200000);
        for (int i = 0; i < 3; ++i) {
            const int32_t t = static_cast<int32_t>(0x20000u - static_cast<uint32_t>(e));
            x = m(t, x);
            e = m(t, e);
        }
        return m(static_cast<int32_t>(0x20000u - static_cast<uint32_t>(e)), x);
    };
    std::mt19937 rng(7);
    for (int32_t i = 0; i < 200000; ++i) {
        int32_t a = i < 5000 ? i + 1 : static_cast<int32_t>(rng() >> (1 + rng() % 31));
        if (i >= 5000 && i < 5060) a = (1 << ((i - 5000) / 2 + 1)) - 1 + (i & 1) * 2;  // 2^k - 1 and 2^k + 1
        if (a <= 0) continue;
        ASSERT_EQ(fixedReciprocal(a), model(a)) << a;
    }
    // Over the depths a view meets, z' stays within 0.1% of 2^37 / w.
    for (int64_t z = 0x2000; z < 0x4000000; z = z * 5 / 4) {
        const int32_t w = static_cast<int32_t>((int64_t{32} << 32) / z);
        const int64_t got = fixedReciprocal(w);
        EXPECT_NEAR(static_cast<double>(got), static_cast<double>(z), static_cast<double>(z) / 1000 + 2) << z;
    }
}

// Every input from 128 on, where the spans take the reciprocal's quick
// form, against the steps written out with their 32-bit truncations. The
// written-out steps read a only through n and e = m(3 << n, a), so they are
// worked out once for each run of inputs sharing the two; the inputs are
// split among a few threads to keep the test short.
TEST_F(SpanTest, ReciprocalMatchesItsStepsForEveryInputFrom128) {
    auto m = [](int64_t x, int64_t y) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(x * y >> 16))); };
    auto fromSteps = [&](int32_t n, int32_t e) {
        int32_t x = m(static_cast<int32_t>(3u << n), 0x200000);
        for (int i = 0; i < 3; ++i) {
            const int32_t t = static_cast<int32_t>(0x20000u - static_cast<uint32_t>(e));
            x = m(t, x);
            e = m(t, e);
        }
        return m(static_cast<int32_t>(0x20000u - static_cast<uint32_t>(e)), x);
    };
    constexpr int32_t parts = 8;
    std::atomic<int64_t> mismatches{0};
    std::atomic<int64_t> firstBad{-1};
    std::vector<std::thread> threads;
    for (int32_t part = 0; part < parts; ++part) {
        threads.emplace_back([&, part] {
            const int64_t lo = 128 + (int64_t{INT32_MAX} - 127) * part / parts;
            const int64_t hi = 128 + (int64_t{INT32_MAX} - 127) * (part + 1) / parts;
            int32_t lastN = -1, lastE = -1, want = 0;
            int64_t bad = 0;
            for (int64_t a = lo; a < hi; ++a) {
                const int32_t n = countLeadingZeros(static_cast<uint32_t>(a));
                const int32_t e = m(static_cast<int32_t>(3u << n), a);
                if (n != lastN || e != lastE) {
                    lastN = n;
                    lastE = e;
                    want = fromSteps(n, e);
                }
                if (fixedReciprocal(static_cast<int32_t>(a)) != want && bad++ == 0) {
                    int64_t none = -1;
                    firstBad.compare_exchange_strong(none, a);
                }
            }
            mismatches += bad;
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(mismatches.load(), 0) << "first at " << firstBad.load();
}

// What the fills call straight draws what the named routine draws, at
// every level; an unknown side has none.
TEST_F(SpanTest, LevelRoutineDrawsAsTheNamedOne) {
    for (VectorLevel level : vectorLevels()) {
        ASSERT_EQ(setVectorLevel(level), level);
        Rng rng(77);
        for (const SpanEntry& entry : spanRoutineTable) {
            if (entry.kind != SPAN_PERSP) continue;
            const Kind kind = kindOf(entry.name);
            const PerspSpan straight = perspSpanForLevel(sideLog2(entry.name), kind.z, kind.dither);
            const PerspRowsSpan rows = perspRowsSpanForLevel(sideLog2(entry.name), kind.z, kind.dither);
            ASSERT_NE(straight, nullptr) << entry.name;
            ASSERT_NE(rows, nullptr) << entry.name;
            TestTexture texture(sideLog2(entry.name));
            for (int32_t width : {3, 29, 200}) {
                int32_t a[6];
                randomEnds(kind, rng, a);
                std::vector<uint16_t> colour(260, 0x1234), depth(260, 0x8000);
                std::vector<uint16_t> wantColour = colour, wantDepth = depth;
                entry.persp(wantColour.data(), wantDepth.data(), texture.get(), 7 << 16, width, a[0], a[1], a[2], a[3],
                            a[4], a[5]);
                straight(colour.data(), depth.data(), texture.get(), 7 << 16, width, a[0], a[1], a[2], a[3], a[4], a[5]);
                EXPECT_EQ(colour, wantColour) << entry.name << " level " << level << " width " << width;
                EXPECT_EQ(depth, wantDepth) << entry.name << " level " << level << " width " << width;
                // The rows form, as the fills call it: the same span as the
                // second of two rows 260 cells apart, each at its own parity
                // (the end's x is not read).
                std::vector<uint16_t> rowColour(520, 0x1234), rowDepth(520, 0x8000);
                const uint32_t parity = ditherRowParity;
                const SpanRow two[2] = {{{3 << 16, a[0], a[1], a[2]}, {-1, a[3], a[4], a[5]}, rowColour.data(),
                                         rowDepth.data(), width, parity ^ 1},
                                        {{7 << 16, a[0], a[1], a[2]}, {-1, a[3], a[4], a[5]}, rowColour.data() + 260,
                                         rowDepth.data() + 260, width, parity}};
                rows(texture.get(), two, 2);
                ditherRowParity = parity;
                EXPECT_TRUE(std::equal(wantColour.begin(), wantColour.end(), rowColour.begin() + 260))
                    << entry.name << " level " << level << " width " << width;
                EXPECT_TRUE(std::equal(wantDepth.begin(), wantDepth.end(), rowDepth.begin() + 260))
                    << entry.name << " level " << level << " width " << width;
            }
        }
    }
    EXPECT_EQ(perspSpanForLevel(4, false, false), nullptr);
    EXPECT_EQ(perspSpanForLevel(9, true, true), nullptr);
    EXPECT_EQ(perspRowsSpanForLevel(4, false, false), nullptr);
}

TEST_F(SpanTest, RoutinesAreFoundByName) {
    ASSERT_NE(findSpanRoutine("spanAffineZ128"), nullptr);
    EXPECT_EQ(findSpanRoutine("spanAffineZ128")->affine, &spanAffineZ128);
    EXPECT_EQ(findSpanRoutine("spanPerspDitherZ32")->persp, &spanPerspDitherZ32);
    EXPECT_EQ(findSpanRoutine("spanTint256")->tint, &spanTint256);
    EXPECT_EQ(findSpanRoutine("spanNothing"), nullptr);
}
