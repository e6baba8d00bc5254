// The renderer's set-up constants, projection and clamping, the sphere
// test, clipping against each plane, duplicate removal and the frame-start
// clear.
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "engine/render3d/renderer.h"
#include "tests/render3d/render_test_util.h"

using namespace rtest;

namespace {

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureTables();
        race = std::make_unique<Renderer>(45, 225, 0, 240, 240, 16);
    }

    ScreenVertex* vertexAt(int32_t x, int32_t y, int32_t z) {
        ScreenVertex* v = race->newVertex();
        *v = {x, y, z, 0, 0, 0};
        return v;
    }

    // A polygon over new pool vertices, with u running 0, 1, 2... texels.
    ScreenPolygon polygonOf(std::initializer_list<Vec3> points) {
        ScreenPolygon p{};
        p.count = 0;
        for (const Vec3& point : points) {
            PolygonVertex& pv = p.vertices[p.count];
            pv.vertex = vertexAt(point.x, point.y, point.z);
            pv.u = p.count * ONE;
            pv.v = 0;
            ++p.count;
        }
        return p;
    }

    std::unique_ptr<Renderer> race;
};

}  // namespace

TEST_F(RendererTest, SetupOfTheRaceView) {
    EXPECT_EQ(race->centreX, 120);
    EXPECT_EQ(race->centreY, 135);
    EXPECT_EQ(race->slopeX, 49971);
    EXPECT_EQ(race->slopeY, 37683);
    EXPECT_EQ(race->nearZ, DEFAULT_NEAR_Z);
    EXPECT_EQ(race->target.pitch, 240);
    EXPECT_EQ(race->target.colourBuffer, nullptr);
    ASSERT_NE(race->target.depthBuffer, nullptr);
    EXPECT_EQ(race->target.rect[0], 0);
    EXPECT_EQ(race->target.rect[1], 45);
    EXPECT_EQ(race->target.rect[2], 240);
    EXPECT_EQ(race->target.rect[3], 225);
    // A second set-up after the edges change replaces the buffer.
    race->viewBottom = 285;
    race->setup(240, 16);
    EXPECT_EQ(race->centreY, 165);
    race->target.depthBuffer[240 * 285 - 1] = 0;  // the new buffer holds all rows
}

TEST_F(RendererTest, ProjectionAndClamping) {
    struct Case {
        Vec3 camera;
        int32_t x, y, clampedX, clampedY;
    };
    const Case cases[] = {
        {{0, 0, ONE}, 120, 135, 120, 135},
        {{ONE, 0, ONE}, 280, 135, 239, 135},
        {{-ONE, 0, ONE}, -39, 135, 0, 135},
        {{0, ONE / 2, ONE}, 120, 215, 120, 215},
        {{0, ONE, ONE}, 120, 295, 120, 224},
        {{0, -ONE, 2 * ONE}, 120, 56, 120, 56},  // -79.75 truncates toward zero
        {{0, -ONE, ONE}, 120, -24, 120, 45},
        {{ONE / 4, ONE / 8, 4 * ONE}, 130, 140, 130, 140},
    };
    for (const Case& c : cases) {
        ScreenVertex v{c.camera.x, c.camera.y, c.camera.z, 0, 0, 0};
        project(race.get(), &v);
        EXPECT_EQ(v.screenX, c.x) << c.camera.x << "," << c.camera.y << "," << c.camera.z;
        EXPECT_EQ(v.screenY, c.y) << c.camera.x << "," << c.camera.y << "," << c.camera.z;
        EXPECT_EQ(v.projected, 0);
        projectClamped(race.get(), &v);
        EXPECT_EQ(v.screenX, c.clampedX);
        EXPECT_EQ(v.screenY, c.clampedY);
        EXPECT_EQ(v.projected & 1, 1);
    }
}

