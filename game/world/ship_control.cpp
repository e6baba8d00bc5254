// Driving a ship: the player's steering mask, held time and pen pad turned
// into steering steps; the computer driver steering toward target points
// of its piece; the common response (throttle, steering, pitch limits);
// and the pull back toward the centre line after a wall contact.
#include <algorithm>
#include <cstdlib>

#include "game/core/game_manager.h"
#include "game/world/ship.h"
#include "game/world/tube_track.h"
#include "platform/os.h"

namespace {

constexpr int32_t HELD_TICKS_FULL = 13;
constexpr float PEN_FULL = 35.0f;

bool isFlat(const TubeSegment* s) { return s->planeKind == 0; }

// Past 1.0 before the piece origin along its heading: over the top of a loop.
bool pastLoopStart(const Vec3L& p, const Vec3L& origin, int32_t heading) {
    // Only the four horizontal headings can pass; the default leaves respond() with the smaller
    // pitch limit.
    switch (heading) {
        case TUBE_POS_Z: return p.z > origin.z - FIXED_ONE;
        case TUBE_NEG_Z: return p.z < origin.z + FIXED_ONE;
        case TUBE_POS_X: return p.x > origin.x - FIXED_ONE;
        case TUBE_NEG_X: return p.x < origin.x + FIXED_ONE;
        default: return false;
    }
}

float clampPen(int32_t offset) {
    float c = static_cast<float>(offset);
    if (c < -PEN_FULL) c = -PEN_FULL;
    if (c > PEN_FULL) c = PEN_FULL;
    return c;
}

// The pen's step for one rate: grows with the square of the deflection.
int32_t penStep(float deflection, int32_t rate) {
    // The sign is dropped here and put back by the caller. At the full deflection of 35, u is
    // 0.778 and (u + 2) x u is 2.16, so a rate of 100 gives a step of 72.
    float u = static_cast<float>(std::abs(deflection) * (1.0 / 45));
    u = static_cast<float>((u + 2.0) * u);
    return saturatingInt(u * static_cast<float>(rate) * 0.33333334f);
}

}  // namespace

// One tick of throttle, steering and pitch for both drivers. It changes speed and angles but not
// the position; both callers run move() straight after it, which then uses the piece that
// trackSegment() chose.
void Ship::respond() {
    const int32_t p0 = pitch;
    if (p0 > 512) speed = static_cast<float>(speed + 0.05);

    float a;
    // Acceleration is stronger at low speed. With a maxSpeed of 300 a player gets 3 x below 100,
    // 1.6 x below 150 and the plain value from there on. Braking uses the same a times 4, so it
    // also bites harder at low speed.
    if (speed < maxSpeed * 0.33333334f) {
        if (!isAi)
            a = acceleration * 3.0f;
        else if (lap == 1)
            a = static_cast<float>((aiJitter + 3.2) * acceleration);
        else
            a = (aiJitter + 3.0f) * acceleration;
    } else if (speed < maxSpeed * 0.5f) {
        if (!isAi)
            a = static_cast<float>(acceleration * 1.6);
        else
            a = static_cast<float>((aiJitter + (lap == 1 ? 1.6 : lap == laps ? 1.4 : 1.6)) * acceleration);
    } else {
        a = acceleration;
    }
    // The limit is tested before adding, so speed may end up to one step above maxSpeed; nothing
    // here cuts it back.
    if (throttle == 1 && speed < maxSpeed) speed += a;
    if (throttle == -1 && speed > 0) speed -= a * 4.0f;
    if (speed < 0) speed = 0;

    if (controlFlags & 2) {
        yaw += yawStep;
        // The bank stops at 768. From roll 700 with a rollStep of 30, the player's step of 120 is
        // cut to 68 and lands on 768, while the computer's full 150 goes to 850 and then stops
        // growing.
        if (roll > -2048 && roll < 2048 && roll < 768) {
            if (isAi)
                roll += 5 * rollStep;
            else
                roll += std::min(4 * rollStep, 768 - roll);
        }
        if (speed > 0.7 * maxSpeed) speed *= drag;
    }
    if (controlFlags & 1) {
        yaw -= yawStep;
        if (roll > -2048 && roll < 2048 && roll > -768) {
            if (isAi)
                roll -= 5 * rollStep;
            else
                roll += std::max(-4 * rollStep, -768 - roll);
        }
        if (speed > 0.7 * maxSpeed) speed *= drag;
    }

    const TubeSegment* s = segment;
    if (s) {
        // On flat pieces the nose may tilt about 30 degrees (341). Vertical pieces allow a quarter
        // turn, and 2560 once the ship is past the loop start, or it could not pitch on over the
        // top.
        int32_t limit = 341;
        if (!isFlat(s)) limit = pastLoopStart(position, pieceOrigin(s), s->heading) ? 2560 : 1024;
        // The test uses the plain step but the turn is 5/4 of it, so the pitch can end just past
        // the limit: from -300 with a step of 40 the test sees -340 and the pitch becomes -350.
        if ((controlFlags & 8) && p0 - pitchStep > -limit) pitch = p0 - (5 * pitchStep) / 4;
        if ((controlFlags & 4) && pitch + pitchStep < limit) pitch += (5 * pitchStep) / 4;
    }
    trackSegment();
}

