// The race's camera: it chases the player's ship (or sits in its cockpit)
// with a lag that depends on the game level, wobbles a little, orbits the
// ship on the grid and after the finish, and stays inside the tube. Each
// update hides the whole track and shows again only the pieces that can be
// seen along straight runs from the player's piece, with the rivals on or
// next to them.
#include "engine/render3d/renderer.h"
#include "game/core/game_manager.h"
#include "game/race/race_screen.h"
#include "game/world/game_scene.h"
#include "game/world/ship.h"
#include "platform/os.h"

namespace {

constexpr int32_t ANGLE_TURN = 4096;
constexpr int32_t WOBBLE_PERIOD = 8192;
// Further apart than the follow lag ever leaves them (two thirds of a
// quarter turn).
constexpr int32_t HEADING_JUMP = 768;
// Enough steps for every walk over a track of the largest size, branches
// and merges included; a malformed link ring stops here instead of
// running forever.
constexpr int32_t WALK_BUDGET = 8 * MAX_SEGMENTS;

int32_t planeKindOf(const TubeSegment* s) { return s ? s->planeKind : 0; }

// Less than `size` past p along the direction: behind the point that far
// along it.
bool lessThanPast(const Vec3L& point, const Vec3L& p, int32_t direction, int64_t size) {
    const Vec3L u = directionUnit(direction);
    const Vec3L edge{p.x + ((u.x * size) >> 16), p.y + ((u.y * size) >> 16), p.z + ((u.z * size) >> 16)};
    return isBehind(point, edge, direction) != 0;
}

// c x num / den for the camera pushes, 16.16 throughout.
int64_t scaled(int64_t c, int64_t num, int64_t den) {
    const int64_t product = static_cast<int64_t>(static_cast<uint64_t>(c) * static_cast<uint64_t>(num));
    return static_cast<int64_t>(static_cast<uint64_t>(product >> 16) << 16) / den;
}

// p += v x (length - r) / length.
void pushBy(Vec3L& p, const Vec3L& v, int64_t length, int64_t r) {
    if (length == 0) return;
    const int64_t num = length - r;
    p.x += scaled(v.x, num, length);
    p.y += scaled(v.y, num, length);
    p.z += scaled(v.z, num, length);
}

// The part of v in the plane of a piece's bend and the part along its
// normal.
void splitByPlane(const Vec3L& v, int32_t planeKind, Vec3L& inPlane, Vec3L& normal) {
    switch (planeKind) {
    case 1:
        inPlane = {v.x, v.y, 0};
        normal = {0, 0, v.z};
        break;
    case 2:
        inPlane = {0, v.y, v.z};
        normal = {v.x, 0, 0};
        break;
    default:
        inPlane = {v.x, 0, v.z};
        normal = {0, v.y, 0};
        break;
    }
}

int32_t blend(double a, int32_t pose, double b, int32_t camera) { return static_cast<int32_t>(a * pose + b * camera); }

int32_t wrapPhase(int32_t phase) { return phase >= WOBBLE_PERIOD ? 0 : phase; }

bool isShown(const TubeSegment* s) { return s && s->shown; }

}  // namespace

void RaceScreen::followCamera(Ship* ship) {
    if (cameraYaw <= -ANGLE_TURN) {
        cameraYaw += ANGLE_TURN;
        ship->yaw += ANGLE_TURN;
        ship->poseYaw += ANGLE_TURN;
    } else if (cameraYaw >= ANGLE_TURN) {
        cameraYaw -= ANGLE_TURN;
        ship->yaw -= ANGLE_TURN;
        ship->poseYaw -= ANGLE_TURN;
    }
    if (onGrid) {
        cameraPitch = cameraPitch * 63 / 64;
        cameraYaw = blend(0.1, ship->poseYaw, 0.9, cameraYaw);
        return;
    }
    switch (gameManager.level) {
    case 0:
        cameraPitch = (ship->posePitch + 15 * cameraPitch) / 16;
        cameraYaw = (ship->poseYaw + 15 * cameraYaw) / 16;
        break;
    case 1:
        cameraPitch = (ship->posePitch + 7 * cameraPitch) / 8;
        cameraYaw = blend(0.1, ship->poseYaw, 0.9, cameraYaw);
        break;
    case 2:
        cameraPitch = (ship->posePitch + 15 * cameraPitch) / 16;
        if (planeKindOf(ship->segment) == 0)
            cameraYaw = blend(0.05, ship->poseYaw, 0.95, cameraYaw);
        else
            cameraYaw = blend(0.1, ship->poseYaw, 0.9, cameraYaw);
        break;
    default:
        break;
    }
}

