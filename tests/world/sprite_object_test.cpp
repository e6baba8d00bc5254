// Sprites standing in the 3D world: the size chosen by distance, the frame
// animation, the hold, the near limit and the depth sample, following a
// parent, leaving the scene, the flame group of a ship, and the blink of
// tinted items.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/frame/surface.h"
#include "engine/gfx2d/sprite.h"
#include "game/world/game_scene.h"
#include "game/world/sprite_object.h"
#include "tests/world/world_fixture.h"

using namespace wtest;

namespace {

// World positions, sizes and offsets here are 16.16 fixed point, so this is 1.0 and a size of ONE
// is one world unit.
constexpr int32_t ONE = 0x10000;
// Marks a pixel as untouched. changed() only compares with this value, so a draw that happened to
// write 0x1234 would not be counted.
constexpr uint16_t BACKGROUND = 0x1234;

class SpriteObjectTest : public ::testing::Test {
protected:
    // The arguments place the viewport at y 20 to 199 and x 10 to 229, inside a 240 x 240 frame.
    // The margin lets the clipping test see a stray pixel instead of a write past the buffer.
    SpriteObjectTest() : renderer(20, 200, 10, 230, 240, 16), pixels(240 * 240, BACKGROUND) {
        rtest::ensureTables();
        // With an identity camera a point's world z is also its depth, which the distance cases
        // below depend on.
        matIdentity(renderer.cameraMatrix);
        scene.setRenderer(&renderer);
        // The surface borrows the memory of the vector: 240 pixels of 2 bytes give the pitch of
        // 480. The vector must keep its size from here on, or the pointer would dangle.
        surface = Surface{16, 2, 480, reinterpret_cast<uint8_t*>(pixels.data()), {0, 0, 240, 240}};
        // The three picture files have to exist before the set loads them. Four frames is the
        // count that the animation test expects.
        folder.putPickup("ball", 4);
        set.load("pickups/ball_64.spr", "pickups/ball_32.spr", "pickups/ball_16.spr");
        clearDepth(DEPTH_EMPTY);
    }
    // The scene links raw pointers, so the objects leave it before they are freed, and the sprites
    // they draw with go last. Some objects were taken out earlier or were not added at all, so
    // remove() has to accept those too.
    ~SpriteObjectTest() override {
        for (auto& o : objects) scene.remove(o.get());
        objects.clear();
        set.destroy();
    }
    // Returns a borrowed pointer; the fixture keeps ownership and the caller decides whether to
    // add the object to the scene. An object made here must not be left to scene.update() with
    // visible at 0, because the scene would delete it a second time.
    SpriteObject* pickup(double x, double y, double z, int32_t ticksPerFrame = 1) {
        objects.push_back(std::make_unique<SpriteObject>(rtest::worldPoint(x, y, z), Vec3{0, 0, 0}, nullptr, ONE, 2048,
                                                         &renderer, &set, ticksPerFrame));
        return objects.back().get();
    }
    void clearDepth(uint16_t value) {
        // Counts from row 0 down to the bottom of the viewport, so the rows above the viewport are
        // filled as well.
        const int32_t cells = renderer.target.pitch * renderer.viewBottom;
        for (int32_t i = 0; i < cells; ++i) renderer.target.depthBuffer[i] = value;
    }
    // Pixels of the frame that the draws changed.
    int32_t changed() const {
        int32_t n = 0;
        for (uint16_t p : pixels) n += p != BACKGROUND;
        return n;
    }
    void resetPixels() { std::fill(pixels.begin(), pixels.end(), BACKGROUND); }
    void render() { scene.render(&surface, nullptr); }

    // Declared first, so the file system and caches are there before the other members and are
    // torn down after them.
    WorldFolder folder;
    Renderer renderer;
    std::vector<uint16_t> pixels;
    Surface surface{};
    GameScene scene;
    SpriteLodSet set;
    std::vector<std::unique_ptr<SpriteObject>> objects;
};

}  // namespace

