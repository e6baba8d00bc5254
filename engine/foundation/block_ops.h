// Filling and copying large blocks of pixels or depth cells sixteen bytes
// a store, or thirty-two where the processor can. The library's memset and memcpy hand blocks this large to a
// byte-string instruction, which costs a step per byte on the machines a
// frame is counted on; the empty asm keeps each loop from being turned
// back into that call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A build without the vector code (QUILLON_NO_SIMD) takes the 64-bit
// loops only, as the span routines and the fade do there.
#if defined(__SSE2__) && !defined(QUILLON_NO_SIMD)
#define QUILLON_BLOCK_SSE2 1
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && !defined(QUILLON_NO_SIMD) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define QUILLON_WIDE_BLOCKS 1
#endif

#ifdef QUILLON_WIDE_BLOCKS
// Where the processor has 32-byte stores (chosen at run time), the large
// blocks take half as many.
inline bool wideBlockStores() {
    static const bool wide = (__builtin_cpu_init(), __builtin_cpu_supports("avx") != 0);
    return wide;
}

// count cells from a 32-byte aligned cell on, a multiple of 64 cells.
__attribute__((target("avx"))) inline void fillCellsWide(uint16_t* cell, size_t count, uint16_t value) {
    const __m256i sixteen = _mm256_set1_epi16(static_cast<short>(value));
    for (; count >= 64; count -= 64, cell += 64) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(cell), sixteen);
        _mm256_store_si256(reinterpret_cast<__m256i*>(cell + 16), sixteen);
        _mm256_store_si256(reinterpret_cast<__m256i*>(cell + 32), sixteen);
        _mm256_store_si256(reinterpret_cast<__m256i*>(cell + 48), sixteen);
        asm volatile("" ::: "memory");
    }
}

// Two runs of count cells, a multiple of 64, side by side in one loop.
__attribute__((target("avx"))) inline void fillTwoWide(uint16_t* a, uint16_t va, uint16_t* b, uint16_t vb,
                                                       size_t count) {
    const __m256i x = _mm256_set1_epi16(static_cast<short>(va));
    const __m256i y = _mm256_set1_epi16(static_cast<short>(vb));
    for (uint16_t* end = a + count; a != end; a += 64, b += 64) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + 16), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + 32), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(a + 48), x);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b), y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + 16), y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + 32), y);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(b + 48), y);
        asm volatile("" ::: "memory");
    }
}

// A multiple of 128 bytes.
__attribute__((target("avx"))) inline void copyBlockWide(uint8_t* d, const uint8_t* s, size_t bytes) {
    for (size_t i = 0; i < bytes; i += 128) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 32));
        const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 64));
        const __m256i e = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 96));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i), a);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 32), b);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 64), c);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i + 96), e);
        asm volatile("" ::: "memory");
    }
}
#endif

// count 16-bit cells from cell on set to value.
inline void fillCells(uint16_t* cell, size_t count, uint16_t value) {
    for (; count > 0 && (reinterpret_cast<uintptr_t>(cell) & 15) != 0; --count) *cell++ = value;
#ifdef QUILLON_WIDE_BLOCKS
    if (count >= 256 && wideBlockStores()) {
        if (reinterpret_cast<uintptr_t>(cell) & 31) {
            // Eight cells to the next 32-byte boundary.
            for (int i = 0; i < 8; ++i) cell[i] = value;
            cell += 8;
            count -= 8;
        }
        const size_t wide = count & ~size_t{63};
        fillCellsWide(cell, wide, value);
        cell += wide;
        count -= wide;
    }
#endif
#if defined(QUILLON_BLOCK_SSE2)
    const __m128i eight = _mm_set1_epi16(static_cast<short>(value));
    for (; count >= 32; count -= 32, cell += 32) {
        _mm_store_si128(reinterpret_cast<__m128i*>(cell), eight);
        _mm_store_si128(reinterpret_cast<__m128i*>(cell + 8), eight);
        _mm_store_si128(reinterpret_cast<__m128i*>(cell + 16), eight);
        _mm_store_si128(reinterpret_cast<__m128i*>(cell + 24), eight);
        asm volatile("" ::: "memory");
    }
#else
    const uint64_t four = value * 0x0001000100010001ull;
    for (; count >= 32; count -= 32, cell += 32) {
        for (int i = 0; i < 32; i += 4) std::memcpy(cell + i, &four, 8);
        asm volatile("" ::: "memory");
    }
    if (count >= 16) {
        for (int i = 0; i < 16; i += 4) std::memcpy(cell + i, &four, 8);
        cell += 16;
        count -= 16;
    }
#endif
    for (; count > 0; --count) *cell++ = value;
}

