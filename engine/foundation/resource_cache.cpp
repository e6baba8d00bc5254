/*
 * Looks up, loads, counts and frees resources held in two parallel lists: resources[i] is
 * described by entries[i], so a push or a removal has to touch both. getOrLoad and release first
 * find an index, by name and key or by pointer, and then change the count of that entry. The
 * type-specific work goes through the function pointers in type_.
 */
#include "engine/foundation/resource_cache.h"

#include "engine/foundation/fatal_error.h"
#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/strings.h"
#include "platform/os.h"

namespace {

void freeEntry(void* element) {
    auto* e = static_cast<ResourceEntry*>(element);
    heapFree(e->name);
    heapFree(e);
}

ResourceEntry* newEntry(const char16_t* name, uint32_t key, int32_t count) {
    auto* e = static_cast<ResourceEntry*>(heapAlloc(sizeof(ResourceEntry)));
    *e = {wideStrDup(name), key, count};
    return e;
}

}  // namespace

ResourceCache::ResourceCache(const ResourceType& type)
    : resources(4, 1, type.destroy), entries(4, 1, freeEntry), type_(type) {}

ResourceCache::~ResourceCache() {
    clearNames();
    clearObjects();
}

int32_t ResourceCache::find(const char16_t* name, uint32_t key) const {
    if (!name) return -1;
    for (int32_t i = 0; i < entries.length; ++i) {
        const ResourceEntry* e = entryAt(i);
        if (e->name && e->key == key && plat::wideCompare(e->name, name) == 0) return i;
    }
    return -1;
}

int32_t ResourceCache::indexOf(const void* resource) const {
    return resource ? resources.indexOf(resource) : -1;
}

void* ResourceCache::getOrLoad(const char16_t* name, uint32_t key) {
    int32_t i = find(name, key);
    if (i >= 0) {
        entries.at<ResourceEntry>(i)->refCount += 1;
        return resources[i];
    }
    FileStream* stream = fileSystem ? fileSystem->open(name) : nullptr;
    if (!stream) fatalFileError(name);
    void* resource = type_.load(this, stream, key);
    // Closed before the result is tested, so a loader that fails does not leave the stream open.
    fileSystem->close(stream);
    if (!resource) return nullptr;
    resources.push(resource);
    entries.push(newEntry(name, key, 1));
    return resource;
}

void ResourceCache::addRef(void* resource) {
    int32_t i = indexOf(resource);
    if (i >= 0) entries.at<ResourceEntry>(i)->refCount += 1;
}

void ResourceCache::removeAt(int32_t i) {
    resources.removeAt(i);
    entries.removeAt(i);
}

void ResourceCache::release(void* resource) {
    if (!resource) return;
    int32_t i = indexOf(resource);
    if (i < 0) {
        type_.destroy(resource);  // never cached
        return;
    }
    ResourceEntry* e = entries.at<ResourceEntry>(i);
    // Only the step from 1 to 0 can delete: a count of 3 just becomes 2.
    int32_t before = e->refCount;
    e->refCount = before - 1;
    // A kept entry stays at 0 and below until the cache is cleared.
    if (before == 1 && !(e->name && keepNamed == 1)) removeAt(i);
}

void ResourceCache::addUnnamed(void* resource) {
    resources.push(resource);
    entries.push(newEntry(nullptr, 0, 1));
}

void* ResourceCache::detach(void* resource) {
    int32_t i = indexOf(resource);
    if (i < 0) return resource;
    ResourceEntry* e = entries.at<ResourceEntry>(i);
    // Tested before the name is freed, so a null result leaves the entry as it was.
    if (e->refCount != 1 && !type_.clone) return nullptr;
    heapFree(e->name);
    // Without a name the entry no longer matches find, so getOrLoad cannot hand this resource out
    // again, while current holders keep it.
    e->name = nullptr;
    if (e->refCount == 1) return resource;
    e->refCount -= 1;
    return type_.clone(resource);
}

void ResourceCache::preload(const char16_t* name, uint32_t key) {
    if (keepNamed != 1 || find(name, key) >= 0) return;
    // getOrLoad counts 1 and release takes it to 0; the entry is named and keepNamed is 1, so it
    // stays. A failed load gives null, which release ignores.
    release(getOrLoad(name, key));
}

void ResourceCache::rename(void* resource, const char16_t* name) {
    int32_t i = indexOf(resource);
    if (i < 0) return;
    ResourceEntry* e = entries.at<ResourceEntry>(i);
    // Copied before the old name is freed, because the argument may be that very string.
    char16_t* copy = wideStrDup(name);
    heapFree(e->name);
    e->name = copy;
}

int32_t ResourceCache::refCount(const void* resource) const {
    int32_t i = indexOf(resource);
    return i < 0 ? -1 : entryAt(i)->refCount;
}

void ResourceCache::clearNames() { entries.clear(); }

void ResourceCache::clearObjects() { resources.clear(); }
