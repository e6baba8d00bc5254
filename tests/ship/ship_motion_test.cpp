// Motion through the tube: the centre line on straight, bent and branching
// pieces, the radius ramp, the angle between vectors, obstacle bars, item
// tests, and moving from piece to piece along a chain built in the test.
#include <gtest/gtest.h>

#include <vector>

#include "game/world/game_scene.h"
#include "tests/ship/track_fixture.h"

using namespace stest;

namespace {

class MotionTest : public ShipTest {
protected:
    Ship& shipOn(TestTrack& track, D3 where, int32_t mode = 0) {
        Ship& ship = newShip();
        track.place(ship, where, mode);
        ship.maxSpeed = 30;
        ship.hitSlowFraction = 0.5f;
        return ship;
    }
};

}  // namespace

TEST_F(MotionTest, StraightPieceCentreLineKeepsTheShipsPlaceAlongIt) {
    TestTrack track({2, -1, 0}, TUBE_POS_Z);
    track.straight();
    track.straight();
    Ship& ship = shipOn(track, {2, -1, 4});
    ship.segment = &track[1];
    ship.position = at(2, -1, 14);
    EXPECT_EQ(ship.move(), HIT_NONE);
    EXPECT_EQ(ship.centrePoint.x, ship.position.x);
    EXPECT_EQ(ship.centrePoint.y, ship.position.y);
    EXPECT_EQ(ship.centrePoint.z, ship.position.z);
    EXPECT_EQ(offCentre(ship), 0);
    EXPECT_EQ(ship.tangent.z, ONE);
    EXPECT_EQ(ship.onCurve, 0);
    EXPECT_EQ(ship.pathKind, 1);
    EXPECT_EQ(ship.entryDir, TUBE_POS_Z);
    EXPECT_EQ(ship.wallRatio, 0.0f);

    // Off to the side and below: the centre takes the origin's x and y.
    ship.position = at(3, 0, 16);
    ship.move();
    EXPECT_EQ(ship.centrePoint.x, units(2));
    EXPECT_EQ(ship.centrePoint.y, units(-1));
    EXPECT_EQ(ship.centrePoint.z, units(16));
}

TEST_F(MotionTest, RadiusFactorRampsOverTheFirstFiveUnits) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    track.straight();
    TubeSegment& s = track.straight(10);
    s.speedScaleIn = 1.0f;
    s.speedScaleOut = 0.5f;
    Ship& ship = shipOn(track, {0, 0, 0});
    ship.segment = &s;
    struct Case {
        double z;
        float scale;
    } cases[] = {{10, 1.0f}, {12.5, 0.75f}, {11, 0.9f}, {15, 1.0f}, {18, 1.0f}, {9.5, 1.0f}};
    for (const Case& c : cases) {
        ship.position = at(0, 0, c.z);
        ship.move();
        EXPECT_NEAR(ship.radiusScale, c.scale, 1e-6) << c.z;
        EXPECT_EQ(ship.lastMoveSegment, &s);
    }
    // Equal factors are taken as they are, wherever the ship is.
    s.speedScaleOut = 1.0f;
    ship.position = at(0, 0, 12.5);
    ship.move();
    EXPECT_EQ(ship.radiusScale, 1.0f);
}

