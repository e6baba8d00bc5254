/*
 * Checks pixel packing, outlining and allocation of images without any file. Packing is a table of
 * flags, channels and the exact 16-bit result. Outlining is tested on pictures drawn as text:
 * pictureFrom turns characters into pixels, outline changes them in place, and rowsOf turns them
 * back so that whole pictures can be compared. The colour key marks a pixel as empty in both
 * directions.
 */
#include "engine/gfx2d/image.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

struct PixelCase {
    uint32_t flags;
    uint8_t r, g, b;
    uint16_t expected;
};

TEST(MakePixel, FlagTable) {
    // Channels lose their low bits by shifting: 0xF8 >> 2 is 62, which gives 0xFFDF, and in RGB444
    // 0xFF, 0x80, 0x10 become 15, 8, 1. Inverting comes before averaging, so the grey of the
    // inverted case is (55 + 2 * 155 + 255) / 4 = 155.
    const PixelCase cases[] = {
        {LOAD_RGB565, 0xFF, 0xFF, 0xFF, 0xFFFF},
        {LOAD_RGB565, 0xF8, 0xF8, 0xF8, 0xFFDF},  // green's low bit stays 0
        {LOAD_RGB565, 0x12, 0x34, 0x56, (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | (0x56 >> 3)},
        {LOAD_RGB555, 0xFF, 0x80, 0x08, 31 << 10 | 16 << 5 | 1},
        {LOAD_RGB444, 0xFF, 0x80, 0x10, 0xF81},
        // The first output format in the order 444, 555, 565 wins.
        {LOAD_RGB444 | LOAD_RGB565, 0xFF, 0xFF, 0xFF, 0x0FFF},
        {LOAD_RGB555 | LOAD_RGB565, 0xFF, 0xFF, 0xFF, 0x7FFF},
        // No output format: every pixel is 0.
        {0, 0xFF, 0xFF, 0xFF, 0},
        {LOAD_NO_FORMAT, 0xFF, 0xFF, 0xFF, 0},
        {LOAD_RGB565 | LOAD_INVERT, 0x00, 0xFF, 0x07, (31 << 11) | (0 << 5) | 31},
        {LOAD_RGB565 | LOAD_NO_RED, 0xFF, 0xFF, 0xFF, 0x07FF},
        {LOAD_RGB565 | LOAD_NO_GREEN, 0xFF, 0xFF, 0xFF, 0xF81F},
        {LOAD_RGB565 | LOAD_NO_BLUE, 0xFF, 0xFF, 0xFF, 0xFFE0},
        // Red removed after inverting: still 0.
        {LOAD_RGB565 | LOAD_NO_RED | LOAD_INVERT, 0x00, 0x00, 0x00, 0x07FF},
        // (r + 2g + b) / 4 with r = 200, g = 100, b = 0 -> 100.
        {LOAD_RGB565 | LOAD_GRAYSCALE, 200, 100, 0, (100 >> 3) << 11 | (100 >> 2) << 5 | (100 >> 3)},
        // Inverted first (55, 155, 255), then averaged: 155.
        {LOAD_RGB565 | LOAD_GRAYSCALE | LOAD_INVERT, 200, 100, 0,
         (155 >> 3) << 11 | (155 >> 2) << 5 | (155 >> 3)},
        // Neutral correction and the flip names leave pixels alone.
        {LOAD_RGB565 | LOAD_COLORCORRECT | LOAD_FLIPHORZ | LOAD_FLIPVERT, 0x12, 0x34, 0x56,
         (0x12 >> 3) << 11 | (0x34 >> 2) << 5 | (0x56 >> 3)},
    };
    for (const PixelCase& c : cases) {
        EXPECT_EQ(makePixel(c.flags, c.r, c.g, c.b), c.expected)
            << "flags 0x" << std::hex << c.flags << " rgb " << int(c.r) << "," << int(c.g) << "," << int(c.b);
    }
}

// Builds a picture from rows of characters: '.' is the colour key, any
// other character the pixel value 1.
Image* pictureFrom(const std::vector<const char*>& rows) {
    // The first row sets the width, so there must be at least one row and the others need the same
    // length. The caller deletes the image.
    Image* image = new Image;
    const int32_t w = static_cast<int32_t>(std::char_traits<char>::length(rows[0]));
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_TRUE(image->allocate(w, static_cast<int32_t>(rows.size()), false));
    for (int32_t y = 0; y < image->height; ++y)
        for (int32_t x = 0; x < w; ++x) image->pixels[y * w + x] = rows[y][x] == '.' ? COLOUR_KEY : 1;
    return image;
}

// The key is tested first, then the outline colour. That colour must differ from 1, the value
// pictureFrom gives a drawn pixel, or '#' would read as 'o'.
std::vector<std::string> rowsOf(const Image& image, uint16_t outlineColour) {
    std::vector<std::string> rows;
    for (int32_t y = 0; y < image.height; ++y) {
        std::string row;
        for (int32_t x = 0; x < image.width; ++x) {
            const uint16_t p = image.pixels[y * image.width + x];
            row += p == COLOUR_KEY ? '.' : p == outlineColour ? 'o' : '#';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(ImageOutline, GrowsOnePixelPerCallIncludingDiagonals) {
    Image* image = pictureFrom({
        ".......",
        ".......",
        ".......",
        "...#...",
        ".......",
        ".......",
        ".......",
    });
    image->outline(7);
    EXPECT_EQ(rowsOf(*image, 7), (std::vector<std::string>{
                                     ".......",
                                     ".......",
                                     "..ooo..",
                                     "..o#o..",
                                     "..ooo..",
                                     ".......",
                                     ".......",
                                 }));
    // The outline of the first call counts as picture now, so the 3x3 block grows to 5x5.
    image->outline(7);
    EXPECT_EQ(rowsOf(*image, 7), (std::vector<std::string>{
                                     ".......",
                                     ".ooooo.",
                                     ".ooooo.",
                                     ".oo#oo.",
                                     ".ooooo.",
                                     ".ooooo.",
                                     ".......",
                                 }));
    delete image;
}

// In a picture 4 wide the pixel at x = 3, y = 0 is entry 3 and the left pixel of the next row is
// entry 4, so a neighbour taken by index alone would wrap around.
TEST(ImageOutline, EdgesCountAsKeyAndDoNotWrap) {
    // The pixel at the right edge must not colour the left edge of the
    // next row; the key pixel in the corner far from it stays key.
    Image* image = pictureFrom({
        "...#",
        "....",
        "....",
    });
    image->outline(7);
    EXPECT_EQ(rowsOf(*image, 7), (std::vector<std::string>{
                                     "..o#",
                                     "..oo",
                                     "....",
                                 }));
    delete image;
}

TEST(ImageAllocate, RejectsBadSides) {
    Image image;
    EXPECT_FALSE(image.allocate(0, 5, false));
    EXPECT_FALSE(image.allocate(5, -1, false));
    EXPECT_FALSE(image.allocate(Image::MAX_SIDE + 1, 1, false));
    // Both sides are within the limit by themselves, so the refusal comes from the area.
    EXPECT_FALSE(image.allocate(Image::MAX_SIDE, Image::MAX_SIDE, false));
    // A refusal leaves the image empty, and the same object can still be allocated afterwards.
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.width, 0);
    ASSERT_TRUE(image.allocate(3, 2, true));
    EXPECT_EQ(image.width, 3);
    EXPECT_EQ(image.height, 2);
    ASSERT_NE(image.alpha, nullptr);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(image.pixels[i], 0);
        EXPECT_EQ(image.alpha[i], ALPHA_OPAQUE);
    }
}

}  // namespace