TEST_F(RendererTest, VertexAtOrBehindTheCameraProjectsWithoutDividingByZero) {
    for (int32_t z : {0, 15, -ONE}) {
        ScreenVertex v{ONE, -ONE, z, 0, 0, 0};
        projectClamped(race.get(), &v);
        EXPECT_GE(v.screenX, 0);
        EXPECT_LT(v.screenX, 240);
        EXPECT_GE(v.screenY, 45);
        EXPECT_LT(v.screenY, 225);
    }
}

TEST_F(RendererTest, SphereTestInsideOutsideAndStraddling) {
    const int32_t r = ONE / 2;
    // Ahead in the middle: inside every plane.
    EXPECT_TRUE(sphereInsideFrustum({0, 0, 10 * ONE}, r, race.get()));
    EXPECT_TRUE(sphereInsideFrustum({0, 0, 10 * ONE}, -r, race.get()));
    // Straddling the near plane: may be visible, needs clipping.
    EXPECT_FALSE(sphereInsideFrustum({0, 0, ONE / 4}, r, race.get()));
    EXPECT_TRUE(sphereInsideFrustum({0, 0, ONE / 4}, -r, race.get()));
    // Wholly behind, or wholly right of the frustum.
    EXPECT_FALSE(sphereInsideFrustum({0, 0, -2 * ONE}, -r, race.get()));
    EXPECT_FALSE(sphereInsideFrustum({20 * ONE, 0, 10 * ONE}, -r, race.get()));
    EXPECT_FALSE(sphereInsideFrustum({-20 * ONE, 0, 10 * ONE}, -r, race.get()));
    EXPECT_FALSE(sphereInsideFrustum({0, 20 * ONE, 10 * ONE}, -r, race.get()));
    EXPECT_FALSE(sphereInsideFrustum({0, -20 * ONE, 10 * ONE}, -r, race.get()));
}

TEST_F(RendererTest, EachPlaneClipsOneOutsideVertexIntoAQuad) {
    // At depth 4 the side planes lie at x = +-3.05 and y = +-2.3.
    struct Case {
        ClipPlane plane;
        Vec3 outside;
    };
    const int32_t z = 4 * ONE;
    const Case cases[] = {
        {CLIP_NEAR, {0, 0, -ONE}},
        {CLIP_RIGHT, {6 * ONE, 0, z}},
        {CLIP_LEFT, {-6 * ONE, 0, z}},
        {CLIP_BOTTOM, {0, 5 * ONE, z}},
        {CLIP_TOP, {0, -5 * ONE, z}},
    };
    for (const Case& c : cases) {
        race->vertexCount = 0;
        ScreenPolygon in = polygonOf({{-ONE / 2, -ONE / 2, z}, c.outside, {ONE / 2, ONE / 2, z}});
        ScreenPolygon out{};
        ScreenPolygon* p = &in;
        ScreenPolygon* s = &out;
        ASSERT_TRUE(clipAgainstPlane(p, s, race.get(), c.plane)) << c.plane;
        EXPECT_EQ(p, &out);
        ASSERT_EQ(p->count, 4) << c.plane;
        EXPECT_EQ(race->vertexCount, 5);
        // Kept vertices first, from the entry on; then the two crossings.
        EXPECT_EQ(p->vertices[0].vertex, in.vertices[2].vertex);
        EXPECT_EQ(p->vertices[1].vertex, in.vertices[0].vertex);
        for (int32_t i = 2; i < 4; ++i) {
            const ScreenVertex* v = p->vertices[i].vertex;
            EXPECT_EQ(v->projected, 0);
            // The crossings lie on the plane, to within rounding.
            int64_t distance = 0;
            switch (c.plane) {
                case CLIP_NEAR: distance = v->z - race->nearZ; break;
                case CLIP_RIGHT: distance = v->x - ((int64_t{race->slopeX} * v->z) >> 16); break;
                case CLIP_LEFT: distance = v->x + ((int64_t{race->slopeX} * v->z) >> 16); break;
                case CLIP_BOTTOM: distance = v->y - ((int64_t{race->slopeY} * v->z) >> 16); break;
                case CLIP_TOP: distance = v->y + ((int64_t{race->slopeY} * v->z) >> 16); break;
            }
            EXPECT_LE(std::abs(distance), 8) << c.plane << " vertex " << i;
            // u runs 0 to 2 over the input; the crossings lie between.
            EXPECT_GT(p->vertices[i].u, 0);
            EXPECT_LT(p->vertices[i].u, 2 * ONE);
        }
    }
}

