/*
 * Checks the cell fills and the block copy one cell or byte at a time. Each test writes a known
 * pattern, runs one call over a stretch inside a larger buffer, then looks at the whole buffer:
 * the stretch must hold the new values and everything around it the pattern. The first mismatch
 * ends the test, since each check is an ASSERT.
 */
#include "engine/foundation/block_ops.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Every length up to past the largest block of every loop, from every
// cell offset within 64 bytes, with the cells around the run watched.
constexpr int32_t MOST = 700;
// Cells kept at both ends of a buffer, so that a write shortly before or after the run lands in
// memory the test can look at.
constexpr int32_t GUARD = 40;

TEST(BlockOps, FillSetsExactlyTheRun) {
    std::vector<uint16_t> cells(GUARD + 32 + MOST + GUARD);
    for (int32_t offset = 0; offset < 32; ++offset) {
        for (int32_t count = 0; count <= MOST; ++count) {
            // The pattern reaches 811 * 7 + 1 = 5678 at the last of the 812 cells, so it never
            // equals 0xA5C3 and a stray write shows.
            for (size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<uint16_t>(i * 7 + 1);
            fillCells(cells.data() + GUARD + offset, static_cast<size_t>(count), 0xA5C3);
            for (size_t i = 0; i < cells.size(); ++i) {
                const bool inRun = i >= static_cast<size_t>(GUARD + offset) && i < static_cast<size_t>(GUARD + offset + count);
                ASSERT_EQ(cells[i], inRun ? 0xA5C3 : static_cast<uint16_t>(i * 7 + 1))
                    << "offset " << offset << " count " << count << " cell " << i;
            }
        }
    }
}

TEST(BlockOps, TwoRunsFillBothAndNothingElse) {
    // The two runs at different alignments, as a view's colour and depth
    // buffers may be.
    std::vector<uint16_t> a(GUARD + 32 + MOST + GUARD), b(GUARD + 32 + MOST + GUARD);
    for (int32_t offsetA : {0, 3, 8}) {
        for (int32_t offsetB : {0, 5, 24}) {
            for (int32_t count = 0; count <= MOST; ++count) {
                // This pattern ends at 811 * 13 + 2 = 10545 and starts at 2, so an old cell never
                // looks like either fill value.
                for (size_t i = 0; i < a.size(); ++i) a[i] = b[i] = static_cast<uint16_t>(i * 13 + 2);
                fillTwoRuns(a.data() + GUARD + offsetA, 0, b.data() + GUARD + offsetB, 0xFFFF, static_cast<size_t>(count));
                for (size_t i = 0; i < a.size(); ++i) {
                    const auto inside = [&](int32_t offset) {
                        return i >= static_cast<size_t>(GUARD + offset) && i < static_cast<size_t>(GUARD + offset + count);
                    };
                    const uint16_t before = static_cast<uint16_t>(i * 13 + 2);
                    ASSERT_EQ(a[i], inside(offsetA) ? 0 : before) << offsetA << " " << count << " " << i;
                    ASSERT_EQ(b[i], inside(offsetB) ? 0xFFFF : before) << offsetB << " " << count << " " << i;
                }
            }
        }
    }
}

TEST(BlockOps, CopyMovesEveryByteOfTheBlockOnly) {
    std::vector<uint8_t> from(GUARD + 64 + 2 * MOST + GUARD), to(from.size());
    for (size_t i = 0; i < from.size(); ++i) from[i] = static_cast<uint8_t>(i * 31 + 5);
    for (int32_t offset : {0, 1, 2, 8, 17, 32, 63}) {
        for (int32_t bytes = 0; bytes <= 2 * MOST; ++bytes) {
            for (size_t i = 0; i < to.size(); ++i) to[i] = static_cast<uint8_t>(i * 3);
            // The source start moves back as the target start moves on, so the two can differ in
            // alignment. At offset 17 the copy goes from byte 87 to byte 57, hence the index i +
            // 64 - 2 * offset below: 57 + 64 - 34 = 87.
            copyBlock(to.data() + GUARD + offset, from.data() + GUARD + 64 - offset, static_cast<size_t>(bytes));
            for (size_t i = 0; i < to.size(); ++i) {
                const bool inBlock = i >= static_cast<size_t>(GUARD + offset) && i < static_cast<size_t>(GUARD + offset + bytes);
                ASSERT_EQ(to[i], inBlock ? from[i + 64 - 2 * offset] : static_cast<uint8_t>(i * 3))
                    << "offset " << offset << " bytes " << bytes << " byte " << i;
            }
        }
    }
}

}  // namespace
