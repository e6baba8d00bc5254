// The race page's miniature of the picked race: its layout lines built
// with the race's own piece tables and linking rules into plain pieces of
// the preview tube set at a tiny scale, without items or decorations,
// shaded by their distance from the inset's camera.
#include <cstdio>
#include <cstring>

#include "engine/foundation/wrap.h"
#include "engine/render3d/object3d.h"
#include "engine/render3d/renderer.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/menu_screen.h"
#include "game/race/race_screen.h"
#include "game/world/game_scene.h"
#include "game/world/tube_track.h"

using namespace menu;

namespace {

constexpr int32_t LOD_NEAR = 0xA0000;   // 10.0
constexpr int32_t LOD_MID = 0x140000;   // 20.0
constexpr int32_t LOD_FAR = 0xC80000;   // 200.0
constexpr size_t MODEL_NAME_SIZE = TUBE_NAME_SIZE + 8;
constexpr const char* PREVIEW_MATERIAL = "deep8.bmp";
constexpr int32_t SHADE_NEAR = 25000, SHADE_FAR = 45000, SHADE_STEP = 2500;
constexpr int32_t SHADE_LOCKED = 7, SHADE_FIRST = 9, SHADE_BASE = 3;
// The walks follow next and branch links; a damaged layout could link a
// loop that misses the first piece, so a walk never goes deeper than this.
constexpr int32_t WALK_LIMIT = 2 * PREVIEW_MAX_PIECES;

bool isVertical(int32_t direction) { return direction == TUBE_NEG_Y || direction == TUBE_POS_Y; }
bool isOneOf(char c, const char* set) { return c && std::strchr(set, c) != nullptr; }

const TubePieceDef& pieceDef(char letter) {
    static const TubePieceDef none{};
    const int32_t index = tubePieceIndex(letter);
    return index >= 0 ? tubePieceDefs[index] : none;
}

void addWrapped(int64_t& a, int64_t b) { a = static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }

void useLowResName(char* name) {
    const size_t n = std::strlen(name);
    if (n >= 6 && name[n - 6] == '6' && name[n - 5] == '4') {
        name[n - 6] = '3';
        name[n - 5] = '2';
    }
}

void showWalk(MenuScreen& m, TubeSegment* n, int32_t depth);
void hideWalk(MenuScreen& m, TubeSegment* n, int32_t depth);
void shadeWalk(MenuScreen& m, TubeSegment* n, int32_t depth);

void showWalk(MenuScreen& m, TubeSegment* n, int32_t depth) {
    if (depth > WALK_LIMIT) return;
    while (n && n->next != m.previewRoot) {
        if (n->show() && m.insetScene && n->model) m.insetScene->add(n->model);
        showWalk(m, n->next, depth + 1);
        n = n->branch;
    }
}

void hideWalk(MenuScreen& m, TubeSegment* n, int32_t depth) {
    if (depth > WALK_LIMIT) return;
    while (n) {
        if (n->hide() && m.insetScene && n->model) m.insetScene->remove(n->model);
        if (n->next == m.previewRoot) return;
        hideWalk(m, n->next, depth + 1);
        n = n->branch;
    }
}

bool raceLocked() {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    if (g.gameKind == GAME_CAREER) return profile.money <= entryFee(g.currentTrack);
    return !raceInRange(g.currentTrack) || profile.raceOpen[g.currentTrack - 1] == 0;
}

void shadeWalk(MenuScreen& m, TubeSegment* n, int32_t depth) {
    if (!n || depth > WALK_LIMIT) return;
    if (n->model) {
        Vec3L d = m.previewCamera;
        d.x -= n->model->position.x;
        d.y -= n->model->position.y;
        d.z -= n->model->position.z;
        int32_t distance = static_cast<int32_t>(length64(d));
        if (distance < SHADE_NEAR) distance = SHADE_NEAR;
        if (distance > SHADE_FAR) distance = SHADE_FAR;
        int32_t i = (distance - SHADE_NEAR) / SHADE_STEP;
        if (i > 7) i = 7;
        if (raceLocked()) i = SHADE_LOCKED;
        n->model->overrideTexture = m.previewMaterials[n == m.previewRoot ? SHADE_FIRST : i];
    }
    if (n->next == m.previewRoot) return;
    shadeWalk(m, n->next, depth + 1);
    if (n->branch) shadeWalk(m, n->branch, depth + 1);
}

}  // namespace

