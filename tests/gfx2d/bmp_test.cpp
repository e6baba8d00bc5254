/*
 * Decodes BMP files held in memory and compares the 16-bit pixels and alpha with what the picture
 * should hold. Input is either a fixture, some with expected pixels read by ImageMagick, or a
 * picture built here, encoded by bmpwriter and in places patched at fixed header offsets. Expected
 * pixels go through makePixel, so these tests check where colours land, not how they are packed. A
 * decoded image belongs to the test, which deletes it; a refused file gives null.
 */
#include "engine/gfx2d/bmp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/gfx2d/image.h"
#include "tools/common/bmp_writer.h"

namespace {

using bmpwriter::Colour;
using bmpwriter::Picture;
using Bytes = std::vector<uint8_t>;

Bytes readFixture(const std::string& name) {
    std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/tests/fixtures/bmp/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

struct ReferencePixel {
    int x, y;
    uint32_t r, g, b, a;
};

// What ImageMagick read back from the fixture (its "txt:" listing).
std::vector<ReferencePixel> readReference(const std::string& name) {
    std::vector<ReferencePixel> out;
    std::ifstream in(std::string(QUILLON_SOURCE_DIR) + "/tests/fixtures/bmp/" + name);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        ReferencePixel p{};
        const size_t hash = line.find('#');
        if (hash == std::string::npos || std::sscanf(line.c_str(), "%d,%d:", &p.x, &p.y) != 2) continue;
        // The digits run from after '#' to the next space. If no space follows, find gives npos
        // and the oversized count makes substr take the rest of the line.
        const std::string hex = line.substr(hash + 1, line.find(' ', hash) - hash - 1);
        const uint32_t v = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        // Eight digits are RRGGBBAA, six are RRGGBB with full alpha. For example FF800040 gives r
        // 255, g 128, b 0 and a 64.
        if (hex.size() == 8) {
            p.r = v >> 24, p.g = (v >> 16) & 0xFF, p.b = (v >> 8) & 0xFF, p.a = v & 0xFF;
        } else {
            p.r = v >> 16, p.g = (v >> 8) & 0xFF, p.b = v & 0xFF, p.a = 255;
        }
        out.push_back(p);
    }
    return out;
}

// The caller owns the result. Flags of 0 name no pixel format, and the loader then packs RGB565.
Image* decode(const Bytes& bytes, uint32_t flags = 0) { return loadImageFromMemory(bytes.data(), bytes.size(), flags); }

uint16_t rgb565(uint32_t r, uint32_t g, uint32_t b) { return makePixel(LOAD_RGB565, r, g, b); }

struct FixtureCase {
    const char* name;
    int width, height;
    bool hasAlpha;
    // 16-bit files keep five bits per channel; ImageMagick fills the low
    // bits by replication, the decoder with zeros.
    uint32_t channelMask;
};

TEST(BmpDecode, PicturesMadeByAnIndependentTool) {
    const FixtureCase cases[] = {
        {"rgb24_3x2", 3, 2, false, 0xFF},  {"pal8_5x4", 5, 4, false, 0xFF},
        {"pal4_3x2", 3, 2, false, 0xFF},   {"mono1_9x3", 9, 3, false, 0xFF},
        {"argb32_3x2", 3, 2, true, 0xFF},  {"rgb555_v5_3x2", 3, 2, false, 0xF8},
    };
    for (const FixtureCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = readFixture(std::string(c.name) + ".bmp");
        ASSERT_FALSE(bytes.empty());
        const std::vector<ReferencePixel> reference = readReference(std::string(c.name) + ".txt");
        // A listing that cannot be opened gives an empty list; without this check the pixel loop
        // would compare nothing and pass.
        ASSERT_EQ(reference.size(), static_cast<size_t>(c.width * c.height));
        Image* image = decode(bytes);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->alpha != nullptr, c.hasAlpha);
        for (const ReferencePixel& p : reference) {
            const uint32_t m = c.channelMask;
            EXPECT_EQ(image->pixels[p.y * c.width + p.x], rgb565(p.r & m, p.g & m, p.b & m))
                << "pixel " << p.x << "," << p.y;
            if (image->alpha) {
                // Alpha is kept on a scale of 0 to 32. Dropping three bits tops out at 31, so
                // values from 251 up are raised to 32: 250 gives 31, 251 gives 32.
                const uint8_t expected = p.a >= 251 ? 32 : static_cast<uint8_t>(p.a >> 3);
                EXPECT_EQ(image->alpha[p.y * c.width + p.x], expected) << "alpha " << p.x << "," << p.y;
            }
        }
        delete image;
    }
}

