// The vector instructions the engine's inner loops (the span routines and
// the fade) run with: SSE2 on every x86-64, AVX2 where the processor has
// it, none in a build without the vector code (QUILLON_NO_SIMD) or on
// other processors. It starts at the best the processor has; every level
// draws exactly the same pixels, and tests and the counting tools step
// through the levels to check and count that.
#pragma once

enum VectorLevel { VECTOR_PLAIN, VECTOR_SSE2, VECTOR_AVX2 };

namespace vector_level_detail {
extern VectorLevel current;
}

VectorLevel bestVectorLevel();
inline VectorLevel vectorLevel() { return vector_level_detail::current; }
// Capped at the best level; returns the level now in use.
VectorLevel setVectorLevel(VectorLevel level);
