#include "engine/foundation/heap.h"

#include "platform/os.h"

#include <malloc.h>

#include <atomic>

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Chunks come straight from the system allocator; their payloads stay
// aligned only when its blocks are.
static_assert(alignof(std::max_align_t) >= HEAP_PAYLOAD_ALIGN);
static_assert(heapChunkBytes(0) % HEAP_PAYLOAD_ALIGN == 0);
static_assert(heapChunkBytes(HEAP_CLASS_COUNT - 1) <= static_cast<int32_t>(HEAP_CHUNK_ALIGN));
static_assert(HEAP_MAX_CHUNKS >= HEAP_CLASS_COUNT * (HEAP_MAX_BLOCKS_PER_CLASS / HEAP_BLOCKS_PER_CHUNK));

namespace {

constexpr size_t FREE_STACK_BYTES = sizeof(void*) * HEAP_MAX_BLOCKS_PER_CLASS;
// The stacks share one system block; each starts a little further into a
// page than the one before, so that the tops of different classes do not
// fall on the same cache sets.
constexpr size_t FREE_STACK_SKEW = 576;
constexpr size_t FREE_STACK_SPAN = FREE_STACK_BYTES + FREE_STACK_SKEW;

inline uint32_t tagBefore(const void* payload) {
    uint32_t tag;
    std::memcpy(&tag, static_cast<const char*>(payload) - sizeof(uint32_t), sizeof tag);
    return tag;
}

}  // namespace

void heapOutOfMemory() { std::exit(0); }

void* EngineHeap::systemAlloc(size_t size, size_t alignment) {
    void* p;
    if (system_.alloc) p = system_.alloc(alignment, size);
    else if (alignment <= alignof(std::max_align_t)) p = std::malloc(size);
    else p = std::aligned_alloc(alignment, (size + alignment - 1) & ~(alignment - 1));
    if (!p) heapOutOfMemory();
    return p;
}

void EngineHeap::systemRelease(void* p) {
    if (system_.release) system_.release(p);
    else std::free(p);
}

void EngineHeap::countLarge(const void* p, int64_t sign) {
    if (system_.alloc || !p) return;
    largeBytes_ += sign * static_cast<int64_t>(malloc_usable_size(const_cast<void*>(p)));
    if (largeBytes_ > largePeak_) largePeak_ = largeBytes_;
}

HeapUsage EngineHeap::usage() const {
    HeapUsage u;
    for (int32_t k = 0; k < HEAP_CLASS_COUNT; ++k) {
        const Pool& pool = pools_[k];
        u.pooledBytes += static_cast<int64_t>(pool.blockCount - (pool.top - pool.base)) * heapClassPayload(k);
        u.pooledPeak += static_cast<int64_t>(pool.blockCount - (pool.lowest - pool.base)) * heapClassPayload(k);
    }
    u.largeBytes = largeBytes_;
    u.largePeak = largePeak_;
    u.bytes = u.pooledBytes + u.largeBytes;
    u.peakBytes = u.pooledPeak + u.largePeak;
    return u;
}

void* EngineHeap::largeAlloc(size_t size) {
    void* p = systemAlloc(size);
    countLarge(p, 1);
    return p;
}

void EngineHeap::largeRelease(void* p) {
    countLarge(p, -1);
    systemRelease(p);
}

void EngineHeap::resetPeak() {
    for (Pool& pool : pools_) pool.lowest = pool.top;
    largePeak_ = largeBytes_;
}

int32_t EngineHeap::indexSlot(uintptr_t start) {
    // Chunks are aligned, so the low bits of the chunk number spread well.
    return static_cast<int32_t>((start / HEAP_CHUNK_ALIGN) & (INDEX_SLOTS - 1));
}

inline int32_t EngineHeap::chunkClass(uintptr_t start) const {
    for (int32_t slot = indexSlot(start);; slot = (slot + 1) & (INDEX_SLOTS - 1)) {
        const uintptr_t entry = chunkIndex_[slot];
        if (entry == 0) return -1;
        if ((entry & ~(HEAP_CHUNK_ALIGN - 1)) == start) return static_cast<int32_t>(entry & (HEAP_CHUNK_ALIGN - 1));
    }
}

void EngineHeap::addChunk(int32_t k) {
    const int32_t bytes = heapChunkBytes(k);
    char* start = static_cast<char*>(systemAlloc(static_cast<size_t>(bytes), HEAP_CHUNK_ALIGN));
    chunks_[chunkCount_] = {start, static_cast<uint32_t>(bytes)};
    ++chunkCount_;
    int32_t slot = indexSlot(reinterpret_cast<uintptr_t>(start));
    while (chunkIndex_[slot] != 0) slot = (slot + 1) & (INDEX_SLOTS - 1);
    chunkIndex_[slot] = reinterpret_cast<uintptr_t>(start) | static_cast<uintptr_t>(k);

    // Pushed in address order, so the block at the highest address goes out
    // first.
    const uint32_t tag = HEAP_TAG + static_cast<uint32_t>(k);
    const int32_t stride = heapClassStride(k);
    Pool& pool = pools_[k];
    void** top = pool.top;
    for (int32_t i = 0; i < HEAP_BLOCKS_PER_CHUNK; ++i) {
        char* payload = start + i * stride + HEAP_BLOCK_HEADER;
        std::memcpy(payload - sizeof tag, &tag, sizeof tag);
        *top++ = payload;
    }
    pool.top = top;
    // The new blocks are free: as many blocks as before are in use at the
    // class's busiest moment.
    pool.lowest += HEAP_BLOCKS_PER_CHUNK;
    pool.blockCount += HEAP_BLOCKS_PER_CHUNK;
    pool.limit = pool.base + pool.blockCount;
}

