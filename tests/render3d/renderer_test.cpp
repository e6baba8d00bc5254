// The renderer's set-up constants, projection and clamping, the sphere
// test, clipping against each plane, duplicate removal and the frame-start
// clear.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "engine/render3d/renderer.h"
#include "tests/render3d/render_test_util.h"

using namespace rtest;

namespace {

// Gives each test a fresh renderer whose view spans columns 0 to 239 and rows 45 to 224. The
// vertices the helpers make live in the renderer's own pool and polygons hold pointers to them, so
// setting vertexCount back to 0 lets later vertices overwrite the ones an earlier polygon points
// to.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureTables();
        // The arguments are top, bottom, left and right, then the pitch in pixels. Right and
        // bottom are exclusive.
        race = std::make_unique<Renderer>(45, 225, 0, 240, 240, 16);
    }

    // Takes the next slot of the pool and sets a camera space position, with the screen position
    // and projected at 0. newVertex returns null once the pool is full and the slot is written at
    // once, so callers must leave room.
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
        // The returned polygon points at the pool vertices: copying a ScreenPolygon duplicates its
        // u and v but shares the positions.
        return p;
    }

    std::unique_ptr<Renderer> race;
};

}  // namespace

TEST_F(RendererTest, SetupOfTheRaceView) {
    EXPECT_EQ(race->centreX, 120);
    EXPECT_EQ(race->centreY, 135);
    // The slopes are 16.16 ratios of x or y to depth on the side planes. 49971 / 65536 is 0.7625,
    // which at the projection's scale of 160 pixels is 122 pixels, two more than half the width;
    // 37683 gives 92 pixels against a half height of 90.
    EXPECT_EQ(race->slopeX, 49971);
    EXPECT_EQ(race->slopeY, 37683);
    EXPECT_EQ(race->nearZ, DEFAULT_NEAR_Z);
    EXPECT_EQ(race->target.pitch, 240);
    // Set-up allocates the depth buffer alone; the colour buffer stays null until a draw points it
    // at a surface.
    EXPECT_EQ(race->target.colourBuffer, nullptr);
    ASSERT_NE(race->target.depthBuffer, nullptr);
    EXPECT_EQ(race->target.rect[0], 0);
    EXPECT_EQ(race->target.rect[1], 45);
    EXPECT_EQ(race->target.rect[2], 240);
    EXPECT_EQ(race->target.rect[3], 225);
    // A second set-up after the edges change replaces the buffer.
    race->viewBottom = 285;
    // The values derived from the edges follow a changed edge only through setup: the centre
    // becomes (45 + 285) / 2 = 165.
    race->setup(240, 16);
    EXPECT_EQ(race->centreY, 165);
    // Rows count from the top of the screen, not from the view's top edge, so this index is the
    // last pixel of row 284.
    race->target.depthBuffer[240 * 285 - 1] = 0;  // the new buffer holds all rows
}

TEST_F(RendererTest, ProjectionAndClamping) {
    struct Case {
        Vec3 camera;
        int32_t x, y, clampedX, clampedY;
    };
    // The offset from the centre is about 160 pixels times x / z: ONE / 4 at depth 4 * ONE gives
    // 10, hence 130. A negative quotient falls just short of the full value and is truncated
    // toward zero before the centre is added, so -ONE at depth ONE lands on -39 and not -40.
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
        // project leaves the flag clear even though it fills in the screen position. Bit 0 is set
        // by projectClamped, so it marks positions already held within the view.
        EXPECT_EQ(v.projected, 0);
        projectClamped(race.get(), &v);
        EXPECT_EQ(v.screenX, c.clampedX);
        EXPECT_EQ(v.screenY, c.clampedY);
        EXPECT_EQ(v.projected & 1, 1);
    }
}

TEST_F(RendererTest, VertexAtOrBehindTheCameraProjectsWithoutDividingByZero) {
    // Depth 15 is positive but far below one unit, so it must be handled along with zero and
    // negative depths.
    for (int32_t z : {0, 15, -ONE}) {
        ScreenVertex v{ONE, -ONE, z, 0, 0, 0};
        projectClamped(race.get(), &v);
        // No particular position is required here, just one inside the view, since a point at or
        // behind the camera has no meaningful projection.
        EXPECT_GE(v.screenX, 0);
        EXPECT_LT(v.screenX, 240);
        EXPECT_GE(v.screenY, 45);
        EXPECT_LT(v.screenY, 225);
    }
}

