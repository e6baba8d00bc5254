// Decoding of uncompressed BMP pictures into Images.
#pragma once

#include <cstddef>
#include <cstdint>

struct Image;

// Where the decoder pulls its bytes from: a file stream, a memory block.
class ByteSource {
public:
    // Up to count bytes into out; the number delivered, 0 at the end.
    virtual int32_t read(uint8_t* out, int32_t count) = 0;

protected:
    ~ByteSource() = default;
};

class MemoryByteSource final : public ByteSource {
public:
    MemoryByteSource(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    int32_t read(uint8_t* out, int32_t count) override;

private:
    const uint8_t* data_;
    size_t size_;
    size_t position_ = 0;
};

// Decodes a BMP whose two leading bytes "BM" have already been read. The
// flags choose the pixel layout and colour changes (see makePixel). Gives
// null for anything it cannot decode safely.
Image* decodeBmp(ByteSource& source, uint32_t flags);

// Reads the two leading bytes; a "BM" start is decoded, anything else gives
// null. Flags without an output layout decode as RGB565.
Image* loadImage(ByteSource& source, uint32_t flags);

// loadImage over a whole file held in memory.
Image* loadImageFromMemory(const uint8_t* data, size_t size, uint32_t flags);

class ResourceCache;
struct FileStream;
struct ResourceType;

// A ByteSource over a stream of the cache's file system.
class StreamByteSource final : public ByteSource {
public:
    StreamByteSource(ResourceCache* cache, FileStream* stream) : cache_(cache), stream_(stream) {}
    int32_t read(uint8_t* out, int32_t count) override;

private:
    ResourceCache* cache_;
    FileStream* stream_;
};

// The loader of imageCache: the key is the load flags as the caller gave
// them.
Image* loadImage(ResourceCache* cache, FileStream* stream, uint32_t flags);

// How imageCache loads, deletes and copies its pictures.
extern const ResourceType imageResourceType;
