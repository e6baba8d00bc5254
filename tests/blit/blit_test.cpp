// The unscaled blitter against the per-channel model: every mode, every
// anchor, a clip crossed at each edge, and nothing changed outside it.
#include <gtest/gtest.h>

#include "engine/frame/display_object.h"
#include "engine/gfx2d/blit.h"
#include "engine/gfx2d/blit_pixel.h"
#include "tests/blit/blit_fixture.h"

namespace {

using namespace blittest;

// The unscaled blitter as the rules read, one pixel at a time.
void referenceBlit(Canvas& canvas, const Sprite& sprite, const BlitClip& clip, uint32_t flags) {
    const Image* image = sprite.definition->image;
    // The sprite's position is in the clip's origin space; subtracting the origin gives canvas
    // coordinates, and refAnchor then moves left and top for the anchor bits.
    int32_t left = sprite.x - clip.originX, top = sprite.y - clip.originY;
    refAnchor(flags, sprite.frameWidth, sprite.frameHeight, &left, &top);
    // Clears bits 3, 8 to 11 and 24 to 31, since the next line compares the mode as a whole and a
    // stray bit would make that comparison fail.
    uint32_t mode = flags & 0xFFF0F7;
    // A layer alpha of exactly 32 is full strength, so the layer bit is dropped, except when the
    // whole mode is 0x2003. The value is not clamped here, and the mode sweep passes none above
    // 32.
    if ((mode & ALPHA_LAYER) && sprite.alpha == 32 && mode != 0x2003) mode &= ~ALPHA_LAYER;
    // Frame and clip are intersected as half-open ranges, so a frame wholly outside the clip gives
    // empty loops. No row is checked against the picture's height, so the frame must lie within
    // its picture.
    for (int32_t row = std::max(clip.top, top); row < std::min(clip.bottom, top + sprite.frameHeight); ++row)
        for (int32_t col = std::max(clip.left, left); col < std::min(clip.right, left + sprite.frameWidth); ++col) {
            // The stride is the picture's width, and frameOffset counts pixels, not rows. Row 2,
            // column 3 of frame 1 in an 11 x 9 strip is 2 * 11 + 99 + 3 = 124.
            const int32_t index = (row - top) * image->width + sprite.frameOffset + (col - left);
            const int32_t pa = image->alpha ? image->alpha[index] : 0;
            refPixel(mode, image->pixels[index], canvas.at(col, row), sprite.alpha, pa);
        }
}

struct Case {
    uint32_t mode;
    uint8_t alpha;
};

TEST(BlitSprite, EveryModeMatchesThePerChannelRulesAtEveryEdge) {
    Gfx2dEnv env;
    env.start();
    const Rect clipRect{6, 5, 34, 25};
    // BlitClip takes top before left, while Rect takes left before top. The origin is not zero, so
    // a blitter that ignored it would draw in the wrong place.
    const BlitClip clip{-3, 2, clipRect.top, clipRect.left, clipRect.right, clipRect.bottom};
    // Both ends of the range and values between them; 31 is the largest alpha for which the model
    // still keeps the layer bit.
    const uint8_t alphas[] = {0, 9, 16, 31, 32};
    int32_t drawnCases = 0;
    for (uint32_t mode : ALL_MODES) {
        for (uint8_t alpha : alphas) {
            Sprite sprite;
            // Three frames of 11 x 9; frame 1 is drawn, so the frame offset counts.
            showImage(sprite, randomImage(11, 27, true, mode * 77 + alpha), 9);
            sprite.setFrame(1);
            ASSERT_EQ(sprite.frameOffset, 9 * 11);
            for (const Place& place : placesAround(clipRect, 11, 9)) {
                const uint32_t flags = mode | ALPHA_AUTO;  // ALPHA_AUTO changes nothing
                sprite.flags = flags;
                sprite.alpha = alpha;
                // Adding the origin here cancels its subtraction in the blitter: place.x 6 becomes
                // sprite.x 3, and 3 - (-3) is column 6 again.
                sprite.x = place.x + clip.originX;
                sprite.y = place.y + clip.originY;
                Canvas canvas(40, 30, clipRect, mode + alpha);
                // Copied before anything is drawn, so that blitter and model start from the same
                // background.
                Canvas expected = canvas;
                Surface surface = canvas.surface();
                blitSprite(surface, sprite, clip);
                referenceBlit(expected, sprite, clip, flags);
                // The whole canvas is compared, not just the clip, so a write outside the clip
                // fails here too.
                ASSERT_EQ(canvas.pixels, expected.pixels)
                    << "mode 0x" << std::hex << mode << std::dec << " alpha " << int(alpha) << " " << place.name;
                // blitSprite can clear a bit in the sprite's own flags when the picture has no
                // alpha plane. This picture has one, so the flags must come back unchanged.
                EXPECT_EQ(sprite.flags, flags);
                // A new canvas with the same seed reproduces the background. Counting the cases
                // that changed it shows that blitter and model do not agree merely by both drawing
                // nothing.
                drawnCases += countDifferent(canvas.pixels, Canvas(40, 30, clipRect, mode + alpha).pixels) > 0;
            }
        }
    }
    // Most cases really draw (alpha 0 and the outside place do not).
    EXPECT_GT(drawnCases, 400);
}

// Keyed blends over pictures with whole runs of key pixels (groups of
// eight that leave the destination as it is, next to groups with a few),
// rows of every width from 1 to 27 and at every start column.
TEST(BlitSprite, KeyedBlendsOverRunsOfKeyPixels) {
    Gfx2dEnv env;
    env.start();
    Image* image = randomImage(27, 4, true, 91);
    // Row 0 key but for column 13, row 1 all key, rows 2 and 3 key in
    // columns 3 to 20.
    for (int32_t x = 0; x < 27; ++x) {
        if (x != 13) image->pixels[x] = COLOUR_KEY;
        image->pixels[27 + x] = COLOUR_KEY;
        // Offsets 54 and 81 are the starts of rows 2 and 3. Cut into eights from column 0, columns
        // 8 to 15 are all key, while 0 to 7 and 16 to 23 are mixed.
        if (x >= 3 && x <= 20) image->pixels[54 + x] = image->pixels[81 + x] = COLOUR_KEY;
    }
    Sprite sprite;
    showImage(sprite, image);
    for (uint32_t mode : {0x11u, 0x12u, 0x13u}) {
        // The sprite stays put and the clip selects picture columns left to right - 1. That makes
        // 27 * 28 / 2 = 378 ranges for each mode.
        for (int32_t left = 0; left < 27; ++left) {
            for (int32_t right = left + 1; right <= 27; ++right) {
                // The 2 added to both edges is the sprite's x, which turns picture columns into
                // canvas columns.
                const Rect clipRect{left + 2, 1, right + 2, 6};
                const BlitClip clip{0, 0, clipRect.top, clipRect.left, clipRect.right, clipRect.bottom};
                sprite.flags = mode;
                sprite.alpha = 20;
                sprite.x = 2;
                sprite.y = 1;
                // Declarators are initialised from left to right, so expected copies a canvas that
                // is already filled.
                Canvas canvas(32, 8, clipRect, mode + left), expected = canvas;
                Surface surface = canvas.surface();
                blitSprite(surface, sprite, clip);
                referenceBlit(expected, sprite, clip, mode);
                ASSERT_EQ(canvas.pixels, expected.pixels) << "mode 0x" << std::hex << mode << std::dec << " columns " << left
                                                          << " to " << right;
            }
        }
    }
}

TEST(BlitSprite, AnchorsPlaceTheFrame) {
    Gfx2dEnv env;
    env.start();
    // Besides single anchors the list has pairs on one axis, such as right with centre, where
    // blitter and model must settle on the same one. INVISIBLE does not stop the drawing at this
    // level.
    const uint32_t anchors[] = {0, GRAB_RIGHT, GRAB_HCENTER, GRAB_RIGHT | GRAB_HCENTER, GRAB_BOTTOM, GRAB_VCENTER,
                                GRAB_BOTTOM | GRAB_VCENTER, GRAB_CENTER, GRAB_RIGHT | GRAB_BOTTOM,
                                GRAB_CENTER | INVISIBLE};
    for (uint32_t anchor : anchors) {
        // An even and an odd width, because halving 5 for a centred anchor has to round.
        for (int32_t w : {4, 5}) {
            Sprite sprite;
            showImage(sprite, randomImage(w, 7, false, w));
            sprite.flags = anchor;
            sprite.x = 10;
            sprite.y = 12;
            Canvas canvas(24, 24, Rect{0, 0, 24, 24}, anchor);
            Canvas expected = canvas;
            Surface surface = canvas.surface();
            const BlitClip clip{0, 0, 0, 0, 24, 24};
            blitSprite(surface, sprite, clip);
            referenceBlit(expected, sprite, clip, anchor);
            EXPECT_EQ(canvas.pixels, expected.pixels) << std::hex << anchor << " width " << w;
        }
    }
    // A centred sprite 5 wide at x 10 covers columns 8 to 12; 4 wide, 8 to 11.
    for (const auto& [w, first, last] : {std::tuple{5, 8, 12}, std::tuple{4, 8, 11}}) {
        // The loop above only shows that blitter and model agree. These columns are worked out by
        // hand: 10 - 5 / 2 and 10 - 4 / 2 are both 8, so only the last column differs.
        Sprite sprite;
        showImage(sprite, solidImage(w, 1, 0xFFFF));
        sprite.flags = GRAB_HCENTER;
        sprite.x = 10;
        Canvas canvas = Canvas::black(20, 1);
        Surface surface = canvas.surface();
        blitSprite(surface, sprite, BlitClip{0, 0, 0, 0, 20, 1});
        for (int32_t col = 0; col < 20; ++col)
            EXPECT_EQ(canvas.at(col, 0), (col >= first && col <= last) ? 0xFFFF : 0) << "width " << w << " col " << col;
    }
}

// One source pixel over one destination pixel.
uint16_t blitOne(Gfx2dEnv&, uint32_t flags, uint8_t alpha, uint16_t s, uint16_t d, int32_t pa = -1) {
    Sprite sprite;
    Image* image = new Image;
    // A negative pa means a picture without an alpha plane, which is not the same as a plane
    // holding 0.
    image->allocate(1, 1, pa >= 0);
    image->pixels[0] = s;
    if (pa >= 0) image->alpha[0] = static_cast<uint8_t>(pa);
    showImage(sprite, image);
    sprite.flags = flags;
    sprite.alpha = alpha;
    uint16_t pixel = d;
    // The surface points straight at the local pixel, so the blit's result is read from there and
    // the surface must not outlive this call.
    Surface surface{16, 2, 2, reinterpret_cast<uint8_t*>(&pixel), Rect{0, 0, 1, 1}};
    blitSprite(surface, sprite, BlitClip{0, 0, 0, 0, 1, 1});
    return pixel;
}

TEST(BlitSprite, KnownPixelResults) {
    Gfx2dEnv env;
    env.start();
    struct Known {
        const char* what;
        uint32_t flags;
        uint8_t alpha;
        uint16_t s, d;
        int32_t pa;
        uint16_t result;
    };
    // Expected values are written out so that they don't depend on referenceBlit. Half of red 31
    // is 15.5 and is cut to 15. In "lighten low bits" red 1 over 1 gives 0 while green 2 over 2
    // gives 4, as each channel's lowest bit is lost; a black source leaves even those bits alone.
    // The semi, flipped and turned cases expect the destination back, as the blitter draws nothing
    // for them.
    const Known cases[] = {
        {"half red", ALPHA_LAYER, 16, 0xF800, 0, -1, 15 << 11},
        {"pixel 32 layer 16", ALPHA_LAYER | ALPHA_PIXEL, 16, 0xF800, 0, 32, 15 << 11},
        {"pixel 0 keeps", ALPHA_LAYER | ALPHA_PIXEL, 16, 0xF800, 0x1234, 0, 0x1234},
        {"lighten to full", BLT_LIGHTEN, 32, 0xFFFF, 0x0821, -1, 0xF7DE},
        {"lighten black keeps", BLT_LIGHTEN, 32, 0, 0x0821, -1, 0x0821},
        {"lighten low bits", BLT_LIGHTEN, 32, 0x0842, 0x0842, -1, (4 << 5) | 4},
        {"darken equal", BLT_DARKEN, 32, 0x0842, 0x0842, -1, 0},
        {"darken white", BLT_DARKEN, 32, 0xFFFF, 0x5A5A, -1, 0},
        {"half of key keeps", BLIT_MODE_HALF, 32, COLOUR_KEY, 0x5A5A, -1, 0x5A5A},
        {"semi without 0x20", ALPHA_SEMI | TRANS_COLOR, 32, 0xFFFF, 0x5A5A, -1, 0x5A5A},
        {"semi alone", ALPHA_SEMI, 32, 0xFFFF, 0x5A5A, -1, 0x5A5A},
        {"flipped", FLIP_HORIZONTAL, 32, 0xFFFF, 0x5A5A, -1, 0x5A5A},
        {"turned", ROTATE_90 | TRANS_COLOR, 32, 0xFFFF, 0x5A5A, -1, 0x5A5A},
        {"auto alpha", ALPHA_AUTO, 32, 0xFFFF, 0x5A5A, -1, 0xFFFF},
        // Darkening by both alphas at full layer alpha darkens by the pixel alpha.
        {"darken both at 32", BLT_DARKEN | ALPHA_LAYER | ALPHA_PIXEL, 32, 0xFFFF, 0xFFFF, 16, refDarken(refScale(0xFFFF, 16), 0xFFFF)},
        // A layer alpha above 32 (a .spr value is not clamped) counts as 32.
        {"alpha above 32", ALPHA_LAYER, 200, 0x1234, 0xFFFF, -1, 0x1234},
    };
    for (const Known& k : cases)
        EXPECT_EQ(blitOne(env, k.flags, k.alpha, k.s, k.d, k.pa), k.result) << k.what;
}

TEST(BlitSprite, PixelAlphaWithoutAlphaPlaneIsDroppedForGood) {
    Gfx2dEnv env;
    env.start();
    Sprite sprite;
    showImage(sprite, randomImage(6, 6, false, 3));
    sprite.flags = ALPHA_PIXEL | ALPHA_LAYER;
    // Full layer alpha leaves no blending once the pixel bit is dropped, which is why the model is
    // run with flags 0.
    sprite.alpha = 32;
    Canvas canvas(8, 8, Rect{0, 0, 8, 8}, 4), expected = canvas;
    Surface surface = canvas.surface();
    // An origin of -1 puts a sprite at position 0 on column and row 1, leaving a border of
    // untouched pixels around the 6 x 6 frame.
    blitSprite(surface, sprite, BlitClip{-1, -1, 0, 0, 8, 8});
    // Drawn as a plain copy; the layer alpha bit stays, the pixel bit is gone.
    referenceBlit(expected, sprite, BlitClip{-1, -1, 0, 0, 8, 8}, 0);
    EXPECT_EQ(canvas.pixels, expected.pixels);
    // The bit is cleared in the sprite itself, so a caller that wants pixel alpha later has to set
    // it again.
    EXPECT_EQ(sprite.flags, ALPHA_LAYER);
}

TEST(DrawSprite, PicksTheBlitterByScalingBits) {
    Gfx2dEnv env;
    env.start();
    // Stands in for a real display object; drawSprite needs its rectangle and offset to make the
    // clip.
    struct Dummy : DisplayObject {
        void draw(Surface&) override {}
    } object;
    object.x = 2;
    object.y = 3;
    object.width = 10;
    object.height = 10;
    object.offsetX = 1;
    object.offsetY = 0;
    struct Pick {
        uint32_t flags;
        bool draws;
    };
    // The unscaled, zoomed and rotozoomed paths draw. The HQ bit with TRANS_COLOR, and both zoom
    // bits together, must leave the surface as it was.
    const Pick picks[] = {{0, true},           {INVISIBLE, true},     {RZ_ZOOMED, true},
                          {RZ_ROTOZOOMED | TRANS_COLOR, true},         {RZ_HQZOOMED | TRANS_COLOR, false},
                          {RZ_ZOOMED | RZ_ROTOZOOMED, false}};
    for (const Pick& p : picks) {
        Sprite sprite;
        showImage(sprite, randomImage(16, 16, false, 9));
        // Key pixels would be left out under TRANS_COLOR, so all 256 pixels are made drawable.
        for (int32_t i = 0; i < 256; ++i)
            if (sprite.definition->image->pixels[i] == COLOUR_KEY) sprite.definition->image->pixels[i] = 1;
        sprite.flags = p.flags;
        // The origin is (1 - 2, 0 - 3), so unscaled the sprite starts at column 5, row 7. At 16 x
        // 16 it runs past the object's right and bottom edges, which the clip has to cut.
        sprite.x = 4;
        sprite.y = 4;
        Canvas canvas(20, 20, Rect{0, 0, 20, 20}, 5);
        const std::vector<uint16_t> before = canvas.pixels;
        Surface surface = canvas.surface();
        drawSprite(&object, surface, sprite, nullptr);
        EXPECT_EQ(countDifferent(before, canvas.pixels) > 0, p.draws) << std::hex << p.flags;
        // Only the object's rectangle (2, 3)-(12, 13) may change.
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x)
                if (x < 2 || x >= 12 || y < 3 || y >= 13) {
                    ASSERT_EQ(canvas.at(x, y), before[static_cast<size_t>(y * 20 + x)]) << x << "," << y;
                }
    }
    // The clip made from the object: origin offset - position, and the
    // rectangle intersected with the surface clip.
    Surface surface{16, 2, 40, nullptr, Rect{0, 5, 11, 20}};
    // Left 2 and bottom 13 come from the object, top 5 and right 11 from the surface, so each edge
    // shows which side won. No pixels are touched, hence the null pointer.
    const BlitClip c = makeBlitClip(object, surface);
    EXPECT_EQ(c.originX, -1);
    EXPECT_EQ(c.originY, -3);
    EXPECT_EQ(c.left, 2);
    EXPECT_EQ(c.top, 5);
    EXPECT_EQ(c.right, 11);
    EXPECT_EQ(c.bottom, 13);
}

