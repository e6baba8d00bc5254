/*
 * Turns a Picture in memory into the bytes of a BMP file and puts them on disk. save passes the
 * result of encode to writeFile, and encode checks depth, size and buffer lengths before it emits
 * a byte, so an empty vector can serve as its error signal. The drawing helpers work on the same
 * pixels buffer, stored top row first; only encode deals with file row order, channel order and
 * padding.
 */
#include "tools/common/bmp_writer.h"

#include <cmath>

#include <cstdio>
#include <filesystem>

namespace bmpwriter {
namespace {

// Keeps the low 16 bits only, so callers may pass a wider value.
void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xFFFFu);
    put16(out, v >> 16);
}

}  // namespace

// Rounds up to a multiple of 4 by adding 3 and clearing the two low bits: 5 pixels at 24 bits take
// 15 bytes, rounded to 16, so 1 byte of padding.
int32_t rowPadding(int32_t width, int bitsPerPixel) {
    int32_t rowBytes = width * (bitsPerPixel / 8);
    return ((rowBytes + 3) & ~3) - rowBytes;
}

std::vector<uint8_t> encode(const Picture& p) {
    std::vector<uint8_t> out;
    const int bpp = p.bitsPerPixel;
    if (bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return out;
    if (p.width <= 0 || p.height <= 0) return out;
    const size_t count = static_cast<size_t>(p.width) * static_cast<size_t>(p.height);
    if (bpp == 8) {
        if (p.indices.size() != count || p.palette.empty() || p.palette.size() > 256) return out;
    } else if (p.pixels.size() != count) {
        return out;
    }

    const uint32_t paletteEntries =
        bpp == 8 ? (p.zeroColoursUsed ? 256u : static_cast<uint32_t>(p.palette.size())) : 0u;
    // 14 bytes of file header plus 40 of info header, then 4 per palette entry: two colours put
    // the pixels at 62, a padded palette at 1078.
    const uint32_t dataOffset = 54 + 4 * paletteEntries;
    const int32_t pad = rowPadding(p.width, bpp);
    const uint32_t rowBytes = static_cast<uint32_t>(p.width * (bpp / 8) + pad);
    const uint32_t imageSize = rowBytes * static_cast<uint32_t>(p.height);

    // File header.
    out.push_back('B');
    out.push_back('M');
    put32(out, dataOffset + imageSize);
    put32(out, 0);
    put32(out, dataOffset);
    // 40-byte info header.
    put32(out, 40);
    put32(out, static_cast<uint32_t>(p.width));
    put32(out, static_cast<uint32_t>(p.topDown ? -p.height : p.height));
    put16(out, 1);
    put16(out, static_cast<uint32_t>(bpp));
    put32(out, 0);  // no compression
    put32(out, imageSize);
    put32(out, 2835);  // 72 dpi
    put32(out, 2835);
    put32(out, bpp == 8 && !p.zeroColoursUsed ? paletteEntries : 0u);
    put32(out, 0);

    for (uint32_t i = 0; i < paletteEntries; ++i) {
        // Entries past the given palette are written black; this happens only when the table is
        // padded to 256.
        Colour c = i < p.palette.size() ? p.palette[i] : Colour{0, 0, 0, 0};
        out.push_back(c.b);
        out.push_back(c.g);
        out.push_back(c.r);
        out.push_back(0);
    }

    for (int32_t n = 0; n < p.height; ++n) {
        // Bottom-up files start with the last picture row: with height 3, n = 0 reads row 2.
        const int32_t row = p.topDown ? n : p.height - 1 - n;
        const size_t base = static_cast<size_t>(row) * static_cast<size_t>(p.width);
        for (int32_t x = 0; x < p.width; ++x) {
            if (bpp == 8) {
                out.push_back(p.indices[base + x]);
                continue;
            }
            const Colour& c = p.pixels[base + x];
            switch (bpp) {
                case 16:
                    // Each channel loses its low 3 bits and the top bit stays 0: (255, 128, 0)
                    // gives 31, 16, 0, stored as 0x7E00.
                    put16(out, (static_cast<uint32_t>(c.r >> 3) << 10) |
                                   (static_cast<uint32_t>(c.g >> 3) << 5) | (c.b >> 3));
                    break;
                case 24:
                    out.push_back(c.b);
                    out.push_back(c.g);
                    out.push_back(c.r);
                    break;
                default:
                    out.push_back(c.b);
                    out.push_back(c.g);
                    out.push_back(c.r);
                    out.push_back(c.a);
                    break;
            }
        }
        for (int32_t i = 0; i < pad; ++i) out.push_back(0);
    }
    return out;
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::error_code ec;
    std::filesystem::path target(path);
    // The error code is not checked here, because a folder that could not be made shows up as a
    // failed fopen.
    if (target.has_parent_path()) std::filesystem::create_directories(target.parent_path(), ec);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // Closing comes first in the test so that the file is closed even after a short write; a
    // failed close counts too, since buffered bytes may be flushed only then.
    return std::fclose(f) == 0 && ok;
}

bool save(const std::string& path, const Picture& picture) {
    std::vector<uint8_t> bytes = encode(picture);
    // A rejected picture leaves any existing file at the path untouched.
    return !bytes.empty() && writeFile(path, bytes);
}

// Fills pixels and not indices, so encode refuses the result at 8 bits.
Picture solidPicture(int32_t width, int32_t height, Colour fill, int bitsPerPixel) {
    Picture p;
    p.width = width;
    p.height = height;
    p.bitsPerPixel = bitsPerPixel;
    p.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), fill);
    return p;
}

void plot(Picture& p, int32_t x, int32_t y, Colour c) {
    if (x >= 0 && y >= 0 && x < p.width && y < p.height) p.pixels[static_cast<size_t>(y) * p.width + x] = c;
}

Colour mixOpaque(Colour a, Colour b, double t) {
    // The difference is computed as int and may be negative: 200 to 100 at t = 0.25 gives 175.
    // Nothing is clamped, so t has to stay within 0 to 1.
    auto m = [t](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
    return Colour{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

}  // namespace bmpwriter