// The sign of the radius chooses the question. With +r the whole sphere must be inside each plane;
// with -r the planes in effect move outward by r, and the answer is true when some of the sphere
// may be visible.
TEST_F(RendererTest, SphereTestInsideOutsideAndStraddling) {
    const int32_t r = ONE / 2;
    // Ahead in the middle: inside every plane.
    EXPECT_TRUE(sphereInsideFrustum({0, 0, 10 * ONE}, r, race.get()));
    EXPECT_TRUE(sphereInsideFrustum({0, 0, 10 * ONE}, -r, race.get()));
    // Straddling the near plane: may be visible, needs clipping.
    EXPECT_FALSE(sphereInsideFrustum({0, 0, ONE / 4}, r, race.get()));
    // This sphere reaches from depth -0.25 to 0.75, so its front part lies ahead of the near plane
    // while its back part does not.
    EXPECT_TRUE(sphereInsideFrustum({0, 0, ONE / 4}, -r, race.get()));
    // Wholly behind, or wholly right of the frustum.
    EXPECT_FALSE(sphereInsideFrustum({0, 0, -2 * ONE}, -r, race.get()));
    // At depth 10 the right plane lies at x = 7.625 and the bottom plane at y = 5.75, so a centre
    // 20 units out fails even with the planes moved outward by half a unit.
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
        // Starting from an empty pool makes the later count of 5 exact: three input vertices and
        // two crossings.
        race->vertexCount = 0;
        // The outside vertex is in the middle, so the outline leaves the inside at index 1 and
        // enters it again at index 2. The output therefore starts with vertex 2, goes on to vertex
        // 0 and ends with the crossings.
        ScreenPolygon in = polygonOf({{-ONE / 2, -ONE / 2, z}, c.outside, {ONE / 2, ONE / 2, z}});
        ScreenPolygon out{};
        ScreenPolygon* p = &in;
        ScreenPolygon* s = &out;
        ASSERT_TRUE(clipAgainstPlane(p, s, race.get(), c.plane)) << c.plane;
        // A pass that cuts writes into the spare polygon and swaps the two pointers, so the caller
        // must go on with p and not with the polygon it passed in.
        EXPECT_EQ(p, &out);
        ASSERT_EQ(p->count, 4) << c.plane;
        EXPECT_EQ(race->vertexCount, 5);
        // Kept vertices first, from the entry on; then the two crossings.
        EXPECT_EQ(p->vertices[0].vertex, in.vertices[2].vertex);
        EXPECT_EQ(p->vertices[1].vertex, in.vertices[0].vertex);
        for (int32_t i = 2; i < 4; ++i) {
            const ScreenVertex* v = p->vertices[i].vertex;
            // Crossings are new vertices without a screen position; the clear flag shows that they
            // still have to be projected.
            EXPECT_EQ(v->projected, 0);
            // The crossings lie on the plane, to within rounding.
            int64_t distance = 0;
            // The distance is measured along one axis, not at right angles to the plane. The limit
            // of 8 is in 16.16 steps, so it allows 8 / 65536 of a unit.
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
            // For the right plane at x = 3.05, the edge from x = -0.5 to 6 is cut after 3.55 / 6.5
            // of its length, giving u = 0.546. The edge from x = 0.5 to 6 is cut after 2.55 / 5.5,
            // and u falls from 2 to 1.536.
            EXPECT_LT(p->vertices[i].u, 2 * ONE);
        }
    }
}

