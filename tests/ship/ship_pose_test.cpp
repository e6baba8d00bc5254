// The pose at the end of a tick: smoothed angles, roll decay, heading
// alignment, nose settling, climb and drift, the drawn orientation and the
// axes, the move by the velocity with a boost, laps at the start line; and
// a ghost replaying a recorded run.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/ship/track_fixture.h"

using namespace stest;

namespace {

class PoseTest : public ShipTest {
protected:
    void SetUp() override {
        ShipTest::SetUp();
        buildLoop(track);
    }
    Ship& racer(D3 where, int32_t piece = 0) {
        Ship& ship = newShip();
        track.place(ship, where);
        ship.segment = &track[piece];
        return ship;
    }
    TestTrack track{{0, 0, -5}, TUBE_POS_Z};
};

}  // namespace

TEST_F(PoseTest, ComputerDriversDrawnAnglesLagItsFlightAngles) {
    Ship& ai = racer({5, 0, 20}, 2);  // on a bend: no heading alignment, no sway
    ai.isAi = 1;
    ai.yaw = 1000;
    ai.pitch = 400;
    ai.roll = 1000;
    ai.updatePoseAi();
    EXPECT_EQ(ai.poseYaw, 125);
    EXPECT_EQ(ai.posePitch, 100);
    EXPECT_EQ(ai.poseRoll, 125);
    EXPECT_EQ(ai.roll, 984);
    EXPECT_EQ(ai.yaw, 1000);
    ai.updatePoseAi();
    EXPECT_EQ(ai.poseYaw, 234);
    EXPECT_EQ(ai.posePitch, (400 + 300) / 4);
    EXPECT_EQ(ai.hoverOffset, 0);
    Mat3 drawn;
    yawPitchRoll(drawn, ai.poseYaw, ai.posePitch, ai.poseRoll);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ai.orientation.m[i], drawn.m[i]);
    // A large roll is clamped; the flat piece caps the pitch.
    ai.roll = 3000;
    ai.pitch = 900;
    ai.updatePoseAi();
    EXPECT_EQ(ai.roll, 1024);
    EXPECT_EQ(ai.pitch, 682);
}

TEST_F(PoseTest, PlayersAnglesAreDrawnAsFlownAndItsRollFadesByATenth) {
    Ship& ship = racer({0, 0, 1});
    ship.yaw = 30;
    ship.roll = 1000;
    const int32_t rolls[] = {900, 810, 729};
    for (int32_t expected : rolls) {
        ship.updatePosePlayer();
        EXPECT_EQ(ship.roll, expected);
        EXPECT_EQ(ship.poseRoll, expected);
        EXPECT_EQ(ship.poseYaw, ship.yaw);
    }
    // The nose settles by a quarter per tick unless a pitch key is held.
    ship.pitch = 100;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.pitch, 75);
    ship.pitch = 5;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.pitch, 4);
    ship.pitch = 3;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.pitch, 0);
    ship.pitch = 100;
    ship.controlFlags = 4;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.pitch, 100);
}

TEST_F(PoseTest, ComputerDriversHeadingOnAStraightAlternatesAroundTheHeading) {
    Ship& ai = racer({0, 0, 1});
    ai.isAi = 1;
    ai.yaw = 40;
    ai.updatePoseAi();
    EXPECT_EQ(ai.yaw, 37);
    ai.yaw = 10;
    ai.updatePoseAi();
    EXPECT_EQ(ai.yaw, -1);
    ai.updatePoseAi();
    EXPECT_EQ(ai.yaw, 1);
    // On a straight the sway offsets the heading it is drawn with.
    for (int32_t i = 0; i < 40; ++i) ai.updatePoseAi();
    EXPECT_NE(ai.hoverOffset, 0);
    EXPECT_LE(std::abs(ai.hoverOffset), 16);
}