void RaceScreen::updateCamera(Ship* ship) {
    if (!renderer || !scene) return;
    const bool finished = ship->finished != 0;
    if (finished) {
        cockpitView = 0;
        cameraFar = cameraLimits[0][0];
        cameraNear = cameraLimits[1][0];
        cameraPitchOffset = cameraLimits[2][0];
    }

    if (firstSegment) hideTrack(firstSegment);
    for (int32_t i = 1; i < racerCount; ++i) scene->removeWithChild(racers[i]);

    finishedCount = 0;
    for (int32_t i = 0; i < racerCount; ++i) {
        Ship* r = racers[i];
        if (r->lap <= lapCount) continue;
        ++finishedCount;
        r->finished = 1;
        if (r->isGhost) r->raceTime = r->ghostTime;
    }
    if (ship->finished) runFinishSequence();

    // Wobble: small while racing, a slow orbit round the ship on the grid
    // and after the finish.
    if (!onGrid && !ship->finished) {
        if (wobblePitch >= 64 || wobblePitch <= -64 || wobbleYaw >= 64 || wobbleYaw <= -64) {
            wobblePitch = static_cast<int32_t>(wobblePitch * 0.97);
            wobbleYaw = static_cast<int32_t>(wobbleYaw * 0.97);
        } else {
            wobblePhase = wrapPhase(wobblePhase + 32);
            wobblePitch = sineTable[(3 * wobblePhase / 2) & 4095] >> 26;
            wobbleYaw = sineTable[(wobblePhase - 2048) & 4095] >> 26;
        }
    } else if (countdownSprite) {
        wobblePhase = wrapPhase(wobblePhase + 32);
        wobblePitch = sineTable[(3 * wobblePhase / 2) & 4095] >> 25;
        cameraPitch = static_cast<int32_t>(cameraPitch * 0.95);
        wobbleYaw = static_cast<int32_t>(wobbleYaw * 0.9);
    } else {
        if (finishedCount == racerCount) playerIndex = 0;
        wobblePhase = wrapPhase(wobblePhase + 4);
        wobblePitch = sineTable[(3 * wobblePhase / 2) & 4095] >> 23;
        wobbleYaw = sineTable[(wobblePhase - 2048) & 4095] >> 19;
    }

    // M v = Y (X (Z v)): roll first, then pitch, then yaw.
    Mat3 m;
    if (!cockpitView) {
        // A ship that takes a new piece's heading at the top of a climb
        // turns about its nose by a quarter turn at once; a lagging camera
        // would roll the view on its side for half a second, so it takes
        // the new heading with the ship. No steering turns the ship that far
        // ahead of the lag.
        if (!onGrid && (ship->poseYaw - cameraYaw > HEADING_JUMP || cameraYaw - ship->poseYaw > HEADING_JUMP))
            cameraYaw = ship->poseYaw;
        cameraPitchOffset *= 0.92f;
        const int32_t pitch = static_cast<int32_t>(static_cast<float>(wobblePitch + cameraPitch) + cameraPitchOffset * 2048.0);
        int32_t roll = 2 * ship->poseRoll / 5;
        // A ship scraping the wall shakes the camera.
        if (ship->wallRatio > 0.6f && !onGrid && !ship->finished && plat::random() % 4 == 0)
            roll += plat::random() % 32 - 16;
        roll = roll < -512 ? -512 : roll > 512 ? 512 : roll;
        yawPitchRoll(m, wobbleYaw + cameraYaw, pitch, roll);
    } else {
        Mat3 yxz;
        yawPitchRoll(yxz, wobbleYaw, wobblePitch, -ship->roll / 2);  // half the ship's roll taken back out
        matMul(m, yxz, ship->orientation);
    }

    const float mid = (cameraFar + cameraNear) / 2;
    if (ship->finished) {
        if (ship->speed > 0 && cameraDistance > 1.5f * cameraFar) cameraDistance *= 1.02f;
        if (!(ship->speed > 0) && cameraDistance < 0.5f * cameraNear) cameraDistance *= 0.998f;
    } else {
        int32_t kind = 0;
        if (ship->pitch > 512)
            kind = 2;
        else if (ship->speed > 0.25f * ship->maxSpeed && ship->pitch >= -512)
            kind = 1;
        if (onGrid && finishedCount > 0) kind = 2;
        if (kind == 1) cameraDistance *= cameraDistance < mid ? 0.998f : 1.005f;
        if (kind == 2 && cameraDistance > cameraFar) cameraDistance *= 1.002f;
        if (cameraDistance < mid) cameraDistance *= 0.98f;
    }
    if (cockpitView) {
        cameraDistance *= 0.9f;
        if (static_cast<int32_t>(cameraDistance) == 0) cameraDistance = 0;
    } else {
        cameraDistance = cameraDistance < cameraFar ? cameraFar : cameraDistance > cameraNear ? cameraNear : cameraDistance;
    }

    int32_t e = static_cast<int32_t>(cameraDistance * 65536.0);
    const float q = 0.25f * ship->maxSpeed;
    if (!cockpitView && ship->speed > q) {
        // At speed the camera shakes along its axis.
        const int32_t wave = sineTable[(wobblePhase - 2048) & 4095] >> 11;
        e += static_cast<int32_t>((ship->speed - q) * 0.01 / (0.75 * ship->maxSpeed) * wave);
    }
    Vec3 back{0, 0, e};
    rotateVec(back, m);
    Vec3L eye = ship->position;
    eye.add(back);
    if (cockpitView && cockpitShip) {
        cockpitShip->orientation = ship->orientation;
        Vec3 seat{cockpitOffset[0], cockpitOffset[1], cockpitOffset[2]};
        rotateVec(seat, m);
        cockpitShip->position = ship->position;
        cockpitShip->position.add(seat);
    }
    if (!cockpitView && keepCameraInTube) keepCameraInTubeAt(ship, eye);
    renderer->position = eye;
    matTranspose(renderer->cameraMatrix, m);

    if (onGrid) ship->tangent = {0, 0, FIXED_ONE};
    showVisibleTrack(ship);

    for (int32_t i = 1; i < racerCount; ++i) {
        const TubeSegment* s = racers[i]->segment;
        if (!s) continue;
        if (isShown(s) || isShown(s->next) || isShown(s->branch)) scene->addWithChild(racers[i]);
    }
}

