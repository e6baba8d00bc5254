// The end of a racer's tick: the smoothed angles it is drawn with, the
// nose settling on flat pieces, the heading lined up with straight pieces
// and loops, the drawn orientation and axes, the move by drift and
// velocity, and the lap count at the start line; and the replay of a
// recorded run.
#include <algorithm>
#include <cstdlib>

#include "game/core/game_manager.h"
#include "game/world/ship.h"
#include "game/world/tube_track.h"

namespace {

// 0.01 as the float the velocity is scaled with.
constexpr float SPEED_TO_VELOCITY = 0.01f;
constexpr int32_t CLIMB_DEPTH = 0x14000;  // 1.25 below the piece origin

Vec3 applied(const Mat3& m, Vec3 v) {
    rotateVec(v, m);
    return v;
}

int32_t velocityComponent(int32_t forward, float speed) {
    return saturatingInt(static_cast<float>(forward) * speed * SPEED_TO_VELOCITY);
}

// 1 forward over the start line, -1 back over it, 0 otherwise. The line is
// the plane z = 0 inside the gate |x|, |y| < tubeSize / 2.
int32_t startLineCrossing(const Vec3L& p, int64_t dz, int32_t tubeSize) {
    const int64_t gate = tubeSize / 2;
    if (!(p.x < gate && p.x > -gate && p.y < gate && p.y > -gate)) return 0;
    if (p.z < 0 && p.z + dz > 0) return 1;
    if (p.z > 0 && p.z + dz < 0) return -1;
    return 0;
}


// The climb rule and the drift shared by both poses on flat pieces; the
// drift is added only when allowed.
void climbAndDrift(Ship& ship, const TubeSegment* s, bool moveByDrift) {
    const Vec3L origin = pieceOrigin(s);
    if (ship.climb && ship.controlFlags == 0 && ship.position.y < origin.y + CLIMB_DEPTH && ship.pitch < 32)
        ship.pitch += ship.pitchStep / 4;
    ship.driftVelocity = {(ship.driftVelocity.x + s->drift.x) / 2, (ship.driftVelocity.y + s->drift.y) / 2,
                          (ship.driftVelocity.z + s->drift.z) / 2};
    if (moveByDrift) ship.position = addL(ship.position, ship.driftVelocity);
}

// The heading of the loop being flown, and the yaw's offset from it.
void loopOffset(Ship& ship, const TubeSegment* s) {
    if (isHorizontalDirection(s->entryDir)) ship.loopHeading = s->entryDir;
    if (isHorizontalDirection(ship.loopHeading)) ship.headingOffset = headingOff(ship.yaw, ship.loopHeading);
}

}  // namespace

void yawPitchRoll(Mat3& out, int32_t yaw, int32_t pitch, int32_t roll) {
    Mat3 ry, rx, rz, xz;
    rotY(ry, static_cast<uint32_t>(yaw));
    rotX(rx, static_cast<uint32_t>(pitch));
    rotZ(rz, static_cast<uint32_t>(roll));
    matMul(xz, rz, rx);
    matMul(out, xz, ry);
}

void Ship::updatePoseAi() {
    posePitch = (pitch + 3 * posePitch) / 4;
    poseYaw = (yaw + 7 * poseYaw) / 8;
    poseRoll = (roll + 7 * poseRoll) / 8;
    roll = std::clamp(roll * 63 / 64, -1024, 1024);

    const TubeSegment* s = segment;
    const bool flat = s && s->planeKind == 0;
    if (flat) {
        pitch = std::clamp(pitch, -682, 682);
        climbAndDrift(*this, s, true);
    }

    hoverPhase += 8;
    if (hoverPhase > 8191 || hoverPhase < 0) hoverPhase = 0;
    hoverOffset = sineTable[(hoverPhase * 3 / 2) & 4095] >> 26;
    if (!s || !s->straight) hoverPhase = hoverOffset = 0;

    yawPitchRoll(orientation, poseYaw + hoverOffset, posePitch, poseRoll);
    Mat3 m;
    yawPitchRoll(m, yaw + hoverOffset, pitch, roll);
    forwardVector = applied(m, {0, 0, FIXED_ONE});
    yawPitchRoll(m, yaw, pitch, 0);
    upVector = applied(m, {0, -FIXED_ONE, 0});
    rightVector = applied(m, {FIXED_ONE, 0, 0});

    const Vec3 v{velocityComponent(forwardVector.x, speed), velocityComponent(forwardVector.y, speed),
                 velocityComponent(forwardVector.z, speed)};
    const int32_t crossing = startLineCrossing(position, v.z, tubeSize);
    if (crossing > 0) {
        if (lap < laps) ++checkpoints;
        ++lap;
        lapTick = gameManager.tickCounter;
    } else if (crossing < 0) {
        --lap;
    }

    if (s && s->planeKind != 0) {
        loopOffset(*this, s);
        yaw -= headingOffset / 16;
        if (std::abs(headingOffset) < 16) yaw -= headingOffset;
    }
    if (flat && s->straight && isHorizontalDirection(s->travelDir)) {
        const int32_t dev = headingOff(yaw, s->travelDir);
        yaw = (16 * yaw - dev) / 16;
        if (std::abs(dev) < 16) yaw -= dev;
    }
    velocity = v;
    position.add(v);
}