// The picture sides halve while the zoom factor doubles, so the size on screen stays continuous at
// the switches. With 1024 as 1:1, s = 256 shows the small picture at 16 pixels, and s = 257 shows
// the medium one at 32 * 514 / 1024, again about 16.
TEST_F(SpriteObjectTest, LevelOfDetailByOnScreenSize) {
    ASSERT_NE(set.large, nullptr);
    ASSERT_EQ(set.large->frameWidth, 64);
    ASSERT_EQ(set.medium->frameWidth, 32);
    ASSERT_EQ(set.small->frameWidth, 16);
    struct Case {
        int32_t s;
        Sprite* expected;
        int32_t zoom;
    };
    const Case cases[] = {{0, set.small, 0},        {1, set.small, 4},        {100, set.small, 400},
                          {256, set.small, 1024},   {257, set.medium, 514},   {512, set.medium, 1024},
                          {513, set.large, 513},    {1024, set.large, 1024},  {4096, set.large, 4096}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.s);
        // A sprite that must not be picked; its zoom is compared afterwards to show that pick()
        // writes only to its choice.
        Sprite* other = k.expected == set.small ? set.large : set.small;
        const int32_t otherZoom = other->zoom;
        const uint8_t dirtyBefore = k.expected->dirty;
        Sprite* s = SpriteLodSet::pick(&set, k.s, 17, -3, 20);
        ASSERT_EQ(s, k.expected);
        EXPECT_EQ(s->zoom, k.zoom);
        EXPECT_EQ(s->x, 17);
        EXPECT_EQ(s->y, -3);
        EXPECT_EQ(s->alpha, 20);
        EXPECT_EQ(s->dirty, dirtyBefore);  // set directly, nothing marked
        EXPECT_EQ(other->zoom, otherZoom);
    }
    EXPECT_EQ(SpriteLodSet::pick(nullptr, 300, 0, 0, 32), nullptr);
    // A set that exists but has loaded no sprites gives null, just as a missing set does.
    SpriteLodSet partial;
    EXPECT_EQ(SpriteLodSet::pick(&partial, 300, 0, 0, 32), nullptr);
}

// The depth goes through a division that rounds down. At z = 12, 4096 / 12 gives s = 341, which
// falls in the medium range and doubles to a zoom of 682.
TEST_F(SpriteObjectTest, DistanceChoosesTheSizeAndZoom) {
    // size 1.0 at depth z: s = 65536 * 4096 / z.
    struct Case {
        double z;
        Sprite* expected;
        int32_t zoom;
    };
    const Case cases[] = {{0.25, set.large, 16384}, {2, set.large, 2048}, {4, set.large, 1024},
                          {8, set.medium, 1024},   {12, set.medium, 682}, {32, set.small, 512},
                          {64, set.small, 256}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.z);
        // The value 7 is a marker that none of the cases produces, so a sprite still holding it
        // was not chosen.
        for (Sprite* s : {set.large, set.medium, set.small}) s->zoom = 7;
        SpriteObject* o = pickup(0, 0, k.z);
        scene.add(o);
        render();
        EXPECT_EQ(k.expected->zoom, k.zoom);
        for (Sprite* s : {set.large, set.medium, set.small}) {
            if (s == k.expected) continue;
            EXPECT_EQ(s->zoom, 7);
        }
        // All objects share the three sprites, so one left in the scene would overwrite the zoom
        // that the next case checks.
        scene.remove(o);
    }
    // At 16 units the small picture is used at 1:1, centred on the
    // projected point (the viewport's centre).
    SpriteObject* far = pickup(0, 0, 16);
    scene.add(far);
    resetPixels();
    render();
    EXPECT_EQ(set.small->zoom, 1024);
    EXPECT_EQ(set.small->x, renderer.centreX);
    EXPECT_EQ(set.small->y, renderer.centreY);
    // The disc of radius 8 covers about 200 of the 256 pixels. The corners hold the colour key and
    // stay background, so the count lies between these limits.
    EXPECT_GT(changed(), 100);
    EXPECT_LE(changed(), 16 * 16);
    EXPECT_NE(pixels[static_cast<size_t>(renderer.centreY) * 240 + renderer.centreX], BACKGROUND);
}

