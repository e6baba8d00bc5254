// The perspective routines of a vector level, by texture side, depth test
// and dither: one table for each level the build has code for.
#pragma once

#include "engine/render3d/span_shared.h"

struct PerspLevelRoutine {
    PerspRowsSpan rows;
    PerspSpan span;
};

struct PerspLevelTable {
    PerspLevelRoutine routine[4][2][2];  // texture side 2^(5 + i), depth test, dither
};

extern const PerspLevelTable perspPlainLevel;
#if defined(QUILLON_SPAN_SSE2)
extern const PerspLevelTable perspSse2Level;
#endif
#if defined(QUILLON_SPAN_AVX2)
extern const PerspLevelTable perspAvx2Level;
#endif

namespace {

// The named routines' argument list in front of a rows routine: one row,
// at the parity already set.
template <PerspRowsSpan Rows>
void perspFromArguments(uint16_t* colourRow, uint16_t* depthRow, const Texture* texture, int32_t xStart, int32_t width,
                        int32_t w0, int32_t uw0, int32_t vw0, int32_t w1, int32_t uw1, int32_t vw1) {
    if (width <= 0 || width > 255) return;
    const SpanRow row{{xStart, w0, uw0, vw0}, {xStart, w1, uw1, vw1}, colourRow, depthRow, width, ditherRowParity};
    Rows(texture, &row, 1);
}

template <PerspRowsSpan Rows>
constexpr PerspLevelRoutine perspLevelRoutine = {Rows, &perspFromArguments<Rows>};

// The table of a level whose rows routine for side 2^K, depth test Z and
// dither D is Level::rows<K, Z, D>.
template <typename Level>
constexpr PerspLevelTable perspLevelTable() {
    return {{{{perspLevelRoutine<Level::template rows<5, false, false>>, perspLevelRoutine<Level::template rows<5, false, true>>},
              {perspLevelRoutine<Level::template rows<5, true, false>>, perspLevelRoutine<Level::template rows<5, true, true>>}},
             {{perspLevelRoutine<Level::template rows<6, false, false>>, perspLevelRoutine<Level::template rows<6, false, true>>},
              {perspLevelRoutine<Level::template rows<6, true, false>>, perspLevelRoutine<Level::template rows<6, true, true>>}},
             {{perspLevelRoutine<Level::template rows<7, false, false>>, perspLevelRoutine<Level::template rows<7, false, true>>},
              {perspLevelRoutine<Level::template rows<7, true, false>>, perspLevelRoutine<Level::template rows<7, true, true>>}},
             {{perspLevelRoutine<Level::template rows<8, false, false>>, perspLevelRoutine<Level::template rows<8, false, true>>},
              {perspLevelRoutine<Level::template rows<8, true, false>>, perspLevelRoutine<Level::template rows<8, true, true>>}}}};
}

}  // namespace