// count cells from a on set to va and count cells from b on to vb (the
// frame-start clear of a colour and a depth buffer).
inline void fillTwoRuns(uint16_t* a, uint16_t va, uint16_t* b, uint16_t vb, size_t count) {
#ifdef QUILLON_WIDE_BLOCKS
    if (count >= 256 && wideBlockStores()) {
        const size_t wide = count & ~size_t{63};
        fillTwoWide(a, va, b, vb, wide);
        a += wide;
        b += wide;
        count -= wide;
    }
#elif !defined(QUILLON_BLOCK_SSE2)
    // Both runs in one loop: one offset, counted up to 0 from the end of
    // the runs' large part, and one add and branch for 128 cells of each.
    // Each quarter of a step ends in the empty asm, which keeps the
    // compiler from making a run of zeros a byte-string store.
    if (count >= 128) {
        const uint64_t x = va * 0x0001000100010001ull;
        const uint64_t y = vb * 0x0001000100010001ull;
        const size_t blocks = count & ~size_t{127};
        uint16_t* aEnd = a + blocks;
        uint16_t* bEnd = b + blocks;
        for (ptrdiff_t i = -static_cast<ptrdiff_t>(blocks); i != 0; i += 128) {
#pragma GCC unroll 4
            for (int q = 0; q < 128; q += 32) {
                for (int k = 0; k < 32; k += 4) std::memcpy(aEnd + i + q + k, &x, 8);
                for (int k = 0; k < 32; k += 4) std::memcpy(bEnd + i + q + k, &y, 8);
                asm volatile("" ::: "memory");
            }
        }
        a = aEnd;
        b = bEnd;
        count -= blocks;
    }
#endif
    fillCells(a, count, va);
    fillCells(b, count, vb);
}

struct EightWords {
    uint64_t a, b, c, d, e, f, g, h;
};

inline EightWords loadEightWords(const uint8_t* s) {
    EightWords w;
    std::memcpy(&w.a, s, 8);
    std::memcpy(&w.b, s + 8, 8);
    std::memcpy(&w.c, s + 16, 8);
    std::memcpy(&w.d, s + 24, 8);
    std::memcpy(&w.e, s + 32, 8);
    std::memcpy(&w.f, s + 40, 8);
    std::memcpy(&w.g, s + 48, 8);
    std::memcpy(&w.h, s + 56, 8);
    return w;
}

inline void storeEightWords(uint8_t* d, const EightWords& w) {
    std::memcpy(d, &w.a, 8);
    std::memcpy(d + 8, &w.b, 8);
    std::memcpy(d + 16, &w.c, 8);
    std::memcpy(d + 24, &w.d, 8);
    std::memcpy(d + 32, &w.e, 8);
    std::memcpy(d + 40, &w.f, 8);
    std::memcpy(d + 48, &w.g, 8);
    std::memcpy(d + 56, &w.h, 8);
}

// bytes bytes from `from` to `to`; the blocks do not overlap.
inline void copyBlock(void* to, const void* from, size_t bytes) {
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    size_t i = 0;
#ifdef QUILLON_WIDE_BLOCKS
    if (bytes >= 512 && wideBlockStores()) {
        i = bytes & ~size_t{127};
        copyBlockWide(d, s, i);
    }
#endif
#if defined(QUILLON_BLOCK_SSE2)
    for (; i + 64 <= bytes; i += 64) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 16));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 32));
        const __m128i e = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 48));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i), a);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 16), b);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 32), c);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i + 48), e);
        asm volatile("" ::: "memory");
    }
#endif
    // Thirty-two words a step, then eight, each word in a register of its
    // own (an array here would go through the stack on its way). The large
    // steps run on one offset counted up to 0 from the end of their part,
    // which the loads and stores add to their ends: one add and one branch
    // a step for the loop.
    if (i + 256 <= bytes) {
        const size_t run = (bytes - i) & ~size_t{255};
        uint8_t* dEnd = d + i + run;
        const uint8_t* sEnd = s + i + run;
        for (ptrdiff_t k = -static_cast<ptrdiff_t>(run); k != 0; k += 256) {
            const EightWords w0 = loadEightWords(sEnd + k), w1 = loadEightWords(sEnd + k + 64);
            const EightWords w2 = loadEightWords(sEnd + k + 128), w3 = loadEightWords(sEnd + k + 192);
            storeEightWords(dEnd + k, w0);
            storeEightWords(dEnd + k + 64, w1);
            storeEightWords(dEnd + k + 128, w2);
            storeEightWords(dEnd + k + 192, w3);
            asm volatile("" ::: "memory");
        }
        i += run;
    }
    for (; i + 64 <= bytes; i += 64) {
        storeEightWords(d + i, loadEightWords(s + i));
        asm volatile("" ::: "memory");
    }
    if (i < bytes) std::memcpy(d + i, s + i, bytes - i);
}
