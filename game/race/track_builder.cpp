// The track builder: layout lines become placed tube pieces (a drawn model
// and the segment the ships drive through), linked into a graph with
// branches and merges, with their items, decorations and checkpoints; the
// last line's segment in the closing slot links back to the start.

#include "game/race/race_screen.h"

#include <cstring>

#include "engine/foundation/wrap.h"
#include "engine/render3d/mesh.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/object3d.h"
#include "game/core/game_manager.h"
#include "game/race/tube_layout.h"
#include "game/world/game_scene.h"
#include "game/world/sprite_object.h"
#include "platform/os.h"

// The row is the side a piece is entered from, the column the direction it leaves in, and the
// value the record of pieceOrientations to use. The diagonal holds -1 because a piece cannot leave
// through the side it came in by, and parseLine ends the line there. The other 30 cells name each
// of the 30 records once: entry 0 with exit 1 gives record 7.
const int8_t pieceOrientationIndex[6][6] = {
    {-1, 7, 6, 5, 8, 9},     {0, -1, 2, 1, 3, 4},     {11, 10, -1, 12, 13, 14},
    {17, 16, 15, -1, 18, 19}, {20, 24, 22, 23, -1, 21}, {25, 28, 27, 29, 26, -1},
};

// Read with the same row and column as pieceOrientationIndex. Entry 0 with exit 1 gives '2', so
// the model name ends in "_2.g3d"; an 'x' takes the plain name. parseLine overrides the character
// for some letters.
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
// As a 16.16 value this is 6528 / 65536, just under 0.1 units.
constexpr int32_t BAR_SWING_SPEED = 0x1980;
constexpr int32_t BAR_SPIN = 64;
// Holds a full definition name plus the longest suffix added to one here, such as "_2.g3d":
// TUBE_NAME_SIZE - 1 characters, six more and the terminator.
constexpr size_t MODEL_NAME_SIZE = TUBE_NAME_SIZE + 8;

// The test for zero matters because strchr also finds the terminator, so a zero character would
// otherwise belong to every set.
bool isOneOf(char c, const char* set) { return c && std::strchr(set, c) != nullptr; }

// A letter without a definition gets an empty record instead of a null pointer, so callers read
// the fields without a check. The record is static, which keeps the returned reference valid.
const TubePieceDef& pieceDef(char letter) {
    static const TubePieceDef none{};
    const int32_t index = tubePieceIndex(letter);
    return index >= 0 ? tubePieceDefs[index] : none;
}

// base + suffix, cut to the buffer.
void joinName(char (&out)[MODEL_NAME_SIZE], const char* base, const char* suffix) {
    // n runs on from the first part into the second, and the test on n + 1 always leaves room for
    // the terminator. A name that is too long loses its end, the extension first.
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
    // The sum is truncated, not the step, so the sign of the result decides the last bit: adding
    // 1.1 (72089.6) takes 0 to 72089, a step of 72089, but -100000 to -27910, a step of 72090.
    coordinate = static_cast<int64_t>(static_cast<double>(coordinate) + units * 65536.0);
}

// Added as unsigned because signed overflow is undefined in C++; a coordinate past the 64-bit
// range wraps instead.
void addWrapped(int64_t& a, int64_t b) {
    a = static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Half a segment along a horizontal travel direction; vertical ones stay.
void moveAlongTravel(Vec3L& position, int32_t travelDir, int32_t halfSegment) {
    switch (travelDir) {
        case TUBE_POS_Z: addWrapped(position.z, halfSegment); break;
        // Widened before the minus, so that even the lowest 32-bit value can be negated.
        case TUBE_NEG_Z: addWrapped(position.z, -static_cast<int64_t>(halfSegment)); break;
        case TUBE_POS_X: addWrapped(position.x, halfSegment); break;
        case TUBE_NEG_X: addWrapped(position.x, -static_cast<int64_t>(halfSegment)); break;
        default: break;
    }
}

// The same mesh and material serve all three distances, so only the switching limits differ
// between the levels.
void setAllLevels(Object3D* object, const char* model, const char* material) {
    object->setModels(model, material, LOD_NEAR, model, material, LOD_MID, model, material, LOD_FAR);
}

}  // namespace

