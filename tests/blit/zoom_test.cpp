// The scaled and rotated blitters against models that follow the rules one
// pixel at a time, at several zooms and angles, clipped at every edge; and
// the sine table.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/gfx2d/blit_zoom.h"
#include "tests/blit/blit_fixture.h"

namespace {

using namespace blittest;

// A zoom of 1024 is full size, and halves round up: 9 pixels at 700 give (6300 + 512) >> 10 = 6,
// and 3 pixels at 1536 give 5.
int32_t scaledSize(int32_t zoom, int32_t size) {
    return static_cast<int32_t>((static_cast<uint32_t>(zoom) * static_cast<uint32_t>(size) + 512u) >> 10);
}

// left and top are the scaled frame's corner before clipping and may lie outside the clip. The col
// and row pairs are the part inside it, with exclusive ends, so an empty part has its start at or
// past its end. step is the source distance per canvas pixel, with 10 fraction bits.
struct Box {
    int32_t left, top, col0, col1, row0, row1;
    uint32_t step;
};
Box scaledBox(const Sprite& sprite, const BlitClip& clip) {
    const int32_t zw = scaledSize(sprite.zoom, sprite.frameWidth), zh = scaledSize(sprite.zoom, sprite.frameHeight);
    Box b;
    b.left = sprite.x - clip.originX;
    b.top = sprite.y - clip.originY;
    // Anchors move the corner by the scaled size, not by the frame's own, so a centred sprite
    // stays centred at any zoom.
    refAnchor(sprite.flags, zw, zh, &b.left, &b.top);
    b.col0 = std::max(clip.left, b.left);
    b.col1 = std::min(clip.right, b.left + zw);
    b.row0 = std::max(clip.top, b.top);
    b.row1 = std::min(clip.bottom, b.top + zh);
    // 2048 gives 512, half a source pixel per canvas pixel; 700 gives 1497, cut down from 1497.97.
    // A zoom of 0 would divide by zero, so the models may only be called with another value.
    b.step = 0x100000u / static_cast<uint32_t>(sprite.zoom);
    return b;
}

void referenceZoomed(Canvas& canvas, const Sprite& sprite, const BlitClip& clip) {
    const Image* image = sprite.definition->image;
    const Box b = scaledBox(sprite, clip);
    // Clears bit 3, bits 8 to 11 and bits 24 and up; what is left chooses the pixel rule.
    const uint32_t mode = sprite.flags & 0xFFF0F7;
    for (int32_t r = b.row0; r < b.row1; ++r) {
        const uint32_t sr = (static_cast<uint32_t>(r - b.top) * b.step) >> 10;
        for (int32_t c = b.col0; c < b.col1; ++c) {
            // The clipped-off columns and the columns since the first visible one are truncated
            // separately, so the source column depends on the clip. At zoom 1536 the step is 682:
            // with one column cut off, the second visible one gives 0 + 0 = 0, where a single
            // product would give 1364 >> 10 = 1. Rows use the single product.
            const uint32_t sc = ((static_cast<uint32_t>(b.col0 - b.left) * b.step) >> 10) +
                                ((static_cast<uint32_t>(c - b.col0) * b.step) >> 10);
            const int32_t index = sprite.frameOffset + static_cast<int32_t>(sr) * image->width + static_cast<int32_t>(sc);
            refPixel(mode, image->pixels[index], canvas.at(c, r), sprite.alpha, image->alpha ? image->alpha[index] : 0);
        }
    }
}

// The steps are 2048, 1497, 1024, 682 and 512. Those of 700 and 1536 are not exact, so the
// truncation in the models matters there.
const int32_t ZOOMS[] = {512, 700, 1024, 1536, 2048};

TEST(BlitSpriteZoomed, ModesAndZoomsMatchTheModelAtEveryEdge) {
    Gfx2dEnv env;
    env.start();
    const Rect clipRect{8, 6, 40, 34};
    // The origin is not zero, so a blitter that forgot to subtract it would draw in the wrong
    // place. Note that the top comes before the left here.
    const BlitClip clip{1, -2, clipRect.top, clipRect.left, clipRect.right, clipRect.bottom};
    const uint32_t drawn[] = {0x0, 0x1, 0x2, 0x3, 0x10, 0x11, 0x1000, 0x1001, 0x1010, 0x2000, 0x2001, 0x2003, 0x2010};
    for (uint32_t mode : drawn) {
        for (int32_t zoom : ZOOMS) {
            for (uint32_t anchor : {0u, GRAB_CENTER, GRAB_RIGHT | GRAB_BOTTOM}) {
                Sprite sprite;
                // Three frames of 8 rows; drawing the last one brings frameOffset into every
                // source index. The seed changes with mode and zoom, so each pair gets other
                // pixels.
                showImage(sprite, randomImage(9, 24, true, mode + zoom), 8);
                sprite.setFrame(2);
                sprite.flags = mode | RZ_ZOOMED | anchor;
                sprite.alpha = 20;
                sprite.zoom = zoom;
                const int32_t zw = scaledSize(zoom, 9), zh = scaledSize(zoom, 8);
                for (const Place& place : placesAround(clipRect, zw, zh)) {
                    // refAnchor gives the shift the anchor causes. Taking it away again puts the
                    // scaled box itself at the place, so every anchor meets the same clipped
                    // edges.
                    int32_t dx = 0, dy = 0;
                    refAnchor(anchor, zw, zh, &dx, &dy);
                    sprite.x = place.x - dx + clip.originX;
                    sprite.y = place.y - dy + clip.originY;
                    // Both canvases start with the same pixels, and the comparison covers the
                    // parts outside the clip too, so a write past an edge fails the test.
                    Canvas canvas(48, 40, clipRect, zoom), expected = canvas;
                    Surface surface = canvas.surface();
                    blitSpriteZoomed(surface, sprite, clip);
                    referenceZoomed(expected, sprite, clip);
                    ASSERT_EQ(canvas.pixels, expected.pixels) << "mode 0x" << std::hex << mode << std::dec << " zoom "
                                                              << zoom << " anchor " << anchor << " " << place.name;
                }
            }
        }
    }
}

TEST(BlitSpriteZoomed, RowsWiderThanItsColumnRunAreDrawnInFull) {
    Gfx2dEnv env;
    env.start();
    Sprite sprite;
    showImage(sprite, randomImage(230, 3, true, 17));
    sprite.flags = TRANS_COLOR | ALPHA_LAYER | RZ_ZOOMED;
    sprite.alpha = 20;
    sprite.zoom = 2048;
    sprite.x = 7;
    // The drawn row starts at x 7 and is 2 * 230 = 460 columns wide, ending before 467. That lies
    // inside the clip, so nothing is cut and the row is well over 256 columns long.
    const BlitClip clip{0, 0, 0, 2, 470, 6};
    Canvas canvas(480, 8, Rect{2, 0, 470, 6}, 4), expected = canvas;
    Surface surface = canvas.surface();
    blitSpriteZoomed(surface, sprite, clip);
    referenceZoomed(expected, sprite, clip);
    EXPECT_EQ(canvas.pixels, expected.pixels);
    // Columns past the first 256 really change.
    const Canvas before(480, 8, Rect{2, 0, 470, 6}, 4);
    int32_t changedBeyond = 0;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 7 + 256; x < 480; ++x) changedBeyond += canvas.pixels[y * 480 + x] != before.pixels[y * 480 + x];
    // Columns 263 to 466 over 6 rows make 1224 pixels. The bound is lower because key pixels draw
    // nothing and a blend may leave a pixel as it was.
    EXPECT_GT(changedBeyond, 500);
}

