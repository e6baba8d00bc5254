// The span routines by name and by vector level.
#include "engine/render3d/span_routines.h"

#include <cstring>

#include "engine/render3d/span_levels.h"

// Routes each perspective span to the code built for the vector level in use, and lists the span
// routines by name. The named routines and the two pointer getters share one lookup,
// perspRoutineForLevel; the getters let a caller do it once for many spans. The parity here is
// shared state: ditherOffsets reads its low bit, so it must be set before a dithered row is drawn.
uint32_t ditherRowParity = 0;

// By side, depth test and dither, the level's entry; the plain routines
// stand in for a level the build has no code for.
static const PerspLevelRoutine* perspRoutineForLevel(int32_t log2Side, bool depthTest, bool dither) {
    // vectorLevel() is the index, so the order plain, SSE2, AVX2 must match its values 0 to 2.
    static const PerspLevelTable* const byLevel[3] = {
        &perspPlainLevel,
#if defined(QUILLON_SPAN_SSE2)
        &perspSse2Level,
#else
        &perspPlainLevel,
#endif
#if defined(QUILLON_SPAN_AVX2)
        &perspAvx2Level,
#elif defined(QUILLON_SPAN_SSE2)
        &perspSse2Level,
#else
        &perspPlainLevel,
#endif
    };
    // Must come before the lookup, which has four slots: side 32 (5) is slot 0, side 256 (8) slot
    // 3.
    if (log2Side < 5 || log2Side > 8) return nullptr;
    return &byLevel[vectorLevel()]->routine[log2Side - 5][depthTest][dither];
}

namespace {

template <int K, bool Z, bool Dither>
inline void perspSpan(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
                      int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1) {
    // The result needs no null check, as QUILLON_FOUR passes only 8, 7, 6 and 5 for K.
    perspRoutineForLevel(K, Z, Dither)->span(colourRow, depthRow, texture, xStart, width, w0, uw0, vw0, w1, uw1, vw1);
}

}  // namespace

#define QUILLON_PERSP(name, k, z, dither)                                                                       \
    void name(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,   \
              int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1) {                     \
        perspSpan<k, z, dither>(colourRow, depthRow, texture, xStart, width, w0, uw0, vw0, w1, uw1, vw1);       \
    }
QUILLON_FOUR(QUILLON_PERSP, spanPersp, false, false)
QUILLON_FOUR(QUILLON_PERSP, spanPerspDither, false, true)
QUILLON_FOUR(QUILLON_PERSP, spanPerspZ, true, false)
QUILLON_FOUR(QUILLON_PERSP, spanPerspDitherZ, true, true)

PerspSpan perspSpanForLevel(int32_t log2Side, bool depthTest, bool dither) {
    const PerspLevelRoutine* r = perspRoutineForLevel(log2Side, depthTest, dither);
    return r ? r->span : nullptr;
}

PerspRowsSpan perspRowsSpanForLevel(int32_t log2Side, bool depthTest, bool dither) {
    const PerspLevelRoutine* r = perspRoutineForLevel(log2Side, depthTest, dither);
    return r ? r->rows : nullptr;
}

#define QUILLON_A(n) {#n, SPAN_AFFINE, n, nullptr, nullptr}
#define QUILLON_P(n) {#n, SPAN_PERSP, nullptr, n, nullptr}
#define QUILLON_T(n) {#n, SPAN_TINT, nullptr, nullptr, n}
// The size is pasted on before m sees the name, so #n yields the full one, such as "spanTint64".
#define QUILLON_ROW(m, base) m(base##256), m(base##128), m(base##64), m(base##32)

// Nine kinds of four sides, largest first, make the 36 entries; `kind` tells which of the three
// pointers is set.
const SpanEntry spanRoutineTable[36] = {
    QUILLON_ROW(QUILLON_A, spanAffine),    QUILLON_ROW(QUILLON_A, spanAffineDither),
    QUILLON_ROW(QUILLON_P, spanPersp),     QUILLON_ROW(QUILLON_P, spanPerspDither),
    QUILLON_ROW(QUILLON_A, spanAffineZ),   QUILLON_ROW(QUILLON_A, spanAffineDitherZ),
    QUILLON_ROW(QUILLON_P, spanPerspZ),    QUILLON_ROW(QUILLON_P, spanPerspDitherZ),
    QUILLON_ROW(QUILLON_T, spanTint),
};

// Compares whole names, case included, and returns a pointer into the static table, which the
// caller must not free.
const SpanEntry* findSpanRoutine(const char* name) {
    if (!name) return nullptr;
    for (const SpanEntry& e : spanRoutineTable) {
        if (std::strcmp(e.name, name) == 0) return &e;
    }
    return nullptr;
}

