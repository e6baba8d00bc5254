// Shared by the texture and mesh loaders: whole files in memory and
// little-endian fields read from them.
#pragma once

#include <cstdint>

class ResourceCache;
struct FileStream;

// The rest of the stream in a new heap buffer (freed with heapFree); *size
// gets the bytes actually read. Null for a stream too large for the heap.
uint8_t* readStreamBytes(ResourceCache* cache, FileStream* stream, uint32_t* size);

inline uint32_t readLe32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t readLe16(const uint8_t* p) { return p[0] | (p[1] << 8); }
