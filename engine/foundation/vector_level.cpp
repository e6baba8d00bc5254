/*
 * Picks the best level that build and processor allow during static initialisation and keeps the
 * level in use beside it.
 */
#include "engine/foundation/vector_level.h"

namespace {

VectorLevel detectVectorLevel() {
#if defined(__SSE2__) && !defined(QUILLON_NO_SIMD)
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return VECTOR_AVX2;
#endif
    return VECTOR_SSE2;
#else
    return VECTOR_PLAIN;
#endif
}

const VectorLevel bestLevel = detectVectorLevel();

}  // namespace

namespace vector_level_detail {
// Defined after bestLevel because initialisation within a source file runs from top to bottom.
VectorLevel current = bestLevel;
}

VectorLevel bestVectorLevel() { return bestLevel; }

VectorLevel setVectorLevel(VectorLevel level) {
    // Relies on the enumerators rising from weakest to strongest.
    vector_level_detail::current = level < bestLevel ? level : bestLevel;
    return vector_level_detail::current;
}
