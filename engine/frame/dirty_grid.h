// What changed on a screen or layer, as cells of a 32 x 32 grid: marking a
// rectangle is a few ORs, and turning the grid into rectangles is one pass
// that merges equal neighbouring rows into bands.
#pragma once

#include <cstdint>

#include "engine/frame/rect.h"

class RectList;

struct DirtyGrid {
    static constexpr int32_t CELLS = 32;

    int32_t cellWidth;
    int32_t cellHeight;
    uint32_t rows[CELLS];  // bit c of row r: the cell of column c, row r

    // Sizes the cells so that 32 of them cover rect's right and bottom edge
    // (left and top do not enter) and clears every cell.
    void reset(const Rect& rect);
    // Marks every cell that rect touches; a right or bottom edge on a cell
    // boundary also marks the next cell.
    void mark(const Rect& rect);
    void markAll();
    // Appends the merged rectangles, each intersected with bounds.
    void toRects(RectList& list, const Rect& bounds) const;
    // Number of marked cells times the cell area.
    int32_t dirtyArea() const;
};