// An 8 x 8 frame whose pixel (c, r) is r * 8 + c + 1, drawn at a zoom onto
// a black canvas.
Canvas zoomedGrid(Gfx2dEnv&, int32_t zoom, uint32_t flags, int32_t x, int32_t y, int32_t frame = 8) {
    Sprite sprite;
    // Values start at 1, so a 0 on the black canvas means that nothing was drawn there.
    showImage(sprite, countingImage(frame, frame, true));
    sprite.flags = flags | RZ_ZOOMED;
    sprite.zoom = zoom;
    sprite.x = x;
    sprite.y = y;
    Canvas canvas = Canvas::black(80, 80);
    Surface surface = canvas.surface();
    blitSpriteZoomed(surface, sprite, BlitClip{0, 0, 0, 0, 80, 80});
    return canvas;
}

TEST(BlitSpriteZoomed, KnownSizesAndSourcePixels) {
    Gfx2dEnv env;
    env.start();
    // 2048: every source pixel twice in both directions.
    Canvas big = zoomedGrid(env, 2048, 0, 0, 0);
    // Runs one pixel past the drawn size of 16, so a column or row too many is caught as well.
    for (int32_t r = 0; r < 17; ++r)
        for (int32_t c = 0; c < 17; ++c)
            ASSERT_EQ(big.at(c, r), (r < 16 && c < 16) ? (r / 2) * 8 + c / 2 + 1 : 0) << c << "," << r;
    // 512: 4 x 4 pixels of source columns and rows 0, 2, 4, 6.
    Canvas small = zoomedGrid(env, 512, 0, 0, 0);
    for (int32_t r = 0; r < 5; ++r)
        for (int32_t c = 0; c < 5; ++c)
            ASSERT_EQ(small.at(c, r), (r < 4 && c < 4) ? (2 * r) * 8 + 2 * c + 1 : 0) << c << "," << r;
    // A centred 10 x 10 frame at 2048 placed at (50, 50) covers columns 40 to 59.
    Canvas centred = zoomedGrid(env, 2048, GRAB_CENTER, 50, 50, 10);
    for (int32_t c = 0; c < 80; ++c) EXPECT_EQ(centred.at(c, 50) != 0, c >= 40 && c <= 59) << c;
    // 1536 on a 3-wide frame gives 5 columns (4.5 rounded up).
    EXPECT_EQ(scaledSize(1536, 3), 5);
    Canvas wide = zoomedGrid(env, 1536, 0, 0, 0, 3);
    // The step of 682 maps the five columns to source columns 0, 0, 1, 1, 2, so the rounded-up
    // size still reads inside the 3-wide frame.
    for (int32_t c = 0; c < 8; ++c) EXPECT_EQ(wide.at(c, 0) != 0, c < 5) << c;
    // Zoom 0 draws nothing; keyed pixel alpha and the half blend have no scaled rule.
    for (const auto& [zoom, flags] : {std::pair{0, 0u}, std::pair{1024, 0x12u}, std::pair{1024, 0x13u},
                                      std::pair{1024, unsigned(BLIT_MODE_HALF)}, std::pair{-1024, 0u}}) {
        Canvas none = zoomedGrid(env, zoom, flags, 0, 0);
        // 6400 is all of the 80 x 80 canvas, so not one pixel may be drawn.
        EXPECT_EQ(std::count(none.pixels.begin(), none.pixels.end(), 0), 6400) << zoom << " " << flags;
    }
}