void RaceScreen::keepCameraInTubeAt(Ship* ship, Vec3L& p) {
    const TubeSegment* s = ship->segment;
    if (!s) return;
    // Still behind the piece's start: the camera is outside its tube.
    if (isBehind(p, pieceOrigin(s), s->entryDir)) return;
    if (ship->finished && cameraTubeRadius > 0.7f) cameraTubeRadius = 0.7f;
    if (tubeMode == 0)
        clampCameraRound(ship, p);
    else if (tubeMode == 1)
        clampCameraSquare(ship, p);
}

namespace {

// The camera's way back toward the tube's centre line: on a straight piece
// straight across the ship's travel, in a bend toward the bend's arc.
struct CentreOffset {
    Vec3L offset;
    bool bend;
    bool valid;
};

CentreOffset centreOffset(const Ship* ship, const Vec3L& p) {
    const TubeSegment* m = ship->lastMoveSegment;
    if (!m) return {{0, 0, 0}, false, false};
    const Vec3L c = pieceOrigin(m);
    if (!ship->onCurve) {
        Vec3L t = p;
        switch (ship->entryDir) {
        case TUBE_POS_Z:
        case TUBE_NEG_Z: t = {c.x, c.y, p.z}; break;
        case TUBE_POS_X:
        case TUBE_NEG_X: t = {p.x, c.y, c.z}; break;
        default: t = {c.x, p.y, c.z}; break;
        }
        return {subL(t, p), false, true};
    }
    Vec3L q = p;
    switch (m->planeKind) {
    case 1: q.z = c.z; break;
    case 2: q.x = c.x; break;
    default: q.y = c.y; break;
    }
    const Vec3L centre = m->points[0];
    const Vec3L d1 = subL(q, centre);
    const int64_t l1 = length64(d1);
    if (l1 == 0) return {{0, 0, 0}, true, false};
    const int64_t r2 = length64(subL(c, centre));
    const Vec3L onArc{centre.x + scaled(d1.x, r2, l1), centre.y + scaled(d1.y, r2, l1), centre.z + scaled(d1.z, r2, l1)};
    return {subL(onArc, p), true, true};
}

}  // namespace

