// The tube walls of the three shapes: where contact starts, how far the
// ship is pushed back, the wall ratio, the heading and pitch responses with
// their exact turns, the roll shake of a contact's first tick, and the
// steer-back of gate pieces.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/ship/track_fixture.h"

using namespace stest;

namespace {

constexpr double STEP = 2 * 3.14159265358979 / 4096;

class WallTest : public ShipTest {
protected:
    // A ship on the second of two straight pieces along +z, on the piece's
    // centre line at z = 15 plus the given offset.
    Ship& onStraight(TestTrack& track, int32_t mode, D3 offset) {
        track.straight();
        track.straight();
        Ship& ship = newShip();
        track.place(ship, D3{0, 0, 15} + offset, mode);
        ship.segment = &track[1];
        ship.maxSpeed = 30;
        ship.speed = 10;
        ship.lastHit = ship.hit = HIT_NONE;
        return ship;
    }
    // A right axis in the flat plane at exactly `want` from the path +z, as
    // the ship measures it.
    static Vec3 rightAt(const Ship& ship, int32_t want) {
        for (int32_t k = 0; k < 200; ++k) {
            const double th = (want + (k % 2 ? 1 : -1) * (k / 2) * 0.05) * STEP;
            const Vec3 v{static_cast<int32_t>(std::sin(th) * ONE), 0, static_cast<int32_t>(std::cos(th) * ONE)};
            int32_t a = -1;
            ship.angleBetween({v.x, 0, v.z}, {0, 0, ONE}, &a, nullptr);
            if (a == want) return v;
        }
        ADD_FAILURE() << "no axis at " << want;
        return {ONE, 0, 0};
    }
};

}  // namespace

TEST_F(WallTest, ShipOnTheCentreLineTouchesNothing) {
    for (int32_t mode = 0; mode < 3; ++mode) {
        TestTrack track({0, 0, 0}, TUBE_POS_Z);
        Ship& ship = onStraight(track, mode, {0, 0, 0});
        ship.wallRatio = 0.5f;
        EXPECT_EQ(ship.move(), HIT_NONE) << mode;
        EXPECT_EQ(ship.position.x, 0);
        EXPECT_EQ(ship.position.y, 0);
        EXPECT_EQ(ship.wallRatio, mode == 0 ? 0.0f : 0.5f) << mode;
        EXPECT_EQ(ship.speed, 10.0f);
    }
}

TEST_F(WallTest, CircularTubePushesBackToTheRadius) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    Ship& ship = onStraight(track, 0, {2.75, 0, 0});
    ship.rightVector = {ONE, 0, 0};  // flying along the path: no turn
    EXPECT_EQ(ship.move(), HIT_WALL);
    EXPECT_NEAR(ship.position.x / 65536.0, 2.5, 0.01);
    EXPECT_NEAR(ship.wallRatio, 1.1f, 0.01f);
    EXPECT_FLOAT_EQ(ship.speed, static_cast<float>(10.0 - 0.1));
    // Above the centre and to the side at once: back onto the circle.
    ship.position = at(2.0, -2.0, 15);
    ship.move();
    EXPECT_NEAR(std::hypot(ship.position.x / 65536.0, ship.position.y / 65536.0), 2.5, 0.02);
    EXPECT_NEAR(ship.position.x / 65536.0, -ship.position.y / 65536.0, 0.01);
}

TEST_F(WallTest, SquareHoldsACornerThatTheDiamondCutsOff) {
    {
        TestTrack track({0, 0, 0}, TUBE_POS_Z);
        Ship& square = onStraight(track, 1, {2.0, -2.0, 0});
        EXPECT_EQ(square.move(), HIT_NONE);
        EXPECT_EQ(square.position.x, units(2.0));
        EXPECT_EQ(square.position.y, units(-2.0));
    }
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    Ship& diamond = onStraight(track, 2, {2.0, -2.0, 0});
    diamond.rightVector = {ONE, 0, 0};
    EXPECT_EQ(diamond.move(), HIT_WALL);
    // Sideways only, until h + v = 2.5.
    EXPECT_NEAR(diamond.position.x / 65536.0, 0.5, 0.02);
    EXPECT_EQ(diamond.position.y, units(-2.0));
    EXPECT_NEAR(diamond.wallRatio, 0.8f, 0.005f);
}

