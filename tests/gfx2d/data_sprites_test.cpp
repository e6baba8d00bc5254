// The sprites the game ships in data.zip load, animate and report what
// must be redrawn.
#include <gtest/gtest.h>

#include "engine/frame/dirty_grid.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/gfx2d/sprite_view.h"
#include "tests/gfx2d/gfx2d_env.h"

namespace {

struct Shipped {
    const char16_t* name;
    int32_t frameWidth, frameHeight, frames;
    uint32_t flags;
};

TEST(ShippedSprites, LoadFromTheArchive) {
    // Declared before the sprites so that it is destroyed after them, as they use definitions from
    // its cache.
    Gfx2dEnv env;
    // Must come before start(), which makes the file system that finds the archive in the program
    // folder.
    env.useBuiltData();
    env.start();
    const Shipped sprites[] = {
        {u"load\\load1.spr", 240, 320, 1, 0},
        {u"load\\load2.spr", 240, 320, 1, 0},
        {u"load\\load3.spr", 240, 320, 1, 0},
        {u"ui\\num.spr", 10, 12, 12, TRANS_COLOR},
        {u"ui\\ui_check.spr", 16, 16, 2, TRANS_COLOR},
        {u"ui\\ui_radio.spr", 16, 16, 2, TRANS_COLOR},
        {u"menu\\cursor.spr", 24, 24, 4, ALPHA_PIXEL | GRAB_CENTER},
        {u"gamescreen\\display1.spr", 240, 45, 1, 0},
        {u"gamescreen\\display2.spr", 240, 95, 1, 0},
        {u"gamescreen\\display2a.spr", 240, 35, 1, 0},
    };
    for (const Shipped& s : sprites) {
        const std::string name(s.name, s.name + std::char_traits<char16_t>::length(s.name));
        Sprite sprite;
        sprite.setDefinition(s.name);
        ASSERT_NE(sprite.definition, nullptr) << name;
        EXPECT_EQ(sprite.frameWidth, s.frameWidth) << name;
        EXPECT_EQ(sprite.frameHeight, s.frameHeight) << name;
        EXPECT_EQ(sprite.definition->frameCount(), s.frames) << name;
        EXPECT_EQ(sprite.flags, s.flags) << name;
        sprite.setFrame(s.frames - 1);
        // Frames lie one below another in the picture, so the offset counts whole frames of
        // pixels: the cursor's last frame starts at 3 * 24 * 24 = 1728.
        EXPECT_EQ(sprite.frameOffset, (s.frames - 1) * s.frameHeight * s.frameWidth) << name;
    }
    // The first loading picture's corner is the top of its sky.
    Sprite load;
    // The same file as in the table, but with a forward slash: both separators must find it.
    load.setDefinition(u"load/load1.spr");
    EXPECT_EQ(load.definition->image->pixels[0], makePixel(LOAD_RGB565, 8, 10, 40));
}

TEST(ShippedSprites, TheCursorAnimatesAndMarksWhatChanged) {
    Gfx2dEnv env;
    env.useBuiltData();
    env.start();
    Layer layer;
    layer.setSize(240, 320);
    MarkingView* view = new MarkingView;
    layer.addObject(view, 0);
    Sprite* cursor = new Sprite;
    cursor->setDefinition(u"menu\\cursor.spr");
    view->addSprite(cursor, 120, 160, 1, 0, 0, 0);
    view->prepareDraw();
    layer.resetDirty();

    // The expected marks: a grid over the same area as the layer with just the cursor's rectangle
    // marked. It is made once, as the cursor neither moves nor changes size.
    DirtyGrid box;
    box.reset(Rect{0, 0, 240, 320});
    box.mark(cursor->bounds(0, 0));
    // Clears the layer's grid after comparing, so a mark is charged to the tick that made it.
    auto expectMarked = [&](bool marked, int tick) {
        for (int row = 0; row < DirtyGrid::CELLS; ++row)
            ASSERT_EQ(layer.grid.rows[row], marked ? box.rows[row] : 0u) << "tick " << tick << ", row " << row;
        layer.resetDirty();
    };

    // "appear": intro ABC, loop DCBC, outro BA, hold 1. Frame A is the
    // start frame, so the first change comes with B.
    cursor->playAnimation("appear");
    // Hold 1 shows a frame for two ticks: AABBCC is the intro, DDCCBBCC one loop pass, and DD
    // starts the next.
    const char* frames = "AABBCCDDCCBBCCDD";
    for (int tick = 0; frames[tick]; ++tick) {
        const int32_t before = cursor->frame;
        cursor->tickAnimation();
        view->prepareDraw();
        ASSERT_EQ(cursor->frame, frames[tick] - 'A') << "tick " << tick;
        // The second tick of a held frame must leave the grid empty.
        expectMarked(cursor->frame != before, tick);
    }
    // Called while D of the second pass shows, so CBC is left of the loop, then the outro BA;
    // after that the cursor stays on A.
    cursor->finishAnimation();
    std::string rest;
    for (int tick = 0; tick < 12; ++tick) {
        cursor->tickAnimation();
        rest += static_cast<char>('A' + cursor->frame);
    }
    EXPECT_EQ(rest, "CCBBCCBBAAAA") << "the loop pass ends, then the outro";
    EXPECT_EQ(cursor->animation, -1);
}

}  // namespace