// ---- smooth zoom -----------------------------------------------------------

uint16_t refAverage(uint16_t a, uint16_t b, uint16_t c, uint16_t d) {
    // Works on the separate channels so that no carry crosses into a neighbour. Four values 0, 0,
    // 1, 1 average to 0 in red or green, 2 / 4, but to 1 in blue, (2 + 2) / 4.
    const Rgb p = split(a), q = split(b), r = split(c), s = split(d);
    // Red and green truncate, blue rounds.
    return join(Rgb{(p.r + q.r + r.r + s.r) / 4, (p.g + q.g + r.g + s.g) / 4, (p.b + q.b + r.b + s.b + 2) / 4});
}

// Takes four samples per canvas pixel, all from the row the nearest one lies in, and mixes them by
// the rules below. Modes outside 0x10 to 0x13 draw nothing.
void referenceHq(Canvas& canvas, const Sprite& sprite, const BlitClip& clip) {
    const Image* image = sprite.definition->image;
    const Box b = scaledBox(sprite, clip);
    const uint32_t mode = sprite.flags & 0xFFF0F7;
    if (mode < 0x10 || mode > 0x13) return;
    // t0 is added before the shift by 10, so it moves the third and fourth samples right by t0 /
    // 1024 pixels and not down a row. It is 0 for steps under 2048, that is, zooms above 512. At
    // zoom 64 and width 1200 it is 8 * 1200 = 9600, which is 9 columns.
    const uint32_t half = b.step >> 1, t0 = (b.step >> 11) * static_cast<uint32_t>(image->width);
    const uint32_t first = (static_cast<uint32_t>(b.col0 - b.left) * b.step) >> 10;
    for (int32_t r = b.row0; r < b.row1; ++r) {
        const int32_t rowBase = sprite.frameOffset + static_cast<int32_t>((static_cast<uint32_t>(r - b.top) * b.step) >> 10) * image->width + static_cast<int32_t>(first);
        for (int32_t c = b.col0; c < b.col1; ++c) {
            const uint32_t j = static_cast<uint32_t>(c - b.col0), s = j * b.step;
            uint32_t at[4] = {s >> 10, (s + half) >> 10, (s + t0) >> 10, (s + half + t0) >> 10};
            // The first visible column takes all four samples from one pixel, so it is a plain
            // copy of the source even at small zooms.
            if (j == 0) at[0] = at[1] = at[2] = at[3] = 0;
            // The offsets count from the first visible source column, so the limit does too: in a
            // 10-wide frame that starts at column 3 the largest is 6. Without it the right-hand
            // samples would run on into the next row.
            for (uint32_t& a : at) a = std::min<uint32_t>(a, static_cast<uint32_t>(sprite.frameWidth - 1) - first);
            uint16_t px[4];
            int32_t alphaSum = 0;
            for (int32_t k = 0; k < 4; ++k) {
                px[k] = image->pixels[rowBase + static_cast<int32_t>(at[k])];
                alphaSum += image->alpha ? image->alpha[rowBase + static_cast<int32_t>(at[k])] : 0;
            }
            // The nearest sample alone decides whether anything is drawn. A key among the other
            // three turns averaging off and leaves the nearest colour, so the key colour never
            // bleeds into an edge. The alpha values are still averaged over all four.
            if (px[0] == COLOUR_KEY) continue;
            const bool anyKey = px[1] == COLOUR_KEY || px[2] == COLOUR_KEY || px[3] == COLOUR_KEY;
            const uint16_t colour = anyKey ? px[0] : refAverage(px[0], px[1], px[2], px[3]);
            const int32_t weight = (alphaSum + 2) >> 2;
            uint16_t& d = canvas.at(c, r);
            if (mode == 0x10) d = colour;
            if (mode == 0x11) d = refBlend(colour, d, sprite.alpha);
            if (mode == 0x12) d = refBlend(colour, d, weight);
            // The two alphas multiply on a scale of 32: a weight of 16 with a sprite alpha of 12
            // gives 192 >> 5 = 6.
            if (mode == 0x13) d = refBlend(colour, d, (weight * sprite.alpha) >> 5);
        }
    }
}