TEST(BmpDecode, AlphaThresholdsOfThirtyTwoBitPictures) {
    // The fixture holds alpha 0, 7, 128, 250, 251 and 255 in reading order.
    Image* image = decode(readFixture("argb32_3x2.bmp"));
    ASSERT_NE(image, nullptr);
    ASSERT_NE(image->alpha, nullptr);
    const uint8_t expected[6] = {0, 0, 16, 31, 32, 32};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image->alpha[i], expected[i]) << i;
    delete image;
}

TEST(BmpDecode, RefusesCompressedAndBitFieldPictures) {
    for (const char* name : {"rle8_5x4.bmp", "rgb16_bitfields_3x2.bmp"}) {
        const Bytes bytes = readFixture(name);
        // An empty buffer decodes to null too, so a missing fixture would otherwise look like a
        // correct refusal.
        ASSERT_FALSE(bytes.empty()) << name;
        EXPECT_EQ(decode(bytes), nullptr) << name;
    }
}

// Builds rows top first with colours that differ from pixel to pixel, so a swapped row or column
// shows. The casts wrap modulo 256: pixel 7 has red 280 - 256 = 24.
Picture picture24(int w, int h) {
    Picture p;
    p.width = w;
    p.height = h;
    p.bitsPerPixel = 24;
    for (int i = 0; i < w * h; ++i)
        p.pixels.push_back(Colour{static_cast<uint8_t>(i * 40), static_cast<uint8_t>(255 - i * 20),
                                  static_cast<uint8_t>(i * 7 + 3), 255});
    return p;
}

// ASSERT returns from this helper alone, so a size mismatch stops before pixels are indexed but
// the calling test runs on. At 8 bits per pixel the indices must lie inside p.palette; they are
// not checked here.
void expectPixels(const Image& image, const Picture& p, uint32_t mask = 0xFF) {
    ASSERT_EQ(image.width, p.width);
    ASSERT_EQ(image.height, p.height);
    for (int i = 0; i < p.width * p.height; ++i) {
        const Colour c = p.bitsPerPixel == 8 ? p.palette[p.indices[i]] : p.pixels[i];
        EXPECT_EQ(image.pixels[i], rgb565(c.r & mask, c.g & mask, c.b & mask)) << "pixel " << i;
    }
}

TEST(BmpDecode, EveryDepthAndRowOrderFromOurWriter) {
    for (int bits : {16, 24, 32}) {
        for (bool topDown : {false, true}) {
            // BMP rows are padded to a multiple of four bytes. At 24 bits these widths take 3, 6,
            // 9 and 15 bytes and so need 1, 2, 3 and 1 bytes of padding.
            for (int w : {1, 2, 3, 5}) {
                SCOPED_TRACE(testing::Message() << bits << " bits, width " << w << (topDown ? " top-down" : ""));
                Picture p = picture24(w, 3);
                p.bitsPerPixel = bits;
                p.topDown = topDown;
                Image* image = decode(bmpwriter::encode(p));
                ASSERT_NE(image, nullptr);
                expectPixels(*image, p, bits == 16 ? 0xF8 : 0xFF);
                delete image;
            }
        }
    }
}

// Steps through the palette by fives and wraps at its length, so indices stay inside it: with 16
// colours pixel 4 uses 20 % 16 = 4. paletteSize must be from 1 to 256 for this to work with byte
// indices.
Picture picture8(int w, int h, int paletteSize) {
    Picture p;
    p.width = w;
    p.height = h;
    p.bitsPerPixel = 8;
    for (int i = 0; i < paletteSize; ++i)
        p.palette.push_back(Colour{static_cast<uint8_t>(i * 9), static_cast<uint8_t>(200 - i), static_cast<uint8_t>(i ^ 0x5A), 0});
    for (int i = 0; i < w * h; ++i) p.indices.push_back(static_cast<uint8_t>((i * 5) % paletteSize));
    return p;
}

TEST(BmpDecode, PalettesOfEveryLengthAndPadding) {
    for (int paletteSize : {2, 16, 256}) {
        // In the BMP format a colour count of 0 stands for the full 256 entries at 8 bits.
        for (bool zeroCount : {false, true}) {
            for (int w : {1, 3, 4, 7}) {
                SCOPED_TRACE(testing::Message() << paletteSize << " colours, width " << w << (zeroCount ? " count 0" : ""));
                Picture p = picture8(w, 2, paletteSize);
                p.zeroColoursUsed = zeroCount;
                const Bytes bytes = bmpwriter::encode(p);
                if (paletteSize == 16 && !zeroCount) {
                    // Rows follow the 16-entry palette at offset 118.
                    EXPECT_EQ(bytes[10], 118);
                }
                Image* image = decode(bytes);
                ASSERT_NE(image, nullptr);
                expectPixels(*image, p);
                delete image;
            }
        }
    }
}