TEST_F(PoseTest, AxesAndVelocityFollowTheAngles) {
    Ship& ship = racer({0, 0, 1});
    ship.yaw = 1024;  // flying along +x
    ship.speed = 50;
    ship.segment = &track[3];  // a straight along +x
    ship.position = at(15, 0, 25);
    ship.updatePosePlayer();
    EXPECT_NEAR(ship.forwardVector.x, ONE, 2);
    EXPECT_NEAR(ship.forwardVector.z, 0, 2);
    EXPECT_NEAR(ship.rightVector.z, -ONE, 2);
    EXPECT_NEAR(ship.upVector.y, -ONE, 2);
    EXPECT_EQ(ship.velocity.x, static_cast<int32_t>(static_cast<float>(ship.forwardVector.x) * 50.0f * 0.01f));
    EXPECT_EQ(ship.position.x, units(15) + ship.velocity.x);
}

TEST_F(PoseTest, BoostAddsItsFadingSpeed) {
    Ship& ship = racer({0, 0, 1});
    ship.speed = 10;
    ship.boostTicks = 96;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.boostTicks, 95);
    EXPECT_FLOAT_EQ(ship.boostSpeed, 28.5f);
    EXPECT_EQ(ship.velocity.z, static_cast<int32_t>(static_cast<float>(ship.forwardVector.z) * 38.5f * 0.01f));
    for (int32_t i = 0; i < 95; ++i) ship.updatePosePlayer();
    EXPECT_EQ(ship.boostTicks, 0);
    EXPECT_EQ(ship.boostSpeed, 0.0f);
    EXPECT_EQ(ship.velocity.z, static_cast<int32_t>(static_cast<float>(ship.forwardVector.z) * 10.0f * 0.01f));
}

TEST_F(PoseTest, DriftMovesThePlayerOnlyBelowThreeWallHits) {
    track[0].drift = {6000, 0, 0};
    for (int32_t hits : {0, 2, 3, 7}) {
        Ship& ship = racer({0, 0, 1});
        ship.wallHits = hits;
        ship.updatePosePlayer();
        EXPECT_EQ(ship.driftVelocity.x, 3000);
        EXPECT_EQ(ship.position.x, hits < 3 ? 3000 : 0) << hits;
        ship.updatePosePlayer();
        EXPECT_EQ(ship.driftVelocity.x, 4500);
    }
    Ship& ai = racer({0, 0, 1});
    ai.isAi = 1;
    ai.wallHits = 5;
    ai.updatePoseAi();
    EXPECT_EQ(ai.position.x, 3000);
}

TEST_F(PoseTest, ClimbingShipsNoseDownWhileHandsOff) {
    Ship& ship = racer({0, 0, 1});
    ship.climb = 1;
    ship.pitchStep = 40;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.pitch, 10);
    ship.position.y = units(1.3);  // already 1.25 below the piece
    ship.pitch = 0;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.pitch, 0);
}

TEST_F(PoseTest, VerticalPiecesAlignTheHeadingAndTurnThePitchAboutTheirAxis) {
    TestTrack climb({0, 0, 0}, TUBE_POS_X);
    climb.straight();
    TubeSegment& loop = climb.bend(TUBE_NEG_Y);
    TubeSegment& shaft = climb.straight();
    ASSERT_EQ(loop.planeKind, 1);
    ASSERT_EQ(shaft.planeKind, 1);
    Ship& ship = newShip();
    climb.place(ship, {12, -1, 0});
    ship.segment = &loop;
    ship.yaw = 1024 + 80;  // 80 right of +x
    ship.pitch = -300;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.loopHeading, TUBE_POS_X);
    EXPECT_EQ(ship.headingOffset, 80);
    EXPECT_EQ(ship.yaw, 1024 + 70);
    Mat3 rp, ry, rz, yz, expected;
    rotZ(rp, static_cast<uint32_t>(-300));
    rotY(ry, static_cast<uint32_t>(1024 + 70));
    rotZ(rz, static_cast<uint32_t>(ship.roll));
    matMul(yz, rz, ry);
    matMul(expected, yz, rp);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(ship.orientation.m[i], expected.m[i]);
    // Steering keys hold the yaw.
    ship.controlFlags = 1;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.yaw, 1024 + 70);

    // Straight up the shaft the nose turns toward the vertical.
    ship.controlFlags = 0;
    ship.segment = &shaft;
    ship.pitch = -100;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.pitch, -100 + ((-1024 + 100) >> 2));
    ship.pitch = 200;
    ship.updatePosePlayer();
    EXPECT_EQ(ship.pitch, 200 + ((1024 - 200) >> 2));

    // A computer driver aligns with a sixteenth.
    Ship& ai = newShip();
    climb.place(ai, {12, -1, 0});
    ai.isAi = 1;
    ai.segment = &loop;
    ai.yaw = 1024 + 80;
    ai.updatePoseAi();
    EXPECT_EQ(ai.yaw, 1024 + 75);
}

