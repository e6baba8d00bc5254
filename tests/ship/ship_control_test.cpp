// Driving: throttle bands and braking, the steering mask and held time,
// pitch limits, pen steering, the hands-off recentring, the pull back after
// a wall contact, the computer driver's targets and unsticking, and a
// computer driver lapping a closed loop.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ship/track_fixture.h"

using namespace stest;

namespace {

class ControlTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        buildLoop(track);
    }
    Ship& racer(D3 where = {0, 0, 0}) {
        Ship& ship = newShip();
        track.place(ship, where);
        ship.maxSpeed = 30;
        ship.acceleration = 0.1f;
        ship.drag = 0.9f;
        ship.pitchRate = ship.yawRate = ship.rollRate = 100;
        ship.pitchStep = ship.yawStep = ship.rollStep = 100;
        return ship;
    }
    TestTrack track{{0, 0, -5}, TUBE_POS_Z};
};

}  // namespace

TEST_F(ControlTest, ThrottleBandsAndBraking) {
    struct Case {
        int32_t isAi, lap, throttle;
        float speed, after;
    } cases[] = {
        {0, 1, 1, 0, 0.3f},           {1, 1, 1, 0, 0.32f},         {1, 2, 1, 0, 0.3f},
        {0, 1, 1, 12, 12.16f},        {1, 1, 1, 12, 12.16f},       {1, 3, 1, 12, 12.14f},
        {1, 2, 1, 12, 12.16f},        {0, 1, 1, 20, 20.1f},        {1, 1, 1, 20, 20.1f},
        {0, 1, 1, 29.95f, 30.05f},    {0, 1, 1, 30, 30},           {0, 1, 0, 5, 5},
        {0, 1, -1, 0.2f, 0},          {0, 1, -1, 20, 19.6f},       {1, 1, -1, 12, 11.36f},
    };
    for (const Case& c : cases) {
        Ship& ship = racer({0, 0, 1});
        ship.isAi = c.isAi;
        ship.lap = c.lap;
        ship.laps = 3;
        ship.throttle = c.throttle;
        ship.speed = c.speed;
        ship.respond();
        EXPECT_NEAR(ship.speed, c.after, 1e-4) << "ai " << c.isAi << " lap " << c.lap << " speed " << c.speed;
    }
    // A nose pointing steeply down gains 0.05 on top.
    Ship& ship = racer({0, 0, 1});
    ship.pitch = 600;
    ship.speed = 20;
    ship.respond();
    EXPECT_NEAR(ship.speed, 20.05f, 1e-4);
}

TEST_F(ControlTest, HeldMaskTurnsTheShipAndItsRoll) {
    Ship& ship = racer({0, 0, 1});
    ship.speed = 10;
    int32_t yaw = ship.yaw;
    for (int32_t held = 0; held < 20; ++held) {
        ship.controlByPlayer(2, 0, 0, held, 0, 0);
        const int32_t n = std::min(held, 13);
        const int32_t step = static_cast<int32_t>(n * 100 * 0.0125 + 50);
        EXPECT_EQ(ship.yawStep, step) << held;
        EXPECT_EQ(ship.yaw, yaw + step) << held;
        EXPECT_LE(ship.roll, 768);
        yaw = ship.yaw;
    }
    EXPECT_EQ(ship.yawStep, static_cast<int32_t>(13 * 100 * 0.0125 + 50));
    EXPECT_EQ(ship.roll, 768);
    // Left turns the other way and rolls back past zero.
    for (int32_t held = 0; held < 20; ++held) ship.controlByPlayer(1, 0, 0, held, 0, 0);
    EXPECT_LT(ship.yaw, yaw);
    EXPECT_EQ(ship.roll, -768);

    // A computer driver's roll grows by five steps while below 768.
    Ship& ai = racer({0, 0, 1});
    ai.isAi = 1;
    ai.rollStep = 100;
    ai.controlFlags = 2;
    ai.respond();
    EXPECT_EQ(ai.roll, 500);
    ai.controlFlags = 2;
    ai.respond();
    EXPECT_EQ(ai.roll, 1000);
    ai.controlFlags = 2;
    ai.respond();
    EXPECT_EQ(ai.roll, 1000);
}