TEST_F(RendererTest, VertexOnThePlaneCountsAsOutside) {
    // Inside means z strictly greater than nearZ, so the middle vertex is cut off although it lies
    // exactly on the plane.
    ScreenPolygon in = polygonOf({{-ONE, 0, ONE}, {0, 0, race->nearZ}, {ONE, 0, ONE}});
    ScreenPolygon out{};
    ScreenPolygon* p = &in;
    ScreenPolygon* s = &out;
    ASSERT_TRUE(clipAgainstPlane(p, s, race.get(), CLIP_NEAR));
    // Both crossings fall on the removed vertex itself, which leaves two vertices at one position.
    // Callers must expect such duplicates after a clip.
    EXPECT_EQ(p->count, 4);
    // Nothing outside: the polygon is unchanged and stays where it was.
    race->vertexCount = 0;
    // One 16.16 step beyond the plane is enough to be inside.
    ScreenPolygon inside = polygonOf({{-ONE, 0, ONE}, {0, 0, race->nearZ + 1}, {ONE, 0, ONE}});
    p = &inside;
    s = &out;
    ASSERT_TRUE(clipAgainstPlane(p, s, race.get(), CLIP_NEAR));
    EXPECT_EQ(p, &inside);
    EXPECT_EQ(p->count, 3);
    // An uncut polygon takes no vertices from the pool; these three are the input.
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
    // At depth 1 the right plane lies at x = 0.7625, so all three corners are outside that one
    // plane and nothing is left to draw.
    EXPECT_FALSE(clipPolygonToFrustum(p, s, race.get()));

    // Random quads that cross several planes never pass 10 vertices and
    // end with every vertex on or inside every plane.
    std::mt19937 rng(99);
    // Depths start at -2 units, so some quads pass through the near plane and reach behind the
    // camera.
    std::uniform_int_distribution<int32_t> coord(-8 * ONE, 8 * ONE), depth(-2 * ONE, 6 * ONE);
    int32_t grown = 0;
    for (int32_t trial = 0; trial < 2000; ++trial) {
        // Clipping takes new vertices in each cut, so without this reset the pool would fill up
        // over the trials and polygons would be dropped for lack of room.
        race->vertexCount = 0;
        // A convex quad: a rectangle in a random plane through a random point.
        const Vec3 c{coord(rng), coord(rng), depth(rng)};
        const Vec3 a{coord(rng) / 2, coord(rng) / 2, depth(rng) / 2};
        // The corners are c plus or minus a and b, taken in order round the outline. This makes a
        // parallelogram, which is flat and convex up to rounding whatever z b gets.
        const Vec3 b{-a.y / 2, a.x / 2, coord(rng) / 4};
        ScreenPolygon quad = polygonOf({{c.x - a.x - b.x, c.y - a.y - b.y, c.z - a.z - b.z},
                                        {c.x + a.x - b.x, c.y + a.y - b.y, c.z + a.z - b.z},
                                        {c.x + a.x + b.x, c.y + a.y + b.y, c.z + a.z + b.z},
                                        {c.x - a.x + b.x, c.y - a.y + b.y, c.z - a.z + b.z}});
        ScreenPolygon other{};
        ScreenPolygon* q = &quad;
        ScreenPolygon* o = &other;
        if (!clipPolygonToFrustum(q, o, race.get())) continue;
        // Cutting one corner off a convex polygon removes one vertex and adds two. Five planes can
        // thus turn four vertices into nine.
        ASSERT_LE(q->count, MAX_POLYGON_VERTICES);
        if (q->count > 4) ++grown;
        for (int32_t i = 0; i < q->count; ++i) {
            const ScreenVertex* v = q->vertices[i].vertex;
            // The margins allow for rounding that builds up when a later plane cuts an edge whose
            // end was itself a rounded crossing.
            EXPECT_GE(v->z, race->nearZ - 8);
            EXPECT_LE(v->x, ((int64_t{race->slopeX} * v->z) >> 16) + 16);
            EXPECT_GE(v->x, -((int64_t{race->slopeX} * v->z) >> 16) - 16);
        }
    }
    // Without a polygon that grew past four vertices, the check of the limit would prove nothing.
    EXPECT_GT(grown, 0);
}