// Four frames take five steps to come round, since frame 3 is shown on two steps before the return
// to 0. The first draw already steps, which is why the list starts at 1.
TEST_F(SpriteObjectTest, FramesAdvancePerStepWithTheLastShownTwice) {
    SpriteObject* o = pickup(0, 0, -5);  // behind the camera: animates, draws nothing
    std::vector<int32_t> shown;
    for (int i = 0; i < 10; ++i) {
        o->render(&scene, &renderer);
        EXPECT_EQ(set.medium->frame, set.large->frame);
        EXPECT_EQ(set.small->frame, set.large->frame);
        shown.push_back(set.large->frame);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{1, 2, 3, 3, 0, 1, 2, 3, 3, 0}));
    EXPECT_EQ(changed(), 0);

    // A step every 3 draws.
    SpriteObject* slow = pickup(0, 0, -5, 3);
    // The frame lives in the shared sprites and outlasts the object that set it, so it is put back
    // before another object is watched.
    set.large->setFrame(0);
    shown.clear();
    for (int i = 0; i < 7; ++i) {
        slow->render(&scene, &renderer);
        shown.push_back(set.large->frame);
    }
    // The steps fall on draws 3 and 6; the draws between them leave the frame as it was.
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 0, 1, 1, 1, 2, 2}));

    // No step count never divides by zero and never steps.
    SpriteObject* still = pickup(0, 0, -5, 0);
    // Frame 2 differs from the object's own frame 0, so the test would notice if the object wrote
    // its frame without a step.
    set.large->setFrame(2);
    for (int i = 0; i < 3; ++i) still->render(&scene, &renderer);
    EXPECT_EQ(still->frame, 0);
    EXPECT_EQ(set.large->frame, 2);
}

// Each render takes one from the hold and stops there, so a hold of 3 costs three renders. The
// fourth one, which starts with the hold at 0, is the first to animate and draw.
TEST_F(SpriteObjectTest, HeldObjectsCountDownWithoutDrawingOrAnimating) {
    SpriteObject* o = pickup(0, 0, 3);
    o->holdTicks = 3;
    SpriteObject* child = pickup(0.5, 0, 3);
    // The child is not added to the scene; it is reached only through its parent, so the parent's
    // hold stops it too.
    o->child = child;
    scene.add(o);
    for (int i = 2; i >= 0; --i) {
        render();
        EXPECT_EQ(o->holdTicks, i);
        EXPECT_EQ(o->tick, 0);
        EXPECT_EQ(child->tick, 0);  // not even the child
        EXPECT_EQ(changed(), 0);
    }
    render();
    EXPECT_EQ(o->tick, 1);
    EXPECT_EQ(child->tick, 1);
    EXPECT_GT(changed(), 0);
}

// A sprite is tested against a single depth cell and not pixel by pixel. Its depth shifted right
// by 9 must be smaller than the cell: 65536 >> 9 is 128, which passes against 129 and fails
// against 128.
TEST_F(SpriteObjectTest, NearLimitAndTheDepthSample) {
    struct Case {
        double z;
        uint16_t depth;
        bool drawn;
    };
    const Case cases[] = {
        {0.05, DEPTH_EMPTY, false},  // too close
        {0.1, DEPTH_EMPTY, false},   // exactly the limit (6553 after rounding down)
        {0.12, DEPTH_EMPTY, false},  // not beyond the renderer's near plane
        {0.2, DEPTH_EMPTY, true},
        {1.0, 129, true},            // 1.0 >> 9 is 128
        {1.0, 128, false},           // something as near is already there
        {1.0, 20, false},
        {60, DEPTH_EMPTY, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.z);
        SpriteObject* o = pickup(0, 0, k.z);
        scene.add(o);
        // Fills the whole buffer, so the result does not depend on which cell is sampled.
        clearDepth(k.depth);
        resetPixels();
        render();
        EXPECT_EQ(changed() > 0, k.drawn);
        scene.remove(o);
    }
    // The child is drawn even when its parent is too close.
    SpriteObject* close = pickup(0, 0, 0.05);
    // The parent draws nothing at this distance, so the changed pixels checked below can only come
    // from the child at depth 4.
    close->child = pickup(0, 0, 4);
    clearDepth(DEPTH_EMPTY);
    resetPixels();
    close->render(&scene, &renderer);
    EXPECT_EQ(static_cast<SpriteObject*>(close->child)->tick, 1);
    EXPECT_GT(changed(), 0);
}

