#include "engine/gfx2d/sprite.h"

#include <gtest/gtest.h>

#include "engine/frame/dirty_grid.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite_view.h"
#include "tests/gfx2d/gfx2d_env.h"

namespace {

Image* codeImage(int32_t w, int32_t h) {
    Image* image = new Image;
    image->allocate(w, h, false);
    return image;
}

// A sprite showing a picture made by code, w x h.
Sprite* spriteOf(int32_t w, int32_t h) {
    Sprite* s = new Sprite;
    s->setImageObject(codeImage(w, h));
    return s;
}

struct BoundsCase {
    const char* what;
    uint32_t flags;
    int32_t zoom;
    int32_t angle;
    int32_t w, h;
    int32_t ox, oy;
    Rect expected;
};

TEST(SpriteBounds, PlainZoomedAndRotated) {
    Gfx2dEnv env;
    env.start();
    const int32_t DEG = 0x10000;
    const BoundsCase cases[] = {
        {"top-left", 0, 1024, 0, 21, 9, 0, 0, {100, 50, 121, 59}},
        {"view origin", 0, 1024, 0, 21, 9, 30, -5, {70, 55, 91, 64}},
        {"right", GRAB_RIGHT, 1024, 0, 21, 9, 0, 0, {79, 50, 100, 59}},
        {"bottom", GRAB_BOTTOM, 1024, 0, 21, 9, 0, 0, {100, 41, 121, 50}},
        {"centre", GRAB_CENTER, 1024, 0, 21, 9, 0, 0, {89, 45, 111, 55}},
        {"h-centre", GRAB_HCENTER, 1024, 0, 21, 9, 0, 0, {89, 50, 111, 59}},
        {"both horizontal bits anchor left", GRAB_RIGHT | GRAB_HCENTER, 1024, 0, 21, 9, 0, 0, {100, 50, 121, 59}},
        {"both vertical bits anchor top", GRAB_BOTTOM | GRAB_VCENTER, 1024, 0, 21, 9, 0, 0, {100, 50, 121, 59}},
        {"zoomed x2", RZ_ZOOMED, 2048, 0, 21, 9, 0, 0, {100, 50, 144, 70}},
        // (21 x 1536 + 512) >> 10 = 32, + 2, + 1 for the centre.
        {"zoomed x1.5 centred", RZ_ZOOMED | GRAB_CENTER, 1536, 0, 21, 9, 0, 0, {83, 42, 118, 59}},
        {"smooth zoom", RZ_HQZOOMED | GRAB_RIGHT, 512, 0, 21, 9, 0, 0, {87, 50, 100, 57}},
        // Upright (d = 90): 4/3 of the frame.
        {"rotated 0", RZ_ROTOZOOMED, 1024, 0, 21, 9, 0, 0, {85, 43, 116, 58}},
        // GRAB bits do not move a rotated box.
        {"rotated 0 anchored", RZ_ROTOZOOMED | GRAB_BOTTOM | GRAB_RIGHT, 1024, 0, 21, 9, 0, 0, {85, 43, 116, 58}},
        // d = 75: 3/2 of each side.
        {"rotated 15", RZ_ROTOZOOMED, 1024, 15 * DEG, 21, 9, 0, 0, {83, 42, 117, 58}},
        // d = 45: the longer side sets the width.
        {"rotated 45 tall", RZ_ROTOZOOMED, 1024, 45 * DEG, 9, 21, 0, 0, {83, 33, 117, 67}},
        // 200 degrees: the remainder 20 gives d = 70, the widest box; the
        // turned frame is 15.6 rows high, one more than the estimate holds.
        {"rotated 200", RZ_ROTOZOOMED, 1024, 200 * DEG, 21, 9, 0, 0, {83, 42, 117, 59}},
        // The remainder keeps the angle's sign: -30 gives d = 120, the
        // upright estimate, but the turned frame is 18.3 rows high.
        {"rotated -30", RZ_ROTOZOOMED, 1024, -30 * DEG, 21, 9, 0, 0, {85, 40, 116, 60}},
        // A long frame at 45 degrees is as high as it is wide.
        {"rotated 45 wide", RZ_ROTOZOOMED, 1024, 45 * DEG, 60, 8, 0, 0, {54, 25, 147, 75}},
        {"rotated and zoomed x2", RZ_ROTOZOOMED, 2048, 0, 21, 9, 0, 0, {71, 37, 130, 64}},
        {"two zoom kinds at once", RZ_ZOOMED | RZ_ROTOZOOMED, 1024, 0, 21, 9, 0, 0, {85, 43, 116, 58}},
    };
    for (const BoundsCase& c : cases) {
        Sprite* s = spriteOf(c.w, c.h);
        s->x = 100;
        s->y = 50;
        s->flags = c.flags;
        s->zoom = c.zoom;
        s->angle = c.angle;
        EXPECT_EQ(s->bounds(c.ox, c.oy), c.expected)
            << c.what << ": got " << s->bounds(c.ox, c.oy).left << "," << s->bounds(c.ox, c.oy).top << ","
            << s->bounds(c.ox, c.oy).right << "," << s->bounds(c.ox, c.oy).bottom;
        delete s;
    }
}

// A 32 x 32 layer has 1 x 1 pixel cells, so its grid shows exactly which
// pixels were marked.
class SpriteMarking : public ::testing::Test {
protected:
    void SetUp() override {
        env.start();
        layer.setSize(32, 32);
        view = new MarkingView;
        layer.addObject(view, 1);
        layer.resetDirty();
    }

