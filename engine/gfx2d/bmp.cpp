// The decoder reads the 40-byte header form, an optional palette and the
// pixel rows, bottom row first unless the height is negative. Anything that
// does not describe a sane picture gives null; a file that ends early reads
// as zero bytes, so no pixel is ever left unwritten.
#include "engine/gfx2d/bmp.h"

#include <cstring>

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/gfx2d/image.h"

namespace {

// Twelve bytes remain of the 14-byte file header, and the 40-byte info header follows them.
constexpr int32_t HEADER_BYTES = 52;  // after "BM"
constexpr uint32_t BASE_INFO_SIZE = 40;
constexpr uint32_t MAX_INFO_SIZE = 4096;
constexpr int32_t MAX_PALETTE = 256;

// Joins single bytes, so neither the machine's byte order nor the alignment of p matters: 0x34,
// 0x12 gives 0x1234.
uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

// Reads exactly count bytes unless the source ends; returns what it got.
int32_t readFully(ByteSource& source, uint8_t* out, int32_t count) {
    // A source may deliver less than asked, so the loop asks again for the rest. A read of 0 or
    // less ends it, and the short total tells the caller.
    int32_t got = 0;
    while (got < count) {
        const int32_t n = source.read(out + got, count - got);
        if (n <= 0) break;
        got += n;
    }
    return got;
}

// Skips up to count bytes; false when the source ended first.
bool skip(ByteSource& source, uint64_t count) {
    uint8_t scratch[256];
    while (count > 0) {
        // Capped at the scratch size: skipping 600 bytes takes reads of 256, 256 and 88.
        const int32_t want = count < sizeof scratch ? static_cast<int32_t>(count) : static_cast<int32_t>(sizeof scratch);
        const int32_t n = readFully(source, scratch, want);
        if (n < want) return false;
        count -= static_cast<uint64_t>(n);
    }
    return true;
}

}  // namespace

int32_t MemoryByteSource::read(uint8_t* out, int32_t count) {
    // Past this test count is positive, so its cast to size_t holds, and size_ - position_ is at
    // least 1.
    if (count <= 0 || position_ >= size_) return 0;
    size_t n = size_ - position_;
    if (n > static_cast<size_t>(count)) n = static_cast<size_t>(count);
    std::memcpy(out, data_ + position_, n);
    position_ += n;
    return static_cast<int32_t>(n);
}