void RaceScreen::clampCameraRound(Ship* ship, Vec3L& p) {
    const int64_t r = static_cast<int32_t>(cameraTubeRadius * 163840.0);
    const CentreOffset o = centreOffset(ship, p);
    if (!o.valid) return;
    const int64_t l = length64(o.offset);
    if (o.bend) {
        if (l > r) pushBy(p, o.offset, l, r);
        return;
    }
    if (l > r) {
        if (ship->isAi && cameraDistance > -cameraFar) cameraDistance *= 1.1f;
        pushBy(p, o.offset, l, r);
    } else if (ship->isAi && cameraDistance < cameraNear) {
        cameraDistance *= 0.99f;
    }
}

void RaceScreen::clampCameraSquare(Ship* ship, Vec3L& p) {
    const int64_t r = static_cast<int32_t>(cameraTubeRadius * 163840.0);
    const CentreOffset o = centreOffset(ship, p);
    if (!o.valid) return;
    Vec3L h, v;
    splitByPlane(o.offset, planeKindOf(ship->lastMoveSegment), h, v);
    const int64_t hl = length64(h), vl = length64(v);
    if (o.bend) {
        if (hl > r || vl > r) {
            pushBy(p, h, hl, r);
            pushBy(p, v, vl, r);
        }
        return;
    }
    if (hl > r) {
        if (ship->isAi && cameraDistance > -cameraFar) cameraDistance *= 1.1f;
        pushBy(p, h, hl, r);
        pushBy(p, v, vl, r);
    } else if (ship->isAi && cameraDistance < cameraNear) {
        cameraDistance *= 0.99f;
    }
}

namespace {

// Shows one segment; a newly shown one puts its model and item into the
// scene.
void showSegment(GameScene* scene, TubeSegment* s) {
    if (!s || !s->show()) return;
    if (s->model) scene->addUnsorted(s->model);
    if (s->item) scene->addWithChild(s->item);
}

void setFill(TubeSegment* s, int32_t fill) {
    if (s && s->model) s->model->setFill(fill);
}

void clearWord(TubeSegment* s) {
    if (s && s->model) s->model->userWords[0] = 0;
}

struct TrackWalk {
    GameScene* scene;
    int32_t fill;  // the game's fill without the perspective bit
    int32_t budget;

    void ahead(TubeSegment* s, int32_t a) {
        while (s && budget-- > 0) {
            setFill(s, fill);
            showSegment(scene, s);
            if (s->travelDir == a) ahead(s->next, a);
            if (!s->branch) return;
            a = s->branchDir;
            s = s->branch;
        }
    }

    void behind(TubeSegment* s, int32_t a) {
        while (s && budget-- > 0) {
            setFill(s, fill);
            showSegment(scene, s);
            TubeSegment* p = s->previous;
            if (s->travelDir == a && p && p->next == s) {
                if (p->travelDir == a || p->branchDir == a)
                    behind(p, a);
                else
                    showSegment(scene, p);
            }
            TubeSegment* g = s->mergeIn;
            if (!g || g->next != s) return;
            if (g->travelDir != a && g->branchDir != a) {
                showSegment(scene, g);
                return;
            }
            s = g;
        }
    }
};

}  // namespace