TEST(BlitSpriteHqZoomed, MatchesTheFourSampleModelAtEveryEdge) {
    Gfx2dEnv env;
    env.start();
    const Rect clipRect{8, 6, 40, 34};
    const BlitClip clip{0, 0, clipRect.top, clipRect.left, clipRect.right, clipRect.bottom};
    // The last two modes have no smooth rule. They are here to check that the blitter leaves the
    // canvas alone.
    for (uint32_t mode : {0x10u, 0x11u, 0x12u, 0x13u, 0x0u, 0x1000u}) {
        for (int32_t zoom : {256, 512, 700, 1024, 1536, 2048}) {
            Sprite sprite;
            showImage(sprite, randomImage(10, 9, true, mode * 3 + zoom));
            sprite.flags = mode | RZ_HQZOOMED;
            sprite.alpha = 12;
            sprite.zoom = zoom;
            const int32_t zw = scaledSize(zoom, 10), zh = scaledSize(zoom, 9);
            int32_t changed = 0;
            for (const Place& place : placesAround(clipRect, zw, zh)) {
                sprite.x = place.x;
                sprite.y = place.y;
                Canvas canvas(48, 40, clipRect, zoom), expected = canvas;
                Surface surface = canvas.surface();
                blitSpriteHqZoomed(surface, sprite, clip);
                referenceHq(expected, sprite, clip);
                ASSERT_EQ(canvas.pixels, expected.pixels)
                    << "mode 0x" << std::hex << mode << std::dec << " zoom " << zoom << " " << place.name;
                changed += countDifferent(canvas.pixels, Canvas(48, 40, clipRect, zoom).pixels);
            }
            // Equal pictures could also mean that both sides drew nothing. The count over all the
            // places rules that out for the four modes that draw, and demands exactly that for the
            // other two.
            EXPECT_EQ(changed > 0, mode >= 0x10 && mode <= 0x13) << mode << " " << zoom;
        }
    }
}