TEST_F(PoseTest, LapsCountWhereTheShipCrossesTheStartLineInsideTheGate) {
    struct Case {
        D3 where;
        int32_t yaw, lap, laps;
        int32_t lapAfter, checkpointsAfter;
        double lastZ = 9;  // where the previous tick left the ship; 9: where it is
    } cases[] = {
        {{0, 0, -0.05}, 0, 1, 3, 2, 1},     // forward
        {{4.9, -4.9, -0.05}, 0, 1, 3, 2, 1},  // inside the gate's corner
        {{5.01, 0, -0.05}, 0, 1, 3, 1, 0},  // just outside the gate
        {{0, 0, -0.5}, 0, 1, 3, 1, 0},      // not reaching the line
        {{0, 0, 0}, 0, 1, 3, 1, 0},         // on the line: nothing
        {{0, 0, 0.05}, 2048, 2, 3, 1, 0},   // backward
        {{0, 0, -0.05}, 0, 3, 3, 4, 0},     // the finishing crossing adds no checkpoint
        // Pushed back behind the line after crossing it: the lap was counted.
        {{0, 0, -0.01}, 0, 2, 3, 2, 0, 0.02},
        // Pushed over the line, then moving on: that is the crossing.
        {{0, 0, 0.02}, 0, 1, 3, 2, 1, -0.03},
    };
    for (int32_t ai = 0; ai < 2; ++ai) {
        for (const Case& c : cases) {
            Ship& ship = racer(c.where);
            ship.lineZ = c.lastZ == 9 ? ship.position.z : at(0, 0, c.lastZ).z;
            ship.isAi = ai;
            ship.yaw = c.yaw;
            ship.speed = 10;  // 0.1 per tick
            ship.lap = c.lap;
            ship.laps = c.laps;
            gameManager.tickCounter = 77;
            if (ai)
                ship.updatePoseAi();
            else
                ship.updatePosePlayer();
            EXPECT_EQ(ship.lap, c.lapAfter) << "ai " << ai << " z " << c.where.z << " x " << c.where.x;
            EXPECT_EQ(ship.checkpoints, c.checkpointsAfter) << "ai " << ai << " z " << c.where.z;
            if (c.lapAfter > c.lap) {
                EXPECT_EQ(ship.lapTick, 77);
            }
        }
    }
}