TEST_F(MotionTest, BendCentreLiesOnTheArcAndTheTangentFollowsTheEntry) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    track.straight();
    TubeSegment& bend = track.bend(TUBE_POS_X, 10);
    // The pivot sits at (10, 0, 10); a ship 8 from it on the ray at 45 degrees.
    const double c = 8 / std::sqrt(2.0);
    Ship& ship = shipOn(track, {0, 0, 0});
    ship.segment = &bend;
    ship.position = at(10 - c, 0, 10 + c);
    ship.move();
    EXPECT_EQ(ship.onCurve, 1);
    const double r = 10 / std::sqrt(2.0);
    EXPECT_NEAR(ship.centrePoint.x / 65536.0, 10 - r, 2e-4);
    EXPECT_NEAR(ship.centrePoint.z / 65536.0, 10 + r, 2e-4);
    EXPECT_EQ(ship.centrePoint.y, 0);
    // Tangent toward +x and +z alike (the turn from +z to +x).
    EXPECT_NEAR(ship.tangent.x / 65536.0, std::sqrt(0.5), 1e-3);
    EXPECT_NEAR(ship.tangent.z / 65536.0, std::sqrt(0.5), 1e-3);
    EXPECT_EQ(ship.tangent.y, 0);
    // 2.0 inside the arc is within the tube: no contact.
    EXPECT_EQ(ship.hit, HIT_NONE);
    EXPECT_NEAR(ship.wallRatio, 0.8f, 1e-3);

    // Height is measured in the bend's plane: a ship above the arc gets the
    // centre point at the origin's height.
    ship.position = at(10 - c, -1, 10 + c);
    ship.move();
    EXPECT_EQ(ship.centrePoint.y, 0);
    // A ship on the pivot itself still gets a centre point.
    ship.position = bend.points[0];
    ship.move();
    EXPECT_EQ(ship.onCurve, 1);
}

TEST_F(MotionTest, BranchPieceTakesTheNearerOfItsTwoPaths) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    track.straight();
    TubeSegment& fork = track.straight();
    TestTrack side({0, 0, 10}, TUBE_POS_Z);
    TubeSegment& arm = side.bend(TUBE_POS_X, 10);
    // The fork runs on along +z and also bends off to +x around (10, 0, 10).
    fork.branch = &arm;
    fork.branchDir = TUBE_POS_X;
    fork.points[0] = arm.points[0];
    fork.points[4] = arm.points[3];
    Ship& ship = shipOn(track, {0, 0, 0});
    ship.segment = &fork;

    ship.position = at(-0.5, 0, 16);  // close to the straight line x = 0
    ship.move();
    EXPECT_EQ(ship.pathKind, 2);
    EXPECT_EQ(ship.onCurve, 0);
    EXPECT_EQ(ship.entryDir, TUBE_POS_Z);

    ship.position = at(2.5, 0, 16);  // nearer the arc
    ship.move();
    EXPECT_EQ(ship.pathKind, 1);
    EXPECT_EQ(ship.onCurve, 1);

    // Where both paths meet (the piece origin) the bend wins.
    ship.position = at(0, 0, 10);
    ship.move();
    EXPECT_EQ(ship.pathKind, 1);
    EXPECT_EQ(ship.onCurve, 1);
}

TEST_F(MotionTest, AngleBetweenVectors) {
    Ship& ship = newShip();
    struct Case {
        Vec3L a, b;
        int32_t angle, cosine;
    } cases[] = {
        {{ONE, 0, 0}, {0, 0, ONE}, 1024, 0},
        {{ONE, 0, 0}, {-ONE, 0, 0}, 2048, -ONE},
        {{3 * ONE, 0, 0}, {ONE, 0, 0}, 0, ONE},
        {{ONE, 0, ONE}, {0, 0, 5 * ONE}, 512, 46340},
    };
    for (const Case& c : cases) {
        int32_t angle = -1, cosine = -1;
        ASSERT_EQ(ship.angleBetween(c.a, c.b, &angle, &cosine), 1);
        EXPECT_NEAR(angle, c.angle, 1) << c.angle;
        EXPECT_NEAR(cosine, c.cosine, 2) << c.angle;
    }
    int32_t angle = 77, cosine = 88;
    EXPECT_EQ(ship.angleBetween({0, 0, 0}, {ONE, 0, 0}, &angle, &cosine), 0);
    EXPECT_EQ(ship.angleBetween({ONE, 0, 0}, {0, 0, 0}, &angle, &cosine), 0);
    EXPECT_EQ(angle, 77);
    EXPECT_EQ(cosine, 88);
}

