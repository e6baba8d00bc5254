// The race camera: it follows the player's ship from behind, orbits it on
// the grid, keeps inside the tube, wraps its yaw with the ship's, closes in
// for the cockpit view; each update shows only the pieces near the player
// and the rivals on them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render3d/renderer.h"
#include "game/world/game_scene.h"
#include "tests/race/race_fixture.h"

using namespace racetest;

namespace {

bool inUnsortedList(const GameScene* scene, const GameObject* object) {
    for (const SceneNode* n = scene->unsortedObjects; n; n = n->next)
        if (n == object) return true;
    return false;
}

double unitsOf(int64_t v) { return static_cast<double>(v) / UNIT; }

// The camera's forward axis in the world: the third row of the
// world-to-camera matrix, 2.30.
Vec3L cameraForward(const Renderer* r) {
    return {r->cameraMatrix.m[6] >> 14, r->cameraMatrix.m[7] >> 14, r->cameraMatrix.m[8] >> 14};
}

// Angle in degrees between two directions given in any fixed-point scale.
double degreesBetween(double ax, double ay, double az, double bx, double by, double bz) {
    const double la = std::sqrt(ax * ax + ay * ay + az * az), lb = std::sqrt(bx * bx + by * by + bz * bz);
    if (la == 0 || lb == 0) return 180.0;
    const double c = std::clamp((ax * bx + ay * by + az * bz) / (la * lb), -1.0, 1.0);
    return std::acos(c) * 180.0 / M_PI;
}

// How far the view turns away from the ship it follows: the camera's
// forward axis against the ship's nose, its up axis against the ship's up
// (up is -y). Rows of the world-to-camera matrix are the camera's axes.
struct ViewAgainstShip {
    double forward, up;
};
ViewAgainstShip viewAgainstShip(const Renderer* r, const Ship* ship) {
    const int32_t* c = r->cameraMatrix.m;
    const int32_t* o = ship->orientation.m;
    return {degreesBetween(c[6], c[7], c[8], o[2], o[5], o[8]),
            degreesBetween(-double(c[3]), -double(c[4]), -double(c[5]), -double(o[1]), -double(o[4]), -double(o[7]))};
}

}  // namespace

TEST_F(RaceTest, ViewLooksWhereTheShipFliesAndStaysUprightOverAWholeLap) {
    // Every demo race climbs and dives: a camera that yaws, pitches and
    // rolls in the wrong order looks along a bend's exit there and rolls
    // the view on its side instead of pitching up or down. The pilot keeps
    // to the tube with the arrow keys.
    for (const int32_t track : {1, 2, 3}) {
        for (const int32_t cockpit : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "race " << track << (cockpit ? ", cockpit view" : ", chase view"));
            leaveRace();
            keys.releaseAll();
            gameManager.currentTrack = track;
            gameManager.activeCareer().cockpitView = cockpit;  // the pilot's saved option
            enterRace();
            startRace();
            EXPECT_EQ(race->cockpitView, cockpit);
            int32_t steepTicks = 0, tick = 0;
            for (; tick < 6000 && player()->lap < 2; ++tick) {
                pilotTick();
                if (std::abs(player()->posePitch) > 512) ++steepTicks;
                const ViewAgainstShip v = viewAgainstShip(race->renderer, player());
                ASSERT_LT(v.forward, 45.0) << "tick " << tick;
                // The chase view keeps two fifths of the ship's roll and the
                // cockpit takes half of it back out, so a ship that banks or
                // is shaken by a wall may lean further than the view by
                // that part.
                const double leftOut = std::abs(player()->poseRoll) * 360.0 / 4096 * (cockpit ? 0.5 : 0.6);
                ASSERT_LT(v.up, 45.0 + leftOut) << "tick " << tick;
            }
            EXPECT_EQ(player()->lap, 2) << "a whole lap in " << tick << " ticks";
            EXPECT_GT(steepTicks, 10);  // climbs and dives were flown
        }
    }
}