void MenuScreen::buildTrackPreview(float scale) {
    GameManager& g = gameManager;
    if (previewRace == g.currentTrack) return;
    if (previewRoot || previewNodeCount || previewPieceCount) freeTrackPreview();
    previewRace = g.currentTrack;
    // A race that has no file keeps previewRace, so it is not read again.
    if (!raceInRange(previewRace)) return;
    char name[16];
    std::snprintf(name, sizeof name, "race%02d.txt", static_cast<int>(previewRace));
    RaceTextFile f(name);
    if (!f.found()) return;

    char token[TOKEN_SIZE];
    // Name, the menu's values, the seasons and the race's own tube set.
    for (int32_t i = 0; i < 8; ++i)
        if (!f.text(token, TOKEN_SIZE)) return;
    previewScale = scale;
    previewCentre = {0, 0, 0};
    previewCentreCount = 0;
    loadPreviewTubeset();
    for (int32_t i = 0; i < 4; ++i)
        if (!f.text(token, TOKEN_SIZE)) return;
    for (TubeSegment*& slot : previewSlots) slot = nullptr;
    previewAttach = nullptr;
    int32_t lines = 0;
    if (!f.integer(lines)) return;
    previewNodeCount = previewPieceCount = 0;
    for (int32_t i = 0; i < lines; ++i) {
        if (!f.text(previewLine, PREVIEW_LINE_SIZE)) break;
        parseTubeLayout(previewLine);
    }
    // Without pieces there is no mean and nothing to look at.
    if (previewCentreCount > 0) previewCentre.divide(static_cast<int64_t>(previewCentreCount) << 16);
    if (insetRenderer) insetRenderer->position = previewCentre;

    int32_t closing = 0;
    if (!f.integer(closing)) return;
    TubeSegment* last = closing >= 0 && closing < PREVIEW_SLOT_COUNT ? previewSlots[closing] : nullptr;
    if (last && previewRoot) {
        last->next = previewRoot;
        previewRoot->previous = last;
    }
}

void MenuScreen::loadPreviewTubeset() {
    RaceTextFile f("tubeset0.txt");
    if (!f.found()) return;
    char token[TOKEN_SIZE];
    if (!f.text(token, TOKEN_SIZE)) return;
    float size = 0;
    if (!f.decimal(size)) return;
    const float scale = previewScale;
    previewSegmentSize = static_cast<int32_t>(scale * size * 65536.0f);
    previewHalfSegment = static_cast<int32_t>(scale * size * 0.5f * 65536.0f);
    int32_t pieces = 0;
    if (!f.integer(pieces)) return;
    TubePieceDef scratch{};
    TubePieceDef* def = &scratch;
    for (int32_t i = 0; i < pieces; ++i) {
        if (!f.text(token, TOKEN_SIZE)) return;
        const int32_t index = tubePieceIndex(token[0]);
        if (index >= 0) def = &tubePieceDefs[index];
        if (!f.text(def->modelName, TUBE_NAME_SIZE) || !f.text(def->textureName, TUBE_NAME_SIZE)) return;
        if (gameManager.lowResTextures) useLowResName(def->textureName);
        if (!f.integer(def->speedSelectIn) || !f.integer(def->speedSelectOut)) return;
        for (int32_t (&point)[2] : def->pointZX)
            if (!f.integer(point[0]) || !f.integer(point[1])) return;
    }
}