TEST_F(MotionTest, ObstacleBarPushesTheShipOffAndTipsItsNose) {
    struct Case {
        int32_t mode, travel;
        int32_t hit;
        double slow;
        int32_t rollA, rollB;
    } cases[] = {
        {0, TUBE_POS_Z, HIT_OBSTACLE, 0.9, 2048, -2048},
        {0, TUBE_POS_X, HIT_OBSTACLE, 0.8, 0, -2048},
        {1, TUBE_POS_Z, HIT_WALL, 0.7, 4096, -4096},
        {2, TUBE_POS_X, HIT_WALL, 0.7, 4096, -4096},
    };
    for (const Case& c : cases) {
        TestTrack track({0, 0, 0}, c.travel);
        track.straight();
        TubeSegment& s = track.straight();
        StaticModel bar;
        const D3 middle = D3{0, 0, 0} + unitOf(c.travel) * 15;
        bar.position = fixed(middle);
        s.item = &bar;
        s.itemType = ITEM_OBSTACLE;
        Ship& ship = shipOn(track, {0, 0, 0}, c.mode);
        ship.segment = &s;
        ship.position = fixed(middle + D3{0, -0.4, 0});  // 0.4 above the bar's centre
        ship.speed = 20;
        ship.poseRoll = 5;
        EXPECT_EQ(ship.move(), c.hit) << c.mode << " " << c.travel;
        // One unit off the bar, as near as the table square root gets.
        EXPECT_NEAR(static_cast<double>(ship.position.y), static_cast<double>(bar.position.y - ONE), 16);
        EXPECT_EQ(ship.pitch, -170);
        EXPECT_TRUE(ship.roll == c.rollA || ship.roll == c.rollB) << ship.roll;
        EXPECT_EQ(ship.poseRoll, c.mode == 0 ? ship.roll : 5);
        const float slowed = static_cast<float>(20.0f * c.slow);
        EXPECT_FLOAT_EQ(ship.speed, c.mode == 0 ? static_cast<float>(slowed - 0.1) : slowed);

        // Level with the bar and slow: pushed along the tube, nose down,
        // speed kept by the bar (mode 0 still takes its 0.1 for the hit).
        ship.position = fixed(middle + unitOf(c.travel) * -0.6);
        ship.speed = 10;
        ship.move();
        EXPECT_EQ(ship.pitch, 170);
        const Vec3L expected = fixed(middle + unitOf(c.travel) * -1.0);
        EXPECT_NEAR(static_cast<double>(ship.position.x), static_cast<double>(expected.x), 16);
        EXPECT_NEAR(static_cast<double>(ship.position.z), static_cast<double>(expected.z), 16);
        EXPECT_FLOAT_EQ(ship.speed, c.mode == 0 ? static_cast<float>(10.0 - 0.1) : 10.0f);

        // A bar more than 1.0 away is not touched.
        ship.position = fixed(middle + unitOf(c.travel) * -1.5);
        EXPECT_EQ(ship.move(), HIT_NONE);
    }
}

TEST_F(MotionTest, ItemTestPerKind) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    TubeSegment& s = track.straight();
    Ship& ship = shipOn(track, {0, 0, 5});

    EXPECT_EQ(ship.hitSegmentItem(), 0);  // no item

    // A chain of three pickups: touching any of them counts.
    StaticModel pickups[3];
    for (int i = 0; i < 3; ++i) {
        pickups[i].position = at(0, 0, 2 + 3 * i);
        if (i < 2) pickups[i].child = &pickups[i + 1];
    }
    s.item = &pickups[0];
    s.itemType = ITEM_FUEL;
    ship.position = at(0, 1.4, 8);
    EXPECT_EQ(ship.hitSegmentItem(), 1);
    EXPECT_EQ(ship.itemHit, 0);
    ship.position = at(0, 1.6, 5);
    EXPECT_EQ(ship.hitSegmentItem(), 0);

    s.itemType = ITEM_SIGN;
    ship.position = pickups[0].position;
    EXPECT_EQ(ship.hitSegmentItem(), 0);

    // Bars are tested against their mesh: the demo crate, 2 units a side.
    StaticModel crate;
    crate.setModels("cube.g3d", nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0);
    crate.position = at(0, 0, 5);
    matIdentity(crate.orientation);
    s.item = &crate;
    for (int32_t type : {ITEM_SLUG_BAR, ITEM_SPEED_BAR, ITEM_OBSTACLE}) {
        s.itemType = type;
        ship.position = at(0.5, -0.5, 5.5);
        EXPECT_EQ(ship.hitSegmentItem(), 1) << type;
        EXPECT_EQ(ship.itemHit, 1);
        ship.position = at(0, 0, 6.5);
        EXPECT_EQ(ship.hitSegmentItem(), 0) << type;
        EXPECT_EQ(ship.itemHit, 0);
    }
}