TEST_F(RendererTest, VertexOnThePlaneCountsAsOutside) {
    ScreenPolygon in = polygonOf({{-ONE, 0, ONE}, {0, 0, race->nearZ}, {ONE, 0, ONE}});
    ScreenPolygon out{};
    ScreenPolygon* p = &in;
    ScreenPolygon* s = &out;
    ASSERT_TRUE(clipAgainstPlane(p, s, race.get(), CLIP_NEAR));
    EXPECT_EQ(p->count, 4);
    // Nothing outside: the polygon is unchanged and stays where it was.
    race->vertexCount = 0;
    ScreenPolygon inside = polygonOf({{-ONE, 0, ONE}, {0, 0, race->nearZ + 1}, {ONE, 0, ONE}});
    p = &inside;
    s = &out;
    ASSERT_TRUE(clipAgainstPlane(p, s, race.get(), CLIP_NEAR));
    EXPECT_EQ(p, &inside);
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(race->vertexCount, 3);
    // Every vertex on the plane: nothing remains.
    ScreenPolygon onPlane = polygonOf({{-ONE, 0, race->nearZ}, {0, ONE, race->nearZ}, {ONE, 0, race->nearZ}});
    p = &onPlane;
    s = &out;
    EXPECT_FALSE(clipAgainstPlane(p, s, race.get(), CLIP_NEAR));
}

TEST_F(RendererTest, FrustumClipOfWhollyOutsideAndGrowingPolygons) {
    ScreenPolygon beyond = polygonOf({{10 * ONE, 0, ONE}, {11 * ONE, ONE, ONE}, {12 * ONE, 0, ONE}});
    ScreenPolygon spare{};
    ScreenPolygon* p = &beyond;
    ScreenPolygon* s = &spare;
    EXPECT_FALSE(clipPolygonToFrustum(p, s, race.get()));

    // Random quads that cross several planes never pass 10 vertices and
    // end with every vertex on or inside every plane.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int32_t> coord(-8 * ONE, 8 * ONE), depth(-2 * ONE, 6 * ONE);
    int32_t grown = 0;
    for (int32_t trial = 0; trial < 2000; ++trial) {
        race->vertexCount = 0;
        // A convex quad: a rectangle in a random plane through a random point.
        const Vec3 c{coord(rng), coord(rng), depth(rng)};
        const Vec3 a{coord(rng) / 2, coord(rng) / 2, depth(rng) / 2};
        const Vec3 b{-a.y / 2, a.x / 2, coord(rng) / 4};
        ScreenPolygon quad = polygonOf({{c.x - a.x - b.x, c.y - a.y - b.y, c.z - a.z - b.z},
                                        {c.x + a.x - b.x, c.y + a.y - b.y, c.z + a.z - b.z},
                                        {c.x + a.x + b.x, c.y + a.y + b.y, c.z + a.z + b.z},
                                        {c.x - a.x + b.x, c.y - a.y + b.y, c.z - a.z + b.z}});
        ScreenPolygon other{};
        ScreenPolygon* q = &quad;
        ScreenPolygon* o = &other;
        if (!clipPolygonToFrustum(q, o, race.get())) continue;
        ASSERT_LE(q->count, MAX_POLYGON_VERTICES);
        if (q->count > 4) ++grown;
        for (int32_t i = 0; i < q->count; ++i) {
            const ScreenVertex* v = q->vertices[i].vertex;
            EXPECT_GE(v->z, race->nearZ - 8);
            EXPECT_LE(v->x, ((int64_t{race->slopeX} * v->z) >> 16) + 16);
            EXPECT_GE(v->x, -((int64_t{race->slopeX} * v->z) >> 16) - 16);
        }
    }
    EXPECT_GT(grown, 0);
}