// The frustum clip classifies each vertex once and runs only the passes
// some vertex needs; it must give what the five plane passes in turn give,
// also for polygons with vertices exactly on a plane, polygons wholly
// outside a later plane that an earlier one cuts, and polygons inside.
// A polygon wholly outside the first plane any of its vertices is outside
// of is rejected (the object draw leaves such faces out before sorting).
TEST_F(RendererTest, FrustumClipGivesWhatThePlanePassesInTurnGive) {
    // The seed fixes the generator's sequence, but standard libraries may map it to a range
    // differently. The counts at the end are therefore lower bounds and not exact numbers.
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int32_t> coord(-6 * ONE, 6 * ONE), depth(-ONE, 8 * ONE), pick(0, 5);
    // A point moved onto one of the planes (or left as it is).
    auto onPlane = [&](Vec3 p) {
        switch (pick(rng)) {
            case 0: p.z = race->nearZ; break;
            case 1: p.x = static_cast<int32_t>((int64_t{race->slopeX} * p.z) >> 16); break;
            // The slope is negated before the shift because the shift rounds down. For z = 1,
            // 49971 >> 16 is 0 but -49971 >> 16 is -1, so negating afterwards could put the point
            // one step off the plane.
            case 2: p.x = static_cast<int32_t>((-int64_t{race->slopeX} * p.z) >> 16); break;
            case 3: p.y = static_cast<int32_t>((int64_t{race->slopeY} * p.z) >> 16); break;
            case 4: p.y = static_cast<int32_t>((-int64_t{race->slopeY} * p.z) >> 16); break;
            default: break;
        }
        return p;
    };
    int32_t kept = 0, dropped = 0, cut = 0, shortcut = 0;
    for (int32_t trial = 0; trial < 4000; ++trial) {
        const Vec3 c{coord(rng), coord(rng), depth(rng)};
        const Vec3 a{coord(rng) / 3, coord(rng) / 3, depth(rng) / 4};
        const Vec3 b{-a.y / 2, a.x / 2, coord(rng) / 6};
        std::vector<Vec3> corners = {{c.x - a.x - b.x, c.y - a.y - b.y, c.z - a.z - b.z},
                                     {c.x + a.x - b.x, c.y + a.y - b.y, c.z + a.z - b.z},
                                     {c.x + a.x + b.x, c.y + a.y + b.y, c.z + a.z + b.z},
                                     {c.x - a.x + b.x, c.y - a.y + b.y, c.z - a.z + b.z}};
        // These shapes show why the corners' own codes do not settle a side plane. All corners are
        // inside it, but a crossing made by the near cut is rounded and can land on or past it, so
        // the side pass may still have work to do.
        if (trial % 2 == 1) {
            // A small polygon straddling the near plane beside the line
            // where it meets a side plane, a unit or two inside that one.
            // Every vertex lies a unit or two inside the side plane.
            std::uniform_int_distribution<int32_t> jitter(-96, 96), inward(1, 2), side(0, 3);
            // One side plane is chosen for the whole polygon, so its corners line up along a
            // single edge of the near plane.
            const int32_t k = side(rng);
            const int32_t along = coord(rng) / 64;
            for (Vec3& p : corners) {
                const int64_t z = race->nearZ + jitter(rng) * 8;
                const int32_t edgeX = static_cast<int32_t>((int64_t{race->slopeX} * z) >> 16);
                const int32_t edgeY = static_cast<int32_t>((int64_t{race->slopeY} * z) >> 16);
                const int32_t negX = static_cast<int32_t>((-int64_t{race->slopeX} * z) >> 16);
                const int32_t negY = static_cast<int32_t>((-int64_t{race->slopeY} * z) >> 16);
                const int32_t other = along + jitter(rng) * 16;
                switch (k) {
                    case 0: p = {edgeX - inward(rng), other, static_cast<int32_t>(z)}; break;
                    case 1: p = {negX + inward(rng), other, static_cast<int32_t>(z)}; break;
                    case 2: p = {other, edgeY - inward(rng), static_cast<int32_t>(z)}; break;
                    default: p = {other, negY + inward(rng), static_cast<int32_t>(z)}; break;
                }
            }
        }
        // Every third trial uses a triangle. As 3 is odd, triangles occur among both the snapped
        // and the straddling shapes.
        if (trial % 3 == 0) corners.pop_back();
        // Snapping is limited to even trials, since it would undo the exact one or two steps of
        // distance that the odd ones are built on.
        if (trial % 2 == 0)
            for (Vec3& p : corners) p = onPlane(p);

        // The passes one by one.
        race->vertexCount = 0;
        ScreenPolygon byPlane = polygonOf({});
        for (const Vec3& p : corners) {
            PolygonVertex& pv = byPlane.vertices[byPlane.count];
            pv.vertex = vertexAt(p.x, p.y, p.z);
            pv.u = byPlane.count * ONE;
            // v runs down while u runs up, so that mixing up the two or pairing a vertex with the
            // wrong texture position shows.
            pv.v = (3 - byPlane.count) * ONE;
            ++byPlane.count;
        }
        // This copy must be taken before the first pass. It shares the input vertices, which works
        // because a pass adds vertices for its crossings and leaves the input ones as they are.
        ScreenPolygon frustum = byPlane;
        ScreenPolygon spareA{}, spareB{};
        ScreenPolygon* p = &byPlane;
        ScreenPolygon* s = &spareA;
        bool expected = true;
        // The order must be that of the whole clip: crossings are rounded, so cutting by the same
        // planes in another order could give slightly different vertices. After a pass that leaves
        // nothing, the remaining ones are skipped.
        for (ClipPlane plane : {CLIP_NEAR, CLIP_RIGHT, CLIP_LEFT, CLIP_BOTTOM, CLIP_TOP})
            if (expected) expected = clipAgainstPlane(p, s, race.get(), plane);

        // After the loop, any holds the planes that at least one vertex is outside of, and all
        // those that every vertex is outside of. The AND has to start with all bits set.
        uint32_t any = 0, all = ~0u;
        for (int32_t i = 0; i < frustum.count; ++i) {
            const uint32_t code = clipCode(race.get(), frustum.vertices[i].vertex);
            any |= code;
            all &= code;
        }

        // The whole clip over the same input vertices.
        const int32_t poolAfterPasses = race->vertexCount;
        // The input vertices fill the first three or four slots. Rewinding to just after them
        // keeps them and lets the whole clip allocate from the same point as the passes did.
        race->vertexCount = static_cast<int32_t>(corners.size());
        ScreenPolygon* q = &frustum;
        ScreenPolygon* o = &spareB;
        const bool got = clipPolygonToFrustum(q, o, race.get());
        ASSERT_EQ(got, expected) << "trial " << trial;
        // Equal pool counts mean that both ways made the same number of crossings, also for
        // polygons that were dropped partway.
        EXPECT_EQ(race->vertexCount, poolAfterPasses) << "trial " << trial;
        if (got) {
            ASSERT_EQ(q->count, p->count) << "trial " << trial;
            for (int32_t i = 0; i < q->count; ++i) {
                const ScreenVertex* x = q->vertices[i].vertex;
                const ScreenVertex* y = p->vertices[i].vertex;
                ASSERT_EQ(x->x, y->x) << "trial " << trial << " vertex " << i;
                ASSERT_EQ(x->y, y->y) << "trial " << trial << " vertex " << i;
                ASSERT_EQ(x->z, y->z) << "trial " << trial << " vertex " << i;
                ASSERT_EQ(q->vertices[i].u, p->vertices[i].u) << "trial " << trial << " vertex " << i;
                ASSERT_EQ(q->vertices[i].v, p->vertices[i].v) << "trial " << trial << " vertex " << i;
            }
            ++kept;
            // Two signs of a cut are needed. A quad with two corners outside still has four
            // vertices, but has moved to the other polygon; an even number of cuts brings the
            // result back into the first one, where a different count can give it away.
            cut += q->count != static_cast<int32_t>(corners.size()) || q != &frustum;
        } else {
            ++dropped;
        }

        // any & (0u - any) keeps the lowest set bit: 0110 gives 0010, the first plane in pass
        // order that some vertex is outside of. If that bit is also in all, the whole polygon is
        // outside that plane. With any at 0 the test is false.
        if (all & any & (0u - any)) {
            EXPECT_FALSE(got) << "trial " << trial;
            ++shortcut;
        }
    }
    // Every kind of outcome came up.
    EXPECT_GT(kept - cut, 50);
    EXPECT_GT(cut, 200);
    EXPECT_GT(dropped, 200);
    EXPECT_GT(shortcut, 100);
}

