// The shared edge walk of the fill routines: which rows and columns a
// polygon covers, the 241-pixel abort, texture sizes, dither parity per
// polygon, depth and tint.
#include <gtest/gtest.h>

#include "engine/render3d/fill_routines.h"
#include "engine/render3d/span_routines.h"
#include "tests/render3d/render_test_util.h"

using namespace rtest;

namespace {

uint16_t white(uint32_t) { return 0xFFFF; }

class FillTest : public ::testing::Test {
protected:
    void SetUp() override { ensureTables(); }
};

}  // namespace

TEST_F(FillTest, TriangleCoversTopRowToRowBeforeBottom) {
    TestTexture texture(5, white);
    struct Case {
        const char* name;
        TestPolygon polygon;
        int32_t row5Last;
    };
    // Listed one way the first row is the backward case (B left of A):
    // -n pixels from B. The other way round it is n + 1 pixels from A.
    Case cases[] = {
        {"front", TestPolygon({{10, 5}, {15, 15}, {20, 5}}, texture.get()), 19},
        {"back", TestPolygon({{10, 5}, {20, 5}, {15, 15}}, texture.get()), 20},
    };
    for (Case& c : cases) {
        TestTarget target(32, 20);
        const int32_t pixels = fillAffine(&c.polygon.polygon, &target.target);
        EXPECT_EQ(target.rowExtent(5), std::make_pair(10, c.row5Last)) << c.name;
        for (int32_t y = 0; y < 20; ++y) {
            const bool drawn = target.rowExtent(y).first >= 0;
            EXPECT_EQ(drawn, y >= 5 && y <= 14) << c.name << " row " << y;
        }
        int32_t counted = 0;
        for (uint16_t p : target.colour) counted += p != 0;
        EXPECT_EQ(pixels, counted) << c.name;
    }
}

TEST_F(FillTest, FlatOrDegeneratePolygonsDrawNothing) {
    TestTexture texture(5, white);
    TestTarget target(32, 20);
    TestPolygon flat({{3, 7}, {12, 7}, {25, 7}}, texture.get());
    EXPECT_EQ(fillAffine(&flat.polygon, &target.target), 0);
    // A 16 x 16 texture is no size the spans know: the rows are walked but
    // nothing is drawn.
    TestTexture small(4, white);
    TestPolygon tri({{10, 5}, {15, 15}, {20, 5}}, small.get());
    for (int32_t i = 0; i < 9; ++i) fillRoutines[i](&tri.polygon, &target.target);
    for (uint16_t p : target.colour) ASSERT_EQ(p, 0);
}

TEST_F(FillTest, QuadEdgesMoveOnPastVerticesOnTheSameRow) {
    TestTexture texture(5, white);
    TestTarget target(40, 30);
    // Top edge and a vertex partway down each side.
    TestPolygon quad({{5, 2}, {2, 12}, {8, 25}, {30, 12}, {25, 2}}, texture.get());
    fillAffine(&quad.polygon, &target.target);
    EXPECT_EQ(target.rowExtent(1).first, -1);
    EXPECT_EQ(target.rowExtent(2).first, 5);
    EXPECT_EQ(target.rowExtent(12).first, 2);
    EXPECT_EQ(target.rowExtent(24).first >= 0, true);
    EXPECT_EQ(target.rowExtent(25).first, -1);
    for (int32_t y = 2; y < 25; ++y) {
        const auto e = target.rowExtent(y);
        // Rows are solid between their ends.
        for (int32_t x = e.first; x <= e.second; ++x) ASSERT_NE(target.at(x, y), 0) << x << "," << y;
    }
}

TEST_F(FillTest, RowWiderThan240PixelsEndsThePolygon) {
    TestTexture texture(5, white);
    TestTarget target(320, 40);
    // Widens by just under 10 pixels a row (row 0 has none): row 24 would
    // need 240 pixels from its left edge, which ends the polygon there.
    TestPolygon tri({{0, 0}, {0, 30}, {300, 30}}, texture.get());
    fillAffine(&tri.polygon, &target.target);
    for (int32_t y = 0; y < 40; ++y) {
        const auto e = target.rowExtent(y);
        EXPECT_EQ(e.first >= 0, y >= 1 && y <= 23) << y;
        if (e.first >= 0) {
            EXPECT_LE(e.second - e.first + 1, 240) << y;
        }
    }
    EXPECT_EQ(target.rowExtent(23).second, 229);
}

