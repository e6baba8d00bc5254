// The sprite view: z order, the blitter each sprite's flags select, and
// redrawing only what changed, so that an incremental frame equals a full
// one.
#include <gtest/gtest.h>

#include "engine/frame/background_object.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/blit.h"
#include "engine/gfx2d/sprite_view.h"
#include "tests/blit/blit_fixture.h"

namespace {

using namespace blittest;

// The caller owns the result until addSprite gives it to a view, and again after detachSprite. The
// image is one frame of a single colour, so a test can tell from one canvas pixel which sprite was
// drawn there last.
Sprite* solidSprite(int32_t w, int32_t h, uint16_t colour, bool withAlpha = false) {
    Sprite* sprite = new Sprite;
    showImage(*sprite, solidImage(w, h, colour, withAlpha));
    return sprite;
}

// A layer over a canvas of its own with a plain background below the view.
struct Stage {
    static constexpr int32_t W = 96, H = 96;
    Layer layer;
    SpriteView* view = new SpriteView;
    Canvas canvas{W, H, Rect{0, 0, W, H}, 1};

    Stage() {
        layer.setSize(W, H);
        auto* background = new BackgroundObject;
        background->setColour(0x1234);
        layer.addObject(background, 0);
        layer.addObject(view, 1);
    }
    // Draws what is marked and then drops the marks, so the next call repaints only what changes
    // in between. Without resetDirty the marks left by renderAll would turn the next frame into
    // another full one, and the incremental checks would prove nothing.
    void render() {
        Surface surface = canvas.surface();
        layer.render(surface);
        layer.resetDirty();
    }
    // Marks the whole layer first, so this also picks up sprite fields that a test wrote directly,
    // without a setter to mark the change.
    void renderAll() {
        layer.invalidateAll();
        render();
    }
};

// Sprites of equal z keep the order in which they were added, and a lower z goes in front of them
// in the list even when added last. All three squares cover 20 to 29 both ways, so the pixel at
// (25, 25) shows whichever is drawn last.
TEST(SpriteView, DrawsInZOrderAndResortsOnZChanges) {
    Gfx2dEnv env;
    env.start();
    Stage stage;
    Sprite* first = solidSprite(10, 10, 0xF800);
    Sprite* second = solidSprite(10, 10, 0x07E0);
    Sprite* low = solidSprite(10, 10, 0x001F);
    stage.view->addSprite(first, 20, 20, 5, 0, 0, 0);
    stage.view->addSprite(second, 20, 20, 5, 0, 0, 0);
    stage.view->addSprite(low, 20, 20, 3, 0, 0, 0);
    ASSERT_EQ(stage.view->spriteCount(), 3);
    EXPECT_EQ(stage.view->spriteAt(0), low);
    EXPECT_EQ(stage.view->spriteAt(1), first);
    EXPECT_EQ(stage.view->spriteAt(2), second);
    stage.renderAll();
    EXPECT_EQ(stage.canvas.at(25, 25), 0x07E0);  // the later of the two z 5 sprites

    // KEEP leaves x and y alone, so z is the sole change: the order becomes second (1), low (3),
    // first (5). The frame after it is incremental, so the pixel turns to first's colour only if a
    // change of z marks the sprite's area too.
    second->setPosition(KEEP, KEEP, 1);
    EXPECT_EQ(stage.view->spriteAt(0), second);
    stage.render();
    EXPECT_EQ(stage.canvas.at(25, 25), 0xF800);
    low->setPosition(KEEP, KEEP, 9);
    stage.render();
    EXPECT_EQ(stage.canvas.at(25, 25), 0x001F);
}

// A frame argument of 0 keeps the sprite's current frame, here 1, while 2 selects frame 2. The
// last two arguments are flags to set and flags to clear: TRANS_COLOR survives, GRAB_CENTER is
// added and ALPHA_LAYER goes.
TEST(SpriteView, AddSpriteKeepsOrSelectsTheFrameAndSetsTheFlags) {
    Gfx2dEnv env;
    env.start();
    Stage stage;
    for (int32_t frame : {0, 2}) {
        Sprite* sprite = solidSprite(4, 16, 0xFFFF);
        // The strip's stripes value is the height of one frame in rows, not a count of frames. The
        // 16 rows here make four frames of 4, so both frame 1 and frame 2 exist.
        sprite->definition->stripes = 4;
        sprite->frameHeight = 4;
        sprite->setFrame(1);
        sprite->flags = TRANS_COLOR | ALPHA_LAYER;
        stage.view->addSprite(sprite, 3, 4, 7, frame, GRAB_CENTER, ALPHA_LAYER);
        EXPECT_EQ(sprite->frame, frame == 0 ? 1 : 2);
        EXPECT_EQ(sprite->flags, TRANS_COLOR | GRAB_CENTER);
        EXPECT_EQ(sprite->view, stage.view);
        // Stays 3 although GRAB_CENTER is now set: the anchor shifts where the sprite is drawn,
        // not the position it stores.
        EXPECT_EQ(sprite->x, 3);
        EXPECT_EQ(sprite->z, 7u);
    }
}

TEST(SpriteView, EachSpriteTakesTheBlitterItsFlagsSelect) {
    Gfx2dEnv env;
    env.start();
    struct Pick {
        const char* what;
        uint32_t flags;
        uint8_t alpha;
        int32_t zoom, angle;
        // Whether the frame's top-left pixel and some other pixel show.
        bool cornerShows, anyShows;
    };
    // Keyed pixel alpha draws unscaled but has no scaled rule, so it tells
    // the unscaled blitter from the scaled ones; the rotating blitter never
    // shows the frame's first row.
    const uint32_t keyedPixel = TRANS_COLOR | ALPHA_PIXEL;
    // Each row is told apart by what shows. Keyed pixel alpha at 1.0 shows when centred, so the
    // unscaled blitter ran; adding GRAB_BOTTOM makes it vanish, so the scaled one did. An upright
    // rotozoomed sprite keeps its corner when centred but loses it at the top left, which betrays
    // the rotating blitter.
    const Pick picks[] = {
        {"zoomed at 1.0, centred", keyedPixel | RZ_ZOOMED | GRAB_CENTER, 32, 1024, 0, true, true},
        {"zoomed at 1.0, centred on the bottom", keyedPixel | RZ_ZOOMED | GRAB_CENTER | GRAB_BOTTOM, 32, 1024, 0, false, false},
        {"zoomed at 2.0", TRANS_COLOR | RZ_ZOOMED, 32, 2048, 0, true, true},
        {"smooth at 1.0, centred", keyedPixel | RZ_HQZOOMED | GRAB_CENTER, 32, 1024, 0, true, true},
        {"smooth at 1.0, top-left", TRANS_COLOR | RZ_HQZOOMED, 32, 1024, 0, true, true},
        {"rotozoomed upright, centred", TRANS_COLOR | RZ_ROTOZOOMED | GRAB_CENTER, 32, 1024, 0, true, true},
        {"rotozoomed upright, top-left", TRANS_COLOR | RZ_ROTOZOOMED, 32, 1024, 0, false, true},
        {"rotozoomed turned, centred", TRANS_COLOR | RZ_ROTOZOOMED | GRAB_CENTER, 32, 1024, 1 << 16, false, true},
        {"zoomed and rotozoomed", TRANS_COLOR | RZ_ZOOMED | RZ_ROTOZOOMED, 32, 1024, 0, false, false},
        {"layer alpha 0", ALPHA_LAYER, 0, 1024, 0, false, false},
        {"alpha 0 without layer alpha", 0, 0, 1024, 0, true, true},
        {"invisible", INVISIBLE, 32, 1024, 0, false, false},
    };
    for (const Pick& p : picks) {
        Stage stage;
        Sprite* sprite = solidSprite(16, 16, 0xFFFF, true);
        // The background is 0x1234 and the rest of the frame 0xFFFF, so this colour on the canvas
        // can come from no other pixel.
        sprite->definition->image->pixels[0] = 0xF800;  // the frame's top-left pixel
        stage.view->addSprite(sprite, 48, 48, 1, 0, 0, 0);
        // Written straight to the fields, past the setters. That is enough here because renderAll
        // redraws everything whether or not a change was marked.
        sprite->flags = p.flags;
        sprite->alpha = p.alpha;
        sprite->zoom = p.zoom;
        sprite->angle = p.angle;
        stage.renderAll();
        // Counts exact colours over the whole canvas, so the answer does not depend on where the
        // anchor or the zoom puts the frame.
        const bool corner = std::count(stage.canvas.pixels.begin(), stage.canvas.pixels.end(), 0xF800) > 0;
        const bool any = std::count(stage.canvas.pixels.begin(), stage.canvas.pixels.end(), 0xFFFF) > 0;
        EXPECT_EQ(corner, p.cornerShows) << p.what;
        EXPECT_EQ(any, p.anyShows) << p.what;
    }
}

// Draws one full frame, makes one change of each kind, draws an incremental frame, then compares
// it with a full redraw of the same state. A missing mark leaves stale pixels that differ from the
// full frame; a mark too many wipes the painted quarter.
TEST(SpriteView, IncrementalRedrawEqualsAFullOneAndTouchesOnlyWhatChanged) {
    Gfx2dEnv env;
    env.start();
    Stage stage;
    SpriteView* view = stage.view;
    Sprite* mover = solidSprite(8, 8, 0xF800);
    Sprite* strip = solidSprite(6, 18, 0x07E0);
    strip->definition->stripes = 6;
    strip->frameHeight = 6;
    // Recolours rows 6 to 11 of the 18, which is frame 1 of the strip, so the switch of frame
    // below becomes visible.
    for (int32_t i = 0; i < 36; ++i) strip->definition->image->pixels[6 * 6 + i] = 0x001F;
    Sprite* fading = solidSprite(10, 10, 0xFFFF);
    Sprite* zoomed = solidSprite(6, 6, 0x8410);
    Sprite* turned = solidSprite(10, 4, 0xFFE0);
    Sprite* gone = solidSprite(5, 5, 0x07FF);
    Sprite* still = solidSprite(12, 12, 0xF81E);  // far from every change
    view->addSprite(mover, 4, 4, 1, 0, 0, 0);
    view->addSprite(strip, 30, 6, 2, 0, 0, 0);
    view->addSprite(fading, 44, 4, 3, 0, ALPHA_LAYER, 0);
    view->addSprite(zoomed, 10, 30, 4, 0, RZ_ZOOMED | GRAB_CENTER, 0);
    view->addSprite(turned, 40, 30, 5, 0, RZ_ROTOZOOMED | TRANS_COLOR, 0);
    view->addSprite(gone, 60, 10, 6, 0, 0, 0);
    view->addSprite(still, 76, 76, 7, 0, 0, 0);
    stage.renderAll();

    // Changes all in the top half of the layer.
    mover->setPosition(14, 10, KEEP);
    // The area to clean is where the sprite was last drawn, from (4, 4), not (14, 10), where it
    // never appeared. The second move must not lose the first place; the check at (6, 6) below
    // would still find the old colour.
    mover->setPosition(18, 12, KEEP);  // moved twice before a frame
    strip->setFrame(1);
    fading->setAlpha(12);
    // The size goes from 6 to 12 around the same centre, so the marks must cover the larger box, 4
    // to 15 across and 24 to 35 down.
    zoomed->setZoom(2048);
    turned->setAngle(40 << 16);
    view->removeSprite(gone);
    Sprite* added = solidSprite(7, 3, 0x7BEF);
    view->addSprite(added, 66, 20, 8, 0, 0, 0);

    // Paint the bottom-right quarter, where nothing changed: an incremental
    // frame must leave it as it is.
    const uint16_t POISON = 0x0001;
    // Written into the canvas behind the layer's back, so nothing is marked by it.
    for (int32_t y = 64; y < Stage::H; ++y)
        for (int32_t x = 64; x < Stage::W; ++x) stage.canvas.at(x, y) = POISON;
    stage.render();
    // A copy, because renderAll draws into the same canvas next.
    Canvas incremental = stage.canvas;

    stage.renderAll();
    int32_t compared = 0;
    for (int32_t y = 0; y < Stage::H; ++y)
        for (int32_t x = 0; x < Stage::W; ++x) {
            if (x >= 64 && y >= 64) {
                ASSERT_EQ(incremental.at(x, y), POISON) << x << "," << y;
            } else {
                ASSERT_EQ(incremental.at(x, y), stage.canvas.at(x, y)) << x << "," << y;
                ++compared;
            }
        }
    EXPECT_EQ(compared, Stage::W * Stage::H - 32 * 32);
    // The changes really show: the mover at its last place, the other frame,
    // the removed sprite's area back to the background.
    EXPECT_EQ(stage.canvas.at(20, 14), 0xF800);
    EXPECT_EQ(stage.canvas.at(6, 6), 0x1234);
    EXPECT_EQ(stage.canvas.at(32, 8), 0x001F);
    EXPECT_EQ(stage.canvas.at(62, 12), 0x1234);
    // The still sprite lies inside the painted quarter, so finding its colour shows that the full
    // redraw did cover that quarter.
    EXPECT_EQ(stage.canvas.at(80, 80), 0xF81E);
}

TEST(SpriteView, StillSpritesMarkNothing) {
    Gfx2dEnv env;
    env.start();
    Stage stage;
    Sprite* sprite = solidSprite(8, 8, 0xF800);
    stage.view->addSprite(sprite, 4, 4, 1, 0, 0, 0);
    stage.renderAll();
    sprite->setPosition(4, 4, 1);  // the current values
    stage.view->setSpriteFrame(sprite, 0);
    // Called directly rather than through stage.render(), which would end in resetDirty and leave
    // no marks to look at.
    stage.view->prepareDraw();
    for (uint32_t row : stage.layer.grid.rows) EXPECT_EQ(row, 0u);
}

TEST(SpriteView, RemovingASpriteItDoesNotHoldLeavesTheSpriteAlone) {
    Gfx2dEnv env;
    env.start();
    Stage stage;
    SpriteView* other = new SpriteView;

    stage.layer.addObject(other, 2);
    Sprite* mine = solidSprite(4, 4, 0xF800);
    Sprite* theirs = solidSprite(4, 4, 0x07E0);
    stage.view->addSprite(mine, 10, 10, 1, 0, 0, 0);
    other->addSprite(theirs, 30, 30, 1, 0, 0, 0);
    // A sprite of another view and a null pointer both give 0 and change nothing. The foreign
    // sprite must keep its view pointer and still be drawn by its own view.
    EXPECT_EQ(stage.view->removeSprite(theirs), 0);
    EXPECT_EQ(stage.view->removeSprite(nullptr), 0);
    EXPECT_EQ(theirs->view, other);
    EXPECT_EQ(other->spriteCount(), 1);
    stage.renderAll();
    EXPECT_EQ(stage.canvas.at(31, 31), 0x07E0);

    EXPECT_EQ(stage.view->removeSprite(mine), 1);
    EXPECT_EQ(stage.view->spriteCount(), 0);
    // Detached sprites belong to the caller again.
    other->detachSprite(theirs);
    EXPECT_EQ(theirs->view, nullptr);
    EXPECT_EQ(other->spriteCount(), 0);
    // Needed because detachSprite, unlike removeSprite above, hands the sprite back for further
    // use.
    delete theirs;
}

TEST(SpriteView, ClearMarksEverySpriteAndEmptiesTheView) {
    Gfx2dEnv env;
    env.start();
    Stage stage;
    stage.view->addSprite(solidSprite(8, 8, 0xF800), 4, 4, 1, 0, 0, 0);
    stage.view->addSprite(solidSprite(8, 8, 0x07E0), 60, 60, 2, 0, 0, 0);
    stage.renderAll();
    stage.view->clear();
    EXPECT_EQ(stage.view->spriteCount(), 0);
    // An incremental frame on purpose: both squares give way to the background only if clear
    // marked their areas before letting go of them.
    stage.render();
    EXPECT_EQ(stage.canvas.at(6, 6), 0x1234);
    EXPECT_EQ(stage.canvas.at(62, 62), 0x1234);
}

TEST(SpriteView, ASpriteDeletedByItsUserLeavesTheViewAndItsPlace) {
    Gfx2dEnv env;
    env.start();
    Stage stage;
    Sprite* kept = solidSprite(6, 6, 0x07E0);
    Sprite* gone = solidSprite(6, 6, 0xF800);
    stage.view->addSprite(kept, 40, 40, 1, 0, 0, 0);
    stage.view->addSprite(gone, 10, 10, 2, 0, 0, 0);
    stage.renderAll();
    ASSERT_EQ(stage.canvas.at(12, 12), 0xF800);

    delete gone;
    // The destructor has to take the sprite off the view's list, or the next frame would follow a
    // dangling pointer.
    EXPECT_EQ(stage.view->spriteCount(), 1);
    EXPECT_EQ(stage.view->spriteAt(0), kept);
    // Its rectangle was marked on the way out, so the next frame clears it.
    stage.render();
    EXPECT_EQ(stage.canvas.at(12, 12), 0x1234);
    EXPECT_EQ(stage.canvas.at(42, 42), 0x07E0);
}

}  // namespace