// The source can only move forward, so the parts are taken in file order: headers, palette, gap,
// rows. On success the caller owns the new Image.
Image* decodeBmp(ByteSource& source, uint32_t flags) {
    uint8_t header[HEADER_BYTES];
    if (readFully(source, header, HEADER_BYTES) < HEADER_BYTES) return nullptr;
    // Offsets below are file offsets minus the two bytes already read.
    const uint32_t dataOffset = le32(header + 8);
    const uint32_t infoSize = le32(header + 12);
    const int32_t width = static_cast<int32_t>(le32(header + 16));
    const int32_t rawHeight = static_cast<int32_t>(le32(header + 20));
    const uint32_t bits = le16(header + 26);
    const uint32_t compression = le32(header + 28);
    const uint32_t coloursUsed = le32(header + 44);

    if (compression != 0) return nullptr;  // run-length and bit-field pictures
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    // A negative height stores the rows top first.
    const bool topDown = rawHeight < 0;
    // INT32_MIN has no positive counterpart in 32 bits, so it must be refused before the negation
    // below.
    if (rawHeight == INT32_MIN) return nullptr;
    const int32_t height = topDown ? -rawHeight : rawHeight;
    // Tested before anything is allocated; the area is multiplied in 64 bits so that the product
    // cannot overflow ahead of the comparison.
    if (width <= 0 || height <= 0 || width > Image::MAX_SIDE || height > Image::MAX_SIDE ||
        static_cast<int64_t>(width) * height > Image::MAX_AREA)
        return nullptr;

    // Counted from the start of the file, "BM" included, so that it compares directly with
    // dataOffset; 54 after a plain header.
    uint64_t position = 2 + HEADER_BYTES;
    // Longer info headers carry fields we do not use; the palette follows them.
    if (infoSize > BASE_INFO_SIZE) {
        if (infoSize > MAX_INFO_SIZE) return nullptr;
        if (!skip(source, infoSize - BASE_INFO_SIZE)) return nullptr;
        position += infoSize - BASE_INFO_SIZE;
    }

    // The palette: entries beyond 256 cannot be indexed and are skipped;
    // indices beyond the entries present show black.
    uint16_t palette[MAX_PALETTE] = {};
    if (bits <= 8) {
        // A count of 0 means the full table of the depth: 2, 16 or 256 entries. The count comes
        // from the file and may be close to 2^32, so 64 bits keep the multiplications by 4 below
        // from wrapping.
        const uint64_t entries = coloursUsed != 0 ? coloursUsed : (1u << bits);
        const int32_t kept = entries < MAX_PALETTE ? static_cast<int32_t>(entries) : MAX_PALETTE;
        uint8_t raw[MAX_PALETTE * 4];
        // The division drops an entry that was cut off halfway. Each entry is four bytes: blue,
        // green, red and one that is not used.
        const int32_t got = readFully(source, raw, kept * 4) / 4;
        for (int32_t i = 0; i < got; ++i) palette[i] = makePixel(flags, raw[i * 4 + 2], raw[i * 4 + 1], raw[i * 4]);
        // Black also goes through makePixel, so it gets the same flags as the entries that were
        // read. Filling up to 256 gives every possible index byte a defined colour.
        for (int32_t i = got; i < MAX_PALETTE; ++i) palette[i] = makePixel(flags, 0, 0, 0);
        position += static_cast<uint64_t>(got) * 4;
        if (got == kept && entries > static_cast<uint64_t>(kept)) {
            skip(source, (entries - static_cast<uint64_t>(kept)) * 4);
            position += (entries - static_cast<uint64_t>(kept)) * 4;
        }
    }
    // Some writers leave a gap before the pixel rows; honour an offset that
    // lies beyond what has been read.
    if (dataOffset > position) {
        // The result can be ignored: if the source ends inside the gap, the rows below read as
        // zero bytes. An offset at or before position is not followed, as the source cannot go
        // back.
        skip(source, dataOffset - position);
    }

    Image* image = new Image;
    if (!image->allocate(width, height, bits == 32)) {
        delete image;
        return nullptr;
    }

    // Rows are padded to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) /
    // 32 = 4 words, so 16 bytes.
    const int32_t rowBytes = static_cast<int32_t>(((static_cast<int64_t>(width) * bits + 31) / 32) * 4);
    uint8_t* row = static_cast<uint8_t*>(heapAlloc(rowBytes));
    for (int32_t n = 0; n < height; ++n) {
        const int32_t got = readFully(source, row, rowBytes);
        // The buffer is reused for each row, so without this a short read would repeat bytes of
        // the row before.
        if (got < rowBytes) std::memset(row + got, 0, static_cast<size_t>(rowBytes - got));
        const int32_t y = topDown ? n : height - 1 - n;
        uint16_t* out = image->pixels + static_cast<size_t>(y) * static_cast<size_t>(width);
        switch (bits) {
            case 1:
                // The leftmost pixel is the highest bit: x = 10 takes byte 1, shifted right by 5.
                for (int32_t x = 0; x < width; ++x) out[x] = palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                // Even x takes the high four bits of the byte, odd x the low four.
                for (int32_t x = 0; x < width; ++x) out[x] = palette[(row[x >> 1] >> ((x & 1) ? 0 : 4)) & 0xF];
                break;
            case 8:
                for (int32_t x = 0; x < width; ++x) out[x] = palette[row[x]];
                break;
            case 16:
                for (int32_t x = 0; x < width; ++x) {
                    // Five bits per channel, red on top and the highest bit unused; each is moved
                    // to the top of a byte, so 0x7C00 gives red 0xF8 and no green or blue.
                    const uint32_t v = le16(row + 2 * x);
                    out[x] = makePixel(flags, (v >> 7) & 0xF8, (v >> 2) & 0xF8, (v << 3) & 0xF8);
                }
                break;
            case 24:
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t* p = row + 3 * x;
                    out[x] = makePixel(flags, p[2], p[1], p[0]);
                }
                break;
            default: {
                // Only 32-bit pictures get here, the one depth for which allocate was asked for an
                // alpha plane.
                uint8_t* alpha = image->alpha + static_cast<size_t>(y) * static_cast<size_t>(width);
                for (int32_t x = 0; x < width; ++x) {
                    const uint8_t* p = row + 4 * x;
                    out[x] = makePixel(flags, p[2], p[1], p[0]);
                    // Alpha from 251 up counts as fully opaque; below that it is reduced to 0 to
                    // 31, so 128 becomes 16.
                    alpha[x] = p[3] >= 251 ? ALPHA_OPAQUE : static_cast<uint8_t>(p[3] >> 3);
                }
                break;
            }
        }
    }
    heapFree(row);
    return image;
}

Image* loadImage(ByteSource& source, uint32_t flags) {
    uint8_t magic[2];
    // The two bytes are consumed even when they do not match, so the caller cannot try another
    // decoder on the same source without rewinding it.
    if (readFully(source, magic, 2) < 2 || magic[0] != 'B' || magic[1] != 'M') return nullptr;
    if ((flags & LOAD_FORMAT_MASK) == 0) flags |= LOAD_RGB565;
    return decodeBmp(source, flags);
}

Image* loadImageFromMemory(const uint8_t* data, size_t size, uint32_t flags) {
    MemoryByteSource source(data, size);
    return loadImage(source, flags);
}

int32_t StreamByteSource::read(uint8_t* out, int32_t count) {
    // Without a file system the stream looks ended, so loadImage gives null.
    if (count <= 0 || !cache_->fileSystem) return 0;
    return static_cast<int32_t>(cache_->fileSystem->read(stream_, out, static_cast<uint32_t>(count)));
}

Image* loadImage(ResourceCache* cache, FileStream* stream, uint32_t flags) {
    StreamByteSource source(cache, stream);
    return loadImage(source, flags);
}

namespace {

void* loadImageResource(ResourceCache* cache, FileStream* stream, uint32_t key) {
    return loadImage(cache, stream, key);
}

void destroyImageResource(void* resource) { delete static_cast<Image*>(resource); }

// A deep copy: the new Image has its own pixels, two bytes each, and an alpha plane of one byte
// per pixel only if the original has one.
void* cloneImageResource(void* resource) {
    const Image* from = static_cast<const Image*>(resource);
    Image* copy = new Image;
    if (!copy->allocate(from->width, from->height, from->alpha != nullptr)) return copy;
    const size_t area = static_cast<size_t>(from->width) * static_cast<size_t>(from->height);
    std::memcpy(copy->pixels, from->pixels, area * 2);
    if (from->alpha) std::memcpy(copy->alpha, from->alpha, area);
    return copy;
}

}  // namespace

const ResourceType imageResourceType = {loadImageResource, destroyImageResource, cloneImageResource};