void EngineHeap::initPools() {
    char* stacks = static_cast<char*>(systemAlloc(FREE_STACK_SPAN * HEAP_CLASS_COUNT));
    for (int32_t k = 0; k < HEAP_CLASS_COUNT; ++k) {
        void** base = reinterpret_cast<void**>(stacks + FREE_STACK_SPAN * static_cast<size_t>(k));
        pools_[k] = {base, base, base, base, 0};
        addChunk(k);
    }
    // Written once the pools stand: the debug channel may itself allocate.
    char narrow[64];
    std::snprintf(narrow, sizeof narrow, "Free memory: %u\n", plat::availablePhysicalMemory());
    char16_t wide[64];
    size_t i = 0;
    for (; narrow[i]; ++i) wide[i] = static_cast<unsigned char>(narrow[i]);
    wide[i] = 0;
    plat::debugOutput(wide);
}

bool EngineHeap::grow(int32_t k) {
    if (chunkCount_ == 0) {
        initPools();
        return true;
    }
    // At a limit the request is served by the system instead; the class
    // keeps every block it has.
    if (pools_[k].blockCount + HEAP_BLOCKS_PER_CHUNK > HEAP_MAX_BLOCKS_PER_CLASS || chunkCount_ >= HEAP_MAX_CHUNKS)
        return false;
    addChunk(k);
    return true;
}

// The common case stays a short leaf: a pop from a non-empty stack.
inline void* EngineHeap::allocFast(int32_t size) {
    if (static_cast<uint32_t>(size) < static_cast<uint32_t>(HEAP_LARGE_SIZE)) [[likely]] {
        const int32_t k = (size - (size != 0)) >> 4;  // sizes 0 and 1 to 16 share class 0
        Pool& pool = pools_[k];
        void** top = pool.top;
        if (top != pool.base) [[likely]] {
            pool.top = --top;
            if (top < pool.lowest) pool.lowest = top;
            return *top;
        }
    }
    return allocSlow(size);
}

void* EngineHeap::allocSlow(int32_t size) {
    if (size < 0) heapOutOfMemory();  // a size no allocator can give
    if (size >= HEAP_LARGE_SIZE) return largeAlloc(static_cast<size_t>(size));
    const int32_t k = (size - (size != 0)) >> 4;
    if (pools_[k].top == pools_[k].base && !grow(k)) return largeAlloc(static_cast<size_t>(heapClassPayload(k)));
    Pool& pool = pools_[k];
    void** top = --pool.top;
    if (top < pool.lowest) pool.lowest = top;
    return *top;
}

inline int32_t EngineHeap::pooledClass(const void* p) const {
    // A chunk that holds p starts on the boundary just below it. Its index
    // entry names its class and so its size; no payload starts before the
    // first header ends or past the chunk's blocks, which keeps the tag read
    // inside the chunk. Null fails the first test.
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = address & ~(HEAP_CHUNK_ALIGN - 1);
    const uintptr_t offset = address - start;
    if (offset < static_cast<uintptr_t>(HEAP_BLOCK_HEADER)) return -1;
    const int32_t k = chunkClass(start);
    if (k < 0 || offset >= static_cast<uintptr_t>(heapChunkBytes(k))) return -1;
    if (tagBefore(p) != HEAP_TAG + static_cast<uint32_t>(k)) return -1;
    return k;
}

int32_t EngineHeap::classOf(const void* p) const { return pooledClass(p); }

inline void EngineHeap::releaseFast(void* p) {
    const int32_t k = pooledClass(p);  // -1 for null too
    if (k >= 0) [[likely]] {
        // A full stack already holds every block of the class, so this block
        // is being freed twice; pushing it would write past the stack.
        Pool& pool = pools_[k];
        void** top = pool.top;
        if (top < pool.limit) [[likely]] {
            *top = p;
            pool.top = top + 1;
        }
        return;
    }
    if (p) largeRelease(p);
}

void* EngineHeap::alloc(int32_t size) { return allocFast(size); }
void EngineHeap::release(void* p) { releaseFast(p); }

