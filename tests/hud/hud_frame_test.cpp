// Whole frames of the HUD over a plain background: both layouts with the
// clock running, a place, the progress bar with three racers, the gauges,
// the turn arrow, a track message and a green flash over the 3D view.
// Compared with the stored frames under tests/golden/hud/ (written only by
// `make golden`).
#include "engine/frame/present_frame.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/frame_capture.h"

namespace {

const std::string STORED = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/hud";

class HudFrame : public htest::HudTest {
protected:
    void SetUp() override {
        for (TubeSegment& s : track) {
            s.travelDir = s.entryDir = TUBE_POS_Z;
            s.length = 20;
        }
        for (int32_t i = 0; i < 3; ++i) {
            track[i].next = &track[i + 1];
            track[i].distance = 20 * (i + 1);
        }
        track[3].distance = 80;
        track[1].travelDir = TUBE_POS_X;  // a right turn ahead
    }
    testsupport::Frame frameOf(int32_t smallView) {
        buildRace(smallView);
        // A plain dark blue ground below everything.
        FadeObject* ground = new FadeObject;
        race->layer->addObject(ground, 0);
        ground->setPosition(0, 0);
        ground->setSize(240, 320);
        ground->setColour(0x18E8);
        ground->setLevel(32);
        race->lapsTabled = 2;
        race->lapDistances[0] = 80;
        race->lapDistances[1] = 160;
        race->checkpointCount = 2;
        race->checkpointDistances[0] = 40;
        race->checkpointDistances[1] = 120;
        for (int32_t i = 0; i < 3; ++i) {
            Ship* s = addRacer();
            s->segment = &track[i];
            s->progress = 0.5f;
            s->lap = 1 + (i == 2);
        }
        Ship* p = race->racers[0];
        race->buildProgressBar();
        race->onGrid = 0;
        race->started = 1;
        p->raceTime = 1920 + 32 * 23 + 14;  // 1:23.43
        p->racePosition = 2;
        p->fuel = 4;
        p->speed = 60;
        gameManager.tickCounter = 4;
        race->updateHudStatus();
        race->updateHud();
        race->updateTurnArrow();
        race->showTrackMessage(race->messageSprite, "", "TUNNEL", 90, smallView ? 170 : 210);
        race->startFlash(0x07E0, 96);
        for (int32_t i = 0; i < 8; ++i) race->fadeFlash();
        presentFrame();
        return testsupport::captureScreen();
    }
    TubeSegment track[4];
};

TEST_F(HudFrame, SmallView) {
    const testsupport::Frame frame = frameOf(1);
    // The top panel covers row 0; the ground shows in the middle.
    EXPECT_NE(frame.at(120, 2), 0x18E8);
    EXPECT_TRUE(testsupport::matchesGolden(frame, "hud_small_view", STORED));
}

TEST_F(HudFrame, LargeView) {
    const testsupport::Frame frame = frameOf(0);
    EXPECT_TRUE(testsupport::matchesGolden(frame, "hud_large_view", STORED));
}

}  // namespace