TEST_F(RaceTest, ChaseCameraFollowsThePlayerFromBehind) {
    enterRace();
    startRace();
    for (int32_t round = 0; round < 12; ++round) {
        for (int32_t k = 0; k < 40; ++k) pilotTick();  // round the ring at the keys
        const Vec3L ship = player()->position;
        const Vec3L eye = race->renderer->position;
        const Vec3L toShip = subL(ship, eye);
        const double distance = unitsOf(toShip.length());
        SCOPED_TRACE(round);
        // Within the chase limits of the demo set-up (1.5 to 6 units along
        // the view axis; a little more with the pitch and tube keeping).
        EXPECT_GT(distance, 1.0);
        EXPECT_LT(distance, 7.0);
        // Looking at the ship: it lies ahead of the camera.
        const Vec3L f = cameraForward(race->renderer);
        const double ahead = unitsOf(toShip.dot(f));
        EXPECT_GT(ahead, 0.7 * distance);
        // The player's piece is in the scene, with perspective filling.
        const TubeSegment* s = player()->segment;
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->shown, 1);
        EXPECT_TRUE(inUnsortedList(race->scene, s->model));
        // On level pieces it sees the ship from behind (in vertical bends
        // the lagging pitch may look at it from ahead for a moment).
        if (s->planeKind == 0) {
            EXPECT_EQ(player()->seenFromAhead, 0);
        }
    }
}

TEST_F(RaceTest, OnTheGridTheCameraOrbitsTheShip) {
    enterRace();
    ticks(1);
    const int32_t yaw0 = race->wobbleYaw;
    ticks(200);
    // The slow orbit swings the view round the ship, at chase distance.
    EXPECT_NE(race->wobbleYaw, yaw0);
    const double distance = unitsOf(subL(player()->position, race->renderer->position).length());
    EXPECT_GT(distance, 1.0);
    EXPECT_LT(distance, 7.0);
    EXPECT_LT(std::abs(race->cameraPitch), 1024 / 2);  // the start pitch decays
    EXPECT_EQ(player()->tangent.z, 0x10000);
}

TEST_F(RaceTest, OnlyPiecesNearThePlayerAndRivalsOnThemAreInTheScene) {
    enterRace();
    startRace();
    ticks(20);
    int32_t shown = 0;
    for (int32_t i = 0; i < race->segmentCount; ++i) {
        const TubeSegment* s = race->segments[i];
        shown += s->shown;
        EXPECT_EQ(inUnsortedList(race->scene, s->model), s->shown != 0) << i;
    }
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, race->segmentCount);

    // A rival moved onto a piece that is not shown, nor its successor, is
    // left out of the scene at the next update.
    Ship* rival = race->racers[1];
    TubeSegment* far = nullptr;
    for (int32_t i = 0; i < race->segmentCount && !far; ++i) {
        TubeSegment* s = race->segments[i];
        if (!s->shown && !(s->next && s->next->shown) && !(s->branch && s->branch->shown)) far = s;
    }
    ASSERT_NE(far, nullptr);
    rival->segment = far;
    race->updateCamera(player());
    EXPECT_EQ(rival->inScene, 0);
    rival->segment = player()->segment;
    race->updateCamera(player());
    EXPECT_EQ(rival->inScene, 1);
}

TEST_F(RaceTest, YawPastAWholeTurnWrapsCameraAndShipTogether) {
    enterRace();
    struct Case {
        int32_t cameraYaw, shipYaw, wrapped;
    };
    for (const Case c : {Case{4096, 4100, 0}, Case{-4096, -4000, 0}, Case{5000, 5000, 904}, Case{100, 100, 100}}) {
        race->onGrid = 0;
        gameManager.level = 3;  // no follow, so only the wrap moves the yaw
        race->cameraYaw = c.cameraYaw;
        player()->yaw = player()->poseYaw = c.shipYaw;
        race->followCamera(player());
        EXPECT_EQ(race->cameraYaw, c.wrapped) << c.cameraYaw;
        EXPECT_EQ(player()->yaw - c.shipYaw, c.wrapped - c.cameraYaw);
        EXPECT_EQ(player()->poseYaw, player()->yaw);
    }
}

