// The engine heap over a whole race in the large view: from entering the
// race screen through the countdown, the laps and the finish with its
// result table to leaving it by the boost button, the bytes in use never
// reach 4 MiB.
#include <gtest/gtest.h>

#include "engine/foundation/heap.h"
#include "engine/frame/keys.h"
#include "engine/frame/present_frame.h"
#include "tests/race/race_fixture.h"

using namespace racetest;

namespace {

constexpr int64_t HEAP_LIMIT = 4 << 20;

void tap(RaceScreen* race, int32_t x, int32_t y) {
    race->onPointer(INPUT_POINTER_DOWN, x, y);
    race->onPointer(INPUT_POINTER_UP, x, y);
}

}  // namespace

TEST_F(RaceTest, AWholeRaceStaysUnderFourMegabytesOfHeap) {
    resetHeapPeak();
    const int64_t before = heapUsage().bytes;
    enterRace();
    ASSERT_EQ(currentScreen, race);
    const int64_t built = heapUsage().bytes;
    ticks(1);
    tap(race, 120, 120);  // in the view: the countdown starts
    ASSERT_EQ(race->raceState(), RACE_COUNTDOWN);
    // The player's ship runs on its own throttle, without a key, through
    // its laps to the finish; then the result table grows and the boost
    // button leaves the race.
    for (int32_t t = 0; t < 5000 && !player()->finished; ++t) {
        race->update();
        presentFrame();
    }
    ASSERT_TRUE(player()->finished);
    for (int32_t t = 0; t < 150; ++t) {
        race->update();
        presentFrame();
    }
    tap(race, 20, 300);
    EXPECT_NE(currentScreen, race);

    const HeapUsage& heap = heapUsage();
    // The race's tube, models, buffers and sprites were counted, in every
    // build: the pools or the system's blocks.
    EXPECT_GT(built - before, 256 << 10);
    EXPECT_GE(heap.peakBytes, built);
    EXPECT_LT(heap.peakBytes, HEAP_LIMIT) << "peak " << heap.peakBytes << " bytes, " << before << " before the race";
    EXPECT_EQ(heap.bytes, heap.pooledBytes + heap.largeBytes);
}