// Five bits of green become six by a shift, not by replication: 31 turns into 248 as a byte, and
// 248 >> 2 is 62, not 63.
TEST(BmpDecode, SixteenBitWhiteKeepsGreensLowBitClear) {
    Picture p;
    p.width = 1;
    p.height = 1;
    p.bitsPerPixel = 16;
    p.pixels = {Colour{255, 255, 255, 255}};
    Bytes bytes = bmpwriter::encode(p);
    ASSERT_EQ(bytes[54], 0xFF);
    bytes[55] = 0xFF;  // bit 15 set as well: it is ignored
    Image* image = decode(bytes);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], (31 << 11) | (62 << 5) | 31);
    delete image;
}

TEST(BmpDecode, LoadFlagsReachEveryDepth) {
    const uint32_t flagSets[] = {0, LOAD_RGB565, LOAD_RGB555, LOAD_RGB444, LOAD_NO_FORMAT,
                                 LOAD_GRAYSCALE | LOAD_INVERT, LOAD_NO_GREEN | LOAD_RGB555,
                                 LOAD_COLORCORRECT};
    for (uint32_t flags : flagSets) {
        // makePixel gives 0 when no output format is set, while the loader falls back to RGB565,
        // so the fallback has to be added to the expected flags.
        const uint32_t effective = (flags & LOAD_FORMAT_MASK) ? flags : flags | LOAD_RGB565;
        for (int bits : {8, 24, 32}) {
            SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags << std::dec << ", " << bits << " bits");
            Picture p = bits == 8 ? picture8(3, 2, 16) : picture24(3, 2);
            p.bitsPerPixel = bits;
            Image* image = decode(bmpwriter::encode(p), flags);
            ASSERT_NE(image, nullptr);
            for (int i = 0; i < 6; ++i) {
                const Colour c = bits == 8 ? p.palette[p.indices[i]] : p.pixels[i];
                EXPECT_EQ(image->pixels[i], makePixel(effective, c.r, c.g, c.b)) << i;
            }
            delete image;
        }
    }
}

TEST(BmpDecode, NotABitmapGivesNothing) {
    Bytes bytes = bmpwriter::encode(picture24(2, 2));
    bytes[1] = 'N';
    EXPECT_EQ(decode(bytes), nullptr);
    EXPECT_EQ(decode(Bytes{'B'}), nullptr);
    EXPECT_EQ(decode(Bytes{}), nullptr);
}

// Writes v low byte first, as BMP headers store numbers: 300 becomes 2C 01 00 00. The four bytes
// starting at the given position must already exist in b.
void put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// One header field to overwrite in an otherwise valid 2x2 file. The offset counts from the start
// of the file; a size of 2 writes the low 16 bits of value.
struct BadHeaderCase {
    const char* what;
    size_t offset;
    uint32_t value;
    int size;  // 2 or 4 bytes
};

TEST(BmpDecode, RefusesPicturesItCannotDecodeSafely) {
    const BadHeaderCase cases[] = {
        {"zero width", 18, 0, 4},
        {"zero height", 22, 0, 4},
        {"negative width", 18, static_cast<uint32_t>(-3), 4},
        {"most negative height", 22, 0x80000000u, 4},
        {"huge width", 18, 0x7FFFFFFF, 4},
        {"huge height", 22, 100000, 4},
        {"huge area", 18, 4096, 4},  // with height 2048 below
        {"2 bits per pixel", 28, 2, 2},
        {"15 bits per pixel", 28, 15, 2},
        {"0 bits per pixel", 28, 0, 2},
        {"run-length 8", 30, 1, 4},
        {"run-length 4", 30, 2, 4},
        {"bit fields", 30, 3, 4},
        {"huge info header", 14, 0x7FFFFFF0, 4},
    };
    for (const BadHeaderCase& c : cases) {
        Bytes bytes = bmpwriter::encode(picture24(2, 2));
        if (c.size == 4) {
            put32(bytes, c.offset, c.value);
        } else {
            bytes[c.offset] = static_cast<uint8_t>(c.value);
            bytes[c.offset + 1] = static_cast<uint8_t>(c.value >> 8);
        }
        // The area case needs both sides changed: 4096 * 2048 is 8388608 pixels. Missing pixel
        // data alone is no ground for refusal, as the next test shows.
        if (std::string(c.what) == "huge area") put32(bytes, 22, 2048);
        EXPECT_EQ(decode(bytes), nullptr) << c.what;
    }
}

