// The plain perspective routines: the span body of span_persp_blocks.h
// with its blocks drawn by integer code.
#include "engine/render3d/span_levels.h"
#include "engine/render3d/span_persp_blocks.h"

namespace {
struct PlainRows {
    template <int K, bool Z, bool Dither>
    static constexpr PerspRowsSpan rows = &perspRowsBlocks<K, Z, Dither, false>;
};
}  // namespace

extern const PerspLevelTable perspPlainLevel = perspLevelTable<PlainRows>();
