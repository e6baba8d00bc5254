/*
 * Checks textureFromBmp8, which turns an 8-bit BMP held in memory into a square texture of 16-bit
 * 5-6-5 texels. Every picture starts in paletted(), becomes file bytes through bmpwriter::encode
 * and goes to the converter with its byte count. The wanted texels come from expectedTexel, which
 * reads the picture directly and never the file bytes. Picture rows count from the top and texel
 * rows from the bottom, so the comparisons flip the row.
 */
#include "engine/render3d/texture.h"
#include "tools/common/bmp_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// An 8-bit picture with a full palette (pixel data at byte 1078); the
// palette colour of index i is (r = i, g = 255 - i, b = i / 2) unless given.
bmpwriter::Picture paletted(int32_t w, int32_t h) {
    bmpwriter::Picture p;
    p.width = w;
    p.height = h;
    p.bitsPerPixel = 8;
    // All 256 entries are needed for the pixel offset the tests rely on: 14 + 40 bytes of headers
    // and 256 * 4 of palette make 1078.
    p.palette.resize(256);
    for (int i = 0; i < 256; ++i)
        p.palette[i] = bmpwriter::Colour{static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                         static_cast<uint8_t>(i / 2), 0};
    p.indices.resize(static_cast<size_t>(w) * h);
    // Neighbours in a row differ by 7 and neighbours in a column by 13, so swapped axes or a
    // shifted row change the texels. The mask wraps large sums: (63, 63) gives 1260, stored as
    // 236.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.indices[y * w + x] = static_cast<uint8_t>((x * 7 + y * 13) & 0xFF);
    return p;
}

// Red and blue keep their top five bits, green its top six. Index 7 is (7, 248, 3), which packs to
// 62 << 5 = 0x07C0. Nothing is range-checked, so x and rowFromTop must lie inside the picture.
uint16_t expectedTexel(const bmpwriter::Picture& p, int32_t x, int32_t rowFromTop) {
    const bmpwriter::Colour& c = p.palette[p.indices[rowFromTop * p.width + x]];
    return static_cast<uint16_t>(((c.r >> 3) << 11) | ((c.g >> 2) << 5) | (c.b >> 3));
}

// Textures go back through freeTexture, not delete. unique_ptr skips the deleter for null, so a
// refused file needs no special care.
struct TextureDeleter {
    void operator()(Texture* t) const { freeTexture(t); }
};
using TexturePtr = std::unique_ptr<Texture, TextureDeleter>;

TEST(TextureFromBmp8, PaletteConversion) {
    // The small values probe the cut: 8, 4, 8 are the lowest that survive the shifts, one bit per
    // channel (0x0821), while 7, 3, 7 lose every bit and give 0.
    struct { uint8_t r, g, b; uint16_t want; } cases[] = {
        {0xFF, 0xFF, 0xFF, 0xFFFF}, {0, 0x80, 0, 0x0400}, {0x08, 0x04, 0x08, 0x0821},
        {0xFF, 0, 0, 0xF800}, {0, 0, 0xFF, 0x001F}, {0x07, 0x03, 0x07, 0},
    };
    for (auto c : cases) {
        bmpwriter::Picture p = paletted(2, 2);
        p.palette[5] = bmpwriter::Colour{c.r, c.g, c.b, 0};
        // All four pixels use the changed entry, so texel 0 shows it whatever the row order.
        p.indices.assign(4, 5);
        std::vector<uint8_t> file = bmpwriter::encode(p);
        ASSERT_EQ(file.size(), 1078u + 2 * (2 + 2));  // rows of two pixels are padded to four
        TexturePtr t(textureFromBmp8(file.data(), static_cast<uint32_t>(file.size())));
        ASSERT_TRUE(t);
        EXPECT_EQ(t->texels[0], c.want);
        EXPECT_EQ(paletteToRgb565(c.r, c.g, c.b), c.want);
    }
}