TEST(BlitSpriteHqZoomed, CopiesAtFullSizeAndAveragesPairsAtHalfSize) {
    Gfx2dEnv env;
    env.start();
    Image* image = new Image;
    // No alpha plane is allocated, which is enough because keyed copying takes no weight from it.
    image->allocate(8, 2, false);
    const uint16_t row[8] = {0x0000, 0xFFFF, 0x1082, 0x3186, 0xF800, 0x07E0, 0x001F, 0x8410};
    for (int32_t i = 0; i < 16; ++i) image->pixels[i] = row[i % 8];
    Sprite sprite;
    showImage(sprite, image);
    sprite.flags = TRANS_COLOR | RZ_HQZOOMED;
    Canvas canvas(8, 2, Rect{0, 0, 8, 2}, 1);
    Surface surface = canvas.surface();
    // The zoom is still the one a new sprite has. At full size the step is 1024 and its half 512,
    // so all four samples fall on the same pixel, and the average of four equal colours is that
    // colour, even with blue's rounding.
    blitSpriteHqZoomed(surface, sprite, BlitClip{0, 0, 0, 0, 8, 2});
    for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(canvas.at(i, 0), row[i]) << i;

    sprite.zoom = 512;
    Canvas half(8, 2, Rect{0, 0, 8, 2}, 2);
    Surface halfSurface = half.surface();
    blitSpriteHqZoomed(halfSurface, sprite, BlitClip{0, 0, 0, 0, 8, 2});
    EXPECT_EQ(half.at(0, 0), row[0]);  // the first pixel of a row is source pixel 0
    // The step is 2048, its half 1024 and t0 is 8. For j = 1 the samples are 2048, 3072, 2056 and
    // 3080, each >> 10, which gives source pixels 2, 3, 2, 3: the pair counted twice.
    for (int32_t j = 1; j < 4; ++j) EXPECT_EQ(half.at(j, 0), refAverage(row[2 * j], row[2 * j + 1], row[2 * j], row[2 * j + 1])) << j;

    // A key pixel draws nothing even between pixels that are not key.
    image->pixels[2] = COLOUR_KEY;
    Canvas keyed(8, 2, Rect{0, 0, 8, 2}, 3);
    const uint16_t before = keyed.at(1, 0);
    Surface keyedSurface = keyed.surface();
    blitSpriteHqZoomed(keyedSurface, sprite, BlitClip{0, 0, 0, 0, 8, 2});
    // Canvas column 1 has source pixel 2 as its nearest sample, the one just made key, so the
    // pixel read before the blit must survive.
    EXPECT_EQ(keyed.at(1, 0), before);
}