namespace {

// One plane pass written out from its rules, plane by plane, without the
// engine's codes: the model the pass is checked against.
struct ModelVertex {
    int32_t x, y, z, u, v;
};

// All comparisons are strict, so a point on a plane is outside. The negative side has its own
// shifted product for the same rounding reason as the snapped corners above.
bool modelInside(const Renderer& r, const ModelVertex& p, ClipPlane plane) {
    const int32_t sx = static_cast<int32_t>((int64_t{r.slopeX} * p.z) >> 16);
    const int32_t nx = static_cast<int32_t>((-int64_t{r.slopeX} * p.z) >> 16);
    const int32_t sy = static_cast<int32_t>((int64_t{r.slopeY} * p.z) >> 16);
    const int32_t ny = static_cast<int32_t>((-int64_t{r.slopeY} * p.z) >> 16);
    switch (plane) {
        case CLIP_NEAR: return p.z > r.nearZ;
        case CLIP_RIGHT: return p.x < sx;
        case CLIP_LEFT: return nx < p.x;
        case CLIP_BOTTOM: return p.y < sy;
        case CLIP_TOP: return ny < p.y;
    }
    return false;
}

ModelVertex modelCrossing(const Renderer& r, const ModelVertex& p, const ModelVertex& q, ClipPlane plane) {
    // This relies on the order of the enum: right and left come no later than CLIP_LEFT, bottom
    // and top after it.
    const int64_t s = plane == CLIP_NEAR ? r.nearZ : plane <= CLIP_LEFT ? r.slopeX : r.slopeY;
    const int64_t dx = int64_t{q.x} - p.x, dy = int64_t{q.y} - p.y, dz = int64_t{q.z} - p.z;
    // The depth of the start and the depth difference are scaled separately and each rounded down,
    // which fixes the last bits of the result. The near plane does not use these two.
    const int64_t pzs = static_cast<int32_t>((p.z * s) >> 16), dzs = static_cast<int32_t>((dz * s) >> 16);
    int64_t num = 0, den = 0;
    // Each case solves for the fraction t of the edge at which the plane is met. On the right
    // plane p.x + t * dx = pzs + t * dzs, so t = (p.x - pzs) / (dzs - dx). The left plane has the
    // opposite sign on the depth terms.
    switch (plane) {
        case CLIP_NEAR: num = s - p.z, den = dz; break;
        case CLIP_RIGHT: num = p.x - pzs, den = dzs - dx; break;
        case CLIP_LEFT: num = -pzs - p.x, den = dzs + dx; break;
        case CLIP_BOTTOM: num = p.y - pzs, den = dzs - dy; break;
        case CLIP_TOP: num = -pzs - p.y, den = dzs + dy; break;
    }
    // t is 16.16 and truncated toward zero. A zero divisor gives t = 0, which puts the crossing on
    // the start vertex.
    const int32_t t = den == 0 ? 0 : static_cast<int32_t>((num * 65536) / den);
    // The difference and the sum are done unsigned so that they wrap round on overflow, which
    // signed arithmetic may not do in C++.
    auto along = [t](int32_t a, int32_t b) {
        const int32_t d = static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(static_cast<int32_t>((int64_t{d} * t) >> 16)));
    };
    auto alongUv = [t](int32_t a, int32_t b) {
        const int64_t d = static_cast<int32_t>(static_cast<uint32_t>(b) - static_cast<uint32_t>(a));
        return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>((d * t) >> 16));
    };
    return {along(p.x, q.x), along(p.y, q.y), along(p.z, q.z), alongUv(p.u, q.u), alongUv(p.v, q.v)};
}