TEST_F(ControlTest, TurningFastCostsTheDragFactor) {
    Ship& ship = racer({0, 0, 1});
    ship.speed = 22;  // above 0.7 x 30
    ship.controlFlags = 2;
    ship.respond();
    EXPECT_FLOAT_EQ(ship.speed, 22 * 0.9f);
    ship.speed = 20;  // below
    ship.controlFlags = 1;
    ship.respond();
    EXPECT_FLOAT_EQ(ship.speed, 20);
    ship.speed = 30;
    ship.controlFlags = 3;  // both flags: both turns and, still fast, both factors
    const int32_t yaw = ship.yaw;
    ship.respond();
    EXPECT_FLOAT_EQ(ship.speed, 30 * 0.9f * 0.9f);
    EXPECT_EQ(ship.yaw, yaw);
}

TEST_F(ControlTest, PitchKeysStopAtTheFlatPieceLimit) {
    Ship& ship = racer({0, 0, 1});
    ship.pitchStep = 100;
    for (int32_t i = 0; i < 10; ++i) {
        ship.controlFlags = 4;
        ship.respond();
    }
    // 125 per press while pitch + 100 stays below 341.
    EXPECT_EQ(ship.pitch, 250);
    for (int32_t i = 0; i < 20; ++i) {
        ship.controlFlags = 8;
        ship.respond();
    }
    EXPECT_EQ(ship.pitch, -250);
}

TEST_F(ControlTest, PenPadSteersByTheSquareOfItsOffset) {
    gameManager.smallView = 1;
    struct Case {
        int32_t penX, penY, invert;
        int32_t yawStep, pitchStep;
    } cases[] = {
        {35, 0, 0, 72, 0},  // 0.72 of the rate at full deflection
        {100, 0, 0, 72, 0},
        {-35, 0, 0, -72, 0},
        {0, 35, 0, 0, -72},
        {0, 35, 1, 0, 72},
        {0, -35, 1, 0, -72},
        {9, 0, 0, 14, 0},  // (0.2 + 2) x 0.2 / 3
    };
    for (const Case& c : cases) {
        gameManager.invertKeysB = c.invert;
        Ship& ship = racer({0, 0, 1});
        ship.speed = 5;
        ship.controlByPlayer(0, 0, 0, 0, c.penX, c.penY);
        EXPECT_EQ(ship.yawStep, c.yawStep) << c.penX << " " << c.penY;
        EXPECT_EQ(ship.pitchStep, c.pitchStep) << c.penX << " " << c.penY;
        EXPECT_EQ(ship.rollStep, 50);
        EXPECT_EQ(ship.pitch, c.pitchStep);
    }
    // On a flat piece the pen moves the pitch only within -511..511.
    gameManager.invertKeysB = 0;
    Ship& ship = racer({0, 0, 1});
    for (int32_t i = 0; i < 20; ++i) ship.controlByPlayer(0, 0, 0, 0, 0, -35);
    EXPECT_EQ(ship.pitch, 504);
}

