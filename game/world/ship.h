// The racer: a drawn 3D object that also carries its tuning, its steering
// and speed state, its place in the tube and its recorded run. Loading and
// the recorded runs live in ship.cpp, the motion through the tube pieces in
// ship_motion.cpp, the walls of the three tube shapes in ship_walls.cpp,
// the player's and the computer's driving in ship_control.cpp, and the
// pose, the lap count and the replay of a recorded run in ship_pose.cpp.
//
// Angles have 4096 steps per turn; pitch above 0 points the nose down (y
// grows downward), yaw 0 flies along +z and grows toward +x. Speeds are in
// units per 100 ticks, so a tick moves the ship forward x speed x 0.01.
#pragma once

#include <cstdint>

#include "engine/render3d/fixed_math.h"
#include "game/world/game_object.h"

class GameScene;
struct TubeSegment;

// One recorded point of a run: 20 bytes, the same in memory and in the
// file (little-endian, field by field).
struct GhostSample {
    int32_t x, y, z;  // low 32 bits of the 16.16 position
    int16_t pitch, yaw, roll;
    int8_t lap;
    uint8_t pad;
};
static_assert(sizeof(GhostSample) == 20);

constexpr int32_t GHOST_SAMPLE_BYTES = 20;
constexpr int32_t GHOST_MAX_SAMPLES = 10000;
// A sample every 8 race ticks.
constexpr int32_t GHOST_TICKS_PER_SAMPLE = 8;
// Bytes of the pilot name in a ghost file.
constexpr int32_t GHOST_NAME_BYTES = 30;
// Run time, count, then the samples, the name and the ship number.
constexpr int32_t GHOST_FILE_FIXED_BYTES = 4 + 4 + GHOST_NAME_BYTES + 4;

constexpr int32_t SHIP_SKIN_COUNT = 5;
// Entry of the sound list played when a lap starts.
constexpr int32_t LAP_SOUND = 10;

class Ship : public GameObject {
public:
    Ship() = default;
    // Frees a ghost buffer that was not freed before.
    ~Ship() override;
    // A scene never deletes a ship.
    int32_t update(Scene* scene, Renderer* renderer) override { return 1; }

    // --- data and loading (ship.cpp)
    void resetForRace();
    // Ship number 1..6, variant (the tube set number; menus pass 0), skin
    // 1..5 or 0 for a random one. A missing or short ship file leaves the
    // ship without models.
    void load(int32_t number, int32_t variant, int32_t skin);
    void allocGhost();
    void freeGhost();
    void recordGhostSample();
    // Places the ship at recorded tick t (t >= 0, sample t / 8 recorded).
    void playGhostSample(int32_t t);
    // Into the active pilot's folder under timetrial\; failures are silent.
    void writeGhostFile(const char* fileName);
    // A host path. 1 when the ship became a ghost; a file that cannot be
    // read, or does not hold a whole recording of a known ship, leaves the
    // ship as it was (0).
    int32_t readGhostFile(const char* path);
    float segmentProgress();
    // The ghost file's bytes: ghostFileSize() of them, with the first 30
    // bytes of a pilot name field (at least 30 bytes long). decodeGhost
    // takes any bytes and changes the ship only for a whole recording of a
    // ship 1..6 (result 1).
    int32_t ghostFileSize() const;
    void encodeGhost(uint8_t* out, const char* pilotName) const;
    int32_t decodeGhost(const uint8_t* data, int32_t size);

    // --- motion in the tube (ship_motion.cpp)
    void trackSegment();
    int32_t move();
    int32_t hitSegmentItem();
    // The unsigned angle between a and b (0..2048) and the 16.16 cosine;
    // 0 with the outputs untouched when either vector has no length.
    int32_t angleBetween(Vec3L a, Vec3L b, int32_t* angle, int32_t* cosine) const;

    // --- walls (ship_walls.cpp)
    int32_t moveMode0();
    int32_t moveMode1();
    int32_t moveMode2();

    // --- control (ship_control.cpp)
    void controlByPlayer(int32_t mask, int32_t unused1, int32_t unused2, int32_t heldTicks, int32_t penX, int32_t penY);
    void controlByAi();
    void advanceWaypoint();
    void autoSteer();
    void respond();

    // --- pose and laps (ship_pose.cpp)
    void updatePosePlayer();
    void updatePoseAi();
    void playGhost(int32_t t);