// False when nothing remains.
bool modelPass(const Renderer& r, std::vector<ModelVertex>& polygon, ClipPlane plane) {
    const int32_t n = static_cast<int32_t>(polygon.size());
    int32_t exitIndex = -1, entryIndex = -1;
    bool previous = modelInside(r, polygon[0], plane);
    // The walk ends at i = n, which wraps to vertex 0 and so covers the closing edge. Only the
    // first exit and the first entry are recorded, which decides the result for outlines that
    // cross the plane more than twice.
    for (int32_t i = 1; i <= n; ++i) {
        const bool now = modelInside(r, polygon[i % n], plane);
        if (previous && !now && exitIndex < 0) exitIndex = i % n;
        if (!previous && now && entryIndex < 0) entryIndex = i % n;
        previous = now;
    }
    // On a closed outline an exit implies an entry, so either both are set or neither is. With
    // neither, all vertices are on the same side and the first one answers for them.
    if (exitIndex < 0 && entryIndex < 0) return modelInside(r, polygon[0], plane);
    // With vertex 1 of a triangle outside, exitIndex is 1 and entryIndex 2, so vertices 2 and 0
    // are kept. A polygon of MAX_POLYGON_VERTICES with one vertex outside loses the last inside
    // vertex too, to make room for both crossings.
    std::vector<ModelVertex> out;
    // At most count - 1 kept, and room for the two crossings.
    for (int32_t i = entryIndex; i != exitIndex && static_cast<int32_t>(out.size()) < std::min(n - 1, MAX_POLYGON_VERTICES - 2);
         i = (i + 1) % n)
        out.push_back(polygon[i]);
    // Both crossings are computed from the inside vertex toward the outside one. The direction
    // matters because the rounding depends on which end the fraction starts from.
    out.push_back(modelCrossing(r, polygon[(exitIndex + n - 1) % n], polygon[exitIndex], plane));
    out.push_back(modelCrossing(r, polygon[entryIndex], polygon[(entryIndex + n - 1) % n], plane));
    polygon = out;
    return true;
}

}  // namespace