namespace {

// The race's side of the layout walk: pieces drawn in the race's
// materials, with the items, decorations and checkpoints the line names.
class RaceLayout final : public TubeLayoutBuilder {
public:
    // A new object is made for each call from RaceScreen, so whatever must last from one layout
    // line to the next, such as the current material and the checkpoint counts, is kept in the
    // race and not here.
    explicit RaceLayout(RaceScreen& race)
        : TubeLayoutBuilder({race.layoutSlots, race.firstSegment, race.attachSegment, race.segments, race.segmentCount},
                            race.halfSegment),
          race_(race) {}

private:
    // A piece needs one entry in each list. Items and decorations take entries of trackModels too,
    // so that list can fill up well before the segments do.
    bool full() const override {
        return race_.segmentCount >= MAX_SEGMENTS || race_.trackModelCount >= MAX_TRACK_MODELS;
    }

    // The model goes into trackModels at once, because that is the list freeTrack deletes from.
    // There is no room check here: placePiece has to ask full() before it calls this.
    StaticModel* newPieceModel(char letter, char variant, const TubePieceDef& def, const PieceOrientation& o,
                               const Vec3L& position) override {
        auto* model = new StaticModel;
        race_.trackModels[race_.trackModelCount++] = model;
        char modelName[MODEL_NAME_SIZE];
        if (variant == 'x') {
            joinName(modelName, def.modelName, ".g3d");
        } else {
            const char suffix[] = {'_', variant, '.', 'g', '3', 'd', 0};
            joinName(modelName, def.modelName, suffix);
        }
        // The material is the one set by the last '^' code, possibly on an earlier line. An index
        // outside the table gives null, the same as an empty name.
        const int32_t m = race_.currentMaterial;
        const char* material = m >= 0 && m < MATERIAL_COUNT ? materialOrNull(race_.materialNames[m]) : nullptr;
        setAllLevels(model, modelName, material);
        model->forcedLod = 1;
        model->setFill(gameManager.modelFillFlags | FILL_PERSPECTIVE);

        // The copy has to come before the vertices are changed, or every other model that shares
        // this mesh would be stretched with it. Only slot 1 is treated, the same number that
        // forcedLod was given above.
        if (letter == 'b') {
            // The stretched piece: its own copy of the middle level, twice as long.
            privatizeModelMesh(model->lodSlots[1]);
            if (Mesh* mesh = model->levelMesh(1))
                for (int32_t i = 0; i < mesh->vertexCount; ++i) mesh->vertices[i].z = wrapMul(mesh->vertices[i].z, 2);
        }
        // The stretched piece is turned a further 2048, half a turn. The sum goes into both the
        // base angles and the orientation, so the two agree.
        const int32_t rz = o.rz + (letter == 'b' ? 2048 : 0);
        model->position = position;
        model->baseAngles[0] = o.rx;
        model->baseAngles[1] = o.ry;
        model->baseAngles[2] = rz;
        model->setOrientation(o.rx, o.ry, rz, FIXED_ONE);
        return model;
    }

    // parseLine calls this before it places the piece that follows the code, so an item lands on
    // the piece already attached, not on the one whose letter comes next. On a line that opens a
    // new track there is no such piece, and the place methods return without doing anything.
    void prefixCode(char code, int32_t d) override {
        if (code == '^') {
            // The material of the pieces that follow changes even on a
            // line that opens a new track.
            if (TubeSegment* segment = attach()) segment->materialDigit = d;
            race_.currentMaterial = d;
        } else if (code == 'P') {
            race_.placeFuelPickup(d);
        } else if (code == 'S') {
            race_.placeSign(d);
        } else if (isOneOf(code, "xyz")) {
            race_.placeBarItem(code, d);
        } else {
            race_.placeDecoration(code, d);
        }
    }

    // Runs inside placePiece once the links, directions and orientation are final, but while the
    // attach segment is still the piece before. Anything placed through the attach segment would
    // land on that older piece, so such work waits for pieceCounted.
    void piecePlaced(char letter, TubeSegment* segment, bool viaBranch) override {
        const TubePieceDef& def = pieceDef(letter);
        // A selector of 1 takes scale A and any other value scale B, separately for the two ends
        // of the piece.
        segment->speedScaleIn = def.speedSelectIn == 1 ? race_.speedScaleA : race_.speedScaleB;
        segment->speedScaleOut = def.speedSelectOut == 1 ? race_.speedScaleA : race_.speedScaleB;
        if (letter == 'F') segment->drift = {DRIFT_PUSH, 0, 0};
        // The push is written along the piece's own axes and turned here into the track's. It
        // needs the orientation after placePiece's extra turn for vertical pieces.
        transformVec64(segment->drift, segment->model->orientation);
        // Stays at -1 unless a '^' code follows this piece. With "^3" after it, this segment gets
        // 3 and the pieces from the next one on are drawn in material 3.
        segment->materialDigit = -1;

        // The route mark is handed on from piece to piece. An 'i' or 'l' sets 1, which the pieces
        // on its main exit inherit; the piece on the branch exit gets 2 and passes that on, until
        // one of j, k, m or n sets 0 again.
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
        segment->gateKind = isOneOf(letter, "ABCDb") ? 1 : (letter == 'a' || letter == 'd') ? 2 : 0;
    }