void Ship::controlByPlayer(int32_t mask, int32_t, int32_t, int32_t heldTicks, int32_t penX, int32_t penY) {
    // Each running timer pulls once, so two running timers pull the ship twice in one tick.
    // autoSteer() turns by the steps left from the tick before, as the new ones are computed
    // further down.
    for (int32_t& timer : wallTimers) {
        if (timer > 0) {
            --timer;
            autoSteer();
        }
    }
    // Has to follow the timer loop, because autoSteer() clears the flags.
    controlFlags = mask;
    if (autoThrottle != 0) throttle = 1;
    // Past the last lap the ship brakes to a stop, or coasts when seenFromAhead is set; this
    // overrides autoThrottle.
    if (lap > laps) throttle = speed > 0 && seenFromAhead == 0 ? -1 : 0;

    const GameManager& g = gameManager;
    if (mask != 0) {
        const int32_t n = std::min(heldTicks, HELD_TICKS_FULL);
        pitchStep = saturatingInt(static_cast<double>(n) * pitchRate * 0.0125 + pitchRate / 2);
        yawStep = saturatingInt(static_cast<double>(n) * yawRate * 0.0125 + yawRate / 2);
        rollStep = saturatingInt(static_cast<double>(n) * rollRate * 0.0125 + rollRate / 2);
    } else if (segment) {
        // Hands off: the nose settles on a straight piece's heading.
        const TubeSegment* s = segment;
        if (g.level < 2 && s->straight && isHorizontalDirection(s->travelDir)) {
            const int32_t dev = headingOff(yaw, s->travelDir);
            yaw -= dev / 16;
            // dev / 16 is 0 for offsets below 16, so the rest is taken in one go; otherwise the
            // nose would stay up to 15 steps off. An offset of 160 first shrinks by 10.
            if (std::abs(dev) < 16) yaw -= dev;
        }
        // The mask is 0 here, so respond() will not steer; the pen's turn, pitch and bank are
        // applied directly.
        if (g.smallView) {
            const float cx = clampPen(penX), cy = clampPen(penY);
            const int32_t sx = penStep(cx, yawRate), sy = penStep(cy, pitchRate);
            rollStep = rollRate / 2;
            yawStep = cx < 0 ? -sx : sx;
            pitchStep = cy < 0 ? -sy : sy;
            if (g.invertKeysB == 0) pitchStep = -pitchStep;
            const int32_t h = pitch + pitchStep;
            const int32_t limit = isFlat(s) ? 512 : 1024;
            // A step that would leave the range is skipped, not cut, so the pitch keeps its old
            // value.
            if (h > -limit && h < limit) pitch = h;
            yaw += yawStep;
            if (roll > -2048 && roll < 2048 && roll < 768) roll += std::min(4 * yawStep, 768 - roll);
            if (speed > 0.7 * maxSpeed && std::abs(yawStep) > 10) speed *= drag;
        }
    }
    respond();
    move();
    segmentProgress();
}

void Ship::autoSteer() {
    // Moves the ship a sixteenth of the way to the centre line. centrePoint and tangent are those
    // stored by the last pathStep(), so they belong to the previous motion step.
    Vec3L toCentre = subL(centrePoint, position);
    toCentre.divide(16 * FIXED_ONE);
    position = addL(position, toCentre);

    controlFlags = 0;
    if (segment) {
        // 1024 is a right angle, which means already aligned. A right axis more than 1024 from the
        // path means the path lies to the left, so the yaw decreases.
        int32_t a1 = 1024, a2 = 1024;
        bool ok1 = false, ok2 = false;
        wallAngles(tangent, &a1, &ok1, &a2, &ok2);
        if (!isFlat(segment)) {
            if (ok2 && a2 > 1024) pitch += pitchStep;
            if (ok2 && a2 < 1024) pitch -= pitchStep;
        } else {
            if (ok1 && a1 > 1024) yaw -= yawStep;
            if (ok1 && a1 < 1024) yaw += yawStep;
        }
    }
    throttle = 1;
    if (lap > laps) throttle = speed > 0 && seenFromAhead == 0 ? -1 : 0;
}