TEST_F(RendererTest, PlanePassesFollowTheirRulesForAnyPolygon) {
    // Random polygons of 3 to 10 vertices, convex or not (a rounded clip
    // can leave a polygon that crosses a plane more than twice), vertices
    // often exactly on a plane, each plane in turn.
    std::mt19937 rng(77);
    std::uniform_int_distribution<int32_t> coord(-3 * ONE, 3 * ONE), depth(-ONE, 5 * ONE), count(3, 10), pick(0, 9);
    int32_t cut = 0, gone = 0, whole = 0;
    for (int32_t trial = 0; trial < 3000; ++trial) {
        std::vector<ModelVertex> model(static_cast<size_t>(count(rng)));
        // Every other polygon small, round a point of its own, so that
        // some lie wholly on one side of a plane.
        const int32_t spread = trial % 2 ? 1 : 8;
        const ModelVertex centre{coord(rng), coord(rng), depth(rng), 0, 0};
        for (size_t i = 0; i < model.size(); ++i) {
            ModelVertex& m = model[i];
            m = {centre.x + coord(rng) / spread, centre.y + coord(rng) / spread, centre.z + depth(rng) / spread, coord(rng),
                 coord(rng)};
            // Three of the ten values move the vertex onto a plane; the others leave it where it
            // is.
            switch (pick(rng)) {
                case 0: m.z = race->nearZ; break;
                case 1: m.x = static_cast<int32_t>((int64_t{race->slopeX} * m.z) >> 16); break;
                case 2: m.y = static_cast<int32_t>((-int64_t{race->slopeY} * m.z) >> 16); break;
                default: break;
            }
        }
        // Each plane starts again from the same model polygon, so one pass is compared at a time
        // and errors do not carry over to the next plane.
        for (ClipPlane plane : {CLIP_NEAR, CLIP_RIGHT, CLIP_LEFT, CLIP_BOTTOM, CLIP_TOP}) {
            race->vertexCount = 0;
            ScreenPolygon in{}, spare{};
            in.count = static_cast<int32_t>(model.size());
            for (int32_t i = 0; i < in.count; ++i) {
                const ModelVertex& m = model[static_cast<size_t>(i)];
                in.vertices[i] = {vertexAt(m.x, m.y, m.z), m.u, m.v, 0, 0, 0};
            }
            ScreenPolygon* p = &in;
            ScreenPolygon* s = &spare;
            const bool got = clipAgainstPlane(p, s, race.get(), plane);
            std::vector<ModelVertex> expected = model;
            const bool kept = modelPass(*race, expected, plane);
            ASSERT_EQ(got, kept) << "trial " << trial << " plane " << plane;
            if (!got) {
                ++gone;
                continue;
            }
            ASSERT_EQ(p->count, static_cast<int32_t>(expected.size())) << "trial " << trial << " plane " << plane;
            // After a single pass the pointer alone tells the outcome: an uncut polygon stays in
            // place and a cut one is in the spare.
            whole += p == &in;
            cut += p != &in;
            for (int32_t i = 0; i < p->count; ++i) {
                const ScreenVertex* v = p->vertices[i].vertex;
                const ModelVertex& e = expected[static_cast<size_t>(i)];
                ASSERT_EQ(v->x, e.x) << "trial " << trial << " plane " << plane << " vertex " << i;
                ASSERT_EQ(v->y, e.y) << "trial " << trial << " plane " << plane << " vertex " << i;
                ASSERT_EQ(v->z, e.z) << "trial " << trial << " plane " << plane << " vertex " << i;
                ASSERT_EQ(p->vertices[i].u, e.u) << "trial " << trial << " plane " << plane << " vertex " << i;
                ASSERT_EQ(p->vertices[i].v, e.v) << "trial " << trial << " plane " << plane << " vertex " << i;
            }
        }
    }
    EXPECT_GT(cut, 3000);
    EXPECT_GT(gone, 1000);
    EXPECT_GT(whole, 300);
}

