// The plain perspective routines: the span body of span_persp_blocks.h
// with its blocks drawn by integer code.
#include "engine/render3d/span_levels.h"
#include "engine/render3d/span_persp_blocks.h"

extern const PerspLevelTable perspPlainLevel = perspLevelTable<BlocksRows<false>>();