TEST(BlitSprite, FrameTallerThanItsPictureReadsOnlyThePicture) {
    Gfx2dEnv env;
    env.start();
    Sprite sprite;
    showImage(sprite, randomImage(5, 4, false, 11));
    // The canvas has 50 rows, so the clip does not hide rows 4 to 39; only the picture's own
    // height can end the drawing. The model is not used, as it would index past the picture.
    sprite.frameHeight = 40;  // as a .spr whose Stripes exceed the picture
    Canvas canvas(10, 50, Rect{0, 0, 10, 50}, 6);
    const std::vector<uint16_t> before = canvas.pixels;
    Surface surface = canvas.surface();
    blitSprite(surface, sprite, BlitClip{0, 0, 0, 0, 10, 50});
    for (int32_t y = 4; y < 50; ++y)
        for (int32_t x = 0; x < 10; ++x) ASSERT_EQ(canvas.at(x, y), before[static_cast<size_t>(y * 10 + x)]);
    // Shows that the picture was drawn at all, as the loop above would also pass on an untouched
    // canvas.
    EXPECT_EQ(canvas.at(0, 0), sprite.definition->image->pixels[0]);
}

}  // namespace

// The eight-pixel blend against the pixel-by-pixel one for every weight and
// every pair of channel values: green runs through all 64 x 64 pairs, red
// and blue through all 32 x 32 with it.
TEST(BlitPixels, EightPixelBlendIsThePixelBlend) {
    // Blue runs against red, so the two channels differ in each pixel and a mix-up between them
    // shows: g 10 gives red 5, green 10, blue 26.
    const auto pixel = [](uint32_t g) { return static_cast<uint16_t>(((g >> 1) << 11) | (g << 5) | (31 - (g >> 1))); };
    for (uint32_t w = 0; w <= 32; ++w) {
        for (uint32_t gs = 0; gs < 64; ++gs) {
            for (uint32_t gd = 0; gd < 64; gd += 8) {
                blit::Lanes s = blit::splat(pixel(gs)), d;
                // Fills all eight lanes of d, which starts uninitialised, with neighbouring
                // greens; steps of 8 in gd therefore cover all 64.
                for (int32_t i = 0; i < 8; ++i) d[i] = pixel(gd + static_cast<uint32_t>(i));
                const blit::Lanes out = blit::blend8(s, d, blit::splat(static_cast<uint16_t>(w)));
                for (int32_t i = 0; i < 8; ++i)
                    ASSERT_EQ(out[i], blit::blend(s[i], d[i], w)) << "weight " << w << " greens " << gs << " " << gd + i;
            }
        }
    }
}