TEST_F(SpriteObjectTest, PicturesOverTheViewportEdgeAreSampledAtTheEdgeAndClipped) {
    // Viewport x 10..229, y 20..199, centre (120, 110); at 16 units a world
    // unit is 10 pixels, and the small picture shows 16 x 16 about its point.
    struct Case {
        int32_t sx, sy;
        bool drawn;
    };
    const Case cases[] = {
        {120, 110, true},
        {234, 110, true},   // right of the viewport, overlapping it
        {5, 110, true},     // left
        {120, 15, true},    // above
        {120, 205, true},   // below
        {300, 110, false},  // well outside
        {120, -40, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.sx << ", " << k.sy);
        // Turns the wanted screen point back into world units. For sx = 234 this is 11.4 units,
        // and the picture then covers columns 226 to 241, of which 226 to 229 lie in the viewport.
        SpriteObject* o = pickup((k.sx - 120) / 10.0, (k.sy - 110) / 10.0, 16);
        scene.add(o);
        resetPixels();
        render();
        EXPECT_EQ(changed() > 0, k.drawn);
        // Nothing is ever drawn outside the viewport.
        int32_t outside = 0;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 240; ++x)
                if ((x < 10 || x >= 230 || y < 20 || y >= 200) && pixels[y * 240 + x] != BACKGROUND) ++outside;
        EXPECT_EQ(outside, 0);
        scene.remove(o);
    }
    // The depth sample is taken at the point clamped into the viewport: a
    // near cell at the right edge hides a picture standing just beyond it.
    SpriteObject* o = pickup(11.4, 0, 16);
    scene.add(o);
    // The point projects to x = 234, which clamps to column 229 on row 110. Only this cell is
    // changed, so the two renders differ in nothing but the sample.
    renderer.target.depthBuffer[110 * 240 + 229] = 1;
    resetPixels();
    render();
    EXPECT_EQ(changed(), 0);
    renderer.target.depthBuffer[110 * 240 + 229] = DEPTH_EMPTY;
    render();
    EXPECT_GT(changed(), 0);
}

// The offset is turned by the parent's orientation and added to its position, both on construction
// and on each render. Here (0, 0, -39321), 0.6 units behind the ship, becomes (-39321, 0, 0) after
// the quarter turn.
TEST_F(SpriteObjectTest, FollowsItsParentAtAnOffsetInTheParentsFrame) {
    StaticModel ship;
    ship.position = rtest::worldPoint(10, 2, 30);
    ship.setOrientation(0, 1024, 0, ONE);  // a quarter turn: +z becomes +x
    // With a parent the position argument is replaced at once; the 99s are there to show up if it
    // were kept.
    SpriteObject trail(rtest::worldPoint(99, 99, 99), Vec3{0, 0, -39321}, &ship, ONE, 0, &renderer, &set, 1);
    EXPECT_EQ(trail.position.x, ship.position.x - 39321);
    EXPECT_EQ(trail.position.y, ship.position.y);
    EXPECT_EQ(trail.position.z, ship.position.z);
    ship.position.z += 5 * ONE;
    trail.render(&scene, &renderer);
    EXPECT_EQ(trail.position.z, ship.position.z);

    // Without a parent the offset is ignored and the given position stays.
    SpriteObject fixed(rtest::worldPoint(1, 2, 3), Vec3{ONE, ONE, ONE}, nullptr, ONE, 0, &renderer, &set, 1);
    fixed.render(&scene, &renderer);
    EXPECT_EQ(fixed.position.x, ONE);
    EXPECT_EQ(fixed.position.z, 3 * ONE);
    // The clip is the renderer's viewport.
    EXPECT_EQ(fixed.clip.originX, 0);
    EXPECT_EQ(fixed.clip.left, 10);
    EXPECT_EQ(fixed.clip.top, 20);
    EXPECT_EQ(fixed.clip.right, 230);
    EXPECT_EQ(fixed.clip.bottom, 200);
    EXPECT_EQ(fixed.alpha, 32);
    EXPECT_EQ(fixed.visible, 1);
}

TEST_F(SpriteObjectTest, AnInvisibleObjectLeavesTheSceneAndIsDeleted) {
    // Made with plain new because scene.update() deletes what has become invisible. The fixture's
    // unique_ptr list would free it again.
    auto* kept = new SpriteObject(rtest::worldPoint(0, 0, 3), Vec3{}, nullptr, ONE, 0, &renderer, &set, 1);
    auto* gone = new SpriteObject(rtest::worldPoint(0, 0, 4), Vec3{}, nullptr, ONE, 0, &renderer, &set, 1);
    scene.add(kept);
    scene.add(gone);
    gone->visible = 0;
    scene.update();
    ASSERT_EQ(scene.head, kept);
    EXPECT_EQ(kept->next, nullptr);
    EXPECT_EQ(kept->inScene + 0, 0);  // the flame mark is separate from the link
    // SpriteObject has an inScene field of its own that hides the one in SceneNode; the cast is
    // needed to reach the base's field.
    EXPECT_EQ(static_cast<SceneNode*>(kept)->inScene, 1);
    scene.remove(kept);
    delete kept;
}

