/*
 * Tests the pixels that FadeObject and BackgroundObject leave behind, and the dirty marks a fade
 * makes. Each drawing test fills a Canvas, hands out a Surface with a chosen clip, draws, and
 * compares pixels inside and outside that clip. referenceFade() is the plain rule that the fast
 * fadeRow() and FadeObject::draw are measured against. The vector level is a setting shared by the
 * whole process, so tests that step through the levels finish by choosing the best one again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "engine/foundation/vector_level.h"
#include "engine/frame/background_object.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/layer.h"
#include "engine/frame/surface.h"
#include "engine/gfx2d/image.h"

namespace {

// Per channel (colour x level + pixel x (32 - level)) / 32, truncated.
uint16_t referenceFade(uint16_t p, uint16_t c, int32_t level) {
    // Splits off one channel, blends it in 32 bits and shifts it back, so no channel can carry
    // into its neighbour. White faded to black at level 16 gives 31 * 16 / 32 = 15 for red and
    // blue and 63 * 16 / 32 = 31 for green, together 0x7BEF.
    auto ch = [&](int shift, int bits) {
        uint32_t m = (1u << bits) - 1;
        uint32_t pv = (p >> shift) & m, cv = (c >> shift) & m;
        return ((cv * static_cast<uint32_t>(level) + pv * static_cast<uint32_t>(32 - level)) / 32) << shift;
    };
    return static_cast<uint16_t>(ch(11, 5) | ch(5, 6) | ch(0, 5));
}

// The surface it hands out points into pixels and has rows of w * 2 bytes, so the canvas must
// outlive it. Copying a canvas copies its pixels, which lets a test keep an untouched original.
struct Canvas {
    int32_t w, h;
    std::vector<uint16_t> pixels;
    Canvas(int32_t w_, int32_t h_, uint16_t fill) : w(w_), h(h_), pixels(static_cast<size_t>(w_ * h_), fill) {}
    Surface surface(const Rect& clip) {
        return Surface{16, 2, w * 2, reinterpret_cast<uint8_t*>(pixels.data()), clip};
    }
    uint16_t at(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y * w + x)]; }
};

// A fade over a 24 x 4 canvas of one colour, drawn over all of it.
std::vector<uint16_t> fadedCanvas(uint16_t under, uint16_t colour, int32_t level) {
    Canvas canvas(24, 4, under);
    FadeObject fade;
    fade.setSize(24, 4);
    fade.setColour(colour);
    fade.setLevel(level);
    Surface s = canvas.surface(Rect{0, 0, 24, 4});
    fade.draw(s);
    return canvas.pixels;
}

TEST(FadeObject, LevelsZeroHalfAndSolid) {
    // The half levels show the truncation. Blue over green at level 16 leaves 63 * 16 / 32 = 31 of
    // the green and 31 * 16 / 32 = 15 of the blue, which is 0x03EF.
    struct Case {
        uint16_t under, colour;
        int32_t level;
        uint16_t want;
    } cases[] = {
        {0xFFFF, 0x0000, 16, 0x7BEF}, {0xFFFF, 0x0000, 32, 0x0000}, {0xFFFF, 0x0000, 0, 0xFFFF},
        {0x1234, 0xF800, 32, 0xF800}, {0x0000, 0xFFFF, 16, 0x7BEF}, {0x07E0, 0x001F, 16, 0x03EF},
    };
    for (const Case& c : cases)
        for (uint16_t p : fadedCanvas(c.under, c.colour, c.level))
            ASSERT_EQ(p, c.want) << "level " << c.level << " colour " << c.colour;
}

TEST(FadeObject, EveryLevelMatchesThePerChannelFormula) {
    // A fixed seed repeats the same pixels on each run, so a failure can be reproduced.
    std::mt19937 rng(3);
    for (int32_t level = 0; level <= 32; ++level) {
        uint16_t colour = static_cast<uint16_t>(rng());
        std::vector<uint16_t> row(37);  // not a multiple of the vector width
        for (uint16_t& p : row) p = static_cast<uint16_t>(rng());
        // The expected row is worked out from a copy before fadeRow() overwrites the original in
        // place.
        std::vector<uint16_t> want = row;
        for (uint16_t& p : want) p = referenceFade(p, colour, level);
        fadeRow(row.data(), static_cast<int32_t>(row.size()), colour, level);
        EXPECT_EQ(row, want) << "level " << level;
    }
}

// Each vector level runs its own vector widths and tail, so every run
// length from 1 to 240 meets its own split, and the start columns 0 to 15
// every alignment of the run; the pixels around the run stay as they were.
TEST(FadeObject, EveryVectorLevelMatchesThePerChannelRuleAtEveryWidthAndColumn) {
    std::mt19937 rng(11);
    // Room for one guard pixel in front, up to 15 columns of shift, the longest run and one guard
    // behind. At column 15 and width 240 the run covers indices 16 to 255, and index 256 must stay
    // unchanged.
    std::vector<uint16_t> under(1 + 15 + 240 + 1);
    for (uint16_t& p : under) p = static_cast<uint16_t>(rng());
    for (int32_t l = VECTOR_PLAIN; l <= bestVectorLevel(); ++l) {
        const auto vectors = static_cast<VectorLevel>(l);
        // setVectorLevel returns the level in effect. Without this check a refused level would go
        // unnoticed and another one would be tested under its name.
        ASSERT_EQ(setVectorLevel(vectors), vectors);
        for (int32_t level = 0; level <= FADE_SOLID; ++level) {
            const uint16_t colour = static_cast<uint16_t>(rng());
            // Fades the whole row once per level. The 240 * 16 runs below then only copy their
            // part out of it, instead of applying the slow rule again each time.
            std::vector<uint16_t> faded(under.size());
            for (size_t i = 0; i < under.size(); ++i) faded[i] = referenceFade(under[i], colour, level);
            for (int32_t width = 1; width <= 240; ++width) {
                for (int32_t column = 0; column < 16; ++column) {
                    std::vector<uint16_t> row = under, want = under;
                    // The expected row is the original with just the run replaced, so comparing
                    // whole rows also catches writes before or after the run.
                    std::copy(faded.begin() + 1 + column, faded.begin() + 1 + column + width, want.begin() + 1 + column);
                    fadeRow(row.data() + 1 + column, width, colour, level);
                    ASSERT_EQ(row, want) << "vector level " << l << " level " << level << " width " << width
                                         << " column " << column;
                }
            }
        }
    }
    // Later tests in the same process would otherwise run at whichever level the loop set last.
    setVectorLevel(bestVectorLevel());
}

// Random pixels seldom meet the largest sums, where a channel's carry would
// reach its neighbour: every pixel value, at every level, with the colours
// whose channels are all full or all empty, at every vector level.
TEST(FadeObject, EveryVectorLevelFadesEveryPixelValueByTheRule) {
    // One pixel for each 16-bit value, with the index as the value, so the index in a failure
    // message is also the pixel value that went wrong.
    std::vector<uint16_t> all(65536);
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint16_t>(i);
    for (int32_t l = VECTOR_PLAIN; l <= bestVectorLevel(); ++l) {
        ASSERT_EQ(setVectorLevel(static_cast<VectorLevel>(l)), l);
        // The last colour, 0x5AA5, has channels of 11, 21 and 5, neither full nor empty, as a
        // mixed case beside the extremes.
        for (uint16_t colour : {0x0000, 0xFFFF, 0xF800, 0x07E0, 0x001F, 0x07FF, 0xF81F, 0x5AA5}) {
            for (int32_t level = 0; level <= FADE_SOLID; ++level) {
                std::vector<uint16_t> row = all;
                fadeRow(row.data(), static_cast<int32_t>(row.size()), colour, level);
                for (size_t i = 0; i < row.size(); ++i)
                    ASSERT_EQ(row[i], referenceFade(all[i], colour, level))
                        << "vector level " << l << " colour " << colour << " level " << level << " pixel " << i;
            }
        }
    }
    setVectorLevel(bestVectorLevel());
}

// A clip of many rows goes to the vector code as one block of rows: at
// every vector level exactly the clip's pixels change, each by the rule.
TEST(FadeObject, EveryVectorLevelFadesExactlyTheClipsRows) {
    std::mt19937 rng(12);
    Canvas under(40, 30, 0);
    for (uint16_t& p : under.pixels) p = static_cast<uint16_t>(rng());
    // 34 pixels wide and 21 rows high on a 40-pixel canvas. The 6 pixels between the end of one
    // clip row and the start of the next must be skipped, which a block treated as one long run
    // would get wrong.
    const Rect clip{3, 4, 37, 25};
    for (int32_t l = VECTOR_PLAIN; l <= bestVectorLevel(); ++l) {
        ASSERT_EQ(setVectorLevel(static_cast<VectorLevel>(l)), l);
        // Starts again from the unfaded pixels, since a second fade over the first would no longer
        // match the rule.
        Canvas canvas = under;
        FadeObject fade;
        fade.setSize(40, 30);
        fade.setColour(0x1234);
        fade.setLevel(21);
        Surface s = canvas.surface(clip);
        fade.draw(s);
        for (int32_t y = 0; y < 30; ++y) {
            for (int32_t x = 0; x < 40; ++x) {
                const bool inside = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                const uint16_t p = under.at(x, y);
                ASSERT_EQ(canvas.at(x, y), inside ? referenceFade(p, 0x1234, 21) : p)
                    << "vector level " << l << " at " << x << "," << y;
            }
        }
    }
    setVectorLevel(bestVectorLevel());
}

TEST(FadeObject, DrawsOnlyInsideTheClip) {
    Canvas canvas(40, 30, 0xFFFF);
    FadeObject fade;
    // No colour is set, so this also relies on a new fade being black.
    fade.setSize(40, 30);
    fade.setLevel(32);
    Surface s = canvas.surface(Rect{5, 6, 17, 20});
    fade.draw(s);
    int32_t dark = 0;
    for (int32_t y = 0; y < 30; ++y)
        for (int32_t x = 0; x < 40; ++x) {
            bool inside = x >= 5 && x < 17 && y >= 6 && y < 20;
            EXPECT_EQ(canvas.at(x, y), inside ? 0x0000 : 0xFFFF) << x << "," << y;
            dark += inside;
        }
    EXPECT_EQ(dark, 12 * 14);
}

TEST(FadeObject, LevelsOutsideTheRangeDrawAsTheNearestEnd) {
    struct Case {
        // Values above 32 must act as 32 and give the pure colour, and values below 0 must act as
        // 0 and leave white alone. Put into the blend unclamped, they would make one of its
        // weights negative.
        int32_t level;
        uint16_t want;
    } cases[] = {{40, 0x001F}, {1000, 0x001F}, {-1, 0xFFFF}, {-40, 0xFFFF}};
    for (const Case& c : cases)
        for (uint16_t p : fadedCanvas(0xFFFF, 0x001F, c.level)) ASSERT_EQ(p, c.want) << "level " << c.level;
}

TEST(FadeObject, ZeroSizeDrawsNothing) {
    Canvas canvas(16, 2, 0xFFFF);
    // The size is left at its initial value. The clip covers the whole canvas and the level is
    // solid, so only the object's own empty size can stop the drawing.
    FadeObject fade;
    fade.setLevel(32);
    Surface s = canvas.surface(Rect{0, 0, 16, 2});
    fade.draw(s);
    for (uint16_t p : canvas.pixels) ASSERT_EQ(p, 0xFFFF);
}

TEST(FadeObject, AddLevelClampsAndReportsChange) {
    auto* layer = new Layer();
    layer->setSize(240, 320);
    auto* fade = new FadeObject();
    layer->addObject(fade, 1);
    layer->resetDirty();
    // The steps build on each other: 8 + 30 is cut to 32, adding 5 there changes nothing, 32 - 40
    // is cut to 0, and -1 at 0 again changes nothing. The return value reports whether the level
    // moved, not whether the delta was nonzero.
    struct Step {
        int32_t delta;
        int32_t changed, level;
    } steps[] = {{8, 1, 8}, {30, 1, 32}, {5, 0, 32}, {-40, 1, 0}, {-1, 0, 0}};
    for (const Step& st : steps) {
        layer->resetDirty();
        EXPECT_EQ(fade->addLevel(st.delta), st.changed) << st.delta;
        EXPECT_EQ(fade->level, st.level);
        // A change redraws the whole layer.
        EXPECT_EQ(layer->grid.dirtyArea() > 0, st.changed == 1);
    }
    layer->resetDirty();
    // The steps above end at level 0, so 3 is a real change and marks the grid.
    fade->setLevel(3);
    // 31 bits are set: 240 / 8 = 30 columns plus the one that holds the right edge coordinate.
    EXPECT_EQ(layer->grid.rows[31], 0x7FFFFFFFu);  // whole 240 x 320 layer, edge cell included
    delete layer;
}

TEST(BackgroundObject, ColourFillsTheClipOnly) {
    // Colour 0 is tested as well because it must be painted like any other colour and not be taken
    // for "no colour".
    for (uint16_t colour : {uint16_t{0}, uint16_t{0xABCD}}) {
        Canvas canvas(240, 20, 0x1111);
        BackgroundObject bg;
        bg.setSize(240, 20);
        bg.setColour(colour);
        // Both clips are drawn on the same canvas, so the check below expects the union of the two
        // areas.
        const Rect clips[] = {{3, 2, 50, 9}, {0, 12, 240, 15}};  // a part, then whole rows
        for (const Rect& clip : clips) {
            Surface s = canvas.surface(clip);
            bg.draw(s);
        }
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 240; ++x) {
                bool inside = (x >= 3 && x < 50 && y >= 2 && y < 9) || (y >= 12 && y < 15);
                ASSERT_EQ(canvas.at(x, y), inside ? colour : 0x1111) << x << "," << y;
            }
    }
}

TEST(BackgroundObject, ColourRowsWiderThanTheRowBuffer) {
    Canvas canvas(700, 3, 0);
    BackgroundObject bg;
    bg.setSize(700, 3);
    bg.setColour(0x4321);
    // 698 pixels per row, starting at column 1. Columns 0 and 699 stay outside the clip and show
    // whether a long row written in pieces starts and ends in the right place.
    Surface s = canvas.surface(Rect{1, 0, 699, 3});
    bg.draw(s);
    for (int32_t x = 0; x < 700; ++x) EXPECT_EQ(canvas.at(x, 1), x >= 1 && x < 699 ? 0x4321 : 0) << x;
}

// Each pixel names its own place: the low byte is the column plus 1, the high byte the row. Pixel
// 10,5 is 1 + 10 + 5 * 256 = 1291. This holds while the width stays below 256, and with the sizes
// used here no pixel equals the canvas fill 0xEEEE.
struct Picture {
    Image image;
    Picture(int32_t w, int32_t h) {
        image.allocate(w, h, false);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) image.pixels[y * w + x] = static_cast<uint16_t>(1 + x + y * 256);
    }
    uint16_t at(int32_t x, int32_t y) const { return image.pixels[y * image.width + x]; }
};

TEST(BackgroundObject, PictureFillsFromTheLayerOrigin) {
    struct Case {
        int32_t surfaceW, objectW, imageW, imageH;
        Rect clip;
    } cases[] = {
        {240, 240, 240, 50, {0, 0, 240, 50}},   // whole picture at once
        {240, 240, 240, 50, {10, 5, 100, 40}},  // a part of it
        {240, 240, 100, 30, {0, 0, 240, 50}},   // a smaller picture than the object
        {240, 120, 120, 40, {0, 0, 120, 40}},   // as wide as the object, narrower than the surface
        {240, 120, 120, 40, {0, 10, 120, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "image " << c.imageW << " x " << c.imageH << " object " << c.objectW);
        Canvas canvas(c.surfaceW, 60, 0xEEEE);
        Picture pic(c.imageW, c.imageH);
        BackgroundObject bg;
        bg.setSize(c.objectW, 60);
        // Lends the address of a picture that pic still owns.
        bg.image = &pic.image;
        Surface s = canvas.surface(c.clip);
        bg.draw(s);
        // Cleared before the checks, so that bg no longer refers to the picture even when a
        // failing ASSERT leaves the test early.
        bg.image = nullptr;  // the picture is not the cache's
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < c.surfaceW; ++x) {
                // The picture is neither repeated nor stretched. In the case of 100 x 30 under a
                // 240 x 50 clip, everything from column 100 or row 30 on keeps the canvas fill.
                bool inside = x >= c.clip.left && x < c.clip.right && y >= c.clip.top && y < c.clip.bottom &&
                              x < c.imageW && y < c.imageH;
                ASSERT_EQ(canvas.at(x, y), inside ? pic.at(x, y) : 0xEEEE) << x << "," << y;
            }
    }
}

}  // namespace