TEST_F(FillTest, DitheredPolygonsStartWithTheirOwnTopRowParity) {
    TestTexture texture(5);
    TestPolygon tri({{10, 4, 0x8000, 0x8000}, {12, 12, 0x8000, 0x8000}, {20, 4, 0x8000, 0x8000}}, texture.get());
    TestTarget a(32, 16), b(32, 16);
    ditherRowParity = 0;
    fillAffineDither(&tri.polygon, &a.target);
    ditherRowParity = 1;
    fillAffineDither(&tri.polygon, &b.target);
    EXPECT_EQ(a.colour, b.colour);
    // Row 4 (even) uses the even-row offsets: the same as one span drawn
    // with parity 0.
    std::vector<uint16_t> row(32), depth(32);
    ditherRowParity = 0;
    spanAffineDither32(row.data(), depth.data(), texture.get(), 10 << 16, 10, 0x8000, 0x8000, 0x8000, 0x8000, ONE, ONE);
    for (int32_t x = 10; x < 20; ++x) EXPECT_EQ(a.at(x, 4), row[x]) << x;
    // The pattern really differs between row parities.
    std::vector<uint16_t> odd(32), oddDepth(32);
    ditherRowParity = 1;
    spanAffineDither32(odd.data(), oddDepth.data(), texture.get(), 10 << 16, 10, 0x8000, 0x8000, 0x8000, 0x8000, ONE, ONE);
    EXPECT_NE(row, odd);
}

TEST_F(FillTest, DepthTestKeepsTheNearerPolygonInEitherOrder) {
    TestTexture red(5, [](uint32_t) -> uint16_t { return 0xF800; });
    TestTexture blue(5, [](uint32_t) -> uint16_t { return 0x001F; });
    TestPolygon nearTri({{4, 2, 0, 0, 2 * ONE}, {10, 14, 0, 0, 2 * ONE}, {16, 2, 0, 0, 2 * ONE}}, red.get());
    TestPolygon farTri({{4, 2, 0, 0, 5 * ONE}, {10, 14, 0, 0, 5 * ONE}, {16, 2, 0, 0, 5 * ONE}}, blue.get());
    for (FillRoutine fill : {fillAffineZ, fillPerspZ, fillAffineDitherZ, fillPerspDitherZ}) {
        TestTarget one(20, 16), two(20, 16);
        fill(&nearTri.polygon, &one.target);
        fill(&farTri.polygon, &one.target);
        fill(&farTri.polygon, &two.target);
        fill(&nearTri.polygon, &two.target);
        EXPECT_EQ(one.at(10, 5), 0xF800);
        EXPECT_EQ(two.at(10, 5), 0xF800);
        EXPECT_EQ(one.colour, two.colour);
        EXPECT_NEAR(one.depthAt(10, 5), (2 * ONE) >> 9, 1);  // the perspective z is approximate
    }
    // Without the test the later polygon wins and writes its depth.
    TestTarget plain(20, 16);
    fillAffine(&nearTri.polygon, &plain.target);
    fillPersp(&farTri.polygon, &plain.target);
    EXPECT_EQ(plain.at(10, 5), 0x001F);
    EXPECT_NEAR(plain.depthAt(10, 5), (5 * ONE) >> 9, 1);
}

TEST_F(FillTest, PerspectiveFillWritesItsVertexTerms) {
    TestTexture texture(6);
    TestPolygon tri({{4, 2, 3 * ONE, 5 * ONE, ONE}, {10, 14, 0, 0, 2 * ONE}, {16, 2, 0, 0, ONE / 2}}, texture.get());
    TestTarget target(20, 16);
    fillPerspZ(&tri.polygon, &target.target);
    EXPECT_EQ(tri.polygon.vertices[0].w, 0x200000);
    EXPECT_EQ(tri.polygon.vertices[0].uw, 3 * 0x200000);
    EXPECT_EQ(tri.polygon.vertices[0].vw, 5 * 0x200000);
    EXPECT_EQ(tri.polygon.vertices[1].w, 0x100000);
    EXPECT_EQ(tri.polygon.vertices[2].w, 0x400000);
}

TEST_F(FillTest, TintOverlayTestsDepthButLeavesIt) {
    TestTexture texture(7);
    TestTarget target(20, 16, 0x1234);
    target.depthAt(10, 6) = 0x10;  // something nearer
    TestPolygon tri({{4, 2, 0, 0, ONE}, {10, 14, 0, 0, ONE}, {16, 2, 0, 0, ONE}}, texture.get());
    tri.polygon.tintMask = 0;
    tri.polygon.tintColour = 0xF800;
    const std::vector<uint16_t> depthBefore = target.depth;
    EXPECT_GT(fillTint(&tri.polygon, &target.target), 0);
    EXPECT_EQ(target.at(10, 5), 0xF800);
    EXPECT_EQ(target.at(10, 6), 0x1234);
    EXPECT_EQ(target.at(1, 1), 0x1234);
    EXPECT_EQ(target.depth, depthBefore);
}

