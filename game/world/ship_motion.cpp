// Ship motion through the tube pieces: which piece the ship is in, the
// radius factor of the tick, the centre line of the tube at the ship, the
// obstacle bars, the item test and the angle between two vectors.
#include <bit>
#include <cstdlib>

#include "game/core/game_manager.h"
#include "game/world/game_scene.h"
#include "game/world/ship.h"
#include "game/world/tube_track.h"
#include "platform/os.h"

namespace {

// e x this is e / 5.0 units for a raw 16.16 e: 0.2 / 65536 as a float.
const float RAMP_PER_RAW = std::bit_cast<float>(0x364CCCCDu);
constexpr int32_t RAMP_LENGTH = 0x50000;  // 5.0

// Axis index of a direction: 0 x, 1 y, 2 z; -1 for none.
int32_t directionAxis(int32_t direction) {
    // The result may be -1, which component() would take as z, so pathStep() checks for it before
    // using the axis.
    switch (direction) {
        case TUBE_POS_X:
        case TUBE_NEG_X: return 0;
        case TUBE_NEG_Y:
        case TUBE_POS_Y: return 1;
        case TUBE_NEG_Z:
        case TUBE_POS_Z: return 2;
        default: return -1;
    }
}

// The axis a bend's plane is normal to: 0 y, 1 z, 2 x.
int32_t normalAxisOfPlane(int32_t planeKind) { return planeKind == 1 ? 2 : planeKind == 2 ? 0 : 1; }

// Returns a reference, so pathStep() can overwrite one coordinate of a copy of the position.
int64_t& component(Vec3L& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }
int64_t componentOf(const Vec3L& v, int32_t axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

bool randomOdd() { return (plat::random() & 1) != 0; }

}  // namespace

Vec3L pieceOrigin(const TubeSegment* segment) {
    if (segment && segment->model) return segment->model->position;
    return {0, 0, 0};
}

Vec3L directionUnit(int32_t direction) {
    switch (direction) {
        case TUBE_POS_X: return {FIXED_ONE, 0, 0};
        case TUBE_NEG_Z: return {0, 0, -FIXED_ONE};
        case TUBE_NEG_X: return {-FIXED_ONE, 0, 0};
        case TUBE_POS_Z: return {0, 0, FIXED_ONE};
        case TUBE_NEG_Y: return {0, -FIXED_ONE, 0};
        case TUBE_POS_Y: return {0, FIXED_ONE, 0};
        default: return {0, 0, 0};
    }
}

// Each k is 10240 minus the yaw of that direction, so a yaw right on the heading sums to 2048
// modulo 4096 and gives 0. For +x, whose yaw is 1024, a yaw of 1100 gives 1100 + 9216 = 10316,
// masked 2124, so 76.
int32_t headingOff(int32_t yaw, int32_t direction) {
    int32_t k;
    switch (direction) {
        case TUBE_POS_Z: k = 10240; break;
        case TUBE_NEG_Z: k = 8192; break;
        case TUBE_POS_X: k = 9216; break;
        case TUBE_NEG_X: k = 7168; break;
        default: return 0;
    }
    // Masked rather than divided, so that a yaw more than a turn below
    // zero still gives an offset within a half turn.
    return ((yaw + k) & 4095) - 2048;
}

// A point exactly on the plane is neither beyond nor behind. trackSegment() relies on this: a ship
// resting on the border between two pieces stays in the one it is in.
int32_t isBeyond(const Vec3L& point, const Vec3L& p, int32_t direction) {
    switch (direction) {
        case TUBE_POS_Z: return point.z > p.z;
        case TUBE_NEG_Z: return point.z < p.z;
        case TUBE_POS_X: return point.x > p.x;
        case TUBE_NEG_X: return point.x < p.x;
        case TUBE_POS_Y: return point.y > p.y;
        case TUBE_NEG_Y: return point.y < p.y;
        default: return 0;
    }
}

int32_t isBehind(const Vec3L& point, const Vec3L& p, int32_t direction) {
    switch (direction) {
        case TUBE_POS_Z: return point.z < p.z;
        case TUBE_NEG_Z: return point.z > p.z;
        case TUBE_POS_X: return point.x < p.x;
        case TUBE_NEG_X: return point.x > p.x;
        case TUBE_POS_Y: return point.y < p.y;
        case TUBE_NEG_Y: return point.y > p.y;
        default: return 0;
    }
}

int64_t scaledComponent(int64_t c, int32_t num, int32_t den) {
    // Multiplied unsigned so that an overflow wraps instead of being undefined. With c = 3.0, num
    // = 2.0 and den = 4.0, high is 6.0 in 16.16 and the result 1.5. The division truncates toward
    // zero.
    const uint64_t product = static_cast<uint64_t>(c) * static_cast<uint64_t>(static_cast<int64_t>(num));
    const int32_t high = static_cast<int32_t>(static_cast<int64_t>(product) >> 16);
    const int64_t quotient = static_cast<int64_t>(high) * 65536 / den;
    return static_cast<int32_t>(quotient);
}

// Moves the ship on by at most one piece per call, judged by the exit planes. A piece's exit
// points and directions must therefore match where its successor begins.
void Ship::trackSegment() {
    TubeSegment* s = segment;
    if (!s) return;
    TubeSegment* p = previousSegment;
    previousCheckpoints = checkpoints;
    // Compares with the piece of the previous call, so a change made at the end of one call is
    // counted at the start of the next, and so is a piece switched by controlByAi(). Number 0
    // marks a piece without a checkpoint.
    if (p && p != s && s->checkpointNumber != 0 && s->checkpointNumber != p->checkpointNumber) ++checkpoints;
    previousSegment = s;

    // Computer ships never return to the previous piece, even when pushed back over its exit;
    // players and ghosts do.
    const bool forwardOnly = isAi && !isGhost;
    TubeSegment* entered;
    // The branch exit is tested first and wins if the ship is past both exits.
    if (s->branch && isBeyond(position, s->points[4], s->branchDir)) {
        entered = s->branch;
    } else if (isBeyond(position, s->points[3], s->travelDir)) {
        if (!s->next) {
            // Only a track whose loop was never closed has an exit without
            // a successor: the game ends and the ship stays where it is.
            gameManager.quit();
            return;
        }
        entered = s->next;
    } else {
        TubeSegment* q = s->previous;
        if (forwardOnly || !q) return;
        // The previous piece may lead here by its branch or its main exit, so the test uses the
        // exit that joins the two. It is the same plane the forward test used.
        const bool back = q->branch == s ? isBehind(position, q->points[4], q->branchDir)
                                         : isBehind(position, q->points[3], q->travelDir);
        if (!back) return;
        entered = q;
    }
    segment = entered;

    if (forwardOnly) {
        waypointIndex = 1;
        waypointTick = gameManager.tickCounter;
        // On a branch piece half of the computer ships head straight for points[4], the branch
        // exit; the others take the waypoints from 1 upward.
        if (entered->branch && randomOdd()) waypointIndex = 4;
        aiTarget = entered->points[waypointIndex];
    }
    // Reached only when the piece changed, so wallHits counts within one piece.
    wallHits = 0;
}

int32_t Ship::move() {
    TubeSegment* s = segment;
    if (!s) return HIT_NONE;
    // radiusScale has to be set before the tube shape's own motion code below runs.
    if (s->speedScaleIn == s->speedScaleOut) {
        radiusScale = s->speedScaleIn;
    } else {
        const Vec3L& p = s->points[0];
        int32_t e;
        switch (s->entryDir) {
            case TUBE_POS_Z: e = wrapSub(static_cast<int32_t>(position.z), static_cast<int32_t>(p.z)); break;
            case TUBE_NEG_Z: e = wrapSub(static_cast<int32_t>(p.z), static_cast<int32_t>(position.z)); break;
            case TUBE_POS_X: e = wrapSub(static_cast<int32_t>(position.x), static_cast<int32_t>(p.x)); break;
            case TUBE_NEG_X: e = wrapSub(static_cast<int32_t>(p.x), static_cast<int32_t>(position.x)); break;
            case TUBE_POS_Y: e = wrapSub(static_cast<int32_t>(position.y), static_cast<int32_t>(p.y)); break;
            case TUBE_NEG_Y: e = wrapSub(static_cast<int32_t>(p.y), static_cast<int32_t>(position.y)); break;
            default: e = -1; break;
        }
        // Over the first 5.0 units the factor runs linearly from the in value to the out value:
        // with 1.0 and 2.0, a ship 2.5 units in (e = 0x28000) gets 1.5. An entry direction outside
        // the six gives e = -1 and the in value.
        if (e >= 0 && e < RAMP_LENGTH)
            radiusScale = s->speedScaleIn + (s->speedScaleOut - s->speedScaleIn) * static_cast<float>(e) * RAMP_PER_RAW;
        else
            radiusScale = s->speedScaleIn;
    }
    lastMoveSegment = s;
    switch (tubeMode) {
        case 0: return moveMode0();
        case 1: return moveMode1();
        case 2: return moveMode2();
        default: return HIT_NONE;
    }
}

// Works out a straight and a bent centre line as the piece requires, then stores one of them in
// centrePoint and tangent, where autoSteer() finds them later.
Vec3L Ship::pathStep(bool* straightPath) {
    // Call this once per motion step: a second call would replace lastHit with the cleared hit.
    lastHit = hit;
    pathKind = 0;
    hit = HIT_NONE;

    const TubeSegment* s = segment;
    const Vec3L p = position;
    const TubeSegment* q = s->previous;
    // The first piece of a chain that has no predecessor is entered the
    // way the builder recorded.
    const int32_t enter = q ? (q->branch == s ? q->branchDir : q->travelDir) : s->entryDir;
    const bool hasBranch = s->branch != nullptr;
    // A branch piece sets both flags, so both centre lines are computed and the nearer one is
    // chosen at the end.
    const bool runsStraight = s->travelDir == enter || hasBranch;
    const bool bends = s->travelDir != enter || hasBranch;
    const Vec3L origin = pieceOrigin(s);
    const Vec3L enterUnit = directionUnit(enter);

    Vec3L straightCentre = p, straightTangent = enterUnit;
    if (runsStraight) {
        entryDir = enter;
        // The centre takes the ship's coordinate along the flight axis and the origin's other two:
        // entering along z with the origin at (10, 0, 40), a ship at (11, 2, 43) gets (10, 0, 43).
        const int32_t along = directionAxis(enter);
        for (int32_t axis = 0; axis < 3; ++axis)
            if (along >= 0 && axis != along) component(straightCentre, axis) = componentOf(origin, axis);
    }

    Vec3L bendCentre = p, bendTangent{0, 0, 0};
    if (bends) {
        // The ship is flattened into the bend's plane, and its offset from the pivot is then
        // stretched to the bend radius. An offset of (3, 0, 4) has length 5; with a radius of 10
        // the centre lies at (6, 0, 8) from the pivot.
        const Vec3L& pivot = s->points[0];
        Vec3L flat = p;
        const int32_t normal = normalAxisOfPlane(s->planeKind);
        component(flat, normal) = componentOf(origin, normal);
        const Vec3L fromPivot = subL(flat, pivot);
        int32_t distance = low32(length64(fromPivot));
        // Keeps scaledComponent() from dividing by zero for a ship right on the pivot; the centre
        // then falls on the pivot itself.
        if (distance == 0) distance = 1;
        const int32_t bendRadius = low32(length64(subL(origin, pivot)));
        bendCentre = {pivot.x + scaledComponent(fromPivot.x, bendRadius, distance),
                      pivot.y + scaledComponent(fromPivot.y, bendRadius, distance),
                      pivot.z + scaledComponent(fromPivot.z, bendRadius, distance)};
        Vec3L r = subL(bendCentre, pivot);
        if (bendRadius != 0) r.divide(bendRadius);
        // The two perpendiculars to the radius within the plane, one for each way round the bend.
        // The one that agrees with the entry direction is taken: for r = +x and entry along +z, t1
        // points to -z, so t2 is used.
        Vec3L t1, t2;
        if (s->planeKind == 1) {
            t1 = {r.y, -r.x, 0};
            t2 = {-r.y, r.x, 0};
        } else if (s->planeKind == 2) {
            t1 = {0, r.z, -r.y};
            t2 = {0, -r.z, r.y};
        } else {
            t1 = {r.z, 0, -r.x};
            t2 = {-r.z, 0, r.x};
        }
        bendTangent = t1.dot(enterUnit) > 0 ? t1 : t2;
    }

    if (!hasBranch) {
        pathKind = 1;
        if (runsStraight) {
            centrePoint = straightCentre;
            tangent = straightTangent;
            onCurve = 0;
        } else {
            centrePoint = bendCentre;
            tangent = bendTangent;
            onCurve = 1;
        }
    } else {
        // The nearer centre line wins and a tie goes to the bend. The choice is made afresh on
        // every call, so a ship can change paths while inside the piece.
        const int32_t ds = low32(length64(subL(straightCentre, p)));
        const int32_t dc = low32(length64(subL(bendCentre, p)));
        if (ds < dc) {
            centrePoint = straightCentre;
            tangent = straightTangent;
            pathKind = 2;
            onCurve = 0;
        } else {
            centrePoint = bendCentre;
            tangent = bendTangent;
            pathKind = 1;
            onCurve = 1;
        }
    }
    *straightPath = runsStraight;
    return subL(centrePoint, p);
}

void Ship::obstacleTest(bool straightPath) {
    const TubeSegment* s = segment;
    if (!straightPath || !s->item || s->itemType != ITEM_OBSTACLE) return;
    const bool alongZ = s->travelDir == TUBE_POS_Z || s->travelDir == TUBE_NEG_Z;
    const bool alongX = s->travelDir == TUBE_POS_X || s->travelDir == TUBE_NEG_X;
    if (!alongZ && !alongX) return;

    const Vec3L bar = s->item->position;
    const Vec3L before = position;
    // Doubling the height makes the contact zone an ellipse, 1.0 long along the flight but only
    // 0.5 high. A ship 0.3 above and 0.8 before the bar has a distance of exactly 1.0 and passes.
    const int64_t dy = static_cast<int64_t>(static_cast<uint64_t>(before.y - bar.y) * 2u);
    Vec3L off = alongZ ? Vec3L{0, dy, before.z - bar.z} : Vec3L{before.x - bar.x, dy, 0};
    const int32_t distance = low32(length64(off));
    if (distance >= FIXED_ONE) return;
    // The offset becomes a unit vector, doubled height included, so a ship 0.25 straight above the
    // bar is put 1.0 above it. With distance 0 there is no direction to push along, and dividing
    // is skipped.
    if (distance != 0) off.divide(distance);
    if (alongZ)
        position = {before.x, bar.y + off.y, bar.z + off.z};
    else
        position = {bar.x + off.x, bar.y + off.y, before.z};
    hit = tubeMode == 0 ? HIT_OBSTACLE : HIT_WALL;

    // Slows the ship only above this share of maxSpeed, so repeated contacts cannot brake it to a
    // standstill.
    if (speed > maxSpeed * hitSlowFraction) {
        const double factor = tubeMode != 0 ? 0.7 : alongZ ? 0.9 : 0.8;
        speed = static_cast<float>(speed * factor);
    }
    // Uses the position before the push. A ship below the bar, or level with it, gets its nose
    // turned down by about 15 degrees, one above it up.
    pitch = before.y >= bar.y ? 170 : -170;
    if (tubeMode != 0)
        roll = randomOdd() ? 4096 : -4096;
    else if (alongZ)
        roll = randomOdd() ? 2048 : -2048;
    else
        roll = randomOdd() ? 0 : -2048;
    if (tubeMode == 0) poseRoll = roll;
}

int32_t Ship::hitSegmentItem() {
    // Cleared first, so the early returns leave 0. A fuel hit is reported only by the return
    // value.
    itemHit = 0;
    const TubeSegment* s = segment;
    if (!s || !s->item) return 0;
    if (s->itemType == ITEM_FUEL) {
        int32_t result = 0;
        // Pickups hang in a chain of child objects, and coming within 1.5 units of one is enough.
        for (const GameObject* pickup = s->item; pickup; pickup = pickup->child)
            if (length64(subL(pickup->position, position)) < 0x18000) result = 1;
        return result;
    }
    if (s->itemType == ITEM_SIGN) return 0;
    itemHit = objectContainsPoint(s->item, position);
    return itemHit;
}

int32_t Ship::angleBetween(Vec3L a, Vec3L b, int32_t* angle, int32_t* cosine) const {
    // a and b are copies, so scaling them to unit length leaves the caller's vectors alone. Both
    // lengths are checked before anything is written.
    const int64_t la = length64(a), lb = length64(b);
    if (la == 0) return 0;
    a.divide(la);
    if (lb == 0) return 0;
    b.divide(lb);
    const int32_t c = low32(a.dot(b));
    if (cosine) *cosine = c;
    const int32_t e = acosTable[clampUnit(c) >> 6] >> 16;
    // For a negative cosine the table angle is mirrored: a cosine of -0.5 has e = 683 (60 degrees)
    // and gives 1365 (120 degrees). Either output pointer may be null.
    if (angle) *angle = c == 0 ? 1024 : c > 0 ? e : 2048 - e;
    return 1;
}
