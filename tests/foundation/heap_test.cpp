/*
 * Drives private heaps through pooled and system blocks and reads the class, chunk and free counts
 * as it goes. A request below 128 bytes takes a block from one of eight classes, while a larger
 * one, or one for a full class, goes to the system. The private heaps take their memory through a
 * ledger of static counts, which each new TestHeap resets, so two of them must not be in use at
 * once. The last test checks the program's own heap behind new and delete.
 */
#include "engine/foundation/heap.h"

#include "platform/headless.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

namespace {

// Counts what a heap takes from and gives back to the system.
struct SystemLedger {
    static inline int64_t live = 0;
    static inline int64_t releases = 0;
    static inline bool fail = false;
    // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 5000 at
    // alignment 16 becomes 5008.
    static void* alloc(size_t alignment, size_t n) {
        if (fail) return nullptr;
        ++live;
        return std::aligned_alloc(alignment, (n + alignment - 1) / alignment * alignment);
    }
    static void release(void* p) {
        if (!p) return;
        --live;
        ++releases;
        std::free(p);
    }
    // A resized block is still one block held, so neither count changes.
    static void* realloc(void* p, size_t n) { return std::realloc(p, n); }
};

// A private heap per test, so first use and limits can be watched without
// touching the program's own heap.
struct TestHeap {
    std::unique_ptr<EngineHeap> heap = std::make_unique<EngineHeap>();
    TestHeap() {
        SystemLedger::live = 0;
        SystemLedger::releases = 0;
        SystemLedger::fail = false;
        // Set before the first request, so that a block is never taken from one allocator and
        // given back to another.
        heap->setSystemAllocator({&SystemLedger::alloc, &SystemLedger::release, &SystemLedger::realloc});
    }
    ~TestHeap() { heap->releaseAll(); }
    EngineHeap* operator->() { return heap.get(); }
};

TEST(EngineHeap, SizeSelectsClassAndPayloadsStayAligned) {
    TestHeap heap;
    struct Case {
        int32_t size;
        int32_t cls;
    };
    // Classes step by 16 bytes: the class is the size divided by 16, rounded up, less one. So 33
    // gives 3 - 1 = 2. A size of 0 still gets a real block of class 0, and from 128 up the system
    // serves.
    const Case cases[] = {{0, 0}, {1, 0}, {16, 0}, {17, 1}, {32, 1}, {33, 2}, {64, 3},
                          {65, 4}, {96, 5}, {112, 6}, {113, 7}, {127, 7}, {128, -1}, {5000, -1}};
    for (const Case& c : cases) {
        void* p = heap->alloc(c.size);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(heap->classOf(p), c.cls) << "size " << c.size;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % HEAP_PAYLOAD_ALIGN, 0u) << "size " << c.size;
        // The whole payload is usable.
        const int32_t usable = c.cls >= 0 ? heapClassPayload(c.cls) : c.size;
        std::memset(p, 0xA5, static_cast<size_t>(usable));
        if (c.cls >= 0) {
            // A pooled block carries HEAP_TAG plus its class in the four bytes before the payload;
            // memcpy reads them without breaking the aliasing rules.
            uint32_t tag;
            std::memcpy(&tag, static_cast<char*>(p) - 4, 4);
            EXPECT_EQ(tag, HEAP_TAG + static_cast<uint32_t>(c.cls));
        }
        heap->release(p);
    }
}

TEST(EngineHeap, FirstPooledRequestWritesMemoryLineAndMakesEveryClass) {
    TestHeap heap;
    plat::headless::setAvailableMemory(12345678);
    plat::headless::clearDebugLines();
    void* big = heap->alloc(300);  // system blocks do not start the pools
    EXPECT_EQ(heap->chunkCount(), 0);
    EXPECT_TRUE(plat::headless::debugLines().empty());

    // 40 bytes is class 2. This first pooled request makes one chunk of 64 blocks for each of the
    // eight classes and then takes one block, leaving 63 free in class 2.
    void* p = heap->alloc(40);
    ASSERT_EQ(plat::headless::debugLines().size(), 1u);
    EXPECT_EQ(plat::headless::debugLines()[0], u"Free memory: 12345678\n");
    EXPECT_EQ(heap->chunkCount(), 8);
    for (int32_t k = 0; k < HEAP_CLASS_COUNT; ++k) {
        EXPECT_EQ(heap->blockCount(k), 64) << k;
        EXPECT_EQ(heap->freeCount(k), k == 2 ? 63 : 64) << k;
    }
    void* q = heap->alloc(8);
    EXPECT_EQ(plat::headless::debugLines().size(), 1u);
    heap->release(q);
    heap->release(p);
    heap->release(big);
    plat::headless::setAvailableMemory(0);
}