TEST_F(WallTest, SquareCorrectsTheHeightFirstWhenTooHigh) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    Ship& ship = onStraight(track, 1, {0.5, -3.0, 0});
    ship.rightVector = {ONE, 0, 0};
    ship.wallRatio = 0.25f;
    ship.move();
    EXPECT_NEAR(ship.position.y / 65536.0, -2.5, 0.01);
    EXPECT_EQ(ship.position.x, units(0.5));
    EXPECT_EQ(ship.wallRatio, 0.25f);
}

TEST_F(WallTest, LoopsAreWiderLevelWithThePiece) {
    // A bend up out of +x into -y turns in the xy plane (normal axis z).
    TestTrack track({0, 0, 0}, TUBE_POS_X);
    track.straight();
    TubeSegment& loop = track.bend(TUBE_NEG_Y, 10);
    ASSERT_EQ(loop.planeKind, 1);
    Ship& ship = newShip();
    track.place(ship, {10, 0, 0}, 0);
    ship.segment = &loop;
    // The pivot is (10, -10, 0); 2.5 below the start of the arc is still
    // inside a tube of 2.75 when level with the piece along z...
    ship.position = at(10, 2.5, 0);
    EXPECT_EQ(ship.move(), HIT_NONE);
    EXPECT_EQ(ship.position.y, units(2.5));
    // ...and 2.0 off along z it is outside one of 2.25: pushed to 2.25.
    ship.position = at(10, 1.5, 2.0);
    ship.move();
    const double dy = ship.position.y / 65536.0, dz = ship.position.z / 65536.0;
    EXPECT_NEAR(std::hypot(dy, dz), 2.25, 0.02);
    EXPECT_NEAR(ship.wallRatio, 2.5f / 2.25f, 0.01f);
}

TEST_F(WallTest, CircularHeadingResponseTurnsByTheAngleToThePath) {
    struct Case {
        int32_t a1;
        int32_t isAi, flags;
        int32_t turn;  // how much the yaw falls
        int32_t timer;
    } cases[] = {
        {1100, 0, 2, 76, 1}, {1100, 0, 0, 38, 1}, {1100, 1, 2, 38, 1}, {900, 0, 1, -124, 0}, {900, 1, 0, -62, 0},
    };
    for (const Case& c : cases) {
        TestTrack track({0, 0, 0}, TUBE_POS_Z);
        Ship& ship = onStraight(track, 0, {2.6, 0, 0});
        ship.isAi = c.isAi;
        ship.controlFlags = c.flags;
        ship.yaw = 500;
        ship.rightVector = rightAt(ship, c.a1);
        ship.speed = 5;  // too slow for the shake
        EXPECT_EQ(ship.move(), HIT_WALL);
        EXPECT_EQ(ship.yaw, 500 - c.turn) << c.a1 << " ai " << c.isAi << " flags " << c.flags;
        EXPECT_EQ(ship.wallTimers[c.timer], 10);
        EXPECT_EQ(ship.wallTimers[1 - c.timer], 0);
        EXPECT_EQ(ship.roll, 0);
    }
}