    // Runs after parseLine has set the index and distance and the new piece is the attach segment.
    // A checkpoint needs both: it records the distance, and its decoration goes onto the attach
    // segment.
    void pieceCounted(char letter, TubeSegment* segment) override {
        if (letter == 'A') {
            race_.placeDecoration('M', 2);
            segment->checkpointNumber = ++race_.checkpointsPlaced;
            // The numbers go on rising when the table is full; only the distances beyond
            // MAX_CHECKPOINTS are left out.
            if (race_.checkpointCount < MAX_CHECKPOINTS)
                race_.checkpointDistances[race_.checkpointCount++] = segment->distance;
        } else {
            segment->checkpointNumber = 0;
        }
        // These pieces bring their own decoration. Digit 2 matches no case of the shift in
        // placeDecoration, so it adds no offset.
        if (isOneOf(letter, "blcdef")) race_.placeDecoration(letter, 2);
    }

    // Unlike a prefix code, a closing code belongs to the piece just placed. A '^' here also sets
    // the material with which the next line begins.
    void closingCode(char code, int32_t d, TubeSegment* segment) override {
        if (code == '^') {
            segment->materialDigit = d;
            race_.currentMaterial = d;
        } else {
            race_.placeDecoration('M', d);
        }
    }

    // parseLine returns at a closing code before it gets here, so a piece that ends its line that
    // way is not followed up.
    void pieceFollowed(TubeSegment* segment) override {
        // The title arch stands over the piece after the start line.
        if (segment->previous && segment->previous == first()) race_.placeDecoration('a', 2);
    }

    RaceScreen& race_;
};

}  // namespace

void RaceScreen::parseLayoutLine(const char* line) { RaceLayout(*this).parseLine(line); }

// Places one piece without parseLine's bookkeeping: the index, the running distance and the
// checkpoint entry are set only for pieces that come from a layout line.
void RaceScreen::placeTubePiece(char letter, char variant, Vec3L& position, int32_t orientationIndex,
                                int32_t branchDirection, int32_t exitDirection) {
    RaceLayout(*this).placePiece(letter, variant, position, orientationIndex, branchDirection, exitDirection);
}

namespace {

// A picture following the segment's piece, 1.5 off its centre line by the
// digit: 1 down, 3 up, 4 and 5 to either side.
SpriteObject* spriteItem(TubeSegment* segment, int32_t digit, Renderer* renderer, SpriteLodSet* set, int32_t ticksPerFrame) {
    Vec3 offset{0, 0, 0};
    // Any other digit, 2 among them, leaves the offset at zero and the picture on the centre line.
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
    // The segment only points at its item; trackModels is what freeTrack deletes from. A second
    // item on the same segment replaces this pointer, while the first object stays in the list and
    // is still deleted.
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
    // The copies take the whole array, so the last byte is set to zero to be sure that strlen
    // stops inside it.
    medium[TUBE_NAME_SIZE - 1] = small[TUBE_NAME_SIZE - 1] = 0;
    const size_t n = std::strlen(medium);
    // With "sign64.bmp", n is 10 and characters 4 and 5 are replaced, giving "sign32.bmp" and
    // "sign16.bmp". The old digits are not tested: under the low-resolution option the large name
    // already says 32, and the medium one is then the same name.
    if (n >= 6) {
        medium[n - 6] = '3';
        medium[n - 5] = '2';
        small[n - 6] = '1';
        small[n - 5] = '6';
    }
    auto* set = new SpriteLodSet;
    set->load(large, medium, small);
    // The sprite made next uses this set, so the set has to stay until the sprite is gone;
    // freeTrack clears signSets after it has deleted the models.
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
    // The angle sits in the upper 16 bits. The shift is done unsigned so that no sign is carried
    // down: 0xFC000000 gives 64512, where a signed shift would give -1024.
    object->setOrientation(static_cast<int32_t>(static_cast<uint32_t>(piece->angleX) >> 16),
                           static_cast<int32_t>(static_cast<uint32_t>(piece->angleY) >> 16),
                           static_cast<int32_t>(static_cast<uint32_t>(piece->angleZ) >> 16), FIXED_ONE);
    object->forcedLod = 1;
    object->userWords[0] = 1;
    segment->item = object;
    segment->itemType = itemType;
}

}  // namespace