TEST(EngineHeap, LastFreedBlockComesBackFirstAndHighestAddressGoesFirst) {
    TestHeap heap;
    char* a = static_cast<char*>(heap->alloc(20));
    char* b = static_cast<char*>(heap->alloc(20));
    EXPECT_EQ(a - b, heapClassStride(1));  // walking down the chunk
    // Free blocks form a stack. b is freed last and so comes back first, and 30 bytes ask for the
    // same class 1 as 20.
    heap->release(a);
    heap->release(b);
    EXPECT_EQ(heap->alloc(30), b);
    EXPECT_EQ(heap->alloc(30), a);
    heap->release(a);
    heap->release(b);
}

TEST(EngineHeap, ClassGrowsByOneChunkOf64Blocks) {
    TestHeap heap;
    std::vector<void*> blocks;
    // The first 64 blocks use up the chunk that class 6 began with. The 65th adds one more, which
    // makes 9 chunks, 128 blocks and 63 free.
    for (int i = 0; i < 65; ++i) blocks.push_back(heap->alloc(100));
    EXPECT_EQ(heap->chunkCount(), 9);
    EXPECT_EQ(heap->blockCount(6), 128);
    EXPECT_EQ(heap->freeCount(6), 63);
    std::set<void*> distinct(blocks.begin(), blocks.end());
    EXPECT_EQ(distinct.size(), blocks.size());
    for (void* p : blocks) EXPECT_EQ(heap->classOf(p), 6);
    for (void* p : blocks) heap->release(p);
    EXPECT_EQ(heap->freeCount(6), 128);
}

TEST(EngineHeap, FullClassFallsBackToSystemAndLosesNoBlock) {
    for (int32_t k : {0, 7}) {
        TestHeap heap;
        const int32_t size = 16 * k + 1;  // the smallest request of the class
        std::vector<void*> blocks;
        for (int i = 0; i < HEAP_MAX_BLOCKS_PER_CLASS; ++i) blocks.push_back(heap->alloc(size));
        EXPECT_EQ(heap->blockCount(k), HEAP_MAX_BLOCKS_PER_CLASS);
        EXPECT_EQ(heap->freeCount(k), 0);
        const int32_t chunks = heap->chunkCount();
        void* extra = heap->alloc(size);
        EXPECT_EQ(heap->classOf(extra), -1) << "class " << k;
        std::memset(extra, 1, static_cast<size_t>(size));
        EXPECT_EQ(heap->chunkCount(), chunks);
        EXPECT_EQ(heap->blockCount(k), HEAP_MAX_BLOCKS_PER_CLASS);
        const int64_t releasesBefore = SystemLedger::releases;
        heap->release(extra);
        EXPECT_EQ(SystemLedger::releases, releasesBefore + 1);
        for (void* p : blocks) heap->release(p);
        EXPECT_EQ(heap->freeCount(k), HEAP_MAX_BLOCKS_PER_CLASS);
        // A second release of a block cannot push past the full stack.
        heap->release(blocks[0]);
        EXPECT_EQ(heap->freeCount(k), HEAP_MAX_BLOCKS_PER_CLASS);
    }
}

TEST(EngineHeap, ReallocMovesBetweenClassesAndSystem) {
    TestHeap heap;
    char* p = static_cast<char*>(heap->alloc(16));
    for (int i = 0; i < 16; ++i) p[i] = static_cast<char>(i + 1);
    const int32_t freeBefore = heap->freeCount(0);
    // 200 bytes is past the classes, so the 16 bytes are copied to a system block and p goes back
    // to class 0. The alloc(1) below takes p again, which is why the test can release it at the
    // end.
    char* q = static_cast<char*>(heap->realloc(p, 200));
    EXPECT_EQ(heap->classOf(q), -1);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(q[i], i + 1);
    EXPECT_EQ(heap->freeCount(0), freeBefore + 1);
    EXPECT_EQ(heap->alloc(1), p);  // the old block went back to its class

    // A system block stays in the system even when it shrinks.
    char* r = static_cast<char*>(heap->realloc(q, 8));
    EXPECT_EQ(heap->classOf(r), -1);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(r[i], i + 1);

    // Pooled to a smaller class copies only what fits.
    char* big = static_cast<char*>(heap->alloc(100));
    std::memset(big, 7, 100);
    char* small = static_cast<char*>(heap->realloc(big, 20));
    EXPECT_EQ(heap->classOf(small), 1);
    EXPECT_EQ(small[19], 7);

    // Size 0 frees the block and returns null, which the next request shows by getting the same
    // block. A null pointer makes realloc a plain request.
    EXPECT_EQ(heap->realloc(small, 0), nullptr);
    EXPECT_EQ(heap->alloc(20), small);
    void* fresh = heap->realloc(nullptr, 50);
    EXPECT_EQ(heap->classOf(fresh), 3);
    heap->release(fresh);
    heap->release(small);
    heap->release(r);
    heap->release(p);
}