// The heading response belongs to the sides of an even or widening tube:
// a contact at the top or bottom (the ship's y outside the band of 0.75 x
// 2.5 around the piece's) or on a narrowing piece is only pushed back.
TEST_F(WallTest, CircularHeadingResponseOnlyOnTheSidesOfATubeThatDoesNotNarrow) {
    struct Case {
        const char* where;
        D3 offset;
        float scaleIn, scaleOut;
        bool turns;
    } cases[] = {
        {"side", {2.6, 0, 0}, 1.0f, 1.0f, true},
        {"top", {0, -2.6, 0}, 1.0f, 1.0f, false},
        {"bottom", {0, 2.6, 0}, 1.0f, 1.0f, false},
        {"high side, inside the band", {1.8, -1.8, 0}, 1.0f, 1.0f, true},
        {"high side, just outside the band", {1.9, -1.9, 0}, 1.0f, 1.0f, false},
        {"low side, just outside the band", {-1.9, 1.9, 0}, 1.0f, 1.0f, false},
        {"side of a narrowing tube", {2.6, 0, 0}, 1.0f, 0.9f, false},
        {"side of a widening tube", {2.6, 0, 0}, 1.0f, 1.2f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        TestTrack track({0, 0, 0}, TUBE_POS_Z);
        Ship& ship = onStraight(track, 0, c.offset);
        // Halfway along the piece the tube has its entry factor: R = 2.5.
        ship.segment->speedScaleIn = c.scaleIn;
        ship.segment->speedScaleOut = c.scaleOut;
        ship.yaw = 500;
        ship.rightVector = rightAt(ship, 1100);
        ship.speed = 5;
        EXPECT_EQ(ship.move(), c.turns ? HIT_WALL : HIT_NONE);
        EXPECT_EQ(ship.yaw, c.turns ? 500 - 38 : 500);
        EXPECT_EQ(ship.wallTimers[1], c.turns ? 10 : 0);
        EXPECT_FLOAT_EQ(ship.speed, c.turns ? static_cast<float>(5 - 0.1) : 5.0f);
        // Either way the ship ends on the wall.
        EXPECT_NEAR(std::hypot(ship.position.x / 65536.0, ship.position.y / 65536.0), 2.5, 0.01);
    }
}

TEST_F(WallTest, RollShakesOnlyOnTheFirstTickOfAContact) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    Ship& ship = onStraight(track, 0, {2.9, 0, 0});
    ship.rightVector = rightAt(ship, 1300);
    ship.speed = 25;  // above half the maximum: a shake
    ship.roll = 10;
    ship.move();
    EXPECT_GT(ship.roll, 10);
    EXPECT_LT(ship.roll, 10 + 2 * 2048);
    // |delta| = 138 is below 204: the player loses a fifth, then the 0.1.
    EXPECT_FLOAT_EQ(ship.speed, static_cast<float>(static_cast<float>(25 * 0.8) - 0.1));
    const int32_t roll = ship.roll;
    const float speed = ship.speed;
    ship.position = at(2.9, 0, 15);
    ship.move();
    EXPECT_EQ(ship.lastHit, HIT_WALL);
    EXPECT_EQ(ship.roll, roll);
    EXPECT_FLOAT_EQ(ship.speed, static_cast<float>(speed - 0.1));
}

TEST_F(WallTest, ComputerDriversTurnTheirPitchOnLoopsByAtLeast256) {
    struct Case {
        int32_t a2, isAi, change;
    } cases[] = {{1100, 1, 256}, {900, 1, -256}, {800, 1, -336}, {1100, 0, 76}, {800, 0, -224}};
    for (const Case& c : cases) {
        TestTrack track({0, 0, 0}, TUBE_POS_X);
        track.straight();
        TubeSegment& loop = track.bend(TUBE_NEG_Y, 10);
        Ship& ship = newShip();
        track.place(ship, {10, 0, 0}, 0);
        ship.segment = &loop;
        ship.isAi = c.isAi;
        ship.speed = 10;
        ship.maxSpeed = 30;
        // The path's tangent where the ship is, then an up axis at a2 from it.
        const D3 spot{10 + 10 * std::sin(0.3), -10 + 10 * std::cos(0.3), 0};
        ship.position = fixed(spot);
        ship.move();
        const double tx = ship.tangent.x / 65536.0, ty = ship.tangent.y / 65536.0;
        bool found = false;
        for (int32_t k = 0; k < 200 && !found; ++k) {
            const double th = (c.a2 + (k % 2 ? 1 : -1) * (k / 2) * 0.05) * STEP;
            const Vec3 up{static_cast<int32_t>((tx * std::cos(th) - ty * std::sin(th)) * ONE),
                          static_cast<int32_t>((tx * std::sin(th) + ty * std::cos(th)) * ONE), 0};
            int32_t a = -1;
            ship.angleBetween({up.x, up.y, 0}, {ship.tangent.x, ship.tangent.y, 0}, &a, nullptr);
            if (a == c.a2) {
                ship.upVector = up;
                found = true;
            }
        }
        ASSERT_TRUE(found);
        // 3.0 out from the arc, level with the piece along z: a contact.
        ship.position = fixed({10 + 13 * std::sin(0.3), -10 + 13 * std::cos(0.3), 0});
        ship.pitch = 100;
        ship.lastHit = ship.hit = HIT_NONE;
        EXPECT_EQ(ship.move(), HIT_WALL) << c.a2;
        EXPECT_EQ(ship.pitch, 100 + c.change) << c.a2 << " ai " << c.isAi;
        EXPECT_EQ(ship.wallTimers[c.a2 > 1024 ? 3 : 2], 10);
        const float kept = static_cast<float>(10 * (c.isAi ? 0.98 : 0.8));
        EXPECT_FLOAT_EQ(ship.speed, static_cast<float>(kept - 0.1));
    }
}