TEST(BmpDecode, ShortFilesNeverLeavePixelsUnwritten) {
    const Picture p = picture24(3, 4);
    const Bytes whole = bmpwriter::encode(p);
    // Cut inside the header: nothing.
    for (size_t cut : {3u, 20u, 53u}) EXPECT_EQ(decode(Bytes(whole.begin(), whole.begin() + cut)), nullptr) << cut;
    // Cut inside the pixels: the rows read so far (the bottom ones) are
    // kept, the rest is black.
    const size_t rowBytes = 12;
    // A 3-pixel row takes 9 bytes plus 3 of padding. The 54 + 12 + 3 = 69 bytes kept hold the
    // bottom row, y = 3, and the first pixel of y = 2.
    Bytes cut(whole.begin(), whole.begin() + 54 + rowBytes + 3);
    Image* image = decode(cut);
    ASSERT_NE(image, nullptr);
    for (int x = 0; x < 3; ++x) {
        const Colour c = p.pixels[3 * 3 + x];
        EXPECT_EQ(image->pixels[3 * 3 + x], rgb565(c.r, c.g, c.b)) << x;
    }
    const Colour c = p.pixels[2 * 3];
    EXPECT_EQ(image->pixels[2 * 3], rgb565(c.r, c.g, c.b));
    for (int i = 2 * 3 + 1; i < 2 * 3 + 3; ++i) EXPECT_EQ(image->pixels[i], 0) << i;
    for (int i = 0; i < 2 * 3; ++i) EXPECT_EQ(image->pixels[i], 0) << i;
    delete image;
}

TEST(BmpDecode, PaletteCountsBeyondTheFileOrBeyond256) {
    // Indices past the palette that is present show black.
    Picture small = picture8(4, 1, 2);
    small.indices = {0, 1, 2, 255};
    Image* image = decode(bmpwriter::encode(small));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels[0], rgb565(small.palette[0].r, small.palette[0].g, small.palette[0].b));
    EXPECT_EQ(image->pixels[1], rgb565(small.palette[1].r, small.palette[1].g, small.palette[1].b));
    EXPECT_EQ(image->pixels[2], 0);
    EXPECT_EQ(image->pixels[3], 0);
    delete image;

    // A count of 300 entries: the 44 beyond 256 are skipped, so the rows
    // are still found right after them.
    Picture p = picture8(3, 2, 256);
    Bytes bytes = bmpwriter::encode(p);
    put32(bytes, 46, 300);
    // The 256 entries end at 54 + 1024 = 1078. Inserting 44 * 4 = 176 filler bytes there moves the
    // rows to 1254; the filler would show up as wrong indices if the skip fell short.
    Bytes padded(bytes.begin(), bytes.begin() + 54 + 1024);
    padded.insert(padded.end(), 44 * 4, 0xEE);
    padded.insert(padded.end(), bytes.begin() + 54 + 1024, bytes.end());
    put32(padded, 10, static_cast<uint32_t>(54 + 300 * 4));
    image = decode(padded);
    ASSERT_NE(image, nullptr);
    expectPixels(*image, p);
    delete image;

    // A count far larger than the file: skipping the entries beyond 256
    // eats the rows, so every pixel reads index 0, and nothing is read past
    // the end.
    put32(bytes, 46, 0x7FFFFFFF);
    // The entries to skip would take (2147483647 - 256) * 4 = 8589933564 bytes, more than 32 bits
    // can hold, so a 32-bit product would wrap.
    image = decode(bytes);
    ASSERT_NE(image, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image->pixels[i], rgb565(p.palette[0].r, p.palette[0].g, p.palette[0].b));
    delete image;
}

TEST(BmpDecode, GapBeforeThePixelRowsIsHonoured) {
    const Picture p = picture24(2, 2);
    Bytes bytes = bmpwriter::encode(p);
    // Ten filler bytes move the rows from 54 to 64. A decoder that went on straight after the
    // header would read 0xAB as colour.
    bytes.insert(bytes.begin() + 54, 10, 0xAB);
    put32(bytes, 10, 64);
    Image* image = decode(bytes);
    ASSERT_NE(image, nullptr);
    expectPixels(*image, p);
    delete image;
}

}  // namespace