TEST(TextureFromBmp8, RowsInFileOrderBottomFirst) {
    bmpwriter::Picture p = paletted(64, 64);
    std::vector<uint8_t> file = bmpwriter::encode(p);
    ASSERT_EQ(file.size(), 1078u + 64 * 64);
    TexturePtr t(textureFromBmp8(file.data(), static_cast<uint32_t>(file.size())));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->log2Width, 6);
    EXPECT_EQ(t->side(), 64);
    // Texel 0 is the bottom-left pixel as a viewer sees the picture.
    EXPECT_EQ(t->texels[0], expectedTexel(p, 0, 63));
    for (int32_t row = 0; row < 64; ++row)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(t->texels[row * 64 + x], expectedTexel(p, x, 63 - row)) << row << "," << x;
}

TEST(TextureFromBmp8, NonSquareIsSquaredOnItsWidth) {
    // Taller than wide: the first (bottom) rows are kept.
    bmpwriter::Picture tall = paletted(4, 16);
    std::vector<uint8_t> file = bmpwriter::encode(tall);
    // The side is 4, so texel rows 0 to 3 are picture rows 15 down to 12.
    TexturePtr t(textureFromBmp8(file.data(), static_cast<uint32_t>(file.size())));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->log2Width, 2);
    for (int32_t row = 0; row < 4; ++row)
        for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(t->texels[row * 4 + x], expectedTexel(tall, x, 15 - row));

    // Wider than tall: the rows repeat, so a square-reading fill stays inside.
    bmpwriter::Picture wide = paletted(8, 2);
    file = bmpwriter::encode(wide);
    // reset frees the tall texture before holding the new one. Even texel rows must now show
    // picture row 1 and odd ones row 0.
    t.reset(textureFromBmp8(file.data(), static_cast<uint32_t>(file.size())));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->log2Width, 3);
    for (int32_t row = 0; row < 8; ++row)
        for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(t->texels[row * 8 + x], expectedTexel(wide, x, 1 - row % 2));
}

TEST(TextureFromBmp8, RejectsBadSidesAndShortFiles) {
    // Sides of 3 and 6 are no powers of two, 1 is one but too small, and 512 is too large. Width
    // and height are each wrong alone at least once.
    struct { int32_t w, h; } bad[] = {{3, 4}, {4, 3}, {1, 1}, {512, 4}, {4, 512}, {6, 6}};
    for (auto b : bad) {
        std::vector<uint8_t> file = bmpwriter::encode(paletted(b.w, b.h));
        // Makes sure a null result below comes from the converter and not from an encoder that
        // wrote nothing.
        ASSERT_FALSE(file.empty());
        EXPECT_EQ(textureFromBmp8(file.data(), static_cast<uint32_t>(file.size())), nullptr) << b.w << "x" << b.h;
    }
    // Header fields beyond 32 bits of sense: 0 and 2^31.
    std::vector<uint8_t> file = bmpwriter::encode(paletted(4, 4));
    for (uint32_t w : {0u, 0x80000000u, 0x10000u}) {
        std::vector<uint8_t> f = file;
        // The BMP width is four little-endian bytes at offset 18. 0x10000 is stored as 00 00 01
        // 00, so reading only its low half would see 0.
        for (int i = 0; i < 4; ++i) f[18 + i] = static_cast<uint8_t>(w >> (8 * i));
        EXPECT_EQ(textureFromBmp8(f.data(), static_cast<uint32_t>(f.size())), nullptr) << w;
    }
    // One byte short of its pixels, and shorter than the palette.
    std::vector<uint8_t> big = bmpwriter::encode(paletted(16, 16));
    EXPECT_EQ(textureFromBmp8(big.data(), static_cast<uint32_t>(big.size() - 1)), nullptr);
    EXPECT_EQ(textureFromBmp8(big.data(), 1000), nullptr);
    EXPECT_EQ(textureFromBmp8(big.data(), 0), nullptr);
    EXPECT_EQ(textureFromBmp8(nullptr, 0), nullptr);
    // The same bytes pass at their full size of 1334, so the refusals above hang on the size
    // argument alone.
    TexturePtr ok(textureFromBmp8(big.data(), static_cast<uint32_t>(big.size())));
    EXPECT_TRUE(ok);
    // The largest side accepted.
    std::vector<uint8_t> top = bmpwriter::encode(paletted(256, 256));
    TexturePtr t(textureFromBmp8(top.data(), static_cast<uint32_t>(top.size())));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->log2Width, 8);
}

}  // namespace
