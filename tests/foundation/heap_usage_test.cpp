// Bytes in use and their peaks: pooled blocks by their class payload,
// blocks from the system by what the system holds for them.
#include "engine/foundation/heap.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <memory>

TEST(HeapUsage, PooledAndLargeBlocksAreCountedWithTheirPeaks) {
    auto heap = std::make_unique<EngineHeap>();  // the C allocator behind it
    void* small = heap->alloc(20);               // class 1: 32 bytes
    EXPECT_EQ(heap->usage().pooledBytes, 32);
    void* large = heap->alloc(5000);
    const int64_t held = static_cast<int64_t>(malloc_usable_size(large));
    EXPECT_GE(held, 5000);
    EXPECT_EQ(heap->usage().largeBytes, held);
    EXPECT_EQ(heap->usage().bytes, 32 + held);

    // Growing a system block counts its new size instead of the old.
    large = heap->realloc(large, 9000);
    const int64_t grown = static_cast<int64_t>(malloc_usable_size(large));
    EXPECT_EQ(heap->usage().largeBytes, grown);
    // A pooled block moved into the system leaves its class.
    void* moved = heap->realloc(small, 300);
    EXPECT_EQ(heap->usage().pooledBytes, 0);
    const int64_t movedHeld = static_cast<int64_t>(malloc_usable_size(moved));
    EXPECT_EQ(heap->usage().largeBytes, grown + movedHeld);

    // The new block was taken before the old one went back.
    const int64_t high = grown + 32 + movedHeld;
    heap->release(large);
    heap->release(moved);
    EXPECT_EQ(heap->usage().bytes, 0);
    EXPECT_EQ(heap->usage().largeBytes, 0);
    EXPECT_EQ(heap->usage().peakBytes, high);
    EXPECT_EQ(heap->usage().largePeak, grown + movedHeld);
    EXPECT_EQ(heap->usage().pooledPeak, 32);

    // The peak starts again from what is in use.
    void* a = heap->alloc(100);  // class 6: 112 bytes
    heap->resetPeak();
    EXPECT_EQ(heap->usage().peakBytes, 112);
    heap->release(a);
    heap->release(a);  // freed twice: the full class takes nothing more, nor does the count
    EXPECT_EQ(heap->usage().pooledBytes, 0);
    EXPECT_EQ(heap->usage().peakBytes, 112);
    heap->releaseAll();
    EXPECT_EQ(heap->usage().peakBytes, 0);
}

// The program's heap counts in every build; with every block going to the
// system allocator the same figures come from the system's block sizes.
TEST(HeapUsage, ProgramHeapCountsWhatItHandsOut) {
    resetHeapPeak();
    const int64_t before = heapUsage().bytes;
    void* block = heapAlloc(64 << 10);
    EXPECT_GE(heapUsage().bytes - before, 64 << 10);
    // The operator itself: a new-expression whose block is never used may
    // be left out by the compiler.
    void* array = ::operator new[](1 << 20);
    EXPECT_GE(heapUsage().peakBytes - before, (64 << 10) + (1 << 20));
    ::operator delete[](array);
    heapFree(block);
    EXPECT_EQ(heapUsage().bytes, before);
    EXPECT_EQ(heapUsage().bytes, heapUsage().pooledBytes + heapUsage().largeBytes);
}