TEST(BlitSpriteHqZoomed, WideFramesAtSmallZoomsReadOnlyTheirRow) {
    Gfx2dEnv env;
    env.start();
    // At zoom 64 the neighbour samples lie 8 pixels and more to the right of
    // the nearest one; on a 1200-wide frame that runs far past its last
    // column into the following rows.
    Sprite sprite;
    showImage(sprite, randomImage(1200, 2, true, 5));
    sprite.flags = TRANS_COLOR | ALPHA_PIXEL | RZ_HQZOOMED;
    sprite.zoom = 64;
    Canvas canvas(80, 4, Rect{0, 0, 80, 4}, 8), expected = canvas;
    Surface surface = canvas.surface();
    blitSpriteHqZoomed(surface, sprite, BlitClip{0, 0, 0, 0, 80, 4});
    referenceHq(expected, sprite, BlitClip{0, 0, 0, 0, 80, 4});
    EXPECT_EQ(canvas.pixels, expected.pixels);
}

// ---- rotation --------------------------------------------------------------

// Every pixel of the clip mapped back into the frame, as the rules read.
void referenceRoto(Canvas& canvas, const Sprite& sprite, const BlitClip& clip) {
    const Image* image = sprite.definition->image;
    const uint32_t mode = sprite.flags & 0xFFF0F7;
    // Just two modes have a rotating rule; every other one leaves the canvas as it is.
    if (mode != 0x10 && mode != 0x1000) return;
    // The source step per canvas pixel with 8 fraction bits: 256 at zoom 1024 and 128 at 2048.
    // Above 262144 it comes out as 0.
    const int64_t k = (0x4000000u / static_cast<uint32_t>(sprite.zoom)) >> 8;
    // The added angles are 90 and 180 degrees, so D is the cosine, E the negated sine and F the
    // sine, each times the step and with 16 fraction bits. Upright at full size D is 256 * 256 =
    // 65536, one source pixel per canvas pixel.
    const int64_t D = (sinDegrees(sprite.angle + 0x5A0000) / 256) * k;
    const int64_t E = (sinDegrees(sprite.angle + 0xB40000) / 256) * k;
    const int64_t F = (sinDegrees(sprite.angle) / 256) * k;
    // The sprite's position is where the middle of its frame goes. No anchor is looked at.
    const int32_t x0 = sprite.x - clip.originX, y0 = sprite.y - clip.originY;
    const int32_t hw = sprite.frameWidth / 2, hh = sprite.frameHeight / 2;
    for (int32_t r = clip.top; r < clip.bottom; ++r)
        for (int32_t c = clip.left; c < clip.right; ++c) {
            const int64_t u = D * (c - x0) + E * (r - y0), v = F * (c - x0) + D * (r - y0);
            // Division cuts towards zero, unlike a shift, so offsets on both sides of the centre
            // fall into source column or row 0.
            const int64_t i = u / 65536, j = v / 65536;
            // Both limits are exclusive, so the frame's first column and row are never shown: a
            // 16-wide frame allows -7 to 7, columns 1 to 15. At an odd width of 13 the half is 6,
            // which leaves columns 1 to 11.
            if (!(-hw < i && i < hw && -hh < j && j < hh)) continue;
            const int64_t index = sprite.frameOffset + (j + hh) * image->width + i + hw;
            refPixel(mode, image->pixels[index], canvas.at(c, r), 32, 0);
        }
}