    Vec3 upVector{0, 0, 0};
    Vec3 rightVector{0, 0, 0};
    Vec3 forwardVector{0, 0, 0};
    int32_t hoverPhase = 0;
    int32_t hoverOffset = 0;
    char name[32] = {};
    int32_t price = 0;
    int32_t model = -1;  // ship number 1..6
    int32_t pitch = 0, yaw = 0, roll = 0;
    int32_t headingOffset = 0;
    int32_t posePitch = 0, poseYaw = 0, poseRoll = 0;
    int32_t pitchRate = 0, yawRate = 0, rollRate = 0;
    int32_t pitchStep = 0, yawStep = 0, rollStep = 0;
    GhostSample* ghostSamples = nullptr;
    int32_t ghostCount = 0;
    int32_t ghostTime = 0;
    int32_t recordingGhost = 0;
    int32_t controlFlags = 0;  // 1 left, 2 right, 4 pitch up key, 8 pitch down key
    int32_t wallTimers[4] = {0, 0, 0, 0};
    int32_t wallTimerReload = 10;
    int32_t loopHeading = 3;
    int32_t lastEntryDir = -1;
    int32_t throttle = 0;  // 1 accelerate, 0 coast, -1 brake
    int32_t autoThrottle = 0;
    float speed = 0;
    float baseMaxSpeed = 0;
    float maxSpeed = 0;
    float boostSpeed = 0;
    float acceleration = 0;
    float aiJitter = 0;
    float drag = 0;
    float hitSlowFraction = 0;
    float lastLapSpeedFraction = 0;
    int32_t isAi = 0;
    int32_t isGhost = 0;
    int32_t fuel = 0;
    int32_t boostTicks = 0;
    int32_t climb = 0;
    int32_t flamesOn = 0;
    Vec3L driftVelocity{0, 0, 0};
    int32_t wallHits = 0;
    int32_t finished = 0;
    int32_t racePosition = 5;
    int32_t lastRacePosition = 0;
    int32_t finishOrder = 0;
    int32_t onCurve = 0;
    int32_t entryDir = 3;
    int32_t speedRating = 0, accelRating = 0, controlRating = 0;
    TubeSegment* segment = nullptr;
    TubeSegment* lastMoveSegment = nullptr;
    TubeSegment* previousSegment = nullptr;
    int32_t pathKind = 0;  // 0 at start, 1 normal, 2 the straight path of a branch piece
    Vec3L aiTarget{0, 0, 0};
    int32_t waypointIndex = 0, waypointTick = 0;
    Vec3L centrePoint{0, 0, 0};
    Vec3L tangent{0, 0, 0};
    int32_t aiHeightOffset = 0;  // 16.16
    float radiusScale = 0;
    float wallRatio = 0;
    float progress = 0;
    int32_t hit = 0, lastHit = 0;  // ShipHit
    int32_t seenFromAhead = 0;
    int32_t itemHit = 0;
    int32_t checkpoints = 0, previousCheckpoints = 0;
    int32_t inPassingList = 0;
    int32_t raceTime = 0;
    int32_t lapTick = 0;
    // The z where the last start-line test left the ship: a crossing is
    // counted from there, so a ship pushed back over the line by a wall,
    // the pull to the centre or another ship does not count its lap twice.
    int64_t lineZ = 0;
    int32_t lap = 0;
    int32_t laps = 0;
    int32_t tubeSize = 0;  // 16.16
    int32_t tubeMode = 0;  // 0 circular, 1 square, 2 diamond
    GameScene* scene = nullptr;

private:
    // ghostCount within the buffer; 0 without one.
    int32_t recordedSampleCount() const;
    // What every motion step begins with: the centre line and direction of
    // the tube at the ship. Returns the offset from the ship to the centre
    // line; *straightPath tells whether the piece runs straight (a branch
    // piece counts as straight and as bending).
    Vec3L pathStep(bool* straightPath);
    // The bar of an obstacle piece; may push the ship and set hit.
    void obstacleTest(bool straightPath);
    // The angles between the ship's axes and a direction (the path at a
    // wall contact): a1 of the right axis in the flat plane, a2 of the up
    // axis in the piece's plane (a1 again on flat pieces).
    void wallAngles(const Vec3L& path, int32_t* a1, bool* ok1, int32_t* a2, bool* ok2) const;
    int32_t moveSquare(bool diamond);
    // On a vertical-plane piece: the heading of the loop being flown and
    // the yaw's offset from it. The pitch turns a ship only within the
    // piece's plane, so a ship whose yaw lies on another heading (a piece
    // entered from below or above that turns another way than the one
    // before, or the second half of a loop) is first put on the new
    // heading with its flight line kept. 1 when that happened.
    int32_t followLoop(const TubeSegment* s);
};

// The signed distance (-2048..2047) of a yaw from the heading of a
// horizontal direction; 0 for a direction that is not horizontal.
int32_t headingOff(int32_t yaw, int32_t direction);
// 1 when the point lies beyond p along the direction (strictly), and when
// it lies behind it; 0 for a direction outside 0..5.
int32_t isBeyond(const Vec3L& point, const Vec3L& p, int32_t direction);
int32_t isBehind(const Vec3L& point, const Vec3L& p, int32_t direction);
// Truncated toward zero like a cast, but values that come from the data
// files and do not fit stop at the int32 limits (NaN gives 0).
int32_t saturatingInt(double v);
// The low 32 bits of a 64-bit length, as the motion math compares them.
inline int32_t low32(int64_t v) { return static_cast<int32_t>(v); }
// The position of the segment's model: the piece origin (0 without a model).
Vec3L pieceOrigin(const TubeSegment* segment);
// The unit vector (16.16) of a direction; 0 for one outside 0..5.
Vec3L directionUnit(int32_t direction);
// A sum or difference of positions, wrapping like the rest of the math.
inline Vec3L addL(const Vec3L& a, const Vec3L& b) {
    return {static_cast<int64_t>(static_cast<uint64_t>(a.x) + static_cast<uint64_t>(b.x)),
            static_cast<int64_t>(static_cast<uint64_t>(a.y) + static_cast<uint64_t>(b.y)),
            static_cast<int64_t>(static_cast<uint64_t>(a.z) + static_cast<uint64_t>(b.z))};
}
inline Vec3L subL(const Vec3L& a, const Vec3L& b) {
    return {static_cast<int64_t>(static_cast<uint64_t>(a.x) - static_cast<uint64_t>(b.x)),
            static_cast<int64_t>(static_cast<uint64_t>(a.y) - static_cast<uint64_t>(b.y)),
            static_cast<int64_t>(static_cast<uint64_t>(a.z) - static_cast<uint64_t>(b.z))};
}
// rotY(yaw) x rotX(pitch) x rotZ(roll): the roll acts on a vector first.
void yawPitchRoll(Mat3& out, int32_t yaw, int32_t pitch, int32_t roll);
// c x num / den for a push or projection: ((c x num) >> 16 cut to 32 bits)
// << 16, divided by den in 64 bits, the low 32 bits of the quotient
// sign-extended. den must not be 0.
int64_t scaledComponent(int64_t c, int32_t num, int32_t den);