    // The grid holds exactly the union of these rectangles.
    void expectMarked(std::initializer_list<Rect> rects, const char* step) {
        DirtyGrid expected;
        expected.reset(Rect{0, 0, 32, 32});
        for (const Rect& r : rects) expected.mark(r);
        for (int row = 0; row < DirtyGrid::CELLS; ++row)
            EXPECT_EQ(layer.grid.rows[row], expected.rows[row]) << step << ", row " << row;
        layer.resetDirty();
    }

    Gfx2dEnv env;
    Layer layer;
    MarkingView* view = nullptr;
};

TEST_F(SpriteMarking, SettersMarkTheOldRectangleAndTheViewTheNewOne) {
    Sprite* s = spriteOf(4, 3);
    view->addSprite(s, 2, 3, 1, 0, 0, 0);
    expectMarked({{2, 3, 6, 6}}, "added");

    // Two moves before a frame: the first old rectangle once, then the
    // final one when the view prepares to draw.
    s->setPosition(10, 12, KEEP);
    s->setPosition(20, 20, KEEP);
    expectMarked({{2, 3, 6, 6}}, "moved twice");
    view->prepareDraw();
    expectMarked({{20, 20, 24, 23}}, "prepared");
    EXPECT_EQ(s->dirty, 0);

    // No change, no mark.
    s->setPosition(20, 20, 1);
    s->setPosition(KEEP, KEEP, KEEP);
    s->setAngle(0);
    s->setAlpha(32);
    s->addFlags(0);
    s->setFrame(0);
    // Flags set directly are not reported.
    s->setFlags(TRANS_COLOR);
    view->prepareDraw();
    expectMarked({}, "unchanged");

    s->setAlpha(16);
    s->setAngle(5);
    view->prepareDraw();
    expectMarked({{20, 20, 24, 23}}, "alpha and angle");

    s->addFlags(TRANS_COLOR);
    view->prepareDraw();
    expectMarked({}, "flag already set");
    s->addFlags(TRANS_COLOR | GRAB_RIGHT);
    expectMarked({{20, 20, 24, 23}}, "new flag, before it applies");
    view->prepareDraw();
    expectMarked({{16, 20, 20, 23}}, "new flag, anchored right");
}

TEST_F(SpriteMarking, EveryZoomChangeMarksTheRectangleItReplaces) {
    Sprite* s = spriteOf(4, 4);
    view->addSprite(s, 1, 1, 1, 0, RZ_ZOOMED, 0);
    layer.resetDirty();
    s->setZoom(2048);  // marks the 1.0 box: 4 + 2
    s->setZoom(3072);  // marks the 2.0 box even though already marked: 8 + 2
    expectMarked({{1, 1, 7, 7}, {1, 1, 11, 11}}, "two zooms");
    view->prepareDraw();
    expectMarked({{1, 1, 15, 15}}, "prepared");
    s->setZoom(3072);
    view->prepareDraw();
    expectMarked({}, "same zoom");
}

TEST_F(SpriteMarking, DetachedAndViewlessSpritesMarkNothing) {
    Sprite* s = spriteOf(3, 3);
    view->addSprite(s, 5, 5, 1, 0, 0, 0);
    layer.resetDirty();
    view->detachSprite(s);
    expectMarked({{5, 5, 8, 8}}, "detached");
    EXPECT_EQ(s->view, nullptr);
    EXPECT_EQ(view->sprites.length, 0);
    s->setPosition(9, 9, 2);
    s->setZoom(100);
    EXPECT_EQ(s->dirty, 0);
    view->prepareDraw();
    expectMarked({}, "outside the view");
    delete s;
}

TEST_F(SpriteMarking, ChangingZResortsTheView) {
    Sprite* a = spriteOf(2, 2);
    Sprite* b = spriteOf(2, 2);
    Sprite* c = spriteOf(2, 2);
    view->addSprite(a, 0, 0, 5, 0, 0, 0);
    view->addSprite(b, 0, 0, 5, 0, 0, 0);
    view->addSprite(c, 0, 0, 3, 0, 0, 0);
    ASSERT_EQ(view->sprites.length, 3);
    EXPECT_EQ(view->sprites.at<Sprite>(0), c);
    EXPECT_EQ(view->sprites.at<Sprite>(1), a);
    EXPECT_EQ(view->sprites.at<Sprite>(2), b);

    b->setPosition(KEEP, KEEP, 1);
    EXPECT_EQ(b->z, 1u);
    EXPECT_EQ(view->sprites.at<Sprite>(0), b);
    EXPECT_EQ(view->sprites.keyAt(0), 1u);
    // Re-inserted after the sprites of equal z.
    a->setPosition(KEEP, KEEP, 3);
    EXPECT_EQ(view->sprites.at<Sprite>(1), c);
    EXPECT_EQ(view->sprites.at<Sprite>(2), a);
    EXPECT_EQ(view->sprites.length, 3);
}

TEST(SpriteAlpha, StaysWithinTheBlendRange) {
    // The low 8 bits count; weights above 32 would overflow the blend.
    const uint32_t given[] = {0, 16, 32, 33, 200, 0x104, 0x120};
    const uint8_t kept[] = {0, 16, 32, 32, 32, 4, 32};
    Sprite s;
    for (int i = 0; i < 7; ++i) {
        s.setAlpha(given[i]);
        EXPECT_EQ(s.alpha, kept[i]) << given[i];
    }
}

TEST(SpriteImage, PrivateDefinitionsAroundPictures) {
    Gfx2dEnv env;
    bmpwriter::Picture p;
    p.width = 6;
    p.height = 4;
    p.pixels.assign(24, bmpwriter::Colour{10, 20, 30, 255});
    env.putPicture("pics/box.bmp", p);
    env.start();

    Sprite* s = new Sprite;
    s->setImage(u"pics/box.bmp", 7, 8, 9, TRANS_COLOR, LOAD_GRAYSCALE);
    ASSERT_NE(s->definition, nullptr);
    EXPECT_EQ(s->x, 7);
    EXPECT_EQ(s->y, 8);
    EXPECT_EQ(s->z, 9u);
    EXPECT_EQ(s->flags, TRANS_COLOR);
    EXPECT_EQ(s->frameWidth, 6);
    EXPECT_EQ(s->frameHeight, 4);
    EXPECT_EQ(s->definition->defFlags, TRANS_COLOR);
    EXPECT_EQ(s->definition->stripes, 0);
    Image* picture = s->definition->image;
    ASSERT_EQ(imageCache->count(), 1);
    EXPECT_EQ(imageCache->entryAt(0)->key, LOAD_GRAYSCALE);
    EXPECT_EQ(spriteDefinitionCache->refCount(s->definition), 1);

    // A second sprite shares the definition; the picture is released with
    // the definition's last user.
    Sprite* copy = new Sprite(*s);
    EXPECT_EQ(copy->definition, s->definition);
    EXPECT_EQ(copy->x, 0);
    EXPECT_EQ(spriteDefinitionCache->refCount(s->definition), 2);
    delete s;
    EXPECT_EQ(imageCache->refCount(picture), 1);
    delete copy;
    EXPECT_EQ(spriteDefinitionCache->count(), 0);
    EXPECT_EQ(imageCache->count(), 0);

    // A picture from the cache given to a sprite gains a reference, which
    // the sprite's definition gives back.
    Image* cached = static_cast<Image*>(imageCache->getOrLoad(u"pics/box.bmp", 0));
    Sprite* holder = new Sprite;
    holder->setImageObject(cached);
    EXPECT_EQ(imageCache->refCount(cached), 2);
    EXPECT_EQ(holder->frameWidth, 6);
    EXPECT_EQ(holder->flags, 0u);
    delete holder;
    EXPECT_EQ(imageCache->refCount(cached), 1);
    imageCache->release(cached);

    // A file that is no picture still gives a sprite with a frame.
    env.put("pics/none.bmp", "no picture here");
    Sprite* empty = new Sprite;
    empty->setImage(u"pics/none.bmp", 0, 0, 0, 0, 0);
    ASSERT_NE(empty->definition, nullptr);
    ASSERT_NE(empty->definition->image, nullptr);
    EXPECT_EQ(empty->frameWidth, 1);
    EXPECT_EQ(empty->frameHeight, 1);
    delete empty;
}

}  // namespace