TEST_F(PoseTest, GhostCountsItsLapsFromItsSamples) {
    Ship& ghost = racer({0, 0, -4});
    ghost.allocGhost();
    ghost.laps = 3;
    // Three samples, the line crossed between the second and the third.
    const double zs[] = {-0.9, -0.3, 0.2};
    for (double z : zs) {
        ghost.position = at(0, 0, z);
        ghost.lap = 2;
        ghost.recordGhostSample();
    }
    ghost.lap = 0;
    ghost.playGhost(0);
    EXPECT_EQ(ghost.lap, 2);  // dz is 0 at the start
    ghost.playGhost(15);      // z = -0.3 + 7/8 of 0.5 = 0.1375, dz = 0.6 from sample 0 to 1
    EXPECT_EQ(ghost.lap, 2);
    ghost.playGhost(16);  // at sample 2, z = 0.2: already past the line
    EXPECT_EQ(ghost.lap, 2);
    // From just before the line with a step that carries it over.
    ghost.ghostSamples[1].z = static_cast<int32_t>(units(-0.05));
    ghost.ghostSamples[2].z = static_cast<int32_t>(units(0.3));
    ghost.playGhost(8);  // at sample 1 the step is sample 1's own z: it stays short
    EXPECT_EQ(ghost.lap, 2);
    ghost.playGhost(9);  // z still below 0, dz = sample 1 - sample 0 = 0.85
    EXPECT_EQ(ghost.lap, 3);
    // The new lap is not below the laps: no checkpoint for it.
    EXPECT_EQ(ghost.checkpoints, 0);
    ghost.laps = 5;
    ghost.playGhost(9);
    EXPECT_EQ(ghost.lap, 3);
    EXPECT_EQ(ghost.checkpoints, 1);
}

// A computer driver's run recorded every 8 ticks, written to the pilot's
// folder and read back into a ghost: replayed tick by tick it is where the
// racer was at every sample, in the same piece, on the same lap.
TEST_F(PoseTest, GhostReplaysARecordedRun) {
    put("timetrial/Login_1/.keep", "");
    gameManager.activeProfile = 0;
    copyName(gameManager.profiles[0].name, NAME_SIZE, "Recorder");

    Ship& racerShip = newShip();
    racerShip.load(2, 0, 1);
    track.place(racerShip, {0, 0, -4});
    racerShip.isAi = 1;
    racerShip.laps = 50;
    racerShip.hitSlowFraction = 0.5f;
    racerShip.allocGhost();
    struct Seen {
        Vec3L position;
        int32_t segment, lap, yaw;
    };
    std::vector<Seen> seen;
    const int32_t ticks = 1600;
    for (int32_t t = 0; t < ticks; ++t) {
        gameManager.tickCounter = t;
        racerShip.raceTime = t;
        racerShip.controlByAi();
        // The piece the last sample's position lies in, as this tick's
        // tracking found it before moving on.
        if (t % 8 == 1) seen.back().segment = racerShip.segment->index;
        racerShip.hitSegmentItem();
        racerShip.updatePoseAi();
        if (t % 8 == 0) {
            racerShip.recordGhostSample();
            seen.push_back({racerShip.position, racerShip.segment->index, racerShip.lap, racerShip.yaw});
        }
    }
    racerShip.ghostTime = ticks;
    ASSERT_GE(racerShip.lap, 5);
    racerShip.writeGhostFile("race01.gst");

    Ship& ghost = newShip();
    ghost.allocGhost();
    ASSERT_EQ(ghost.readGhostFile((folder() + "/timetrial/Login_1/race01.gst").c_str()), 1);
    EXPECT_STREQ(ghost.name, "Recorder");
    EXPECT_EQ(ghost.model, 2);
    EXPECT_EQ(ghost.ghostTime, ticks);
    ASSERT_EQ(ghost.ghostCount, static_cast<int32_t>(seen.size()));
    track.place(ghost, {0, 0, -4});
    ghost.lap = 1;
    ghost.laps = 50;
    for (int32_t t = 0; t / 8 < ghost.ghostCount; ++t) {
        ghost.playGhost(t);
        if (t % 8 != 0) continue;
        const Seen& s = seen[t / 8];
        ASSERT_EQ(ghost.position.x, s.position.x) << t;
        ASSERT_EQ(ghost.position.y, s.position.y) << t;
        ASSERT_EQ(ghost.position.z, s.position.z) << t;
        ASSERT_EQ(ghost.yaw, static_cast<int16_t>(s.yaw)) << t;
        EXPECT_EQ(ghost.segment->index, s.segment) << t;
        // The recorded lap, or one more on a tick whose step reaches over
        // the line from just before it.
        EXPECT_TRUE(ghost.lap == s.lap || (ghost.lap == s.lap + 1 && ghost.position.z < 0)) << t;
    }
}