TEST_F(WallTest, SquareAndDiamondTurnBackByAnEighthOfTheAngle) {
    struct Case {
        int32_t mode, a1, turn;
    } cases[] = {{1, 2048, 128}, {1, 1100, 9}, {2, 2048, 128}, {2, 1100, 9}, {1, 900, -15}};
    for (const Case& c : cases) {
        TestTrack track({0, 0, 0}, TUBE_POS_Z);
        Ship& ship = onStraight(track, c.mode, {2.6, 0, 0});
        ship.yaw = 300;
        ship.isAi = 1;  // computer drivers lose the same share
        ship.speed = 20;
        ship.rightVector = rightAt(ship, c.a1);
        EXPECT_EQ(ship.move(), HIT_WALL);
        EXPECT_EQ(ship.yaw, 300 - c.turn) << c.mode << " " << c.a1;
        EXPECT_FLOAT_EQ(ship.speed, static_cast<float>(20 * 0.7));
        EXPECT_TRUE(ship.roll == 4096 || ship.roll == -4096) << ship.roll;
        EXPECT_NEAR(ship.position.x / 65536.0, 2.5, 0.01);
        EXPECT_NEAR(ship.wallRatio, 2.6f / 2.5f, 0.01f);
        // The next tick of the same contact keeps the roll, fast as it is.
        ship.roll = 7;
        ship.speed = 20;
        ship.position.x = units(2.6);
        EXPECT_EQ(ship.move(), HIT_WALL);
        EXPECT_EQ(ship.lastHit, HIT_WALL);
        EXPECT_EQ(ship.roll, 7);
        // A first tick that leaves the ship at 10 or slower does not flip it.
        ship.lastHit = ship.hit = HIT_NONE;
        ship.speed = 14;  // 9.8 after the wall's share
        ship.position.x = units(2.6);
        EXPECT_EQ(ship.move(), HIT_WALL);
        EXPECT_EQ(ship.roll, 7);
    }
}

TEST_F(WallTest, GatePiecesSteerBackInsteadOfTurning) {
    for (int32_t mode : {1, 2}) {
        TestTrack track({0, 0, 0}, TUBE_POS_Z);
        Ship& ship = onStraight(track, mode, {2.6, 0, 0});
        ship.segment->gateKind = 1;
        ship.yaw = 300;
        ship.yawStep = ship.pitchStep = ship.rollStep = 40;
        ship.rightVector = rightAt(ship, 1300);
        ship.move();
        // One response turning left, then (flat piece: the same angle) one
        // pitching up; no slowing from the wall.
        EXPECT_EQ(ship.yaw, 260) << mode;
        EXPECT_EQ(ship.controlFlags, 4) << mode;
        EXPECT_EQ(ship.pitch, 50);  // 5 x 40 / 4, within the flat piece's limit
        EXPECT_GT(ship.speed, 9.9f);
        EXPECT_NEAR(ship.position.x / 65536.0, 2.5, 0.01);
    }
    // In the circular tube a gate piece only pushes back.
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    Ship& ship = onStraight(track, 0, {2.9, 0, 0});
    ship.segment->gateKind = 1;
    ship.yaw = 300;
    ship.rightVector = rightAt(ship, 1300);
    EXPECT_EQ(ship.move(), HIT_NONE);
    EXPECT_EQ(ship.yaw, 300);
    EXPECT_NEAR(ship.position.x / 65536.0, 2.5, 0.01);
}

TEST_F(WallTest, ObstacleAndWallInOneTickReportTheWall) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    Ship& ship = onStraight(track, 0, {0, -0.4, 0});
    StaticModel bar;
    bar.position = at(0, 0, 15);
    ship.segment->item = &bar;
    ship.segment->itemType = ITEM_OBSTACLE;
    ship.hitSlowFraction = 0.5f;  // 10 is below 15: the bar itself does not slow
    EXPECT_EQ(ship.move(), HIT_OBSTACLE);
    EXPECT_FLOAT_EQ(ship.speed, static_cast<float>(10.0 - 0.1));
    // Far to the side and touching the bar: the wall response wins.
    ship.position = at(2.7, -0.4, 15.2);
    ship.rightVector = rightAt(ship, 1100);
    ship.speed = 10;
    EXPECT_EQ(ship.move(), HIT_WALL);
}
