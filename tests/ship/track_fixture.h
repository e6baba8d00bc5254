// Tube tracks built piece by piece in a test, the way the track builder
// lays them: a cursor with a position and a travel direction appends
// straight pieces and quarter bends, links each to the one before, and can
// close the loop. Units are doubles turned into 16.16 at the points.
#pragma once

#include <cmath>
#include <deque>

#include "game/world/ship.h"
#include "game/world/tube_track.h"
#include "tests/ship/ship_fixture.h"

namespace stest {

struct D3 {
    double x, y, z;
};
inline D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline Vec3L fixed(D3 p) { return at(p.x, p.y, p.z); }

inline D3 unitOf(int32_t direction) {
    switch (direction) {
        case TUBE_POS_X: return {1, 0, 0};
        case TUBE_NEG_Z: return {0, 0, -1};
        case TUBE_NEG_X: return {-1, 0, 0};
        case TUBE_POS_Z: return {0, 0, 1};
        case TUBE_NEG_Y: return {0, -1, 0};
        default: return {0, 1, 0};
    }
}

// The plane a bend between two directions turns in: 0 horizontal, 1 the
// xy plane, 2 the yz plane.
inline int32_t planeOf(int32_t a, int32_t b) {
    const bool vertical = !isHorizontalDirection(a) || !isHorizontalDirection(b);
    if (!vertical) return 0;
    const int32_t other = isHorizontalDirection(a) ? a : b;
    return other == TUBE_POS_X || other == TUBE_NEG_X ? 1 : 2;
}

class TestTrack {
public:
    TestTrack(D3 start, int32_t direction) : cursor(start), direction(direction) {}

    // A straight piece of the given length along the current direction.
    TubeSegment& straight(double length = 10) {
        TubeSegment& s = append(direction);
        const D3 d = unitOf(direction);
        s.straight = 1;
        if (!isHorizontalDirection(direction) && s.previous) s.planeKind = s.previous->planeKind;
        s.points[0] = fixed(cursor);
        s.points[1] = fixed(cursor + d * (length / 3));
        s.points[2] = fixed(cursor + d * (2 * length / 3));
        cursor = cursor + d * length;
        s.points[3] = s.points[4] = fixed(cursor);
        s.length = static_cast<int32_t>(length);
        return s;
    }

    // A quarter bend of the given radius into a new direction; its pivot
    // lies the radius away toward the new direction.
    TubeSegment& bend(int32_t to, double radius = 10) {
        const int32_t from = direction;
        TubeSegment& s = append(to);
        s.planeKind = planeOf(from, to);
        const D3 in = unitOf(from), out = unitOf(to);
        const D3 pivot = cursor + out * radius;
        s.points[0] = fixed(pivot);
        for (int k = 1; k <= 2; ++k) {
            const double th = k * 3.14159265358979 / 6;
            s.points[k] = fixed(pivot + out * (-radius * std::cos(th)) + in * (radius * std::sin(th)));
        }
        cursor = pivot + in * radius;
        s.points[3] = s.points[4] = fixed(cursor);
        s.length = static_cast<int32_t>(radius);
        return s;
    }

    // The last piece leads into the first.
    void close() {
        segments.back().next = &segments.front();
        segments.front().previous = &segments.back();
    }

    TubeSegment& operator[](size_t i) { return segments[i]; }
    size_t size() const { return segments.size(); }

    // Puts a ship at a point of the first piece, the way the race starts it.
    void place(Ship& ship, D3 where, int32_t tubeMode = 0) {
        ship.position = fixed(where);
        ship.segment = ship.lastMoveSegment = &segments.front();
        ship.tubeMode = tubeMode;
        ship.tubeSize = 10 * ONE;
        ship.lap = 1;
        ship.laps = 3;
        ship.radiusScale = 1.0f;
        ship.waypointIndex = 1;
        ship.aiTarget = segments.front().points[1];
        ship.loopHeading = TUBE_POS_Z;
        ship.rightVector = {ONE, 0, 0};
        ship.upVector = {0, -ONE, 0};
        ship.forwardVector = {0, 0, ONE};
    }

    D3 cursor;
    int32_t direction;
    std::deque<StaticModel> models;
    std::deque<TubeSegment> segments;

private:
    TubeSegment& append(int32_t travel) {
        models.emplace_back();
        models.back().position = fixed(cursor);
        segments.emplace_back();
        TubeSegment& s = segments.back();
        s.model = &models.back();
        s.index = static_cast<int32_t>(segments.size()) - 1;
        s.travelDir = travel;
        s.branchDir = -1;
        s.entryDir = direction;
        s.speedScaleIn = s.speedScaleOut = 1.0f;
        s.materialDigit = -1;
        s.onMainLine = 1;
        if (segments.size() > 1) {
            TubeSegment& before = segments[segments.size() - 2];
            before.next = &s;
            s.previous = &before;
            s.heading = isHorizontalDirection(direction) ? direction : before.heading;
        } else {
            s.heading = TUBE_POS_Z;
        }
        direction = travel;
        return s;
    }
};

// The rectangle of the driving tests: two straights per side and a right
// bend of radius 10 at each corner, starting at (0, 0, -5) along +z, so the
// start line z = 0 lies in the first piece.
inline void buildLoop(TestTrack& t) {
    const int32_t turns[4] = {TUBE_POS_X, TUBE_NEG_Z, TUBE_NEG_X, TUBE_POS_Z};
    for (int32_t side = 0; side < 4; ++side) {
        t.straight();
        t.straight();
        t.bend(turns[side]);
    }
    t.close();
}

// The distance (16.16) from the ship to the tube's centre line as the last
// motion step found it.
inline int32_t offCentre(const Ship& ship) { return low32(length64(subL(ship.centrePoint, ship.position))); }

}  // namespace stest