namespace {

// Along +z, a flat bend to +x, a climb turning up in the xy plane, and out
// of it a bend in the yz plane that levels off toward -z (a twist), then a
// straight along -z; or, with `samePlane`, the top of a loop in the xy
// plane that levels off toward -x.
TestTrack twistingClimb(bool samePlane) {
    TestTrack t{{0, 0, -5}, TUBE_POS_Z};
    t.straight();
    t.bend(TUBE_POS_X);
    t.bend(TUBE_NEG_Y);
    t.bend(samePlane ? TUBE_NEG_X : TUBE_NEG_Z);
    t.straight();
    return t;
}

Vec3 forwardOf(int32_t yaw, int32_t pitch) {
    Mat3 m;
    yawPitchRoll(m, yaw, pitch, 0);
    Vec3 f{0, 0, ONE};
    rotateVec(f, m);
    return f;
}

double cosineOf(const Vec3& a, const Vec3& b) {
    const double dot = static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y + static_cast<double>(a.z) * b.z;
    const double la = std::sqrt(static_cast<double>(a.x) * a.x + static_cast<double>(a.y) * a.y + static_cast<double>(a.z) * a.z);
    const double lb = std::sqrt(static_cast<double>(b.x) * b.x + static_cast<double>(b.y) * b.y + static_cast<double>(b.z) * b.z);
    return dot / (la * lb);
}

}  // namespace

// The pitch turns a ship only within the plane of the piece it flies, so a
// ship coming up out of one vertical plane into a piece that turns in the
// other (or over the top of a loop) is put on the new piece's heading,
// flying on as it was: only the part of its flight across the new plane,
// which the walls would stop, is lost.
TEST_F(PoseTest, APieceEnteredFromBelowPutsTheShipOnItsHeading) {
    struct Case {
        bool samePlane;
        int32_t yaw, pitch;
        int32_t yawAfter, heading;
        double keptCosine;  // at least, between the flight lines before and after
    } cases[] = {
        {false, 1024, -871, 2048, TUBE_NEG_Z, 0.97},  // a twist: 13 degrees across the new plane are lost
        {false, 1024 + 4096, -871, 2048 + 4096, TUBE_NEG_Z, 0.97},  // the yaw keeps its turn count
        {true, 1024, -900, 3072, TUBE_NEG_X, 0.9999},  // over the top: the same flight line
    };
    for (int32_t ai = 0; ai < 2; ++ai) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(ai ? "computer " : "player ") + (c.samePlane ? "loop" : "twist"));
            TestTrack t = twistingClimb(c.samePlane);
            Ship& ship = newShip();
            t.place(ship, {0, 0, 0});
            TubeSegment& climbOut = t[3];
            ASSERT_EQ(climbOut.planeKind, c.samePlane ? 1 : 2);
            ship.segment = &climbOut;
            ship.position = climbOut.model->position;
            ship.isAi = ai;
            ship.loopHeading = TUBE_POS_X;
            ship.yaw = ship.poseYaw = c.yaw;
            ship.pitch = ship.posePitch = c.pitch;
            ship.forwardVector = forwardOf(c.yaw, c.pitch);
            yawPitchRoll(ship.orientation, c.yaw, c.pitch, 0);
            const Mat3 drawnBefore = ship.orientation;
            const Vec3 before = ship.forwardVector;
            if (ai)
                ship.updatePoseAi();
            else
                ship.updatePosePlayer();
            EXPECT_EQ(ship.loopHeading, c.heading);
            EXPECT_EQ(ship.yaw, c.yawAfter);
            EXPECT_EQ(ship.headingOffset, 0);
            // This tick's flight line (the computer's follows a tick later).
            const Vec3 after = ai ? forwardOf(ship.yaw, ship.pitch) : ship.forwardVector;
            EXPECT_GT(cosineOf(before, after), c.keptCosine);
            EXPECT_LT(std::abs(c.samePlane ? after.z : after.x), ONE / 50) << "in the new plane";
            // The drawn ship stays as it was (but for the part across the
            // plane): near the vertical the new yaw is made good by the roll.
            Mat3 drawn = ship.orientation;
            if (ai) {
                EXPECT_EQ(ship.poseYaw, c.yawAfter);
                yawPitchRoll(drawn, ship.poseYaw, ship.posePitch, ship.poseRoll);
            }
            const Vec3 upBefore{drawnBefore.m[1], drawnBefore.m[4], drawnBefore.m[7]};
            const Vec3 upAfter{drawn.m[1], drawn.m[4], drawn.m[7]};
            EXPECT_GT(cosineOf(upBefore, upAfter), c.keptCosine);
            EXPECT_TRUE(ship.roll != 0 || ship.poseRoll != 0) << "the turn is held by the roll";
        }
    }
}