TEST(BlitSpriteRotoZoomed, AnglesAndZoomsMatchTheInverseMappingAtEveryEdge) {
    Gfx2dEnv env;
    env.start();
    const Rect clipRect{10, 8, 54, 50};
    const BlitClip clip{-2, 3, clipRect.top, clipRect.left, clipRect.right, clipRect.bottom};
    // Besides upright and a quarter turn there are a half degree, a negative angle and one beyond
    // 180, so the sine lookup has to handle fractions and wrapping.
    const int32_t angles[] = {0, 33 << 16, 90 << 16, (45 << 16) + 0x8000, -(33 << 16), 200 << 16};
    for (uint32_t mode : {0x10u, 0x1000u, 0x11u, 0x0u}) {
        for (int32_t angle : angles) {
            for (int32_t zoom : {512, 1024, 1536, 2048}) {
                Sprite sprite;
                showImage(sprite, randomImage(13, 30, false, mode + angle + zoom), 10);
                sprite.setFrame(1);
                sprite.flags = mode | RZ_ROTOZOOMED | GRAB_RIGHT;  // the anchor is ignored
                sprite.angle = angle;
                sprite.zoom = zoom;
                const int32_t size = scaledSize(zoom, 16);
                int32_t changed = 0;
                for (const Place& place : placesAround(clipRect, size, size)) {
                    // Places name a top-left corner, but the blitter takes the centre, so half the
                    // size is added. The 16 behind that size is close to the diagonal of the 13 x
                    // 10 frame, which keeps turned corners near the clip's edges.
                    sprite.x = place.x + size / 2 + clip.originX;
                    sprite.y = place.y + size / 2 + clip.originY;
                    Canvas canvas(64, 58, clipRect, angle + zoom), expected = canvas;
                    Surface surface = canvas.surface();
                    blitSpriteRotoZoomed(surface, sprite, clip);
                    referenceRoto(expected, sprite, clip);
                    ASSERT_EQ(canvas.pixels, expected.pixels) << "mode 0x" << std::hex << mode << std::dec << " angle "
                                                              << (angle >> 16) << " zoom " << zoom << " " << place.name;
                    changed += countDifferent(canvas.pixels, Canvas(64, 58, clipRect, angle + zoom).pixels);
                }
                EXPECT_EQ(changed > 0, mode == 0x10 || mode == 0x1000);
            }
        }
    }
}

TEST(BlitSpriteRotoZoomed, UprightFullSizeShowsFrameColumnsAndRowsOneTo15) {
    Gfx2dEnv env;
    env.start();
    Sprite sprite;
    showImage(sprite, countingImage(16, 16));
    sprite.flags = TRANS_COLOR | RZ_ROTOZOOMED;
    sprite.x = 20;
    sprite.y = 20;
    Canvas canvas = Canvas::black(40, 40);
    Surface surface = canvas.surface();
    blitSpriteRotoZoomed(surface, sprite, BlitClip{0, 0, 0, 0, 40, 40});
    for (int32_t r = 0; r < 40; ++r)
        for (int32_t c = 0; c < 40; ++c) {
            // The frame's middle column, 8, lands on canvas column 20, so column 12 would be frame
            // column 0, which is not shown. Drawing starts at 13.
            const int32_t fc = c - 12, fr = r - 12;  // frame column of canvas column c
            const bool shown = fc >= 1 && fc <= 15 && fr >= 1 && fr <= 15;
            ASSERT_EQ(canvas.at(c, r), shown ? fr * 16 + fc + 1 : 0) << c << "," << r;
        }
    // Zoom beyond what the 8.8 step can express draws nothing.
    sprite.zoom = 300000;
    Canvas none = Canvas::black(40, 40);
    Surface noneSurface = none.surface();
    blitSpriteRotoZoomed(noneSurface, sprite, BlitClip{0, 0, 0, 0, 40, 40});
    // At this zoom the step is (67108864 / 300000) >> 8 = 223 >> 8 = 0. All 1600 pixels of the
    // canvas must stay black.
    EXPECT_EQ(std::count(none.pixels.begin(), none.pixels.end(), 0), 1600);
}