void Ship::advanceWaypoint() {
    controlFlags = 0;
    ++waypointIndex;
    waypointTick = gameManager.tickCounter;
    if (segment) {
        // Past index 4 the old target stays; controlByAi() then stops steering until
        // trackSegment() enters another piece and starts the index again.
        if (waypointIndex >= 1 && waypointIndex <= 4) aiTarget = segment->points[waypointIndex];
        lastEntryDir = segment->travelDir;
    }
}

void Ship::controlByAi() {
    if (lap == laps && speed > lastLapSpeedFraction * maxSpeed) throttle = -1;
    if (lap > laps) {
        controlFlags = 0;
        respond();
        move();
        segmentProgress();
        return;
    }
    if (speed < maxSpeed) throttle = 1;
    // respond() acts on the flags chosen at the end of the previous call. They are cleared only
    // afterwards, and the new choice below waits for the next tick.
    respond();
    controlFlags = 0;
    move();
    segmentProgress();

    TubeSegment* s = segment;
    if (!s) return;
    const GameManager& g = gameManager;
    const uint32_t waited = static_cast<uint32_t>(g.tickCounter) - static_cast<uint32_t>(waypointTick);
    bool jumped = false;
    if (s->branch) {
        // After 64 ticks without progress the ship aims at points[4], the branch exit. After 96
        // only its segment is switched; the position stays.
        if (waited > 64) waypointIndex = 4;
        if (waited > 96) {
            s = segment = s->branch;
            jumped = true;
        }
    } else if (waited > 160 && s->next) {
        // Stuck for five seconds: carry on from the next piece.
        s = segment = s->next;
        waypointTick = g.tickCounter;
        jumped = true;
    }
    if (jumped) {
        waypointIndex = 1;
        aiTarget = s->points[1];
    } else if (waypointIndex > 4) {
        controlFlags = 0;
        return;
    }
    if (lastEntryDir == -1) {
        advanceWaypoint();
        return;
    }

    // 2.5 units count as reaching a target, but 1.0 for waypoint 3. The axis normal to the piece's
    // plane is left out of the distance, so on a flat piece a height difference cannot keep the
    // target out of reach.
    const int32_t reach = waypointIndex == 3 ? FIXED_ONE : 0x28000;
    if (s->straight) aiTarget = s->points[3];
    const Vec3L d = subL(aiTarget, position);
    Vec3L level = d;
    if (s->planeKind == 1)
        level.z = 0;
    else if (s->planeKind == 2)
        level.x = 0;
    else
        level.y = 0;
    if (low32(length64(level)) < reach) {
        advanceWaypoint();
        return;
    }

    // The same angles a wall contact measures, toward the target instead
    // of along the path; on a loop only the pitch steers.
    int32_t out1 = 1024, out2 = 1024;
    bool ok1 = false, ok2 = false;
    wallAngles(d, &out1, &ok1, &out2, &ok2);
    if (!isFlat(s)) ok1 = false;

    controlFlags = 0;
    // Yaw steers only on flat pieces that turn or branch; on plain straight ones the heading is
    // left alone.
    if (isFlat(s) && (s->entryDir != s->travelDir || s->branch) && ok1) {
        if (out1 > 1024) controlFlags = 1;
        if (out1 < 1024) controlFlags = 2;
    }
    if (!isFlat(s)) {
        if (ok2 && out2 > 1024) controlFlags = 4;
        if (ok2 && out2 < 1024) controlFlags = 8;
        pitch = std::clamp(pitch, -1024, 1024);
    } else {
        // Levels the nose by a tenth per tick; truncation toward zero makes it reach 0 exactly.
        pitch = static_cast<int32_t>(pitch * 0.9);
    }

    // Bars ahead: climb over one the ship is above, dive under one it is below.
    const TubeSegment* c = s->item ? s : s->branch && s->branch->item ? s->branch : s->next && s->next->item ? s->next : nullptr;
    const Vec3L origin = pieceOrigin(s);
    if (!c || !isFlat(c)) {
        if (isFlat(s) && raceTime > 300) {
            const int64_t h = origin.y + aiHeightOffset;
            // Drifts 1/64 unit per tick toward the wanted height. A ship less than a step above h
            // (smaller y) gets both moves and stays put, so it does not swing around h.
            if (position.y < h) position.y += 0x400;
            if (position.y > h) position.y -= 0x400;
        }
    } else if (c->itemType == ITEM_OBSTACLE || c->itemType == ITEM_SLUG_BAR) {
        const int64_t barY = c->item->position.y;
        if (position.y > barY - FIXED_ONE / 2 && position.y < barY + FIXED_ONE / 2) {
            pitch = 204;
            // Exactly level with the bar neither side is nearer, so a coin toss picks up or down.
            // Negative pitch climbs, as y grows downward.
            if (position.y == barY && (plat::random() & 1)) pitch = -204;
            if (position.y < barY) pitch = -204;
            if (position.y > barY) pitch = 204;
        }
    }
}