TEST_F(FillTest, TableHoldsTheNineRoutinesAndNothingElse) {
    const FillRoutine expected[9] = {fillAffine, fillAffineDither, fillPersp, fillPerspDither, fillAffineZ,
                                     fillAffineDitherZ, fillPerspZ, fillPerspDitherZ, fillTint};
    for (int32_t i = 0; i < 32; ++i) EXPECT_EQ(fillRoutines[i], i < 9 ? expected[i] : nullptr) << i;
    EXPECT_EQ(fillRoutines[FILL_DEPTH_TEST | FILL_PERSPECTIVE | FILL_DITHER], fillPerspDitherZ);
    EXPECT_EQ(fillRoutines[FILL_TINT], fillTint);
}

TEST_F(FillTest, PolygonTallerThanTheReciprocalTableIsStillWalkedExactly) {
    TestTexture texture(5, white);
    TestTarget target(240, 300);
    // 290 rows: a segment height past the 256-entry table.
    TestPolygon tri({{10, 0}, {10, 290}, {200, 290}}, texture.get());
    fillAffine(&tri.polygon, &target.target);
    for (int32_t y = 0; y < 300; ++y) {
        const auto e = target.rowExtent(y);
        if (y >= 1 && y < 290) {
            EXPECT_EQ(e.first, 10) << y;
            // The right edge runs 190 columns over 290 rows.
            EXPECT_NEAR(e.second, 10 + y * 190 / 290, 1) << y;
        } else if (y >= 290) {
            EXPECT_EQ(e.first, -1) << y;
        }
    }
}

// A perspective polygon taller than the rows a fill hands its span routine
// at once: each row is the span the named routine draws with that row's
// dither parity, and the parity left after the fill is the one the walk
// reached (the undithered fills leave it). The quad's left and right edges keep their values down the
// rows, so every row runs between the same ends.
TEST_F(FillTest, TallPerspectivePolygonRowsAreTheNamedSpans) {
    struct Case {
        FillRoutine fill;
        PerspSpan span;
        uint16_t depthFill;
        bool dither;
    };
    const Case cases[] = {{fillPersp, spanPersp64, 0x1000, false},
                          {fillPerspDither, spanPerspDither64, 0x1000, true},
                          {fillPerspZ, spanPerspZ64, 0x2300, false},
                          {fillPerspDitherZ, spanPerspDitherZ64, 0x2300, true}};
    TestTexture texture(6);
    const VectorLevel before = vectorLevel();
    for (int l = VECTOR_PLAIN; l <= bestVectorLevel(); ++l) {
        setVectorLevel(static_cast<VectorLevel>(l));
        for (const Case& c : cases) {
            // Rows 1 to 150, 31 pixels from column 9; z from 1.0 to 5.0
            // across, so the depth test passes on part of each row.
            TestPolygon quad({{9, 1, 0, 3 * ONE, ONE}, {9, 151, 0, 3 * ONE, ONE}, {40, 151, 29 * ONE, 40 * ONE, 5 * ONE},
                              {40, 1, 29 * ONE, 40 * ONE, 5 * ONE}},
                             texture.get());
            TestTarget target(48, 160, 0x0421, c.depthFill);
            ditherRowParity = 0;
            c.fill(&quad.polygon, &target.target);
            // Flipped after each of the 150 rows from the top row's parity.
            EXPECT_EQ(ditherRowParity, c.dither ? 1u : 0u) << "level " << l;
            const PolygonVertex& from = quad.polygon.vertices[0];
            const PolygonVertex& to = quad.polygon.vertices[3];
            for (int32_t y = 0; y < 160; ++y) {
                std::vector<uint16_t> colour(48, 0x0421), depth(48, c.depthFill);
                if (y >= 1 && y < 151) {
                    ditherRowParity = static_cast<uint32_t>(y) & 1;
                    c.span(colour.data(), depth.data(), texture.get(), 9 << 16, 31, from.w, from.uw, from.vw, to.w, to.uw,
                           to.vw);
                }
                for (int32_t x = 0; x < 48; ++x) {
                    ASSERT_EQ(target.at(x, y), colour[x]) << "level " << l << " case " << (&c - cases) << " at " << x << ", " << y;
                    ASSERT_EQ(target.depthAt(x, y), depth[x]) << "level " << l << " case " << (&c - cases) << " at " << x << ", " << y;
                }
            }
        }
    }
    setVectorLevel(before);
}