TEST(BlitSpriteRotoZoomed, EnlargedTurnedSpriteIsNotCutByTheScanBox) {
    Gfx2dEnv env;
    env.start();
    Sprite sprite;
    showImage(sprite, solidImage(20, 20, 0xFFFF));
    sprite.flags = TRANS_COLOR | RZ_ROTOZOOMED;
    // Four times full size, so the frame is 80 wide and reaches 40 from its centre when upright.
    // Reaching 50 on both sides needs a scan box that allows for the turn as well as the zoom.
    sprite.zoom = 4096;
    sprite.angle = 45 << 16;
    sprite.x = 60;
    sprite.y = 60;
    Canvas canvas = Canvas::black(120, 120);
    Surface surface = canvas.surface();
    blitSpriteRotoZoomed(surface, sprite, BlitClip{0, 0, 0, 0, 120, 120});
    // Four times 20 turned by 45 degrees reaches about 53 pixels from the
    // centre along the axes.
    int32_t leftmost = 120, rightmost = -1;
    // Scans the row through the centre, where a square turned by 45 degrees is widest. If nothing
    // were drawn, the starting values 120 and -1 would fail both checks.
    for (int32_t c = 0; c < 120; ++c)
        if (canvas.at(c, 60)) {
            leftmost = std::min(leftmost, c);
            rightmost = std::max(rightmost, c);
        }
    EXPECT_LE(leftmost, 60 - 50);
    EXPECT_GE(rightmost, 60 + 50);
}

// ---- sine ------------------------------------------------------------------

TEST(DegreeSine, PinnedEntriesAndTheTruncatedSineElsewhere) {
    // Angles are degrees with 16 fraction bits, and so is the result: 0x5A0000 is 90 degrees and
    // 0x10000 is 1.0. Negative angles and full turns wrap.
    EXPECT_EQ(sinDegrees(0x5A0000), 0x10000);
    EXPECT_EQ(sinDegrees(-0x5A0000), -0x10000);
    EXPECT_EQ(sinDegrees(0x1E0000), 8192 << 2);
    EXPECT_EQ(sinDegrees(0), 0);
    EXPECT_EQ(sinDegrees(360 << 16), 0);
    // The table has one entry per tenth of a degree, with 16384 for 1.0, so 270.5 degrees reads
    // entry 2705 and is multiplied by 4.
    EXPECT_EQ(sinDegrees((270 << 16) + 0x8000), degreeSineTable[2705] * 4);
    const struct {
        int32_t i, value;
    } pinned[] = {{0, 0}, {1, 28}, {300, 8192}, {449, 11564}, {450, 11585}, {900, 16384}, {1500, 8191},
                  {1800, 0}, {2100, -8192}, {2700, -16384}, {3300, -8191}, {3599, -28}};
    for (const auto& p : pinned) EXPECT_EQ(degreeSineTable[p.i], p.value) << p.i;
    // Every other entry is the truncated sine; none lies near enough to a
    // whole number for the rounding of a double to matter.
    for (int32_t i = 0; i < 3600; ++i) {
        // Among these are angles such as 30 and 150 degrees, whose exact sine is a whole number in
        // this scale. A double just below it would truncate to one less, and the table itself
        // holds 8192 for one and 8191 for the other.
        if (i % 300 == 0) continue;
        const double exact = std::sin(i / 10.0 * M_PI / 180.0) * 16384.0;
        // The cast cuts towards zero, as the table does: entry 3599 is about -28.6 and is stored
        // as -28, not -29.
        ASSERT_EQ(degreeSineTable[i], static_cast<int32_t>(exact)) << i;
    }
}

}  // namespace
