// Shared assets (images, sprite definitions, textures, meshes) are loaded
// once and counted: a cache finds a resource by its 16-bit file name and a
// 32-bit load key, loads it through the file system on a miss, and deletes
// it when its last reference is released, unless it keeps named entries.
// The scheme is the same for every type; the type brings its loader, its
// deletion and its copy as a ResourceType.
#pragma once

#include "engine/foundation/ptr_vector.h"

#include <cstdint>

class FileSystem;
class ResourceCache;
struct FileStream;

struct ResourceType {
    // Builds a resource from an open stream (read it with
    // cache->fileSystem->read); null when the bytes are not a valid one.
    void* (*load)(ResourceCache* cache, FileStream* stream, uint32_t key);
    // Deletes a resource.
    void (*destroy)(void* resource);
    // A private copy for detach; null when the type cannot be copied.
    void* (*clone)(void* resource);
};

struct ResourceEntry {
    char16_t* name;  // owned copy; null for a resource registered without one
    uint32_t key;    // load option, compared on look-up
    int32_t refCount;
};

class ResourceCache {
public:
    explicit ResourceCache(const ResourceType& type);
    ~ResourceCache();
    ResourceCache(const ResourceCache&) = delete;
    ResourceCache& operator=(const ResourceCache&) = delete;

    // Index of the first entry with exactly this name (16-bit units, case
    // counts) and key, or -1; unnamed entries never match.
    int32_t find(const char16_t* name, uint32_t key) const;
    // The cached resource with one more reference, or a fresh load. A file
    // that no source has ends the program (fatalFileError); a loader that
    // fails gives null and registers nothing.
    void* getOrLoad(const char16_t* name, uint32_t key);
    void addRef(void* resource);
    // One reference less; the last one deletes the resource unless it is
    // named and keepNamed is set. A resource the cache does not hold is
    // deleted at once; null is ignored.
    void release(void* resource);
    // Registers a resource made elsewhere: no name, key 0, count 1.
    void addUnnamed(void* resource);
    // Copy on write: the cached entry loses its name; with one reference the
    // same resource comes back, now private to the caller; with more the
    // count drops by one and an unregistered copy comes back. A resource the
    // cache does not hold comes back unchanged. Null when a shared resource
    // of a type without a copy operation is asked for (nothing changes).
    void* detach(void* resource);
    // While keepNamed is set and the entry is absent: load it and keep it
    // with count 0.
    void preload(const char16_t* name, uint32_t key);
    // Replaces the entry's name (the old one freed).
    void rename(void* resource, const char16_t* name);
    // The count of a cached resource, -1 when absent.
    int32_t refCount(const void* resource) const;
    // Frees every entry (name, then record) and empties the entry list.
    void clearNames();
    // Deletes every resource and empties the resource list.
    void clearObjects();

    int32_t count() const { return resources.length; }
    void* resourceAt(int32_t i) const { return resources[i]; }
    const ResourceEntry* entryAt(int32_t i) const { return entries.at<ResourceEntry>(i); }

    FileSystem* fileSystem = nullptr;  // set by the creator
    PtrVector resources;  // owned: deleted with the type's destroy
    PtrVector entries;    // entry i describes resource i
    int32_t keepNamed = 0;

private:
    int32_t indexOf(const void* resource) const;
    void removeAt(int32_t index);
    ResourceType type_;
};