TEST_F(RendererTest, FullVertexPoolDropsTheFaceInsteadOfOverrunning) {
    ScreenPolygon in = polygonOf({{-ONE, 0, ONE}, {0, 0, -ONE}, {ONE, 0, ONE}});
    race->vertexCount = VERTEX_POOL_SIZE - 1;
    ScreenPolygon out{};
    ScreenPolygon* p = &in;
    ScreenPolygon* s = &out;
    EXPECT_FALSE(clipAgainstPlane(p, s, race.get(), CLIP_NEAR));
    EXPECT_EQ(race->vertexCount, VERTEX_POOL_SIZE);
    EXPECT_EQ(race->newVertex(), nullptr);
}

TEST_F(RendererTest, DuplicateScreenVerticesAreRemoved) {
    std::vector<ScreenVertex> v(5);
    auto poly = [&](std::initializer_list<std::pair<int32_t, int32_t>> points) {
        ScreenPolygon p{};
        p.count = 0;
        for (auto [x, y] : points) {
            v[p.count] = {0, 0, ONE, x, y, 1};
            p.vertices[p.count].vertex = &v[p.count];
            ++p.count;
        }
        return p;
    };
    ScreenPolygon same = poly({{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    EXPECT_FALSE(removeDuplicateVertices(&same));
    ScreenPolygon pair = poly({{0, 0}, {10, 0}, {10, 0}, {0, 10}});
    EXPECT_TRUE(removeDuplicateVertices(&pair));
    ASSERT_EQ(pair.count, 3);
    EXPECT_EQ(pair.vertices[2].vertex->screenY, 10);
    ScreenPolygon closing = poly({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
    EXPECT_TRUE(removeDuplicateVertices(&closing));
    EXPECT_EQ(closing.count, 3);
    ScreenPolygon line = poly({{0, 0}, {10, 0}, {10, 0}, {0, 0}});
    EXPECT_FALSE(removeDuplicateVertices(&line));
}

TEST_F(RendererTest, FrameStartClear) {
    for (int32_t left : {0, 10}) {
        Renderer r(20, 30, static_cast<uint16_t>(left), 200, 240, 16);
        r.flags = RENDERER_CLEAR_COLOUR;
        std::vector<uint16_t> colour(240 * 40, 0x7777);
        for (int32_t i = 0; i < 240 * 30; ++i) r.target.depthBuffer[i] = 0x1111;
        r.target.colourBuffer = colour.data();
        clearRendererBuffers(&r);
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 240; ++x) {
                const int64_t index = int64_t{y} * 240 + x;
                const bool inRun = index >= 20 * 240 + left && index < 29 * 240 + 200;
                EXPECT_EQ(r.target.depthBuffer[index], inRun ? DEPTH_EMPTY : 0x1111) << left << ": " << x << "," << y;
                const bool inRect = y >= 20 && y < 30 && x >= left && x < 200;
                const bool cleared = left == 0 ? inRun : inRect;
                EXPECT_EQ(colour[index], cleared ? 0 : 0x7777) << left << ": " << x << "," << y;
            }
        }
        // Without the flag the colour stays.
        std::fill(colour.begin(), colour.end(), 0x7777);
        r.flags = 0;
        clearRendererBuffers(&r);
        EXPECT_EQ(colour[25 * 240 + 50], 0x7777);
    }
}

TEST_F(RendererTest, CameraMatrixFromForwardAndUp) {
    // Looking along +z with up as -y (y grows downward): the identity.
    race->setCamera({0, 0, ONE}, {0, -ONE, 0});
    const int32_t identity[9] = {0x40000000, 0, 0, 0, 0x40000000, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(race->cameraMatrix.m[i], identity[i]) << i;
    // Columns: forward x up, then -up, then forward, in 2.30.
    race->setCamera({ONE, 0, 0}, {0, -ONE, 0});
    const int32_t turned[9] = {0, 0, 0x40000000, 0, 0x40000000, 0, -0x40000000, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(race->cameraMatrix.m[i], turned[i]) << i;
}
