// Whole frames of a race in the headless display: the demo ring seen from
// the chase camera a second after the start and on the climb after the
// first bend, with the tube pieces and the ships ahead of the player.
// Compared with the stored frames under tests/golden/race/ (written only
// by `make golden`).
#include <gtest/gtest.h>

#include "tests/race/race_fixture.h"
#include "tests/support/frame_capture.h"

using namespace racetest;

namespace {

const std::string STORED = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/race";

}  // namespace

TEST_F(RaceTest, RaceViewAfterTheStartAndOnTheClimb) {
    gameManager.modelFillFlags = 0;
    enterRace();
    startRace();
    // A second after the start on the first straight, then up the climb
    // after the first bend with the rivals ahead in the tube.
    struct Shot {
        int32_t ticks;
        const char* name;
    };
    int32_t done = 0;
    for (const Shot shot : {Shot{30, "race_view_after_start"}, Shot{115, "race_view_on_the_climb"}}) {
        SCOPED_TRACE(shot.name);
        ticks(shot.ticks - done);
        done = shot.ticks;
        presentFrame();
        const testsupport::Frame frame = testsupport::captureScreen();
        // The view shows the tube: rows of the 3D view are not one colour.
        int32_t colours = 0;
        for (int32_t x = 1; x < 240; ++x) colours += frame.at(x, 165) != frame.at(x - 1, 165);
        EXPECT_GT(colours, 10);
        EXPECT_TRUE(testsupport::matchesGolden(frame, shot.name, STORED));
    }
}