void MenuScreen::parseTubeLayout(const char* line) {
    const int32_t length = static_cast<int32_t>(strnlen(line, PREVIEW_LINE_SIZE - 1));
    auto digitAt = [&](int32_t i, int32_t limit) -> int32_t {
        if (i < 0 || i >= length) return -1;
        const int32_t d = line[i] - '0';
        return d >= 0 && d < limit ? d : -1;
    };
    auto isDigit = [&](int32_t i) { return digitAt(i, 10) >= 0; };
    const int32_t attachSlot = digitAt(0, PREVIEW_SLOT_COUNT);
    const int32_t mergeSlot = digitAt(1, PREVIEW_SLOT_COUNT);
    const int32_t storeSlot = digitAt(2, PREVIEW_SLOT_COUNT);
    auto store = [&] {
        if (storeSlot >= 0) previewSlots[storeSlot] = previewAttach;
    };

    if (length <= 4) {
        if (storeSlot >= 0) previewSlots[storeSlot] = attachSlot >= 0 ? previewSlots[attachSlot] : nullptr;
        return;
    }

    previewAttach = attachSlot >= 0 ? previewSlots[attachSlot] : nullptr;
    Vec3L position{0, 0, 0};
    const bool onBranchExit = previewAttach && previewAttach->next;
    if (previewAttach) {
        if (onBranchExit && previewAttach->branchDir < 0) return store();
        position = previewAttach->points[onBranchExit ? 4 : 3];
    } else {
        previewRoot = nullptr;
    }

    int32_t p = 4;
    while (p < length) {
        const int32_t prefixStart = p;
        // Items, decorations and material changes are not shown; only the
        // message digit is kept.
        static const char* const prefixGroups[] = {"xyz", "P", "S", "GHIM", "$", "^"};
        for (const char* group : prefixGroups) {
            if (!isOneOf(line[p], group) || !isDigit(p + 1)) continue;
            if (line[p] == '$' && previewAttach) previewAttach->messageNumber = line[p + 1] - '0';
            p += 2;
        }

        const int32_t k = p;
        if (k >= length) break;
        const char letter = line[k];
        if (tubePieceIndex(letter) < 0) break;
        int32_t from, exit, branch = -1, next;
        if (isOneOf(letter, "ilo")) {
            branch = from = digitAt(k + 1, 6);
            exit = digitAt(k + 2, 6);
            next = k + 3;
        } else if (isDigit(k + 2)) {
            from = digitAt(k + 1, 6);
            exit = digitAt(k + 2, 6);
            next = k + 3;
        } else {
            exit = digitAt(k + 1, 6);
            from = digitAt(prefixStart - 1, 6);
            next = k + 2;
        }
        if (k == 4)
            from = !previewAttach ? TUBE_POS_Z : onBranchExit ? previewAttach->branchDir : previewAttach->travelDir;
        if (isOneOf(letter, "ilo") && branch < 0) break;
        if (from < 0 || exit < 0) break;
        const int32_t entry = oppositeDirection(from);
        if (entry < 0) break;
        const int32_t orientation = pieceOrientationIndex[entry][exit];
        if (orientation < 0) break;
        if (previewNodeCount >= PREVIEW_MAX_PIECES || previewPieceCount >= PREVIEW_MAX_PIECES) break;
        const char variant = pieceVariantRows[entry][exit];

        buildTubePiece(letter, variant, position, orientation, branch, exit);
        TubeSegment* segment = previewAttach;

        TubeSegment* merge = mergeSlot >= 0 ? previewSlots[mergeSlot] : nullptr;
        if (k == 4 && merge) {
            merge->next = segment;
            segment->mergeIn = merge;
            if (segment->previous) {
                segment->index = segment->previous->index + 1;
                segment->distance = wrapAdd(segment->previous->distance, segment->length);
            }
            if (!segment->previous || merge->index > segment->index) {
                segment->index = merge->index + 1;
                segment->distance = wrapAdd(merge->distance, segment->length);
            }
        } else if (segment->previous && !segment->mergeIn) {
            segment->index = segment->previous->index + 1;
            segment->distance = wrapAdd(segment->previous->distance, segment->length);
        }

        // A closing material or check-marker pair ends the line.
        if (length - next == 2 && isDigit(next + 1) && (line[next] == '^' || line[next] == 'M')) return store();
        p = next;
    }
    store();
}