void RaceScreen::showTrackAhead(TubeSegment* segment, int32_t direction) {
    TrackWalk walk{scene, gameManager.modelFillFlags, WALK_BUDGET};
    walk.ahead(segment, direction);
}

void RaceScreen::showTrackBehind(TubeSegment* segment, int32_t direction) {
    TrackWalk walk{scene, gameManager.modelFillFlags, WALK_BUDGET};
    walk.behind(segment, direction);
}

void RaceScreen::showVisibleTrack(Ship* ship) {
    TubeSegment* s = ship->segment;
    const int32_t perspective = gameManager.modelFillFlags | FILL_PERSPECTIVE;
    Vec3L d = subL(ship->position, renderer->position);
    const int64_t len = length64(d);
    if (len != 0) d.divide(len);
    if (planeKindOf(s) == 0) d.y = 0;

    if (static_cast<int32_t>(ship->tangent.dot(d)) > 0 || cockpitView) {
        ship->seenFromAhead = 0;
        if (s) {
            showSegment(scene, s);
            clearWord(s);
            setFill(s, perspective);
            TubeSegment* p = s->previous;
            if (p && lessThanPast(ship->position, pieceOrigin(s), s->travelDir, segmentSize)) {
                showSegment(scene, p);
                if (p->model) p->model->forcedLod = 0;  // until the next update's show or hide
                clearWord(p);
                setFill(p, perspective);
            }
            if (ship->pathKind != 2) {
                showTrackAhead(s->next, s->travelDir);
                setFill(s->next, perspective);
                clearWord(s->next);
            }
            if (s->branch) {
                showTrackAhead(s->branch, s->branchDir);
                setFill(s->branch, perspective);
                clearWord(s->branch);
            }
            if (s->next) {
                setFill(s->next->next, perspective);
                setFill(s->next->branch, perspective);
            }
        }
    } else {
        // The camera looks at the ship from ahead.
        ship->seenFromAhead = 1;
        ship->throttle = -1;
        if (s) {
            showSegment(scene, s);
            clearWord(s);
            setFill(s, perspective);
            showSegment(scene, s->next);
            setFill(s->next, perspective);
            clearWord(s->next);
            if (s->branch) {
                showSegment(scene, s->branch);
                setFill(s->branch, perspective);
            }
            TubeSegment* p = s->previous;
            if (p) {
                showTrackBehind(p, s == p->next ? p->travelDir : p->branchDir);
                setFill(p, perspective);
            }
            if (TubeSegment* g = s->mergeIn) {
                showTrackBehind(g, s == g->next ? g->travelDir : g->branchDir);
                setFill(g, perspective);
            }
            if (p) setFill(p->previous, perspective);
        }
    }
    setFill(firstSegment, perspective);
}

namespace {

void hideOne(RaceScreen& race, TubeSegment* s) {
    if (s->materialDigit != 0 && s->model) {
        // Each piece gets its own material back on every update.
        const int32_t digit = s->materialDigit;
        s->model->overrideTexture =
            digit == -1 ? nullptr : digit > 0 && digit < MATERIAL_COUNT ? race.materialTextures[digit] : s->model->overrideTexture;
    }
    if (s->hide()) {
        if (s->model) race.scene->removeUnsorted(s->model);
        if (s->item) race.scene->removeWithChild(s->item);
    }
}

void hideWalk(RaceScreen& race, TubeSegment* s, int32_t& budget) {
    while (s && budget-- > 0) {
        hideOne(race, s);
        if (s->next == race.firstSegment) return;
        hideWalk(race, s->next, budget);
        s = s->branch;
    }
}

}  // namespace

void RaceScreen::hideTrack(TubeSegment* segment) {
    if (!segment || !scene) return;
    if (segment == firstSegment && segmentCount > 0) {
        // The whole track: every built segment once, which also reaches
        // pieces no link leads to.
        for (int32_t i = 0; i < segmentCount; ++i)
            if (segments[i]) hideOne(*this, segments[i]);
        return;
    }
    int32_t budget = WALK_BUDGET;
    hideWalk(*this, segment, budget);
}
