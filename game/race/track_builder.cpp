// The track builder: layout lines become placed tube pieces (a drawn model
// and the segment the ships drive through), linked into a graph with
// branches and merges, with their items, decorations and checkpoints; the
// last line's segment in the closing slot links back to the start.
//
// A layout line: characters 0 to 3 are the attach slot, the merge slot,
// the store slot and the from direction of a line that opens with prefix
// codes; piece codes follow from character 4: optional prefix codes (a
// letter and a digit each), the piece letter, an optional from digit and
// the exit digit.
#include "game/race/race_screen.h"

#include <cstring>

#include "engine/foundation/wrap.h"
#include "engine/render3d/mesh.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/object3d.h"
#include "game/core/game_manager.h"
#include "game/world/game_scene.h"
#include "game/world/sprite_object.h"
#include "platform/os.h"

const int8_t pieceOrientationIndex[6][6] = {
    {-1, 7, 6, 5, 8, 9},     {0, -1, 2, 1, 3, 4},     {11, 10, -1, 12, 13, 14},
    {17, 16, 15, -1, 18, 19}, {20, 24, 22, 23, -1, 21}, {25, 28, 27, 29, 26, -1},
};

const char pieceVariantRows[6][7] = {"x2x045", "0x2x45", "x0x245", "2x0x45", "4444xx", "5555xx"};

// The bend pieces turn from their own +z toward their own +x, and every
// piece is entered along its own +z; each record turns the piece so that
// its +z runs the way the track enters it and, on a bend, its +x the way
// the track leaves it. Horizontal straights along x stay upright.
const PieceOrientation pieceOrientations[30] = {
    {0, 0, 0, 0},         {0, 0, 0, 0},          {0, 2048, 2048, 0},      {2, 0, 0, -1024},
    {2, 0, 0, 1024},      {0, 0, -1024, 0},      {0, 0, -1024, 0},        {0, 2048, 1024, 0},
    {1, -1024, 0, -1024}, {1, -1024, 2048, -1024}, {0, 0, 1024, 0},       {0, 0, 1024, 0},
    {0, 2048, -1024, 0},  {1, 1024, 0, -1024},   {1, -1024, 0, 1024},     {0, 2048, 0, 2048},
    {0, 2048, 0, 0},      {0, 2048, 0, 0},       {2, 2048, 0, -1024},     {2, 2048, 0, 1024},
    {1, 1024, 0, 0},      {1, 1024, 0, 0},       {1, -1024, 0, 2048},     {2, -1024, -1024, 2048},
    {2, -1024, 1024, 2048}, {1, -1024, 0, 0},    {1, -1024, 0, 0},        {1, -1024, 2048, 0},
    {2, -1024, 1024, 0},  {2, -1024, -1024, 0},
};