TEST_F(ControlTest, HandsOffTheNoseSettlesOnAStraightPiecesHeading) {
    Ship& ship = racer({0, 0, 1});
    ship.yaw = 100;
    int32_t last = ship.yaw;
    for (int32_t i = 0; i < 60; ++i) {
        ship.controlByPlayer(0, 0, 0, 0, 0, 0);
        EXPECT_LE(ship.yaw, last);
        EXPECT_GE(ship.yaw, 0);
        last = ship.yaw;
    }
    EXPECT_EQ(ship.yaw, 0);
    // Level 2 switches the recentring off.
    gameManager.level = 2;
    ship.yaw = 100;
    ship.controlByPlayer(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(ship.yaw, 100);
    // The heading of a -x piece is 3072 (or -1024).
    gameManager.level = 1;
    Ship& other = racer();
    other.segment = &track[9];  // the first straight along -x
    other.position = at(25, 0, -15);
    other.yaw = -1000;
    other.controlByPlayer(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(other.yaw, -1001);  // 24 off its heading: a sixteenth of it
}

TEST_F(ControlTest, WallTimersPullThePlayerBackTowardTheCentre) {
    Ship& ship = racer({0, 0, 1});
    ship.position = at(2.9, 0, 3);
    ship.rightVector = {static_cast<int32_t>(std::cos(0.3) * ONE), 0, static_cast<int32_t>(-std::sin(0.3) * ONE)};
    ship.speed = 5;
    ship.move();
    ASSERT_EQ(ship.hit, HIT_WALL);
    ASSERT_EQ(ship.wallTimers[1], 10);
    const double x = ship.position.x / 65536.0;  // on the wall, 2.5 out
    const int32_t yaw = ship.yaw;
    ship.yawStep = 30;
    ship.controlByPlayer(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(ship.wallTimers[1], 9);
    // One sixteenth of the way to the centre line, and one turn back.
    EXPECT_NEAR(ship.position.x / 65536.0, x - x / 16, 0.01);
    EXPECT_LT(ship.yaw, yaw);
    EXPECT_EQ(ship.throttle, 1);
    for (int32_t i = 0; i < 12; ++i) ship.controlByPlayer(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(ship.wallTimers[1], 0);
}

TEST_F(ControlTest, FinishedShipsBrakeToAStop) {
    Ship& ship = racer({0, 0, 1});
    ship.lap = 4;
    ship.laps = 3;
    ship.speed = 2;
    ship.autoThrottle = 1;
    ship.controlByPlayer(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(ship.throttle, -1);
    EXPECT_FLOAT_EQ(ship.speed, 2 - 4 * 0.3f);
    ship.controlByPlayer(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(ship.speed, 0.0f);
    ship.controlByPlayer(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(ship.throttle, 0);
    // While the camera looks at it from ahead it coasts instead.
    ship.speed = 5;
    ship.seenFromAhead = 1;
    ship.controlByPlayer(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(ship.throttle, 0);
    EXPECT_FLOAT_EQ(ship.speed, 5);

    Ship& ai = racer({0, 0, 1});
    ai.isAi = 1;
    ai.lap = 3;
    ai.laps = 3;
    ai.lastLapSpeedFraction = 0.5f;
    ai.speed = 20;
    ai.lastEntryDir = TUBE_POS_Z;
    ai.controlByAi();
    EXPECT_EQ(ai.throttle, 1);  // below the maximum it accelerates anyway
    ai.maxSpeed = 20;
    ai.controlByAi();
    EXPECT_EQ(ai.throttle, -1);
}

TEST_F(ControlTest, ComputerDriverStartsByPickingItsFirstTarget) {
    Ship& ai = racer({0, 0, 1});
    ai.isAi = 1;
    ai.waypointIndex = 0;
    ai.controlFlags = 2;
    gameManager.tickCounter = 40;
    ai.controlByAi();
    EXPECT_EQ(ai.waypointIndex, 1);
    EXPECT_EQ(ai.aiTarget.z, track[0].points[1].z);
    EXPECT_EQ(ai.waypointTick, 40);
    EXPECT_EQ(ai.lastEntryDir, TUBE_POS_Z);
    EXPECT_EQ(ai.controlFlags, 0);
}

TEST_F(ControlTest, ComputerDriverSteersTowardItsTargetOnABend) {
    Ship& ai = racer();
    ai.isAi = 1;
    ai.lastEntryDir = TUBE_POS_Z;
    ai.segment = &track[2];  // the first bend, +z to +x
    ai.position = at(0, 0, 15.5);
    ai.waypointIndex = 2;
    ai.aiTarget = track[2].points[2];  // ahead and to the right
    gameManager.tickCounter = ai.waypointTick = 5;
    ai.controlByAi();
    EXPECT_EQ(ai.controlFlags, 2);
    EXPECT_EQ(ai.loopHeading, TUBE_POS_Z);
    // Facing away to the right of it, it turns left.
    ai.yaw = 1800;
    ai.rightVector = {static_cast<int32_t>(std::cos(1800 * 2 * M_PI / 4096) * ONE), 0,
                      static_cast<int32_t>(-std::sin(1800 * 2 * M_PI / 4096) * ONE)};
    ai.controlByAi();
    EXPECT_EQ(ai.controlFlags, 1);
    // Close to the target it moves on to the next point.
    ai.position = track[2].points[2];
    ai.position.x += ONE;
    ai.controlByAi();
    EXPECT_EQ(ai.waypointIndex, 3);
    EXPECT_EQ(ai.aiTarget.x, track[2].points[3].x);
}

// On a straight piece the driver aims at the piece's end, whatever point
// it has reached: standing on points[1] does not move it on, 2.0 short of
// the end does.
TEST_F(ControlTest, ComputerDriverAimsAtTheEndOfAStraightPiece) {
    struct Case {
        double z;
        int32_t index;
    } cases[] = {{-5 + 10.0 / 3, 1}, {3.0, 2}};
    for (const Case& c : cases) {
        Ship& ai = racer({0, 0, c.z});
        ai.isAi = 1;
        ai.lastEntryDir = TUBE_POS_Z;
        ai.waypointIndex = 1;
        ai.aiTarget = track[0].points[1];
        gameManager.tickCounter = ai.waypointTick = 5;
        ai.controlByAi();
        EXPECT_EQ(ai.waypointIndex, c.index) << c.z;
        const Vec3L want = c.index == 1 ? track[0].points[3] : track[0].points[2];
        EXPECT_EQ(ai.aiTarget.z, want.z) << c.z;
    }
}

TEST_F(ControlTest, StuckComputerDriverJumpsToTheNextPiece) {
    Ship& ai = racer({0, 0, 1});
    ai.isAi = 1;
    ai.lastEntryDir = TUBE_POS_Z;
    ai.speed = 0;
    ai.maxSpeed = 0;  // it cannot move on by itself
    ai.waypointTick = 1000;
    gameManager.tickCounter = 1160;
    ai.controlByAi();
    EXPECT_EQ(ai.segment, &track[0]);
    gameManager.tickCounter = 1161;
    ai.controlByAi();
    EXPECT_EQ(ai.segment, &track[1]);
    EXPECT_EQ(ai.waypointIndex, 1);
    EXPECT_EQ(ai.waypointTick, 1161);
}

// A computer driver with the demo tuning of ship 3, left alone for a long
// race: it never leaves the tube, goes round piece after piece in order and
// counts its laps at the start line.
TEST_F(ControlTest, ComputerDriverLapsAClosedLoopInsideTheTube) {
    for (int32_t mode = 0; mode < 3; ++mode) {
        Ship& ai = newShip();
        ai.load(3, 0, 1);
        track.place(ai, {0, 0, -4}, mode);
        ai.isAi = 1;
        ai.laps = 1000;
        ai.hitSlowFraction = 0.5f;
        ai.lastLapSpeedFraction = 0.85f;
        ai.aiHeightOffset = 0;
        int32_t previous = 0, changes = 0;
        for (int32_t tick = 0; tick < 4000; ++tick) {
            gameManager.tickCounter = tick;
            ai.raceTime = tick;
            ai.controlByAi();
            const int32_t limit = static_cast<int32_t>(ai.radiusScale * 163840.0f);
            // The height keeping may lift it by 1/64 after the motion step.
            ASSERT_LE(offCentre(ai), limit * (mode == 1 ? 3 : 2) / 2 + 0x800) << "mode " << mode << " tick " << tick;
            ai.hitSegmentItem();
            ai.updatePoseAi();
            const int32_t now = ai.segment->index;
            if (now != previous) {
                ASSERT_EQ(now, (previous + 1) % 12) << "mode " << mode << " tick " << tick;
                ++changes;
                previous = now;
            }
        }
        // Round the 143-unit loop at a good pace (the round tube lets it keep
        // more speed than the flat walls), one lap per 12 pieces.
        EXPECT_GE(ai.lap - 1, changes / 12) << mode;
        EXPECT_LE(ai.lap - 1, changes / 12 + 1) << mode;
        EXPECT_GE(ai.lap, mode == 0 ? 15 : 10) << mode;
    }
}

TEST_F(ControlTest, ComputerDriverClimbsOverBarsItIsAboveAndKeepsItsHeight) {
    StaticModel bar;
    bar.position = at(0, 0, 20);
    track[2].item = &bar;  // on the bend after the ship's piece
    track[2].itemType = ITEM_SLUG_BAR;
    struct Case {
        double y;
        int32_t pitch;
    } cases[] = {{-0.3, -204}, {0.3, 204}, {-0.6, 0}, {0.6, 0}};
    for (const Case& c : cases) {
        Ship& ai = racer({0, c.y, 12});
        ai.segment = &track[1];
        ai.isAi = 1;
        ai.lastEntryDir = TUBE_POS_Z;
        ai.speed = 5;
        ai.controlByAi();
        EXPECT_EQ(ai.pitch, c.pitch) << c.y;
    }
    // Pickups ahead are no reason to climb.
    track[2].itemType = ITEM_FUEL;
    Ship& ai = racer({0, -0.3, 12});
    ai.segment = &track[1];
    ai.isAi = 1;
    ai.lastEntryDir = TUBE_POS_Z;
    ai.controlByAi();
    EXPECT_EQ(ai.pitch, 0);

    // Without a bar ahead, after 300 ticks, it drifts toward its height by
    // 1/64 per tick (and back when it passes it).
    track[2].item = nullptr;
    Ship& keeper = racer({0, 0, 12});
    keeper.segment = &track[1];
    keeper.isAi = 1;
    keeper.lastEntryDir = TUBE_POS_Z;
    keeper.aiHeightOffset = ONE / 2;
    keeper.controlByAi();
    EXPECT_EQ(keeper.position.y, 0);  // not yet
    keeper.raceTime = 301;
    keeper.controlByAi();
    EXPECT_EQ(keeper.position.y, 0x400);
    keeper.position.y = ONE / 2 + 0x100;
    keeper.controlByAi();
    EXPECT_EQ(keeper.position.y, ONE / 2 + 0x100 - 0x400);
}