void Ship::updatePosePlayer() {
    posePitch = pitch;
    poseYaw = yaw;
    roll = roll * 9 / 10;
    poseRoll = roll;

    const TubeSegment* s = segment;
    const bool pitchKeys = (controlFlags & (4 | 8)) != 0;
    if (s) {
        const bool branchStraight = s->branch && onCurve == 0;
        const bool flatLike = s->planeKind == 0 || (branchStraight && isHorizontalDirection(s->branchDir));
        if (flatLike) {
            if (!pitchKeys) {
                pitch -= pitch / 4;
                if (std::abs(pitch) < 4) pitch = 0;
            }
            climbAndDrift(*this, s, wallHits < 3);
        } else if ((s->entryDir == s->travelDir || (branchStraight && !isHorizontalDirection(s->branchDir))) &&
                   !pitchKeys) {
            // A vertical shaft: the nose turns to point along it.
            if (pitch < 0) pitch += (-1024 - pitch) >> 2;
            if (pitch > 0) pitch += (1024 - pitch) >> 2;
        }
        if (s->planeKind != 0) {
            loopOffset(*this, s);
            if (gameManager.level < 2 && (controlFlags & (1 | 2)) == 0) {
                yaw -= headingOffset / 8;
                if (std::abs(headingOffset) < 8) yaw -= headingOffset;
            }
        }
    }

    Mat3 m;
    const int32_t planeKind = s ? s->planeKind : 0;
    if (planeKind == 1 || planeKind == 2) {
        // On a loop the pitch turns the ship about the plane's own axis.
        Mat3 rp, ry, rz, yz;
        if (planeKind == 1)
            rotZ(rp, static_cast<uint32_t>(loopHeading == TUBE_NEG_X ? -pitch : pitch));
        else
            rotX(rp, static_cast<uint32_t>(loopHeading == TUBE_POS_Z ? pitch : -pitch));
        rotY(ry, static_cast<uint32_t>(yaw));
        rotZ(rz, static_cast<uint32_t>(roll));
        matMul(yz, rz, ry);
        matMul(m, yz, rp);
    } else {
        yawPitchRoll(m, yaw, pitch, roll);
    }
    orientation = m;
    forwardVector = applied(m, {0, 0, FIXED_ONE});
    yawPitchRoll(m, yaw, pitch, 0);
    upVector = applied(m, {0, -FIXED_ONE, 0});
    rightVector = applied(m, {FIXED_ONE, 0, 0});

    float s2 = speed;
    if (boostTicks > 0) {
        --boostTicks;
        boostSpeed = static_cast<float>(boostTicks * 0.3);
        s2 = boostSpeed + speed;
    }
    const Vec3 v{velocityComponent(forwardVector.x, s2), velocityComponent(forwardVector.y, s2),
                 velocityComponent(forwardVector.z, s2)};
    const int32_t crossing = startLineCrossing(position, v.z, tubeSize);
    if (crossing > 0) {
        if (lap < laps) {
            gameManager.playSound(LAP_SOUND, 255, -1, 0);
            ++checkpoints;
        }
        ++lap;
        lapTick = gameManager.tickCounter;
    } else if (crossing < 0) {
        --lap;
    }
    velocity = v;
    position.add(v);
}

void Ship::playGhost(int32_t t) {
    if (!ghostSamples || t < 0 || t / GHOST_TICKS_PER_SAMPLE >= ghostCount) return;
    playGhostSample(t);
    segmentProgress();
    trackSegment();

    const int32_t i = t / GHOST_TICKS_PER_SAMPLE;
    int64_t dz = 0;
    if (t > GHOST_TICKS_PER_SAMPLE)
        dz = static_cast<int64_t>(ghostSamples[i].z) - ghostSamples[i - 1].z;
    else if (t >= 1)
        dz = ghostSamples[i].z;
    const int32_t crossing = startLineCrossing(position, dz, tubeSize);
    if (crossing > 0) {
        ++lap;
        if (lap < laps) ++checkpoints;
    } else if (crossing < 0) {
        --lap;
    }
}
