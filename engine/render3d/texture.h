// Textures: square grids of RGB565 texels with power-of-two sides,
// converted once from 8-bit paletted BMP files and shared through
// textureCache.
#pragma once

#include <cstdint>

class ResourceCache;
struct FileStream;

struct Texture {
    int32_t log2Width;  // the side is 1 << log2Width
    uint16_t* texels;   // side x side, in the same heap block as the record

    int32_t side() const { return 1 << log2Width; }
};

// Largest side accepted: texture coordinates carry 8 bits per side.
constexpr int32_t TEXTURE_MAX_LOG2 = 8;

// Byte layout of the files read.
constexpr uint32_t BMP8_PALETTE_OFFSET = 54;
constexpr uint32_t BMP8_PIXEL_OFFSET = 1078;

// Builds a texture from a whole 8-bit BMP file in memory (the buffer stays
// the caller's). Rows are kept in file order, so texel row 0 is the
// picture's bottom row. Null when a side is not a power of two from 2 to
// 256 or the file is shorter than its pixels. A picture that is not square
// is made square on its width: extra rows are dropped, missing ones repeat
// the rows from the first on, as the texture tiles anyway.
Texture* textureFromBmp8(const uint8_t* file, uint32_t length);

void freeTexture(Texture* texture);

// RGB565 of one palette entry.
inline uint16_t paletteToRgb565(uint8_t red, uint8_t green, uint8_t blue) {
    return static_cast<uint16_t>(((red >> 3) << 11) | ((green >> 2) << 5) | (blue >> 3));
}

// The shared textures, key 0, freed at their last release.
extern ResourceCache* textureCache;

// Creates textureCache over the global fileSystem (once, at game start).
void createTextureCache();
// Called at game exit; the cache and what it still holds stay until the
// process ends.
void purgeTextureCache();
// The cache's loader: the whole stream through textureFromBmp8.
void* loadTexture(ResourceCache* cache, FileStream* stream, uint32_t key);
