/*
 * Reads a stream's content into one heap buffer, sized from the stream before the read.
 */
#include "engine/render3d/asset_bytes.h"

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"

uint8_t* readStreamBytes(ResourceCache* cache, FileStream* stream, uint32_t* size) {
    uint32_t want = stream->size;
    // The largest size whose extra byte still fits the signed allocation count.
    if (want > 0x7FFFFFFE)
        return nullptr;
    auto* bytes = static_cast<uint8_t*>(heapAlloc(static_cast<int32_t>(want) + 1));
    uint32_t got = cache->fileSystem->read(stream, bytes, want);
    *size = got < want ? got : want;
    return bytes;
}
