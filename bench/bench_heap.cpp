// The engine heap against the C allocator on the same patterns of small
// blocks (16 to 128 bytes): last-in first-out, and interleaved.
#include "engine/foundation/heap.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int LIVE = 64;

struct EngineAlloc {
    static void* alloc(int32_t n) { return heapAlloc(n); }
    static void release(void* p) { heapFree(p); }
};

struct SystemAlloc {
    static void* alloc(int32_t n) { return std::malloc(static_cast<size_t>(n)); }
    static void release(void* p) { std::free(p); }
};

// Request sizes 16, 24, ... 128 in a scattered order, looked up so that
// the loops measure the allocators rather than the arithmetic.
struct Sizes {
    int32_t size[LIVE * 2];
    Sizes() {
        for (int i = 0; i < LIVE * 2; ++i) size[i] = 16 + (i * 8 * 7) % 120;
    }
};
const Sizes sizes;
int32_t sizeFor(int i) { return sizes.size[i & (LIVE * 2 - 1)]; }

// Fills LIVE blocks, then frees them in reverse.
template <class A>
void lastInFirstOut(benchmark::State& state) {
    void* blocks[LIVE];
    for (auto _ : state) {
        for (int i = 0; i < LIVE; ++i) {
            blocks[i] = A::alloc(sizeFor(i));
            *static_cast<char*>(blocks[i]) = static_cast<char>(i);
        }
        benchmark::DoNotOptimize(blocks);
        for (int i = LIVE - 1; i >= 0; --i) A::release(blocks[i]);
    }
    state.SetItemsProcessed(state.iterations() * LIVE);
}

// Keeps LIVE blocks alive and replaces them out of order, so frees and
// allocations of different sizes alternate.
template <class A>
void interleaved(benchmark::State& state) {
    void* blocks[LIVE];
    for (int i = 0; i < LIVE; ++i) blocks[i] = A::alloc(sizeFor(i));
    int step = 0;
    for (auto _ : state) {
        for (int i = 0; i < LIVE; ++i) {
            const int slot = (i * 37 + step) % LIVE;
            A::release(blocks[slot]);
            blocks[slot] = A::alloc(sizeFor(i + step));
            *static_cast<char*>(blocks[slot]) = static_cast<char>(i);
        }
        benchmark::DoNotOptimize(blocks);
        ++step;
    }
    for (int i = 0; i < LIVE; ++i) A::release(blocks[i]);
    state.SetItemsProcessed(state.iterations() * LIVE);
}

template <class A>
void allocFree(benchmark::State& state) {
    if (state.range(0) == 0) {
        state.SetLabel("lifo");
        lastInFirstOut<A>(state);
    } else {
        state.SetLabel("interleaved");
        interleaved<A>(state);
    }
}

void BM_HeapAllocFree(benchmark::State& state) { allocFree<EngineAlloc>(state); }
void BM_MallocFree(benchmark::State& state) { allocFree<SystemAlloc>(state); }

BENCHMARK(BM_HeapAllocFree)->Arg(0)->Arg(1);
BENCHMARK(BM_MallocFree)->Arg(0)->Arg(1);

}  // namespace