TEST_F(RendererTest, FullVertexPoolDropsTheFaceInsteadOfOverrunning) {
    ScreenPolygon in = polygonOf({{-ONE, 0, ONE}, {0, 0, -ONE}, {ONE, 0, ONE}});
    // The input already sits in the first three slots. Raising the count leaves room for one
    // crossing where the cut needs two, so the second allocation fails and the face is given up.
    race->vertexCount = VERTEX_POOL_SIZE - 1;
    ScreenPolygon out{};
    ScreenPolygon* p = &in;
    ScreenPolygon* s = &out;
    EXPECT_FALSE(clipAgainstPlane(p, s, race.get(), CLIP_NEAR));
    EXPECT_EQ(race->vertexCount, VERTEX_POOL_SIZE);
    EXPECT_EQ(race->newVertex(), nullptr);
}

TEST_F(RendererTest, DuplicateScreenVerticesAreRemoved) {
    // The polygons keep addresses into this vector, so it must not grow. Each call of poly
    // overwrites the same vertices, which is why a polygon is checked before the next one is made.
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
    // Four equal points shrink to one. Fewer than three distinct neighbours cannot form a face,
    // and the function returns false.
    ScreenPolygon same = poly({{5, 5}, {5, 5}, {5, 5}, {5, 5}});
    EXPECT_FALSE(removeDuplicateVertices(&same));
    ScreenPolygon pair = poly({{0, 0}, {10, 0}, {10, 0}, {0, 10}});
    EXPECT_TRUE(removeDuplicateVertices(&pair));
    ASSERT_EQ(pair.count, 3);
    EXPECT_EQ(pair.vertices[2].vertex->screenY, 10);
    ScreenPolygon closing = poly({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
    // The last vertex is compared with the first as well, because the outline is closed.
    EXPECT_TRUE(removeDuplicateVertices(&closing));
    EXPECT_EQ(closing.count, 3);
    ScreenPolygon line = poly({{0, 0}, {10, 0}, {10, 0}, {0, 0}});
    EXPECT_FALSE(removeDuplicateVertices(&line));
}

TEST_F(RendererTest, FrameStartClear) {
    // The left edge chooses between two ways of clearing the colour: one continuous run for 0, row
    // by row within the view otherwise.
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
                // Depth is cleared as one run from the view's first pixel to its last, so it also
                // covers the columns beside the view between those two. Column 220 is cleared in
                // row 22 but not in row 29, where the run ends at column 200.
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
    // The matrix is stored row by row. Forward x up is (0, 0, -1) here and fills elements 0, 3 and
    // 6, which puts the negative value at index 6.
    const int32_t turned[9] = {0, 0, 0x40000000, 0, 0x40000000, 0, -0x40000000, 0, 0};
    for (int i = 0; i < 9; ++i) EXPECT_EQ(race->cameraMatrix.m[i], turned[i]) << i;
}
