// The tube walls: each motion step measures how far the ship is from the
// centre line and, on contact, turns it back toward the path, slows it,
// shakes its roll, loads the automatic steering timers and pushes it back
// onto the wall. Circular tube (mode 0), square (1) and diamond (2).
#include <cstdlib>

#include "game/core/game_manager.h"
#include "game/world/ship.h"
#include "game/world/tube_track.h"
#include "platform/os.h"

namespace {

// 2.5 units: the distance from the centre line a radius factor of 1.0 allows.
constexpr float TUBE_RADIUS_RAW = 163840.0f;

// Strictly inside the band of half-width 0.75 x F around the origin's coordinate.
bool inBand(int64_t coordinate, int64_t originCoordinate, double halfWidth) {
    // The difference is taken in double, so 64-bit coordinates far apart cannot wrap. A ship
    // exactly on the edge counts as outside.
    const double gap = static_cast<double>(coordinate) - static_cast<double>(originCoordinate);
    return gap > -halfWidth && gap < halfWidth;
}

// position += offset x (distance - limit) / distance: the ship ends at the limit.
void pushBack(Vec3L& position, const Vec3L& offset, int32_t distance, int32_t limit) {
    if (distance == 0) return;
    const int32_t over = wrapSub(distance, limit);
    // For a distance of 200000 and a limit of 160000, over is 40000: a fifth of the offset is
    // added, which leaves 160000.
    position.x += scaledComponent(offset.x, over, distance);
    position.y += scaledComponent(offset.y, over, distance);
    position.z += scaledComponent(offset.z, over, distance);
}

// The roll moves away from zero by a random amount below 2048.
int32_t shakeRoll(int32_t roll) {
    const int32_t amount = plat::random() % 2048;
    return roll < 0 ? roll - amount : roll + amount;
}

float scaledSpeed(float speed, double factor) { return static_cast<float>(speed * factor); }

}  // namespace

// An angle of 1024 is a quarter turn. The right and up vectors stand square to the nose, so 1024
// means the nose lies along the line of the path, and the difference from 1024 is the error to
// steer out. Callers use an angle only when its ok flag is true, and segment must be set.
void Ship::wallAngles(const Vec3L& path, int32_t* a1, bool* ok1, int32_t* a2, bool* ok2) const {
    const int32_t planeKind = segment->planeKind;
    *ok1 = angleBetween({rightVector.x, 0, rightVector.z}, {path.x, 0, path.z}, a1, nullptr) != 0;
    if (planeKind == 2) {
        *ok2 = angleBetween({0, upVector.y, upVector.z}, {0, path.y, path.z}, a2, nullptr) != 0;
    } else if (planeKind == 1) {
        *ok2 = angleBetween({upVector.x, upVector.y, 0}, {path.x, path.y, 0}, a2, nullptr) != 0;
    } else {
        *a2 = *a1;
        *ok2 = *ok1;
    }
}

int32_t Ship::moveMode0() {
    bool straightPath = false;
    const Vec3L offset = pathStep(&straightPath);
    const TubeSegment* s = segment;
    const Vec3L origin = pieceOrigin(s);
    const float radiusRaw = radiusScale * TUBE_RADIUS_RAW;
    const double halfWidth = 0.75 * static_cast<double>(radiusRaw);
    int32_t limit = saturatingInt(radiusRaw);
    const bool verticalPlane = s->planeKind == 1 || s->planeKind == 2;
    if (verticalPlane) {
        // Loops are a little wider level with the piece and narrower off it.
        const int64_t coordinate = s->planeKind == 1 ? position.z : position.x;
        const int64_t originCoordinate = s->planeKind == 1 ? origin.z : origin.x;
        // With a radiusScale of 1.0 the band reaches 122880 to either side; the limit is about
        // 180224 inside it and about 147456 outside.
        const double factor = inBand(coordinate, originCoordinate, halfWidth) ? radiusScale + 0.1 : radiusScale - 0.1;
        limit = saturatingInt(factor * 163840.0);
    }
    const int32_t distance = low32(length64(offset));
    obstacleTest(straightPath);

    if (distance > limit) {
        int32_t a1 = 1024, a2 = 1024;
        bool ok1 = false, ok2 = false;
        wallAngles(tangent, &a1, &ok1, &a2, &ok2);

        if (s->gateKind != 1 && inBand(position.y, origin.y, halfWidth) && ok1 && s->planeKind == 0 &&
            s->speedScaleIn <= s->speedScaleOut) {
            // With a1 at 1124, a player holding a key gets k = 400 and turns by the full 100. With
            // no key held, or for an AI ship, k is 200 and the turn is 50.
            const int32_t k = (a1 - 1024) * (!isAi && controlFlags != 0 ? 4 : 2);
            const int32_t delta = k / 4;
            yaw -= delta;
            hit = HIT_WALL;
            if (a1 > 1024) wallTimers[1] = wallTimerReload;
            if (a1 < 1024) wallTimers[0] = wallTimerReload;
            // With a hit already in lastHit the ship is only turned, so one long scrape does not
            // multiply its speed down at each step.
            if (lastHit == HIT_NONE) {
                const int32_t over = distance - limit;
                if (speed > 0.5f * maxSpeed && over > 0x800) {
                    roll = shakeRoll(roll);
                    speed = scaledSpeed(speed, !isAi && std::abs(delta) > 204 ? 0.7 : 0.8);
                }
                // The speed may just have been cut above: after a cut to 0.8 it must have been
                // over about 0.94 of maxSpeed to pass here, and the roll is then shaken a second
                // time.
                if (speed > 0.75f * maxSpeed && over > 6000) roll = shakeRoll(roll);
            }
        }

        if (s->gateKind != 1 && ok2 && s->planeKind != 0 && a2 != 1024) {
            const int64_t coordinate = s->planeKind == 1 ? position.z : position.x;
            const int64_t originCoordinate = s->planeKind == 1 ? origin.z : origin.x;
            if (inBand(coordinate, originCoordinate, halfWidth)) {
                if (!isAi) {
                    pitch += a2 - 1024;
                    speed = scaledSpeed(speed, 0.8);
                } else {
                    int32_t j = (a2 - 1024) * 6 / 4;
                    if (j > -256) j = -256;
                    if (a2 > 1024) pitch -= j;
                    if (a2 < 1024) pitch += j;
                    speed = scaledSpeed(speed, 0.98);
                }
                hit = HIT_WALL;
                wallTimers[a2 > 1024 ? 3 : 2] = wallTimerReload;
            }
        }

        // Also runs on gate pieces and when an angle failed, so the ship is held at the limit even
        // where no wall hit is recorded.
        pushBack(position, offset, distance, limit);
    }

    if (limit != 0) wallRatio = static_cast<float>(distance) / static_cast<float>(limit);
    if (hit != HIT_NONE) speed = static_cast<float>(static_cast<double>(speed) - 0.1);
    return hit;
}