TEST_F(MotionTest, PassingAnExitMovesToTheNextPiece) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    track.straight();
    TubeSegment& second = track.straight();
    TubeSegment& third = track.bend(TUBE_POS_X);
    third.checkpointNumber = 1;
    Ship& ship = shipOn(track, {0, 0, 9});
    ship.wallHits = 2;
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &track[0]);
    EXPECT_EQ(ship.wallHits, 2);

    ship.position = at(0, 0, 10.01);
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &second);
    EXPECT_EQ(ship.wallHits, 0);
    EXPECT_EQ(ship.previousSegment, &track[0]);

    // The checkpoint counts on the call after the ship entered its piece.
    ship.position = at(0, 0, 20.5);
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &third);
    EXPECT_EQ(ship.checkpoints, 0);
    ship.trackSegment();
    EXPECT_EQ(ship.checkpoints, 1);
    EXPECT_EQ(ship.previousCheckpoints, 0);
    ship.trackSegment();
    EXPECT_EQ(ship.checkpoints, 1);

    // The player goes back through the entry; a computer driver does not.
    ship.position = at(0, 0, 19);
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &second);
    ship.isAi = 1;
    ship.position = at(0, 0, 9);
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &second);

    // A computer driver entering a piece aims at its point 1.
    gameManager.tickCounter = 321;
    ship.position = at(0, 0, 20.5);
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &third);
    EXPECT_EQ(ship.waypointIndex, 1);
    EXPECT_EQ(ship.waypointTick, 321);
    EXPECT_EQ(ship.aiTarget.x, third.points[1].x);
    EXPECT_EQ(ship.aiTarget.z, third.points[1].z);
}

TEST_F(MotionTest, BranchExitAndBranchTargets) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    track.straight();
    TubeSegment& fork = track.straight();
    TestTrack side({0, 0, 10}, TUBE_POS_Z);
    TubeSegment& arm = side.bend(TUBE_POS_X, 10);
    arm.previous = &fork;
    fork.branch = &arm;
    fork.branchDir = TUBE_POS_X;
    fork.points[4] = arm.points[0];
    fork.points[4].x = units(5);

    // Out through the branch exit, then back into the fork through it.
    Ship& ship = shipOn(track, {0, 0, 0});
    ship.segment = &fork;
    ship.position = at(5.5, 0, 15);
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &arm);
    ship.position = at(4.5, 0, 15);
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &fork);

    // A computer driver entering a fork aims at point 1 or, when the
    // generator's next number is odd, at the branch exit's point 4.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        Ship& ai = shipOn(track, {0, 0, 10.5});
        ai.isAi = 1;
        plat::seedRandom(seed);
        const bool odd = plat::random() & 1;
        plat::seedRandom(seed);
        ai.trackSegment();
        ASSERT_EQ(ai.segment, &fork);
        EXPECT_EQ(ai.waypointIndex, odd ? 4 : 1) << seed;
        EXPECT_EQ(ai.aiTarget.x, fork.points[odd ? 4 : 1].x) << seed;
    }
}

TEST_F(MotionTest, ExitWithoutSuccessorKeepsTheShipInItsPiece) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    track.straight();
    TubeSegment& last = track.straight();
    Ship& ship = shipOn(track, {0, 0, 25});
    ship.segment = &last;
    ship.wallHits = 2;
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &last);
    EXPECT_EQ(ship.wallHits, 2);
    // The first piece of an open chain has no predecessor either.
    ship.segment = &track[0];
    ship.position = at(0, 0, -3);
    ship.trackSegment();
    EXPECT_EQ(ship.segment, &track[0]);
    // Its path runs along the direction it was entered in.
    track[0].entryDir = TUBE_POS_Z;
    ship.entryDir = TUBE_NEG_X;
    ship.position = at(1, 0, 3);
    EXPECT_EQ(ship.move(), HIT_NONE);
    EXPECT_EQ(ship.entryDir, TUBE_POS_Z);
    EXPECT_EQ(ship.centrePoint.x, 0);
    EXPECT_EQ(ship.centrePoint.z, units(3));
}