// The letter chooses the model, the look and the item type, the digit the place and the motion.
// All refusals come before the allocation, so a refused code leaves nothing behind.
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
    // Digits 4 and 5 start from the same height as digit 1; 4 adds a speed along y and 5 a spin.
    // Digit 2 keeps the bar on the centre line, at rest.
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
    // The piece's position is its entry point, so half a segment onward is the middle of a
    // straight piece one segment long. On a vertical piece the bar stays at the entry.
    moveAlongTravel(bar->position, segment->travelDir, halfSegment);
    finishItem(segment, bar, itemType);
}

// Reached from prefix and closing codes and also from the piece hooks, for pieces that bring their
// own decoration. The letter first settles the model and material names, and only then is an
// object made.
void RaceScreen::placeDecoration(char letter, int32_t digit) {
    TubeSegment* segment = attachSegment;
    if (!segment || !segment->model || trackModelCount >= MAX_TRACK_MODELS) return;
    char modelName[MODEL_NAME_SIZE];
    // Declared out here because material may point into it until setAllLevels has read the name.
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
        // Tracks count from 1, so track 1 reads entry 0. Outside the table the arch keeps its
        // mesh's own material.
        if (race >= 0 && race < RACE_COUNT) {
            const char* sound = gameManager.raceSoundNames[race];
            const size_t n = std::strlen(sound);
            // Only the three letters of the extension are cut and the dot stays: "one.wav" becomes
            // "one.", then "names\one." and at last "names\one.bmp".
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
        // Letters c to f give object1 to object4: 'e' is two past 'c', so it names object3.g3d.
        const char object[] = {'o', 'b', 'j', 'e', 'c', 't', static_cast<char>('1' + (letter - 'c')), '.', 'g', '3', 'd', 0};
        joinName(modelName, "objects\\", object);
        if (tubeSetNumber >= 0 && tubeSetNumber < TUBE_SET_COUNT) {
            // The name has room for a single digit, so set 3 gives "ring03.bmp".
            const char ring[] = {'r', 'i', 'n', 'g', '0', static_cast<char>('0' + tubeSetNumber), '.', 'b', 'm', 'p', 0};
            joinName(materialName, ring, "");
            material = materialName;
        }
    } else if (letter == 'l') {
        joinName(modelName, "objects\\arrows.g3d", "");
        material = "arrow_on.bmp";
    } else {
        // An unknown letter leaves before anything is allocated or listed.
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

    // Covers both the shift by digit and the move of half a segment. The letters b to f and l go
    // without them and are placed from the piece's entry point; the arch 'a' gets its own shift
    // first and then the common move as well.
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
        // A track running along z is shifted in x. One running along x is shifted in z, and so is
        // a vertical one.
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

// Must run once, after the last layout line: it reads checkpointCount as the number for one lap
// and leaves it as the number for all tabled laps.
void RaceScreen::closeLoop(int32_t slot) {
    TubeSegment* last = RaceLayout(*this).closeLoop(slot);
    // Without a segment in the slot the loop stays open.
    if (!last) return;
    closingSegmentIndex = last->index;

    const int32_t perLap = checkpointCount;
    // A segment's distance includes its own length, so the last one's is the length of a lap.
    lapDistances[0] = last->distance;
    lapsTabled = 1;
    // Later laps repeat the first with whole laps added. With a lap of 100 and checkpoints at 20,
    // 50 and 80, lap 2 fills entries 3 to 5 with 120, 150 and 180. A lap is tabled only if all its
    // checkpoints fit.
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
            // An object has to leave the scene before it is deleted, or the scene would keep a
            // pointer to freed memory.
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
    // The slots point at the segments just deleted; a later line that attached to one would use
    // freed memory.
    for (TubeSegment*& slot : layoutSlots) slot = nullptr;
    // Comes last because the sign sprites, deleted above, were built on these sets.
    signSets.clear();
}