int32_t Ship::moveMode1() { return moveSquare(false); }
int32_t Ship::moveMode2() { return moveSquare(true); }

int32_t Ship::moveSquare(bool diamond) {
    bool straightPath = false;
    const Vec3L offset = pathStep(&straightPath);
    const TubeSegment* s = segment;
    const int32_t planeKind = s->planeKind;
    const int32_t limit = saturatingInt(radiusScale * TUBE_RADIUS_RAW);

    // The offset split into its part in the piece's plane and across it.
    Vec3L inPlane = offset, across{0, 0, 0};
    if (planeKind == 1) {
        inPlane.z = 0;
        across.z = offset.z;
    } else if (planeKind == 2) {
        inPlane.x = 0;
        across.x = offset.x;
    } else {
        inPlane.y = 0;
        across.y = offset.y;
    }
    const int32_t h = low32(length64(inPlane));
    const int32_t v = low32(length64(across));
    obstacleTest(straightPath);

    // In the diamond the two parts share one limit: with a limit of 160000 and v at 60000, h may
    // reach 100000. In the square each part has the whole limit to itself.
    const int32_t planeLimit = diamond ? limit - v : limit;
    if (h <= planeLimit && v <= limit) return hit;

    int32_t a1 = 1024, a2 = 1024;
    bool ok1 = false, ok2 = false;
    wallAngles(tangent, &a1, &ok1, &a2, &ok2);

    if (s->gateKind == 1 || (isAi && gameManager.level == 2)) {
        // Steer back through the ordinary controls, one decision at a time.
        if (ok1 && a1 != 1024) {
            // A single flag is set before each call, so sideways and pitch corrections are
            // answered separately, sideways first.
            controlFlags = a1 > 1024 ? 1 : 2;
            respond();
        }
        if (ok2 && a2 != 1024) {
            controlFlags = a2 > 1024 ? 4 : 8;
            respond();
        }
    } else if (h > planeLimit && ok1 && planeKind == 0) {
        // An eighth of the error: a1 at 1224 lowers the yaw by 25. Taking the absolute value
        // before the shift makes both directions round alike.
        const int32_t turn = std::abs(a1 - 1024) >> 3;
        yaw += a1 > 1024 ? -turn : turn;
        speed = scaledSpeed(speed, 0.7);
        hit = HIT_WALL;
        // The speed tested is already cut to 0.7, so it must have been above about 14.3 on
        // contact. 4096 is one full turn, the same attitude as 0, so a player's ship spins round
        // as the roll fades.
        if (lastHit == HIT_NONE && speed > 10.0f) roll = plat::random() & 1 ? 4096 : -4096;
    }

    if (s->gateKind != 1 && ok2 && planeKind != 0 && a2 != 1024) {
        int32_t turn = std::abs(a2 - 1024) >> 3;
        if (turn > 128) turn = 128;
        pitch += a2 > 1024 ? turn : -turn;
        if (!isAi) speed = scaledSpeed(speed, 0.7);
        hit = HIT_WALL;
    }

    // One part is pushed back per step. With v inside the limit, h must be over planeLimit, so the
    // push goes inward; otherwise the part across the plane is corrected first and wallRatio keeps
    // its old value.
    if (v <= limit) {
        pushBack(position, inPlane, h, planeLimit);
        if (limit != 0) wallRatio = static_cast<float>(h) / static_cast<float>(limit);
    } else {
        pushBack(position, across, v, limit);
    }
    return hit;
}
