#include "engine/frame/dirty_grid.h"

#include <bit>

#include "engine/frame/rect_list.h"

void DirtyGrid::reset(const Rect& rect) {
    cellWidth = (rect.right + 31) / CELLS;
    cellHeight = (rect.bottom + 31) / CELLS;
    for (uint32_t& row : rows) row = 0;
}

void DirtyGrid::mark(const Rect& rect) {
    // The bound stops one pixel short of the grid so that the inclusive
    // right and bottom columns never reach past cell 31; a grid with cell
    // size 0 has an empty bound and marks nothing.
    Rect r = intersectRect(rect, Rect{0, 0, CELLS * cellWidth - 1, CELLS * cellHeight - 1});
    if (rectIsEmpty(r)) return;
    int32_t c0 = r.left / cellWidth, c1 = r.right / cellWidth;
    int32_t r0 = r.top / cellHeight, r1 = r.bottom / cellHeight;
    uint32_t upTo = c1 >= CELLS - 1 ? 0xFFFFFFFFu : (1u << (c1 + 1)) - 1u;
    uint32_t mask = upTo & ~((1u << c0) - 1u);
    for (int32_t i = r0; i <= r1; ++i) rows[i] |= mask;
}

void DirtyGrid::markAll() {
    for (uint32_t& row : rows) row = 0xFFFFFFFFu;
}

void DirtyGrid::toRects(RectList& list, const Rect& bounds) const {
    int32_t bandStart = 0;
    for (int32_t i = 0; i < CELLS; ++i) {
        if (i < CELLS - 1 && rows[i + 1] == rows[i]) continue;
        uint32_t m = rows[i];
        int32_t j = 0;
        while (m >> j) {
            // Skip to the next set bit, then to the end of its run.
            j += std::countr_zero(m >> j);
            int32_t k = j + std::countr_one(m >> j);
            list.push(intersectRect(
                Rect{j * cellWidth, bandStart * cellHeight, k * cellWidth, (i + 1) * cellHeight}, bounds));
            if (k >= CELLS) break;
            j = k;
        }
        bandStart = i + 1;
    }
}

namespace {

// The set bits of a row, counted in place: without a count instruction in
// the base instruction set, std::popcount is a library call per row.
inline int32_t setCells(uint32_t row) {
    row -= (row >> 1) & 0x55555555u;
    row = (row & 0x33333333u) + ((row >> 2) & 0x33333333u);
    row = (row + (row >> 4)) & 0x0F0F0F0Fu;
    return static_cast<int32_t>((row * 0x01010101u) >> 24);
}

}  // namespace

int32_t DirtyGrid::dirtyArea() const {
    int32_t cells = 0;
    for (uint32_t row : rows) cells += setCells(row);
    return cells * cellWidth * cellHeight;
}
