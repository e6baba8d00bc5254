/*
 * Checks a 32 by 32 grid of dirty screen cells, kept as one 32-bit mask per row with bit 0 as the
 * leftmost column. A test sizes the grid with reset, sets bits through mark, markAll or direct
 * writes to rows, then compares the masks, dirtyArea or the rectangles from toRects. Fixed tables
 * pin down rounding, clipping and merging. Seeded random runs then compare the results with plain
 * counts over bits and pixels.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/frame/dirty_grid.h"
#include "engine/frame/rect_list.h"

namespace {

// Cell sizes round up so that 32 cells span the screen: the default gives 8 by 10, as 240 / 32 is
// 7.5. Many expected values below rest on that size.
DirtyGrid screenGrid(int32_t w = 240, int32_t h = 320) {
    DirtyGrid g;
    g.reset(Rect{0, 0, w, h});
    return g;
}

std::vector<Rect> rectsOf(const DirtyGrid& g, const Rect& bounds) {
    RectList list;
    g.toRects(list, bounds);
    return std::vector<Rect>(list.begin(), list.end());
}

TEST(DirtyGrid, ResetSizesCellsFromRightAndBottom) {
    struct Case {
        Rect r;
        int32_t cw, ch;
    } cases[] = {
        {{0, 0, 240, 320}, 8, 10},
        {{0, 0, 320, 240}, 10, 8},
        {{100, 50, 240, 320}, 8, 10},  // left and top do not enter
        {{0, 0, 1, 1}, 1, 1},
        {{0, 0, 0, 0}, 0, 0},
    };
    for (const Case& c : cases) {
        DirtyGrid g;
        // Leaves a stale bit pattern that reset has to clear. In the 0 by 0 case dirtyArea would
        // be 0 anyway, so only the direct look at the row proves it.
        g.rows[3] = 5;
        g.reset(c.r);
        EXPECT_EQ(g.cellWidth, c.cw);
        EXPECT_EQ(g.cellHeight, c.ch);
        EXPECT_EQ(g.dirtyArea(), 0);
        EXPECT_EQ(g.rows[3], 0u);
    }
}

TEST(DirtyGrid, MarkCountsEdgesInclusively) {
    struct Case {
        Rect r;
        uint32_t mask;
        int32_t firstRow, lastRow;
    } cases[] = {
        {{0, 0, 8, 10}, 0x3u, 0, 1},                 // edges on cell boundaries reach the next cell
        {{0, 0, 7, 9}, 0x1u, 0, 0},                  // inside one cell
        {{232, 310, 240, 320}, 0x3u << 29, 31, 31},  // bottom-right corner: bound stops at row 31
        {{-50, -50, 3, 3}, 0x1u, 0, 0},              // clipped at the top-left
        {{250, 0, 1000, 5}, 0x80000000u, 0, 0},      // past the right edge: last column only
        {{0, 0, 1000, 1000}, 0xFFFFFFFFu, 0, 31},
    };
    for (const Case& c : cases) {
        DirtyGrid g = screenGrid();
        g.mark(c.r);
        for (int32_t i = 0; i < 32; ++i) {
            uint32_t want = i >= c.firstRow && i <= c.lastRow ? c.mask : 0u;
            EXPECT_EQ(g.rows[i], want) << "rect " << c.r.left << "," << c.r.top << " row " << i;
        }
    }
}

TEST(DirtyGrid, MarkIgnoresEmptyAndOutsideRectangles) {
    // The 300 case divides to column 37, beyond the last column 31, so it is dropped. A left edge
    // of 250, as in the test above, still falls in column 31 and counts.
    const Rect cases[] = {
        {-20, -20, -1, -1}, {300, 0, 400, 10}, {0, 330, 10, 400}, {50, 50, 50, 60}, {60, 60, 40, 80},
    };
    for (const Rect& r : cases) {
        DirtyGrid g = screenGrid();
        g.mark(r);
        EXPECT_EQ(g.dirtyArea(), 0) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    }
    // With a cell size of 0 there is nothing to divide by, so mark has to leave the rows alone.
    // The rows are read directly because an area of zero-sized cells is 0 whatever bits are set.
    DirtyGrid zero;
    zero.reset(Rect{0, 0, 0, 0});
    zero.mark(Rect{0, 0, 100, 100});
    for (uint32_t row : zero.rows) EXPECT_EQ(row, 0u);
}

TEST(DirtyGrid, WholeScreenGivesOneRectangle) {
    for (Rect b : {Rect{0, 0, 240, 320}, Rect{0, 0, 320, 240}}) {
        DirtyGrid g = screenGrid(b.right, b.bottom);
        g.markAll();
        std::vector<Rect> r = rectsOf(g, b);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0], b);
        // The area counts whole cells, even past the screen edge: 1024 cells of 80 pixels make
        // 81920, while the screen has 76800.
        EXPECT_EQ(g.dirtyArea(), 32 * 32 * g.cellWidth * g.cellHeight);
    }
    // A mark that covers the screen without markAll merges the same way.
    DirtyGrid g = screenGrid();
    // The right edge gives column 240 / 8 = 30, so column 31 stays clear. Columns 0-30 reach x
    // 248, and clipping to the bounds brings that back to 240.
    g.mark(Rect{0, 0, 240, 320});
    std::vector<Rect> r = rectsOf(g, Rect{0, 0, 240, 320});
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0], (Rect{0, 0, 240, 320}));
}

TEST(DirtyGrid, EqualRowsMergeIntoBands) {
    DirtyGrid g = screenGrid();
    for (int i = 0; i < 4; ++i) g.rows[i] = 0b0110;
    g.rows[4] = 0b1011;  // two runs
    g.rows[6] = 0b0110;  // same mask as rows 0-3 but not adjacent
    std::vector<Rect> r = rectsOf(g, Rect{0, 0, 240, 320});
    // The vectors compare element by element, so the order is tested too: bands from top to
    // bottom, runs within a band from left to right.
    std::vector<Rect> want = {
        {8, 0, 24, 40},    // rows 0-3, columns 1-2
        {0, 40, 16, 50},   // row 4, columns 0-1
        {24, 40, 32, 50},  // row 4, column 3
        {8, 60, 24, 70},   // row 6
    };
    EXPECT_EQ(r, want);
}

TEST(DirtyGrid, RectanglesOutsideBoundsBecomeEmpty) {
    DirtyGrid g = screenGrid();
    g.rows[31] = 0x80000001u;  // column 31 lies at x 248, past a 240 screen
    std::vector<Rect> r = rectsOf(g, Rect{0, 0, 240, 320});
    // A run clipped away entirely stays in the list as an all-zero rectangle, so code that walks
    // the list must cope with empty entries.
    std::vector<Rect> want = {{0, 310, 8, 320}, {0, 0, 0, 0}};
    EXPECT_EQ(r, want);
}

TEST(DirtyGrid, DirtyAreaIsCellsTimesCellSize) {
    DirtyGrid g = screenGrid();
    // Inclusive edges touch columns 0-1 and rows 0-1, hence four cells. The next mark lies inside
    // column 12, row 10 and adds one.
    g.mark(Rect{0, 0, 8, 10});
    EXPECT_EQ(g.dirtyArea(), 4 * 80);
    g.mark(Rect{100, 100, 101, 101});
    EXPECT_EQ(g.dirtyArea(), 5 * 80);
    // Rows of any pattern, the top and bottom bits among them.
    std::mt19937 rng(11);
    for (int32_t trial = 0; trial < 200; ++trial) {
        int32_t cells = 0;
        for (uint32_t& row : g.rows) {
            row = static_cast<uint32_t>(rng()) & static_cast<uint32_t>(rng());
            if (trial % 7 == 0) row |= 0x80000001u;
            for (int32_t c = 0; c < 32; ++c) cells += (row >> c) & 1;
        }
        ASSERT_EQ(g.dirtyArea(), cells * 80) << "trial " << trial;
    }
}

// Whatever is marked, the rectangles cover exactly the marked cells inside
// the bounds, without overlapping.
TEST(DirtyGrid, RectanglesCoverExactlyTheMarkedCells) {
    std::mt19937 rng(7);
    for (Rect b : {Rect{0, 0, 240, 320}, Rect{0, 0, 320, 240}, Rect{0, 0, 100, 37}}) {
        for (int round = 0; round < 200; ++round) {
            DirtyGrid g = screenGrid(b.right, b.bottom);
            int marks = 1 + static_cast<int>(rng() % 6);
            for (int m = 0; m < marks; ++m) {
                int32_t x = static_cast<int32_t>(rng() % 360) - 40, y = static_cast<int32_t>(rng() % 360) - 40;
                g.mark(Rect{x, y, x + static_cast<int32_t>(rng() % 120), y + static_cast<int32_t>(rng() % 120)});
            }
            // Counts hits per pixel instead of setting a flag, so overlapping rectangles show up
            // as 2.
            std::vector<int> cover(static_cast<size_t>(b.right * b.bottom), 0);
            for (const Rect& r : rectsOf(g, b))
                for (int32_t y = r.top; y < r.bottom; ++y)
                    for (int32_t x = r.left; x < r.right; ++x) ++cover[static_cast<size_t>(y * b.right + x)];
            for (int32_t y = 0; y < b.bottom; ++y)
                for (int32_t x = 0; x < b.right; ++x) {
                    // The expected value comes from the grid's own masks, so this tests toRects
                    // and not mark.
                    int want = (g.rows[y / g.cellHeight] >> (x / g.cellWidth)) & 1;
                    ASSERT_EQ(cover[static_cast<size_t>(y * b.right + x)], want) << "pixel " << x << "," << y;
                }
        }
    }
}

}  // namespace