// Both calls return 1 only if the mark really changed, so repeating one gives 0. They work on an
// object that was not added to a scene.
TEST_F(SpriteObjectTest, InSceneMarksReportChanges) {
    SpriteObject* o = pickup(0, 0, 1);
    EXPECT_EQ(o->markOutOfScene(), 0);
    EXPECT_EQ(o->markInScene(), 1);
    EXPECT_EQ(o->markInScene(), 0);
    EXPECT_EQ(o->markOutOfScene(), 1);
    EXPECT_EQ(o->markOutOfScene(), 0);
}

TEST_F(SpriteObjectTest, FlameGroupEntersTheSceneOnceAndShowsOnlyWhenCounted) {
    StaticModel ship;
    ship.position = rtest::worldPoint(0, 0, 3);
    SpriteGroup group(&ship, &set, &set, &renderer);
    SpriteObject* flame = group.flame;
    EXPECT_EQ(flame->offset.z, -39321);
    EXPECT_EQ(flame->size, 19660);
    EXPECT_EQ(flame->ticksPerFrame, 1);
    EXPECT_EQ(flame->child, nullptr);
    EXPECT_EQ(flame->position.z, ship.position.z - 39321);
    EXPECT_EQ(group.shownCount, 0);

    group.attach(&scene);  // count 0: nothing happens
    EXPECT_EQ(scene.head, nullptr);
    group.shownCount = 3;
    group.attach(&scene);
    // Attaching brings any count above one down to 1.
    EXPECT_EQ(group.shownCount, 1);
    group.attach(&scene);
    ASSERT_EQ(scene.head, flame);
    // Linking the same node twice would corrupt the list; a null next shows that the second attach
    // added nothing.
    EXPECT_EQ(flame->next, nullptr);

    EXPECT_EQ(group.render(&scene, &renderer), 1);
    EXPECT_EQ(flame->tick, 1);
    group.shownCount = 0;
    EXPECT_EQ(group.render(&scene, &renderer), 0);
    EXPECT_EQ(flame->tick, 1);
    EXPECT_EQ(group.update(), 1);

    group.detach(&scene);  // count 0: stays
    EXPECT_EQ(scene.head, flame);
    // Detaching does nothing at a count of 0, so the count has to be raised before the flame can
    // leave the scene.
    group.shownCount = 1;
    group.detach(&scene);
    EXPECT_EQ(scene.head, nullptr);
    group.detach(&scene);
    EXPECT_EQ(scene.head, nullptr);
}

// The colour follows the counter: calls 4 to 7 give the dark shade, 8 to 11 the full one, and 12
// is dark again. The mask decides whether a tint blinks, and the counter runs in either case.
TEST(TintBlink, ItemTintsStepEveryFourCallsOthersOnlyCount) {
    rtest::ensureTables();
    struct Case {
        uint16_t mask, colour, dark;
    };
    const Case cases[] = {
        {0x07FF, 0xF800, 0xF800 - 0x2000},  // red slug bar
        {0xF81F, 0x06E0, 0x06E0 - 0x100},   // green speed bar
        {0xFFE0, 0x001F, 27},               // blue decorations
        {0x1234, 0xF800, 0xF800},           // not an item tint
        {0x0000, 0x06E0, 0x06E0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mask);
        StaticModel o;
        o.setTint(k.mask, k.colour);
        std::vector<uint16_t> seen;
        for (int i = 1; i <= 12; ++i) {
            blinkObjectTint(&o);
            EXPECT_EQ(o.blinkCounter, i);
            seen.push_back(o.tintColour);
        }
        const uint16_t c = k.colour, d = k.dark;
        EXPECT_EQ(seen, (std::vector<uint16_t>{c, c, c, d, d, d, d, c, c, c, c, d}));
    }
    blinkObjectTint(nullptr);
}