TEST_F(RaceTest, FollowLagDependsOnTheGameLevel) {
    enterRace();
    struct Case {
        int32_t level, pitch, yaw;
    };
    // From camera 0, 0 toward a ship pitched 160 and turned 320.
    for (const Case c : {Case{0, 10, 20}, Case{1, 20, 32}, Case{2, 10, 16}, Case{7, 0, 0}}) {
        race->onGrid = 0;
        gameManager.level = c.level;
        race->cameraPitch = race->cameraYaw = 0;
        player()->posePitch = 160;
        player()->poseYaw = 320;
        player()->segment = race->firstSegment;  // a level piece
        race->followCamera(player());
        EXPECT_EQ(race->cameraPitch, c.pitch) << c.level;
        EXPECT_EQ(race->cameraYaw, c.yaw) << c.level;
    }
}

TEST_F(RaceTest, CockpitViewClosesInAndSwapsInTheCockpitModel) {
    enterRace();
    startRace();
    race->cockpitView = 1;
    race->cameraDistance = -6.0f;
    race->updateCamera(player());
    // Still at the start, so the chase distance step closes in by 0.98 and
    // the cockpit view by 0.9 more.
    EXPECT_FLOAT_EQ(race->cameraDistance, -6.0f * 0.98f * 0.9f);
    for (int32_t i = 0; i < 40 && race->cameraDistance != 0; ++i) race->updateCamera(player());
    EXPECT_EQ(race->cameraDistance, 0.0f);
    race->updateRacerDetail(0);
    EXPECT_EQ(player()->inScene, 0);
    EXPECT_EQ(race->cockpitShip->inScene, 1);
    EXPECT_EQ(race->cockpitShip->forcedLod, 2);
    race->cockpitView = 0;
    race->updateRacerDetail(0);
    EXPECT_EQ(player()->inScene, 1);
    EXPECT_EQ(race->cockpitShip->inScene, 0);
}

TEST_F(RaceTest, CameraIsKeptInsideTheTubeOnlyWhenAsked) {
    enterRace();
    Ship* ship = player();
    TubeSegment* s = race->firstSegment;
    ASSERT_NE(s, nullptr);
    ship->segment = ship->lastMoveSegment = s;
    ship->onCurve = 0;
    ship->entryDir = TUBE_POS_Z;
    ship->isAi = 0;
    const Vec3L centre = pieceOrigin(s);
    race->cameraTubeRadius = 1.0f;  // 2.5 units
    struct Case {
        int32_t mode;
        double offX, offY;
        double expectX, expectY;  // from the centre line, units
    };
    const Case cases[] = {
        {0, 4.0, 0, 2.5, 0},
        {0, 3.0, 4.0, 1.5, 2.0},
        {0, 1.0, 1.0, 1.0, 1.0},  // inside: untouched
        {1, 4.0, 3.0, 2.5, 2.5},  // square: each part to the edge
        {2, 4.0, 0, 4.0, 0},      // the third shape keeps no camera in
    };
    for (const Case& c : cases) {
        race->tubeMode = c.mode;
        Vec3L p{centre.x + static_cast<int64_t>(c.offX * UNIT), centre.y + static_cast<int64_t>(c.offY * UNIT),
                centre.z + 3 * UNIT};
        race->keepCameraInTubeAt(ship, p);
        EXPECT_NEAR(unitsOf(p.x - centre.x), c.expectX, 0.01) << c.mode << " " << c.offX;
        EXPECT_NEAR(unitsOf(p.y - centre.y), c.expectY, 0.01) << c.mode << " " << c.offX;
        EXPECT_EQ(p.z, centre.z + 3 * UNIT);
    }
    // Behind the piece's start the camera is left where it is.
    race->tubeMode = 0;
    Vec3L behind{centre.x + 4 * UNIT, centre.y, centre.z - UNIT};
    race->keepCameraInTubeAt(ship, behind);
    EXPECT_EQ(behind.x, centre.x + 4 * UNIT);

    // With keeping switched off the chase camera may leave the tube.
    race->keepCameraInTube = 0;
    race->tubeMode = 0;
    race->onGrid = 0;
    ship->position = {centre.x, centre.y, centre.z + 5 * UNIT};
    // Ship and camera turned across the tube: the camera sits beside it.
    race->cameraYaw = ship->poseYaw = 1024;
    race->wobbleYaw = race->wobblePitch = 0;
    race->cameraPitch = 0;
    race->cameraPitchOffset = 0;
    race->cameraDistance = race->cameraFar;
    race->updateCamera(ship);
    EXPECT_GT(std::abs(unitsOf(race->renderer->position.x - centre.x)), 5.0);
}