namespace {

constexpr int32_t LOD_NEAR = 0xA0000;   // 10.0
constexpr int32_t LOD_MID = 0x140000;   // 20.0
constexpr int32_t LOD_FAR = 0xC80000;   // 200.0
constexpr int32_t PICKUP_LIFT = 0x18000;  // 1.5
constexpr int32_t DRIFT_PUSH = 6000;      // about 0.09 units along the piece's x
constexpr int32_t BAR_SWING_SPEED = 0x1980;
constexpr int32_t BAR_SPIN = 64;
constexpr size_t MODEL_NAME_SIZE = TUBE_NAME_SIZE + 8;

bool isVertical(int32_t direction) { return direction == TUBE_NEG_Y || direction == TUBE_POS_Y; }
bool isOneOf(char c, const char* set) { return c && std::strchr(set, c) != nullptr; }

const TubePieceDef& pieceDef(char letter) {
    static const TubePieceDef none{};
    const int32_t index = tubePieceIndex(letter);
    return index >= 0 ? tubePieceDefs[index] : none;
}

// base + suffix, cut to the buffer.
void joinName(char (&out)[MODEL_NAME_SIZE], const char* base, const char* suffix) {
    size_t n = 0;
    for (const char* part : {base, suffix})
        for (const char* c = part; *c && n + 1 < MODEL_NAME_SIZE; ++c) out[n++] = *c;
    out[n] = 0;
}

// An empty material name would name the materials folder itself: such a
// piece keeps its mesh's own material instead.
const char* materialOrNull(const char* name) { return name && name[0] ? name : nullptr; }

// Whole-unit distances are added in double precision and truncated back.
void nudge(int64_t& coordinate, double units) {
    coordinate = static_cast<int64_t>(static_cast<double>(coordinate) + units * 65536.0);
}

void addWrapped(int64_t& a, int64_t b) {
    a = static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Half a segment along a horizontal travel direction; vertical ones stay.
void moveAlongTravel(Vec3L& position, int32_t travelDir, int32_t halfSegment) {
    switch (travelDir) {
        case TUBE_POS_Z: addWrapped(position.z, halfSegment); break;
        case TUBE_NEG_Z: addWrapped(position.z, -static_cast<int64_t>(halfSegment)); break;
        case TUBE_POS_X: addWrapped(position.x, halfSegment); break;
        case TUBE_NEG_X: addWrapped(position.x, -static_cast<int64_t>(halfSegment)); break;
        default: break;
    }
}

void setAllLevels(Object3D* object, const char* model, const char* material) {
    object->setModels(model, material, LOD_NEAR, model, material, LOD_MID, model, material, LOD_FAR);
}

}  // namespace

void RaceScreen::parseLayoutLine(const char* line) {
    const int32_t length = static_cast<int32_t>(strnlen(line, LAYOUT_LINE_SIZE - 1));
    // The digit at i below limit, or -1 when there is none.
    auto digitAt = [&](int32_t i, int32_t limit) -> int32_t {
        if (i < 0 || i >= length) return -1;
        const int32_t d = line[i] - '0';
        return d >= 0 && d < limit ? d : -1;
    };
    auto isDigit = [&](int32_t i) { return digitAt(i, 10) >= 0; };
    const int32_t attachSlot = digitAt(0, LAYOUT_SLOT_COUNT);
    const int32_t mergeSlot = digitAt(1, LAYOUT_SLOT_COUNT);
    const int32_t storeSlot = digitAt(2, LAYOUT_SLOT_COUNT);
    auto store = [&] {
        if (storeSlot >= 0) layoutSlots[storeSlot] = attachSegment;
    };

    if (length <= 4) {
        if (storeSlot >= 0) layoutSlots[storeSlot] = attachSlot >= 0 ? layoutSlots[attachSlot] : nullptr;
        return;
    }

    attachSegment = attachSlot >= 0 ? layoutSlots[attachSlot] : nullptr;
    Vec3L position{0, 0, 0};
    const bool onBranchExit = attachSegment && attachSegment->next;
    if (attachSegment) {
        // A segment without a branch exit has nothing to attach a second
        // piece to.
        if (onBranchExit && attachSegment->branchDir < 0) return store();
        position = attachSegment->points[onBranchExit ? 4 : 3];
    } else {
        firstSegment = nullptr;
    }

    int32_t p = 4;
    while (p < length) {
        const int32_t prefixStart = p;
        static const char* const prefixGroups[] = {"xyz", "P", "S", "GHIM", "$", "^"};
        for (const char* group : prefixGroups) {
            if (!isOneOf(line[p], group) || !isDigit(p + 1)) continue;
            const char code = line[p];
            const int32_t d = line[p + 1] - '0';
            p += 2;
            if (code == '$') {
                if (attachSegment) attachSegment->messageNumber = d;
            } else if (code == '^') {
                // The material of the pieces that follow changes even on a
                // line that opens a new track.
                if (attachSegment) attachSegment->materialDigit = d;
                currentMaterial = d;
            } else if (code == 'P') {
                placeFuelPickup(d);
            } else if (code == 'S') {
                placeSign(d);
            } else if (isOneOf(code, "xyz")) {
                placeBarItem(code, d);
            } else {
                placeDecoration(code, d);
            }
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
            from = !attachSegment ? TUBE_POS_Z : onBranchExit ? attachSegment->branchDir : attachSegment->travelDir;
        if (isOneOf(letter, "ilo") && branch < 0) break;
        if (from < 0 || exit < 0) break;
        const int32_t entry = oppositeDirection(from);
        if (entry < 0) break;
        const int32_t orientation = pieceOrientationIndex[entry][exit];
        if (orientation < 0) break;
        if (segmentCount >= MAX_SEGMENTS || trackModelCount >= MAX_TRACK_MODELS) break;
        char variant = pieceVariantRows[entry][exit];
        if (letter == 'n' || letter == 'k') {
            if (entry == TUBE_POS_Y) variant = '4';
            if (entry == TUBE_NEG_Y) variant = '5';
        }
        if (letter >= 'a' && letter <= 'f') variant = 'x';

        placeTubePiece(letter, variant, position, orientation, branch, exit);
        TubeSegment* segment = attachSegment;

        if (letter == 'A') {
            placeDecoration('M', 2);
            segment->checkpointNumber = ++checkpointsPlaced;
        } else {
            segment->checkpointNumber = 0;
        }
        if (isOneOf(letter, "blcdef")) placeDecoration(letter, 2);

        TubeSegment* merge = mergeSlot >= 0 ? layoutSlots[mergeSlot] : nullptr;
        if (k == 4 && merge) {
            // The longer way in gives the index and the distance.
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

        if (letter == 'A' && checkpointCount < MAX_CHECKPOINTS) checkpointDistances[checkpointCount++] = segment->distance;

        // Two characters left after the exit digit may be a closing code.
        if (length - next == 2 && isDigit(next + 1) && (line[next] == '^' || line[next] == 'M')) {
            const int32_t d = line[next + 1] - '0';
            if (line[next] == '^') {
                segment->materialDigit = d;
                currentMaterial = d;
            } else {
                placeDecoration('M', d);
            }
            return store();
        }

        // The title arch stands over the piece after the start line.
        if (segment->previous && segment->previous == firstSegment) placeDecoration('a', 2);
        p = next;
    }
    store();
}

void RaceScreen::placeTubePiece(char letter, char variant, Vec3L& position, int32_t orientationIndex,
                                int32_t branchDirection, int32_t exitDirection) {
    if (segmentCount >= MAX_SEGMENTS || trackModelCount >= MAX_TRACK_MODELS) return;
    if (orientationIndex < 0 || orientationIndex >= 30) return;
    const TubePieceDef& def = pieceDef(letter);
    const PieceOrientation& o = pieceOrientations[orientationIndex];

    auto* model = new StaticModel;
    trackModels[trackModelCount++] = model;
    char modelName[MODEL_NAME_SIZE];
    if (variant == 'x') {
        joinName(modelName, def.modelName, ".g3d");
    } else {
        const char suffix[] = {'_', variant, '.', 'g', '3', 'd', 0};
        joinName(modelName, def.modelName, suffix);
    }
    const char* material =
        currentMaterial >= 0 && currentMaterial < MATERIAL_COUNT ? materialOrNull(materialNames[currentMaterial]) : nullptr;
    setAllLevels(model, modelName, material);
    model->forcedLod = 1;
    model->setFill(gameManager.modelFillFlags | FILL_PERSPECTIVE);

    if (letter == 'b') {
        // The stretched piece: its own copy of the middle level, twice as long.
        privatizeModelMesh(model->lodSlots[1]);
        if (Mesh* mesh = model->levelMesh(1))
            for (int32_t i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].z = wrapMul(mesh->vertices[i].z, 2);
    }
    const int32_t rz = o.rz + (letter == 'b' ? 2048 : 0);
    model->position = position;
    model->baseAngles[0] = o.rx;
    model->baseAngles[1] = o.ry;
    model->baseAngles[2] = rz;
    model->setOrientation(o.rx, o.ry, rz, FIXED_ONE);

    auto* segment = new TubeSegment{};
    segments[segmentCount++] = segment;
    segment->model = model;
    segment->speedScaleIn = def.speedSelectIn == 1 ? speedScaleA : speedScaleB;
    segment->speedScaleOut = def.speedSelectOut == 1 ? speedScaleA : speedScaleB;

    TubeSegment* attach = attachSegment;
    bool viaBranch = false;
    if (!attach) {
        attachSegment = firstSegment = segment;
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
        viaBranch = true;
    }

    if (letter == 'F') segment->drift = {DRIFT_PUSH, 0, 0};
    segment->materialDigit = -1;
    segment->length = def.pointZX[3][0] / 2;

    if (letter == 'i' || letter == 'l') {
        segment->arrowKind = 2;
        segment->routeMark = 1;
    } else if (isOneOf(letter, "jkmn")) {
        segment->arrowKind = 1;
        segment->routeMark = 0;
    } else {
        segment->arrowKind = 0;
        segment->routeMark = viaBranch ? 2 : segment->previous ? segment->previous->routeMark : 0;
    }

    const bool keepsTravel = isOneOf(letter, "knq");
    segment->travelDir = keepsTravel && attach ? attach->travelDir : exitDirection;
    segment->branchDir = branchDirection;
    segment->planeKind = (letter == 'n' || letter == 'k') && isVertical(exitDirection) ? 0 : o.planeKind;
    segment->gateKind = isOneOf(letter, "ABCDb") ? 1 : (letter == 'a' || letter == 'd') ? 2 : 0;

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
        Vec3L point{wrapMul(def.pointZX[k][1], halfSegment), 0, wrapMul(def.pointZX[k][0], halfSegment)};
        transformVec64(point, model->orientation);
        addWrapped(point.x, position.x);
        addWrapped(point.y, position.y);
        addWrapped(point.z, position.z);
        segment->points[k] = point;
    }
    position = segment->points[3];
    transformVec64(segment->drift, model->orientation);
    attachSegment = segment;
}

namespace {

// A picture following the segment's piece, 1.5 off its centre line by the
// digit: 1 down, 3 up, 4 and 5 to either side.
SpriteObject* spriteItem(TubeSegment* segment, int32_t digit, Renderer* renderer, SpriteLodSet* set, int32_t ticksPerFrame) {
    Vec3 offset{0, 0, 0};
    switch (digit) {
        case 1: offset.y = PICKUP_LIFT; break;
        case 3: offset.y = -PICKUP_LIFT; break;
        case 4: offset.x = PICKUP_LIFT; break;
        case 5: offset.x = -PICKUP_LIFT; break;
        default: break;
    }
    return new SpriteObject(segment->model->position, offset, segment->model, FIXED_ONE, 2048, renderer, set, ticksPerFrame);
}

}  // namespace

void RaceScreen::placeFuelPickup(int32_t digit) {
    TubeSegment* segment = attachSegment;
    if (!segment || !segment->model || trackModelCount >= MAX_TRACK_MODELS) return;
    SpriteObject* pickup = spriteItem(segment, digit, renderer, nitroSet, 1);
    trackModels[trackModelCount++] = pickup;
    segment->item = pickup;
    segment->itemType = ITEM_FUEL;
    segment->pickupTakenTick = 0;
}

void RaceScreen::placeSign(int32_t digit) {
    TubeSegment* segment = attachSegment;
    if (!segment || !segment->model || trackModelCount >= MAX_TRACK_MODELS) return;
    // The sign's picture in its three sizes: the name ends in "64" and a
    // four-character extension, the smaller sizes say 32 and 16 there.
    const char* large = pieceDef('S').textureName;
    char medium[TUBE_NAME_SIZE], small[TUBE_NAME_SIZE];
    std::memcpy(medium, large, TUBE_NAME_SIZE);
    std::memcpy(small, large, TUBE_NAME_SIZE);
    medium[TUBE_NAME_SIZE - 1] = small[TUBE_NAME_SIZE - 1] = 0;
    const size_t n = std::strlen(medium);
    if (n >= 6) {
        medium[n - 6] = '3';
        medium[n - 5] = '2';
        small[n - 6] = '1';
        small[n - 5] = '6';
    }
    auto* set = new SpriteLodSet;
    set->load(large, medium, small);
    signSets.push(set);
    SpriteObject* sign = spriteItem(segment, digit, renderer, set, 5);
    trackModels[trackModelCount++] = sign;
    segment->item = sign;
    segment->itemType = ITEM_SIGN;
}

namespace {

// What every bar and decoration takes from its segment.
void finishItem(TubeSegment* segment, StaticModel* object, int32_t itemType) {
    segment->blinkPhase = plat::random() & 1;
    const StaticModel* piece = segment->model;
    for (int32_t i = 0; i < 3; ++i) object->baseAngles[i] = piece->baseAngles[i];
    object->setOrientation(static_cast<int32_t>(static_cast<uint32_t>(piece->angleX) >> 16),
                           static_cast<int32_t>(static_cast<uint32_t>(piece->angleY) >> 16),
                           static_cast<int32_t>(static_cast<uint32_t>(piece->angleZ) >> 16), FIXED_ONE);
    object->forcedLod = 1;
    object->userWords[0] = 1;
    segment->item = object;
    segment->itemType = itemType;
}

}  // namespace

void RaceScreen::placeBarItem(char letter, int32_t digit) {
    TubeSegment* segment = attachSegment;
    if (!segment || !segment->model || !isOneOf(letter, "xyz") || trackModelCount >= MAX_TRACK_MODELS) return;
    const TubePieceDef& def = pieceDef(letter);
    auto* bar = new StaticModel;
    trackModels[trackModelCount++] = bar;
    char modelName[MODEL_NAME_SIZE];
    joinName(modelName, def.modelName, ".g3d");
    setAllLevels(bar, modelName, materialOrNull(def.textureName));
    int32_t itemType;
    if (letter == 'x') {
        bar->setTint(0x07FF, 0xF800);
        itemType = ITEM_SLUG_BAR;
    } else if (letter == 'y') {
        bar->setFill(gameManager.modelFillFlags | FILL_DEPTH_TEST);
        itemType = ITEM_OBSTACLE;
    } else {
        bar->setTint(0xF81F, 0x06E0);
        itemType = ITEM_SPEED_BAR;
    }
    bar->position = segment->model->position;
    bar->velocity = {0, 0, 0};
    bar->spin = 0;
    switch (digit) {
        case 1: nudge(bar->position.y, 1.1); break;
        case 3: nudge(bar->position.y, -1.1); break;
        case 4:
            nudge(bar->position.y, 1.1);
            bar->velocity = {0, BAR_SWING_SPEED, 0};
            break;
        case 5:
            nudge(bar->position.y, 1.1);
            bar->spin = BAR_SPIN;
            break;
        default: break;
    }
    moveAlongTravel(bar->position, segment->travelDir, halfSegment);
    finishItem(segment, bar, itemType);
}

void RaceScreen::placeDecoration(char letter, int32_t digit) {
    TubeSegment* segment = attachSegment;
    if (!segment || !segment->model || trackModelCount >= MAX_TRACK_MODELS) return;
    char modelName[MODEL_NAME_SIZE];
    char materialName[MODEL_NAME_SIZE];
    const char* material = nullptr;
    if (isOneOf(letter, "GHIM")) {
        const TubePieceDef& def = pieceDef(letter);
        joinName(modelName, def.modelName, ".g3d");
        material = materialOrNull(def.textureName);
    } else if (letter == 'a') {
        joinName(modelName, "objects\\gamename.g3d", "");
        // The race's own title picture, named after its sound.
        const int32_t race = gameManager.currentTrack - 1;
        if (race >= 0 && race < RACE_COUNT) {
            const char* sound = gameManager.raceSoundNames[race];
            const size_t n = std::strlen(sound);
            if (n >= 3) {
                char stem[PATH_SIZE];
                std::memcpy(stem, sound, n - 3);
                stem[n - 3] = 0;
                joinName(materialName, "names\\", stem);
                char full[MODEL_NAME_SIZE];
                joinName(full, materialName, "bmp");
                std::memcpy(materialName, full, MODEL_NAME_SIZE);
                material = materialName;
            }
        }
    } else if (letter == 'b') {
        joinName(modelName, "objects\\borda1.g3d", "");
        material = materialOrNull(pieceDef('b').textureName);
    } else if (letter >= 'c' && letter <= 'f') {
        const char object[] = {'o', 'b', 'j', 'e', 'c', 't', static_cast<char>('1' + (letter - 'c')), '.', 'g', '3', 'd', 0};
        joinName(modelName, "objects\\", object);
        if (tubeSetNumber >= 0 && tubeSetNumber < TUBE_SET_COUNT) {
            const char ring[] = {'r', 'i', 'n', 'g', '0', static_cast<char>('0' + tubeSetNumber), '.', 'b', 'm', 'p', 0};
            joinName(materialName, ring, "");
            material = materialName;
        }
    } else if (letter == 'l') {
        joinName(modelName, "objects\\arrows.g3d", "");
        material = "arrow_on.bmp";
    } else {
        return;
    }

    auto* decoration = new StaticModel;
    trackModels[trackModelCount++] = decoration;
    setAllLevels(decoration, modelName, material);
    decoration->prepareModels(letter == 'M' ? 0.96f : 0.8f);
    decoration->setFill(gameManager.modelFillFlags | FILL_DEPTH_TEST);
    if (letter == 'M' || letter == 'b') decoration->setTint(0xFFE0, 0x001F);
    decoration->position = segment->model->position;
    decoration->velocity = {0, 0, 0};
    decoration->spin = 0;

    bool offsets = true;
    if (letter == 'b') {
        nudge(decoration->position.z, 6.0);
        decoration->radius = 40 * FIXED_ONE;
        offsets = false;
    } else if (isOneOf(letter, "cdefl")) {
        offsets = false;
    } else if (letter == 'a') {
        nudge(decoration->position.z, -2.8);
        nudge(decoration->position.y, -7.0);
        decoration->radius = 10 * FIXED_ONE;
    }
    if (offsets) {
        // Sideways across the travel direction.
        const bool alongZ = segment->travelDir == TUBE_NEG_Z || segment->travelDir == TUBE_POS_Z;
        int64_t& across = alongZ ? decoration->position.x : decoration->position.z;
        switch (digit) {
            case 1: nudge(decoration->position.y, 1.3); break;
            case 3: nudge(decoration->position.y, -1.3); break;
            case 4: nudge(across, 1.3); break;
            case 5: nudge(across, -1.3); break;
            default: break;
        }
        moveAlongTravel(decoration->position, segment->travelDir, halfSegment);
    }
    finishItem(segment, decoration, ITEM_DECORATION);
}

void RaceScreen::closeLoop(int32_t slot) {
    TubeSegment* last = slot >= 0 && slot < LAYOUT_SLOT_COUNT ? layoutSlots[slot] : nullptr;
    // Without a segment in the slot the loop stays open.
    if (!last || !firstSegment) return;
    last->next = firstSegment;
    firstSegment->previous = last;
    closingSegmentIndex = last->index;

    const int32_t perLap = checkpointCount;
    lapDistances[0] = last->distance;
    lapsTabled = 1;
    for (int32_t lap = 2; lap <= lapCount && lap <= MAX_LAPS && lap * perLap <= MAX_CHECKPOINTS; ++lap) {
        const int32_t before = wrapMul(lap - 1, lapDistances[0]);
        lapDistances[lap - 1] = wrapMul(lap, lapDistances[0]);
        for (int32_t j = 0; j < perLap; ++j)
            checkpointDistances[(lap - 1) * perLap + j] = wrapAdd(checkpointDistances[j], before);
        lapsTabled = lap;
    }
    checkpointCount = lapsTabled * perLap;
}

void RaceScreen::freeTrack() {
    for (int32_t i = 0; i < trackModelCount; ++i) {
        GameObject* object = trackModels[i];
        if (scene) {
            scene->removeUnsorted(object);
            scene->remove(object);
        }
        delete object;
        trackModels[i] = nullptr;
    }
    for (int32_t i = 0; i < segmentCount; ++i) {
        delete segments[i];
        segments[i] = nullptr;
    }
    trackModelCount = segmentCount = 0;
    firstSegment = attachSegment = nullptr;
    for (TubeSegment*& slot : layoutSlots) slot = nullptr;
    signSets.clear();
}