TEST(EngineHeap, ReleaseAllGivesEverythingBack) {
    TestHeap heap;
    // The pointers are dropped, since releaseAll must find the blocks without them. The sizes run
    // from 0 to 127, so every one is pooled.
    for (int i = 0; i < 200; ++i) heap->alloc(i % 128);
    void* big = heap->alloc(1000);
    heap->release(big);
    heap->release(nullptr);
    heap.heap->releaseAll();
    EXPECT_EQ(SystemLedger::live, 0);
    EXPECT_EQ(heap->chunkCount(), 0);
    // The heap starts over on the next request.
    void* p = heap->alloc(10);
    EXPECT_EQ(heap->classOf(p), 0);
    EXPECT_EQ(heap->chunkCount(), 8);
}

TEST(EngineHeapDeathTest, OutOfMemoryEndsWithCodeZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process must end inside the heap with code 0. If the call returned, exit(3) would
    // follow and the check would fail.
    EXPECT_EXIT(
        {
            TestHeap heap;
            SystemLedger::fail = true;
            heap->alloc(10);
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
    // 64 blocks use up the first chunk, so here the failure comes while a class grows and not
    // while the pools are first made.
    EXPECT_EXIT(
        {
            TestHeap heap;
            std::vector<void*> blocks;
            for (int i = 0; i < 64; ++i) blocks.push_back(heap->alloc(10));
            SystemLedger::fail = true;
            heap->alloc(10);  // needs a new chunk
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EXIT(
        {
            heapAlloc(-1);
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
    // An array size past 32 bits ends the same way instead of wrapping.
    EXPECT_EQ(heapArrayBytes(10, 16), 160);
    EXPECT_EQ(heapArrayBytes(0x7FFFFFFF, 1), 0x7FFFFFFF);
    // 0x10000001 * 16 is 0x100000010, which 32 bits would cut to 16, a tiny block for a huge
    // array.
    EXPECT_EXIT(
        {
            heapArrayBytes(0x10000001u, 16);
            std::exit(3);
        },
        testing::ExitedWithCode(0), "");
}

TEST(GlobalHeap, OperatorsForwardAndKeepAlignment) {
    struct alignas(64) Wide {
        char bytes[64];
    };
    auto* wide = new Wide;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % 64, 0u);
#ifndef QUILLON_SYSTEM_HEAP
    EXPECT_EQ(engineHeap().classOf(wide), -1);  // over-aligned: a system block
#endif
    delete wide;
    auto* wides = new Wide[3];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(wides) % 64, 0u);
    delete[] wides;

    auto* small = new int(5);
    auto* array = new char[40];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array) % 16, 0u);
#ifndef QUILLON_SYSTEM_HEAP
    EXPECT_EQ(engineHeap().classOf(small), 0);
    EXPECT_EQ(engineHeap().classOf(array), 2);
    const int32_t before = engineHeap().freeCount(2);
    const uintptr_t arrayAddress = reinterpret_cast<uintptr_t>(array);
    delete[] array;
    EXPECT_EQ(engineHeap().freeCount(2), before + 1);
    // 33 bytes share class 2 with the 40 of the freed array, so the block on top of the stack is
    // the same one.
    array = new char[33];
    EXPECT_EQ(reinterpret_cast<uintptr_t>(array), arrayAddress);  // the block came back to its class
#endif
    delete[] array;
    delete small;

    // The C++ run-time's allocations go the same way.
    std::vector<int> v(3, 1);
#ifndef QUILLON_SYSTEM_HEAP
    EXPECT_EQ(engineHeap().classOf(v.data()), 0);
#endif
}

}  // namespace
