// Writes uncompressed BMP pictures (8-bit paletted, 16-bit 5:5:5, 24-bit and
// 32-bit with alpha) for the data generators and the tests. Rows are stored
// bottom-up with the usual padding to 4 bytes unless top-down is asked for
// (then the height field is negative). Every header field is written one by
// one, little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bmpwriter {

// One colour: 8-bit channels; alpha is only stored by 32-bit pictures.
struct Colour {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};

struct Picture {
    int32_t width = 0;
    int32_t height = 0;
    // 8, 16, 24 or 32.
    int bitsPerPixel = 24;
    // 16, 24 and 32 bits: width x height colours, top row first.
    std::vector<Colour> pixels;
    // 8 bits: width x height palette indices, top row first, and the palette.
    std::vector<uint8_t> indices;
    std::vector<Colour> palette;
    // Rows from the top (negative height field) instead of from the bottom.
    bool topDown = false;
    // 8 bits: write 0 into the colours-used field (a reader then takes 256
    // entries), so the palette written is padded to 256 entries.
    bool zeroColoursUsed = false;
};

// The whole file. An empty result means the picture is inconsistent
// (unknown depth, wrong buffer size, palette larger than 256).
std::vector<uint8_t> encode(const Picture& picture);

// Creates the parent folders and writes the bytes; false on failure.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Encodes and writes in one go.
bool save(const std::string& path, const Picture& picture);

// Drawing helpers shared by the generators.
// A picture of one colour.
Picture solidPicture(int32_t width, int32_t height, Colour fill, int bitsPerPixel = 24);
// Sets one pixel; points outside the picture are ignored.
void plot(Picture& picture, int32_t x, int32_t y, Colour colour);
// The opaque blend of two colours, t = 0 giving a and t = 1 giving b.
Colour mixOpaque(Colour a, Colour b, double t);

// Padding bytes after each row of the given width and depth.
int32_t rowPadding(int32_t width, int bitsPerPixel);

}  // namespace bmpwriter
