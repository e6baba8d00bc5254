/*
 * Turns 8-bit BMP bytes into square RGB565 textures and gives the shared cache its load and
 * destroy callbacks. loadTexture reads a stream into a temporary buffer, and textureFromBmp8
 * checks and converts it. createTextureCache copies the fileSystem pointer, so that global must be
 * set first.
 */
#include "engine/render3d/texture.h"

#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/render3d/asset_bytes.h"

namespace {

// k for a side of 2^k with k from 1 to the largest accepted, else -1.
int32_t sideExponent(uint32_t side) {
    for (int32_t k = TEXTURE_MAX_LOG2; k >= 1; --k)
        if (side == (1u << k))
            return k;
    return -1;
}

}  // namespace

Texture* textureFromBmp8(const uint8_t* file, uint32_t length) {
    if (file == nullptr || length < BMP8_PIXEL_OFFSET)
        return nullptr;
    int32_t kw = sideExponent(readLe32(file + 18));
    // Taken as unsigned, the negative height of a top-down BMP matches no power of two and is
    // refused.
    int32_t kh = sideExponent(readLe32(file + 22));
    if (kw < 0 || kh < 0)
        return nullptr;
    uint32_t width = 1u << kw, height = 1u << kh;
    // The earlier length check keeps this subtraction from wrapping.
    if (length - BMP8_PIXEL_OFFSET < width * height)
        return nullptr;

    uint16_t palette[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = file + BMP8_PALETTE_OFFSET + 4 * i;
        // BMP palette entries are stored blue, green, red.
        palette[i] = paletteToRgb565(e[2], e[1], e[0]);
    }

    uint32_t count = width * width;
    auto* t = static_cast<Texture*>(heapAlloc(static_cast<int32_t>(sizeof(Texture) + count * sizeof(uint16_t))));
    t->log2Width = kw;
    // The texels follow the record in one block, so freeTexture needs a single heapFree.
    t->texels = reinterpret_cast<uint16_t*>(t + 1);
    const uint8_t* pixels = file + BMP8_PIXEL_OFFSET;
    for (uint32_t row = 0; row < width; ++row) {
        // For a 64x32 picture, row 32 reads file row 0 again; for 32x64, rows 32 to 63 are never
        // read.
        const uint8_t* src = pixels + (row % height) * width;
        uint16_t* dst = t->texels + row * width;
        for (uint32_t x = 0; x < width; ++x)
            dst[x] = palette[src[x]];
    }
    return t;
}

void freeTexture(Texture* texture) { heapFree(texture); }

ResourceCache* textureCache = nullptr;

namespace {

void destroyTexture(void* t) { freeTexture(static_cast<Texture*>(t)); }

const ResourceType TEXTURE_TYPE = {loadTexture, destroyTexture, nullptr};

}  // namespace

void* loadTexture(ResourceCache* cache, FileStream* stream, uint32_t) {
    uint32_t size = 0;
    uint8_t* bytes = readStreamBytes(cache, stream, &size);
    if (bytes == nullptr)
        return nullptr;
    Texture* t = textureFromBmp8(bytes, size);
    // The texture holds converted copies, so the file bytes can go even when conversion failed.
    heapFree(bytes);
    return t;
}

void createTextureCache() {
    textureCache = new ResourceCache(TEXTURE_TYPE);
    textureCache->fileSystem = fileSystem;
    textureCache->keepNamed = 0;
}

void purgeTextureCache() {}