// Hands off the controls, both drivers fly up through the twist and the
// top of the loop and level off along the piece after it.
TEST_F(PoseTest, ShipsFlyOutOfATwistAndOverTheTopOfALoop) {
    for (bool samePlane : {false, true}) {
        for (int32_t ai = 0; ai < 2; ++ai) {
            SCOPED_TRACE(std::string(ai ? "computer " : "player ") + (samePlane ? "loop" : "twist"));
            TestTrack t = twistingClimb(samePlane);
            Ship& ship = newShip();
            ship.load(2, 0, 1);
            t.place(ship, {0, 0, -4});
            ship.isAi = ai;
            ship.autoThrottle = 1;
            ship.throttle = 1;
            ship.hitSlowFraction = 0.5f;
            int32_t tick = 0;
            for (; tick < 400 && ship.segment->index < 4; ++tick) {
                gameManager.tickCounter = tick;
                ship.raceTime = tick;
                if (ai) {
                    ship.controlByAi();
                    ship.updatePoseAi();
                } else {
                    ship.controlByPlayer(0, 0, 0, 0, 0, 0);
                    ship.updatePosePlayer();
                }
            }
            EXPECT_EQ(ship.segment->index, 4) << "after " << tick << " ticks";
            EXPECT_LT(tick, 320);  // 10 s
            EXPECT_GT(ship.speed, 10.0f);
        }
    }
}

// The drawn orientation is the yaw turn times the pitch turn times the
// roll turn, each product truncated as the matrix product truncates it:
// checked against those products for every angle of each turn, the other
// two spread over the circle.
TEST_F(PoseTest, YawPitchRollIsTheProductOfTheThreeTurns) {
    const auto byProducts = [](int32_t yaw, int32_t pitch, int32_t roll) {
        Mat3 ry, rx, rz, xz, out;
        rotY(ry, static_cast<uint32_t>(yaw));
        rotX(rx, static_cast<uint32_t>(pitch));
        rotZ(rz, static_cast<uint32_t>(roll));
        matMul(xz, rz, rx);
        matMul(out, xz, ry);
        return out;
    };
    for (int32_t a = -4100; a < 4200; ++a) {
        const int32_t b = (a * 37) % 4096, c = 4095 - (a * 1013) % 4096;
        const int32_t angles[3][3] = {{a, b, c}, {b, a, c}, {c, b, a}};
        for (const auto& t : angles) {
            Mat3 m;
            yawPitchRoll(m, t[0], t[1], t[2]);
            const Mat3 expected = byProducts(t[0], t[1], t[2]);
            for (int i = 0; i < 9; ++i) ASSERT_EQ(m.m[i], expected.m[i]) << t[0] << " " << t[1] << " " << t[2] << " " << i;
        }
    }
}