void MenuScreen::buildTubePiece(char letter, char /*variant*/, Vec3L& position, int32_t orientationIndex,
                                int32_t branchDirection, int32_t exitDirection) {
    if (previewNodeCount >= PREVIEW_MAX_PIECES || previewPieceCount >= PREVIEW_MAX_PIECES) return;
    if (orientationIndex < 0 || orientationIndex >= 30) return;
    const TubePieceDef& def = pieceDef(letter);
    const PieceOrientation& o = pieceOrientations[orientationIndex];

    auto* model = new StaticModel;
    previewPieces[previewPieceCount++] = model;
    char modelName[MODEL_NAME_SIZE];
    std::snprintf(modelName, sizeof modelName, "%s.g3d", def.modelName);
    model->setModels(modelName, PREVIEW_MATERIAL, LOD_NEAR, modelName, PREVIEW_MATERIAL, LOD_MID, modelName,
                     PREVIEW_MATERIAL, LOD_FAR);
    model->prepareModels(previewScale);
    model->setTexture(previewMaterials[SHADE_BASE]);
    model->forcedLod = 1;
    model->setFill(0);
    model->position = position;
    model->baseAngles[0] = o.rx;
    model->baseAngles[1] = o.ry;
    model->baseAngles[2] = o.rz;
    model->setOrientation(o.rx, o.ry, o.rz, FIXED_ONE);
    addWrapped(previewCentre.x, position.x);
    addWrapped(previewCentre.y, position.y);
    addWrapped(previewCentre.z, position.z);
    ++previewCentreCount;

    auto* segment = new TubeSegment{};
    previewNodes[previewNodeCount++] = segment;
    segment->model = model;

    TubeSegment* attach = previewAttach;
    if (!attach) {
        previewAttach = previewRoot = segment;
        segment->entryDir = segment->heading = TUBE_POS_Z;
        segment->onMainLine = 1;
    } else if (!attach->next) {
        attach->next = segment;
        segment->previous = attach;
        segment->entryDir = attach->travelDir;
        segment->heading = isVertical(attach->travelDir) ? attach->heading : attach->travelDir;
        segment->onMainLine = attach->onMainLine;
    } else {
        attach->branch = segment;
        segment->previous = attach;
        segment->entryDir = attach->branchDir;
        segment->heading = isVertical(attach->branchDir) ? attach->heading : attach->branchDir;
        segment->onMainLine = 0;
        attach->onMainLine = 0;
    }
    segment->length = def.pointZX[3][0] / 2;

    const bool keepsTravel = isOneOf(letter, "knq");
    segment->travelDir = keepsTravel && attach ? attach->travelDir : exitDirection;
    segment->branchDir = branchDirection;
    segment->planeKind = (letter == 'n' || letter == 'k') && isVertical(exitDirection) ? 0 : o.planeKind;

    if (((segment->entryDir == TUBE_NEG_Y && segment->travelDir == TUBE_NEG_Y) ||
         (segment->entryDir == TUBE_POS_Y && segment->travelDir == TUBE_POS_Y)) &&
        branchDirection == -1 && !keepsTravel) {
        // A vertical piece turns about its own axis to face the way the
        // track last ran.
        static const int32_t turns[4] = {1024, 2048, -1024, 0};
        const int32_t turn = segment->heading >= 0 && segment->heading < 4 ? turns[segment->heading] : 0;
        Mat3 r, turned;
        rotY(r, static_cast<uint32_t>(turn));
        matMul(turned, model->orientation, r);
        model->orientation = turned;
    }

    segment->straight = def.pointZX[1][1] == def.pointZX[3][1] ? 1 : 0;
    if (segment->straight && isVertical(segment->travelDir) && segment->previous)
        segment->planeKind = segment->previous->planeKind;

    for (int32_t k = 0; k < 5; ++k) {
        Vec3L point{wrapMul(def.pointZX[k][1], previewHalfSegment), 0, wrapMul(def.pointZX[k][0], previewHalfSegment)};
        transformVec64(point, model->orientation);
        addWrapped(point.x, position.x);
        addWrapped(point.y, position.y);
        addWrapped(point.z, position.z);
        segment->points[k] = point;
    }
    position = segment->points[3];
    previewAttach = segment;
}

void MenuScreen::showPreviewNodes(TubeSegment* node) { showWalk(*this, node, 0); }

void MenuScreen::hidePreviewNodes(TubeSegment* node) { hideWalk(*this, node, 0); }

void MenuScreen::shadePreviewNodes(TubeSegment* node) { shadeWalk(*this, node, 0); }

void MenuScreen::freeTrackPreview() {
    for (int32_t i = 0; i < previewPieceCount; ++i) {
        StaticModel* piece = previewPieces[i];
        if (piece && insetScene && piece->inScene) insetScene->remove(piece);
        delete piece;
        previewPieces[i] = nullptr;
    }
    for (int32_t i = 0; i < previewNodeCount; ++i) {
        delete previewNodes[i];
        previewNodes[i] = nullptr;
    }
    for (TubeSegment*& slot : previewSlots) slot = nullptr;
    previewRoot = previewAttach = nullptr;
    previewNodeCount = previewPieceCount = 0;
    previewRace = -1;
}
