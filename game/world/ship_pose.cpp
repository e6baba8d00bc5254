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
// the plane z = 0 inside the gate |x|, |y| < tubeSize / 2; the ship moves
// from `from` to p.z + dz.
int32_t startLineCrossing(int64_t from, const Vec3L& p, int64_t dz, int32_t tubeSize) {
    const int64_t gate = tubeSize / 2;
    if (!(p.x < gate && p.x > -gate && p.y < gate && p.y > -gate)) return 0;
    if (from < 0 && p.z + dz > 0) return 1;
    if (from > 0 && p.z + dz < 0) return -1;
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

// The horizontal direction whose heading the yaw is nearest to.
int32_t nearestHeading(int32_t yaw) {
    static const int32_t quarters[4] = {TUBE_POS_Z, TUBE_POS_X, TUBE_NEG_Z, TUBE_NEG_X};
    return quarters[((yaw + 512) >> 10) & 3];
}

// The horizontal direction a vertical-plane piece is flown along: the way
// it is entered, or, for a piece entered from below or above, the way it
// leaves. A vertical shaft keeps the heading of the loop it continues.
int32_t loopDirection(const TubeSegment* s, int32_t current) {
    if (isHorizontalDirection(s->entryDir)) return s->entryDir;
    if (isHorizontalDirection(s->travelDir)) return s->travelDir;
    return current;
}

// The yaw on the heading of `direction` (its turn nearest the old yaw) and
// the pitch that, with it, points along `forward`: the same flight line
// put in the terms of the new heading. A forward vector straight across
// the plane has no pitch there; the pitch then stays.
void reexpress(const Vec3& forward, int32_t direction, int32_t& yaw, int32_t& pitch, const Ship& ship) {
    const Vec3L h = directionUnit(direction);
    const int64_t along = (static_cast<int64_t>(forward.x) * h.x + static_cast<int64_t>(forward.z) * h.z) >> 16;
    int32_t elevation = 0;
    if (ship.angleBetween({along, forward.y, 0}, {FIXED_ONE, 0, 0}, &elevation, nullptr))
        pitch = forward.y < 0 ? -elevation : elevation;
    yaw -= headingOff(yaw, direction);
}

Vec3 drawnForward(const Mat3& orientation) { return applied(orientation, {0, 0, FIXED_ONE}); }

// The roll that, with the new yaw and pitch, keeps the drawn orientation:
// near the vertical a turn of the yaw is a turn about the nose.
int32_t keptRoll(const Mat3& drawn, int32_t yaw, int32_t pitch, int32_t roll, const Ship& ship) {
    Mat3 turn, back, rest;
    yawPitchRoll(turn, yaw, pitch, 0);
    matTranspose(back, turn);
    matMul(rest, drawn, back);  // back x drawn: what is left for the roll
    int32_t angle = 0;
    if (!ship.angleBetween({rest.m[0], rest.m[3], 0}, {FIXED_ONE, 0, 0}, &angle, nullptr)) return roll;
    return rest.m[3] < 0 ? -angle : angle;
}

}  // namespace

// rotY(yaw) rotX(pitch) rotZ(roll), as the two matrix products of the
// three turns give it, with only the terms that are not 0: a term with a
// 0 adds nothing to the wrapping sum, and one with the 1.0 of a turn's
// axis is the other factor itself. Every ship forms this twice a tick.
void yawPitchRoll(Mat3& out, int32_t yaw, int32_t pitch, int32_t roll) {
    const int32_t cy = cosineOf(static_cast<uint32_t>(yaw)), sy = sineOf(static_cast<uint32_t>(yaw));
    const int32_t cx = cosineOf(static_cast<uint32_t>(pitch)), sx = sineOf(static_cast<uint32_t>(pitch));
    const int32_t cz = cosineOf(static_cast<uint32_t>(roll)), sz = sineOf(static_cast<uint32_t>(roll));
    // The pitch turn times the roll turn: its first row is the roll's.
    const int32_t t0[3] = {cz, -sz, 0};
    const int32_t t1[3] = {mul30(cx, sz), mul30(cx, cz), sx};
    const int32_t t2[3] = {mul30(-sx, sz), mul30(-sx, cz), cx};
    // The yaw turn times that: its middle row is the product's own.
    out.m[0] = wrapAdd(mul30(cy, t0[0]), mul30(sy, t2[0]));
    out.m[1] = wrapAdd(mul30(cy, t0[1]), mul30(sy, t2[1]));
    out.m[2] = mul30(sy, t2[2]);
    out.m[3] = t1[0];
    out.m[4] = t1[1];
    out.m[5] = t1[2];
    out.m[6] = wrapAdd(mul30(-sy, t0[0]), mul30(cy, t2[0]));
    out.m[7] = wrapAdd(mul30(-sy, t0[1]), mul30(cy, t2[1]));
    out.m[8] = mul30(cy, t2[2]);
}

int32_t Ship::followLoop(const TubeSegment* s) {
    const int32_t direction = loopDirection(s, loopHeading);
    if (!isHorizontalDirection(direction)) return 0;
    int32_t turned = 0;
    if (nearestHeading(yaw) != direction) {
        reexpress(forwardVector, direction, yaw, pitch, *this);
        turned = 1;
    }
    loopHeading = direction;
    headingOffset = headingOff(yaw, loopHeading);
    return turned;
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
    const int32_t crossing = startLineCrossing(lineZ, position, v.z, tubeSize);
    if (crossing > 0) {
        if (lap < laps) ++checkpoints;
        ++lap;
        lapTick = gameManager.tickCounter;
    } else if (crossing < 0) {
        --lap;
    }

    if (s && s->planeKind != 0) {
        // The drawn angles turn onto the new heading with the flight angles,
        // the drawn ship staying as it was.
        if (followLoop(s)) {
            reexpress(drawnForward(orientation), loopHeading, poseYaw, posePitch, *this);
            poseRoll = keptRoll(orientation, poseYaw, posePitch, poseRoll, *this);
        }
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
    lineZ = position.z;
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
            if (followLoop(s)) {
                // The drawn ship stays as it was; the roll this leaves
                // fades as any roll does.
                roll = keptRoll(orientation, yaw, pitch, roll, *this);
                posePitch = pitch;
                poseYaw = yaw;
                poseRoll = roll;
            }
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
    const int32_t crossing = startLineCrossing(lineZ, position, v.z, tubeSize);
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
    lineZ = position.z;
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
    const int32_t crossing = startLineCrossing(position.z, position, dz, tubeSize);
    if (crossing > 0) {
        ++lap;
        if (lap < laps) ++checkpoints;
    } else if (crossing < 0) {
        --lap;
    }
}
