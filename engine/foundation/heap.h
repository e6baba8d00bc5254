// The engine heap: every allocation of the engine and the game goes
// through it (the global allocation operators forward here).
//
// Requests below 128 bytes come from eight pooled size classes (payloads of
// 16, 32, ... 128 bytes) with a constant-time pop and push; larger ones go to
// the system allocator. Pool memory is never given back while the program
// runs. Running out of memory ends the program at once with exit code 0.
//
// The heap is single-threaded by design: the engine runs on one thread and
// takes no locks, so nothing here may be called from another thread.
#pragma once

#include <cstddef>
#include <cstdint>

void* heapAlloc(int32_t size);
void heapFree(void* p);
void* heapRealloc(void* p, int32_t size);

// What the heap has handed out and not yet been given back: the payloads
// of pooled blocks (a block counts its whole class payload) and the blocks
// passed to the system (as many bytes as the system holds for each). The
// pools' own chunks are not counted, only the blocks in use. The pooled
// figures are read from the classes' block and free counts when asked for.
// The peaks are since the start or the last resetHeapPeak: the system
// blocks' exact, the pooled one the sum of each class's busiest moment,
// and peakBytes the two together, so it is never below what was in use
// at any one moment (equal to it when the classes peak together, as they
// do while a screen loads).
struct HeapUsage {
    int64_t pooledBytes = 0;
    int64_t largeBytes = 0;
    int64_t bytes = 0;  // the two together
    int64_t pooledPeak = 0;
    int64_t largePeak = 0;
    int64_t peakBytes = 0;
};
// The program's heap, in both builds: when every block goes to the system
// the pooled figures stay 0 and every block counts as a large one.
HeapUsage heapUsage();
// The peaks start again from what is in use now.
void resetHeapPeak();

// For the allocation operators: a size that may not fit in 32 bits and an
// alignment that may exceed the pooled payload alignment.
void* heapAllocAligned(size_t size, size_t alignment);

// Ends the program the way an allocation failure does.
[[noreturn]] void heapOutOfMemory();

// The size in bytes of `count` elements of `elementSize` bytes for
// heapAlloc; a size that does not fit in 32 bits ends the program like any
// request the system cannot meet, instead of wrapping into a small block.
inline int32_t heapArrayBytes(size_t count, size_t elementSize) {
    if (elementSize != 0 && count > static_cast<size_t>(INT32_MAX) / elementSize) heapOutOfMemory();
    return static_cast<int32_t>(count * elementSize);
}

constexpr int32_t HEAP_CLASS_COUNT = 8;
constexpr int32_t HEAP_LARGE_SIZE = 128;  // this size and above: system heap
constexpr int32_t HEAP_BLOCKS_PER_CHUNK = 64;
constexpr int32_t HEAP_MAX_BLOCKS_PER_CLASS = 8192;
constexpr int32_t HEAP_MAX_CHUNKS = 1024;
constexpr uint32_t HEAP_TAG = 0x48425300;
// Every pooled payload is aligned like a system allocation, as operator new
// requires. A block is a 16-byte header whose last word is the tag, then
// the payload.
constexpr size_t HEAP_PAYLOAD_ALIGN = 16;
constexpr int32_t HEAP_BLOCK_HEADER = 16;

constexpr int32_t heapClassPayload(int32_t k) { return 16 * (k + 1); }
constexpr int32_t heapClassStride(int32_t k) { return HEAP_BLOCK_HEADER + heapClassPayload(k); }
constexpr int32_t heapChunkBytes(int32_t k) { return HEAP_BLOCKS_PER_CHUNK * heapClassStride(k); }
// Chunks start on this boundary, so the chunk that may hold a pointer is
// found from the pointer's address in one step.
constexpr size_t HEAP_CHUNK_ALIGN = 16384;

// One pooled heap. The program uses a single instance behind heapAlloc and
// friends; tests make their own to watch first use, growth and limits.
class EngineHeap {
public:
    // Where chunks, free stacks and large blocks come from. The default is
    // the C allocator; tests put in one that can fail.
    struct SystemAllocator {
        void* (*alloc)(size_t alignment, size_t size);
        void (*release)(void* p);
        void* (*realloc)(void* p, size_t size);
    };

    constexpr EngineHeap() = default;
    EngineHeap(const EngineHeap&) = delete;
    EngineHeap& operator=(const EngineHeap&) = delete;

    void* alloc(int32_t size);
    void release(void* p);
    void* realloc(void* p, int32_t size);

    // The size class of a pooled block, -1 for anything else.
    int32_t classOf(const void* p) const;

    int32_t chunkCount() const { return chunkCount_; }
    // Large blocks are counted only while the system allocator is the C
    // one, the only one whose block sizes can be asked for.
    HeapUsage usage() const;
    void resetPeak();
    int32_t freeCount(int32_t k) const { return static_cast<int32_t>(pools_[k].top - pools_[k].base); }
    int32_t blockCount(int32_t k) const { return pools_[k].blockCount; }

    // Only before first use.
    void setSystemAllocator(const SystemAllocator& system) { system_ = system; }

    // Gives every chunk and free stack back to the system; the heap is as
    // new afterwards. Every pooled block dies with it, so only a heap
    // that is not the program's own may do this.
    void releaseAll();

private:
    friend void* heapAlloc(int32_t size);
    friend void heapFree(void* p);
    friend void* heapAllocAligned(size_t size, size_t alignment);

    struct Chunk {
        char* start;
        uint32_t size;
    };

    // Inline in the heap's own file, so the program's entry points carry
    // no extra call.
    inline void* allocFast(int32_t size);
    inline void releaseFast(void* p);
    [[gnu::noinline]] void* allocSlow(int32_t size);
    void* systemAlloc(size_t size, size_t alignment = alignof(std::max_align_t));
    void systemRelease(void* p);
    // A block handed out straight from the system, and given back.
    void* largeAlloc(size_t size);
    void largeRelease(void* p);
    void countLarge(const void* p, int64_t sign);
    bool grow(int32_t k);
    void initPools();
    void addChunk(int32_t k);

    SystemAllocator system_ = {nullptr, nullptr, nullptr};
    int64_t largeBytes_ = 0;
    int64_t largePeak_ = 0;
    // The free stack of a class: entries base[0] .. top[-1] are free blocks
    // (the free count is top - base); limit = base + blockCount, so a
    // stack can never be pushed past its blocks. lowest is the lowest top
    // since the peak was last reset: the class's most blocks in use.
    struct Pool {
        void** top;
        void** limit;
        void** base;
        void** lowest;
        int32_t blockCount;
    };
    Pool pools_[HEAP_CLASS_COUNT] = {};
    int32_t chunkCount_ = 0;
    Chunk chunks_[HEAP_MAX_CHUNKS] = {};
    // The chunk table again, hashed by start address so that a release
    // finds its chunk without walking the table: each slot holds a chunk's
    // start with its class in the low bits, which the alignment leaves
    // free (open addressing, 0 is an empty slot).
    static constexpr int32_t INDEX_SLOTS = 2 * HEAP_MAX_CHUNKS;
    uintptr_t chunkIndex_[INDEX_SLOTS] = {};
    static int32_t indexSlot(uintptr_t start);
    // The class of the chunk that starts there, or -1.
    int32_t chunkClass(uintptr_t start) const;
    int32_t pooledClass(const void* p) const;
};

// The program's heap (unused when every request goes to the system).
EngineHeap& engineHeap();
