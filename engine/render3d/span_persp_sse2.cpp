// The SSE2 perspective routines: the span body of span_persp_blocks.h
// with its blocks drawn by the vector unit.
#include "engine/render3d/span_levels.h"
#include "engine/render3d/span_persp_blocks.h"

#if defined(QUILLON_SPAN_SSE2)
extern const PerspLevelTable perspSse2Level = perspLevelTable<BlocksRows<true>>();
#endif