void* EngineHeap::realloc(void* p, int32_t size) {
    if (!p) return alloc(size);
    if (size == 0) {
        release(p);
        return nullptr;
    }
    if (size < 0) heapOutOfMemory();
    const int32_t k = pooledClass(p);
    if (k < 0) {
        countLarge(p, -1);
        void* q = system_.realloc ? system_.realloc(p, static_cast<size_t>(size))
                                  : std::realloc(p, static_cast<size_t>(size));
        if (!q) heapOutOfMemory();
        countLarge(q, 1);
        return q;
    }
    void* q = alloc(size);
    const int32_t payload = heapClassPayload(k);
    std::memcpy(q, p, static_cast<size_t>(size < payload ? size : payload));
    release(p);
    return q;
}

void EngineHeap::releaseAll() {
    for (int32_t i = 0; i < chunkCount_; ++i) systemRelease(chunks_[i].start);
    if (pools_[0].base) systemRelease(pools_[0].base);
    for (int32_t k = 0; k < HEAP_CLASS_COUNT; ++k) {
        pools_[k] = {};
    }
    chunkCount_ = 0;
    for (uintptr_t& slot : chunkIndex_) slot = 0;
    // Blocks passed to the system live on: only the pooled part is gone.
    largePeak_ = largeBytes_;
}

namespace {
constinit EngineHeap programHeap;
}

EngineHeap& engineHeap() { return programHeap; }

#ifdef QUILLON_SYSTEM_HEAP

// Every block straight from the system allocator, so that the sanitizer
// watches each one; the sizes the system gives for them are still counted.
// Under the address sanitizer the allocation operators are its own, so
// its allocator's hooks count every block, those of the operators too,
// from whichever thread allocates (the sound output's among them): the
// counts are atomic.
namespace {
std::atomic<int64_t> systemBytes{0};
std::atomic<int64_t> systemPeak{0};
inline void countSystemBytes(int64_t n) {
    const int64_t now = systemBytes.fetch_add(n, std::memory_order_relaxed) + n;
    int64_t peak = systemPeak.load(std::memory_order_relaxed);
    while (now > peak && !systemPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {
    }
}
}  // namespace

#if defined(__SANITIZE_ADDRESS__) || (defined(__has_feature) && __has_feature(address_sanitizer))
#include <sanitizer/allocator_interface.h>
namespace {
void countAllocation(const volatile void*, size_t size) { countSystemBytes(static_cast<int64_t>(size)); }
void countRelease(const volatile void* p) {
    if (p) countSystemBytes(-static_cast<int64_t>(__sanitizer_get_allocated_size(const_cast<const void*>(p))));
}
const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(countAllocation, countRelease);
inline void countSystem(void*, int64_t) {}
}  // namespace
#else
namespace {
inline void countSystem(void* p, int64_t sign) {
    if (p) countSystemBytes(sign * static_cast<int64_t>(malloc_usable_size(p)));
}
}  // namespace
#endif

void* heapAlloc(int32_t size) {
    if (size < 0) heapOutOfMemory();
    void* p = std::malloc(size > 0 ? static_cast<size_t>(size) : 1);
    if (!p) heapOutOfMemory();
    countSystem(p, 1);
    return p;
}

void heapFree(void* p) {
    countSystem(p, -1);
    std::free(p);
}

void* heapRealloc(void* p, int32_t size) {
    if (!p) return heapAlloc(size);
    if (size == 0) {
        heapFree(p);
        return nullptr;
    }
    if (size < 0) heapOutOfMemory();
    countSystem(p, -1);
    void* q = std::realloc(p, static_cast<size_t>(size));
    if (!q) heapOutOfMemory();
    countSystem(q, 1);
    return q;
}

HeapUsage heapUsage() {
    HeapUsage u;
    u.largeBytes = u.bytes = systemBytes.load(std::memory_order_relaxed);
    u.largePeak = u.peakBytes = systemPeak.load(std::memory_order_relaxed);
    return u;
}
void resetHeapPeak() { systemPeak.store(systemBytes.load(std::memory_order_relaxed), std::memory_order_relaxed); }

#else

void* heapAlloc(int32_t size) { return programHeap.allocFast(size); }
void heapFree(void* p) { programHeap.releaseFast(p); }
void* heapRealloc(void* p, int32_t size) { return programHeap.realloc(p, size); }

HeapUsage heapUsage() { return programHeap.usage(); }
void resetHeapPeak() { programHeap.resetPeak(); }

#endif

void* heapAllocAligned(size_t size, size_t alignment) {
    if (alignment <= HEAP_PAYLOAD_ALIGN && size <= static_cast<size_t>(INT32_MAX))
        return heapAlloc(static_cast<int32_t>(size));
    // Too big or too strictly aligned for the pools: a system block, which
    // heapFree hands back to the system because no chunk holds it.
    if (alignment < alignof(std::max_align_t)) alignment = alignof(std::max_align_t);
    const size_t rounded = (size + alignment - 1) & ~(alignment - 1);
    if (rounded < size) heapOutOfMemory();
    void* p = std::aligned_alloc(alignment, rounded ? rounded : alignment);
    if (!p) heapOutOfMemory();
#ifdef QUILLON_SYSTEM_HEAP
    countSystem(p, 1);
#else
    programHeap.countLarge(p, 1);
#endif
    return p;
}