// A ship thrown against the wall and then flown along a chain of straights
// and a bend by a simple pilot pressing the turn keys toward the path: the
// walls keep it in the tube and report the contacts, and the ship passes
// from piece to piece in order.
TEST_F(MotionTest, ShipFlyingThroughAChainStaysInsideTheTube) {
    TestTrack track({0, 0, 0}, TUBE_POS_Z);
    track.straight();
    track.straight();
    track.bend(TUBE_POS_X);
    track.straight();
    track.straight();
    for (int32_t mode = 0; mode < 3; ++mode) {
        Ship& ship = shipOn(track, {1.8, 0.3, 1}, mode);
        ship.yaw = 300;  // heading for the right-hand wall
        ship.speed = 40;
        ship.maxSpeed = 60;
        ship.drag = 0.99f;
        ship.acceleration = 0.2f;
        ship.autoThrottle = 1;
        ship.pitchRate = ship.yawRate = ship.rollRate = 80;
        std::vector<int32_t> visited{0};
        int32_t walls = 0, held = 0, lastMask = 0;
        for (int32_t tick = 0; tick < 300 && ship.segment != &track[4]; ++tick) {
            // Aim along the path, leaning toward its centre line.
            Vec3L aim = ship.tangent;
            if (tick > 0) {
                aim.x += (ship.centrePoint.x - ship.position.x) / 2;
                aim.z += (ship.centrePoint.z - ship.position.z) / 2;
            }
            int32_t a1 = 1024;
            ship.angleBetween({ship.rightVector.x, 0, ship.rightVector.z}, {aim.x, 0, aim.z}, &a1, nullptr);
            const int32_t mask = tick < 3 ? 0 : a1 > 1024 + 24 ? 1 : a1 < 1024 - 24 ? 2 : 0;
            held = mask == lastMask ? held + 1 : 0;
            lastMask = mask;
            ship.controlByPlayer(mask, 0, 0, held, 0, 0);
            if (ship.hit == HIT_WALL) ++walls;
            if (ship.segment->index != visited.back()) visited.push_back(ship.segment->index);
            // Right after the motion step the ship is within the tube.
            const int32_t limit = static_cast<int32_t>(ship.radiusScale * 163840.0f);
            const Vec3L o = subL(ship.centrePoint, ship.position);
            const int32_t h = low32(length64({o.x, 0, o.z})), v = low32(length64({0, o.y, 0}));
            const bool inside = mode == 0   ? offCentre(ship) <= limit + 8
                                : mode == 1 ? h <= limit + 8 && v <= limit + 8
                                            : h + v <= limit + 16;
            EXPECT_TRUE(inside) << "mode " << mode << " tick " << tick << " h " << h << " v " << v;
            ship.updatePosePlayer();
        }
        EXPECT_EQ(visited, (std::vector<int32_t>{0, 1, 2, 3, 4})) << "mode " << mode;
        EXPECT_GT(walls, 0) << "mode " << mode;
        EXPECT_GT(ship.speed, 20.0f) << "mode " << mode;
    }
}

// The yaw's offset from a direction's heading lies within a half turn
// whatever turn the yaw is on: the computer drivers' yaws are not wrapped.
TEST(HeadingOffset, IsTheSignedDistanceFromTheHeading) {
    struct Case {
        int32_t yaw, direction, offset;
    } cases[] = {
        {40, TUBE_POS_Z, 40},    {-40, TUBE_POS_Z, -40},     {1000, TUBE_POS_X, -24},
        {2048, TUBE_NEG_Z, 0},   {3072, TUBE_NEG_X, 0},      {0, TUBE_NEG_Z, -2048},
        {4096 + 40, TUBE_POS_Z, 40}, {-8192 + 40, TUBE_POS_Z, 40}, {-9000, TUBE_NEG_X, 216},
        {100, TUBE_NEG_Y, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(headingOff(c.yaw, c.direction), c.offset) << c.yaw << " " << c.direction;
}
