// A layout line: characters 0 to 3 are the attach slot, the merge slot,
// the store slot and the from direction of a line that opens with prefix
// codes; piece codes follow from character 4: optional prefix codes (a
// letter and a digit each), the piece letter, an optional from digit and
// the exit digit.
#include "game/race/tube_layout.h"

#include <cstring>

#include "engine/foundation/wrap.h"
#include "engine/render3d/object3d.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/race/race_screen.h"
#include "game/world/game_object.h"

// The race hands over its own slot array and lines, while the digit and length checks here use the
// layout's constants. If the two differed, a slot digit could index past the end of the race's
// array.
static_assert(TUBE_LAYOUT_SLOTS == LAYOUT_SLOT_COUNT && TUBE_LAYOUT_LINE_SIZE == LAYOUT_LINE_SIZE);

namespace {

bool isVertical(int32_t direction) { return direction == TUBE_NEG_Y || direction == TUBE_POS_Y; }
bool isOneOf(char c, const char* set) { return c && std::strchr(set, c) != nullptr; }

const TubePieceDef& pieceDef(char letter) {
    static const TubePieceDef none{};
    const int32_t index = tubePieceIndex(letter);
    return index >= 0 ? tubePieceDefs[index] : none;
}

void addWrapped(int64_t& a, int64_t b) {
    a = static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b));
}

// Names that end in "64" and a four-character extension name the
// 64-texel picture; the low-resolution option takes the 32-texel one.
void useLowResName(char* name) {
    // "tube64.bmp" becomes "tube32.bmp", while "tube.bmp" is left alone. The length does not
    // change, so the edit fits in place.
    const size_t n = std::strlen(name);
    if (n >= 6 && name[n - 6] == '6' && name[n - 5] == '4') {
        name[n - 6] = '3';
        name[n - 5] = '2';
    }
}

}  // namespace

// Reads a count, then for each piece a letter token, the model and texture names, two speed
// selectors and its z and x point pairs. It stops at the first value it cannot read, and the
// definitions filled up to then stay changed.
bool readTubePieceDefs(RaceTextFile& f) {
    int32_t pieces = 0;
    if (!f.integer(pieces)) return false;
    // Tokens that continue a definition before any letter named one land
    // here and are dropped.
    TubePieceDef scratch{};
    TubePieceDef* def = &scratch;
    char token[TOKEN_SIZE];
    for (int32_t i = 0; i < pieces; ++i) {
        if (!f.text(token, TOKEN_SIZE)) return false;
        const int32_t index = tubePieceIndex(token[0]);
        // A token with an unknown letter leaves def where it was, so its values replace those of
        // the last known piece.
        if (index >= 0) def = &tubePieceDefs[index];
        if (!f.text(def->modelName, TUBE_NAME_SIZE) || !f.text(def->textureName, TUBE_NAME_SIZE)) return false;
        // Done while reading, so whatever takes the name from the definitions later gets the
        // smaller picture.
        if (gameManager.lowResTextures) useLowResName(def->textureName);
        if (!f.integer(def->speedSelectIn) || !f.integer(def->speedSelectOut)) return false;
        for (int32_t (&point)[2] : def->pointZX)
            if (!f.integer(point[0]) || !f.integer(point[1])) return false;
    }
    return true;
}

// Each turn of the loop reads prefix codes, one piece letter and its digits, places the piece and
// numbers it. Anything that cannot be read or placed ends the line there; the pieces placed so far
// stay, and the last of them goes into the store slot.
void TubeLayoutBuilder::parseLine(const char* line) {
    const int32_t length = static_cast<int32_t>(strnlen(line, TUBE_LAYOUT_LINE_SIZE - 1));
    // The digit at i below limit, or -1 when there is none.
    auto digitAt = [&](int32_t i, int32_t limit) -> int32_t {
        // Positions past the end count as no digit, so the code below can look ahead without its
        // own length checks. A '7' read with limit 6 is -1 too.
        if (i < 0 || i >= length) return -1;
        const int32_t d = line[i] - '0';
        return d >= 0 && d < limit ? d : -1;
    };
    auto isDigit = [&](int32_t i) { return digitAt(i, 10) >= 0; };
    TubeSegment** slots = lists_.slots;
    // A reference, because placePiece moves the attach segment on and store has to save the newest
    // one.
    TubeSegment*& attachSegment = lists_.attach;
    const int32_t attachSlot = digitAt(0, TUBE_LAYOUT_SLOTS);
    const int32_t mergeSlot = digitAt(1, TUBE_LAYOUT_SLOTS);
    const int32_t storeSlot = digitAt(2, TUBE_LAYOUT_SLOTS);
    auto store = [&] {
        if (storeSlot >= 0) slots[storeSlot] = attachSegment;
    };

    if (length <= 4) {
        // A line without pieces only copies slots: "0-1" puts slot 0 into slot 1, and "--1"
        // empties slot 1.
        if (storeSlot >= 0) slots[storeSlot] = attachSlot >= 0 ? slots[attachSlot] : nullptr;
        return;
    }

    attachSegment = attachSlot >= 0 ? slots[attachSlot] : nullptr;
    Vec3L position{0, 0, 0};
    // The main exit is filled first. Once the segment has a next piece, the new one goes onto the
    // branch exit, which is point 4 instead of point 3.
    const bool onBranchExit = attachSegment && attachSegment->next;
    if (attachSegment) {
        // A segment without a branch exit has nothing to attach a second
        // piece to.
        if (onBranchExit && attachSegment->branchDir < 0) return store();
        position = attachSegment->points[onBranchExit ? 4 : 3];
    } else {
        // No attach segment means a new track, and placePiece makes its first piece the new start.
        // If no piece follows, the start stays null and closeLoop has nothing to link.
        lists_.first = nullptr;
    }

    int32_t p = 4;
    while (p < length) {
        const int32_t prefixStart = p;
        static const char* const prefixGroups[] = {"xyz", "P", "S", "GHIM", "$", "^"};
        // Each group is tried once, in this order, so the codes must be written in it: "x1P3"
        // gives two prefixes, but in "P3x1" the x is no longer read as one.
        for (const char* group : prefixGroups) {
            if (!isOneOf(line[p], group) || !isDigit(p + 1)) continue;
            const char code = line[p];
            const int32_t d = line[p + 1] - '0';
            p += 2;
            if (code == '$') {
                if (attachSegment) attachSegment->messageNumber = d;
            } else {
                prefixCode(code, d);
            }
        }

        const int32_t k = p;
        if (k >= length) break;
        const char letter = line[k];
        if (tubePieceIndex(letter) < 0) break;
        int32_t from, exit, branch = -1, next;
        if (isOneOf(letter, "ilo")) {
            // The first digit of these pieces is the branch direction. At character 4 the from
            // direction is replaced below, while branch keeps the digit.
            branch = from = digitAt(k + 1, 6);
            exit = digitAt(k + 2, 6);
            next = k + 3;
        } else if (isDigit(k + 2)) {
            from = digitAt(k + 1, 6);
            exit = digitAt(k + 2, 6);
            next = k + 3;
        } else {
            exit = digitAt(k + 1, 6);
            // With a single digit the piece goes on from the one before. In "A2B1", B leaves by 1
            // and takes the 2 in front of it as its from direction. Counting from prefixStart
            // skips the codes in between; at the start of a line it reads character 3.
            from = digitAt(prefixStart - 1, 6);
            next = k + 2;
        }
        // A piece that opens the line without prefix codes takes its direction from the segment it
        // is attached to, whatever the text says.
        if (k == 4)
            from = !attachSegment ? TUBE_POS_Z : onBranchExit ? attachSegment->branchDir : attachSegment->travelDir;
        if (isOneOf(letter, "ilo") && branch < 0) break;
        if (from < 0 || exit < 0) break;
        // from is the way the track travels, but the tables are indexed by the side it enters
        // through, which is the opposite one.
        const int32_t entry = oppositeDirection(from);
        if (entry < 0) break;
        const int32_t orientation = pieceOrientationIndex[entry][exit];
        if (orientation < 0) break;
        if (full()) break;
        char variant = pieceVariantRows[entry][exit];
        // Coming in vertically, these two letters take their model by the entry side alone and
        // ignore the exit.
        if (letter == 'n' || letter == 'k') {
            if (entry == TUBE_POS_Y) variant = '4';
            if (entry == TUBE_NEG_Y) variant = '5';
        }
        if (letter >= 'a' && letter <= 'f') variant = 'x';

        placePiece(letter, variant, position, orientation, branch, exit);
        // placePiece has made the new piece the attach segment and moved position to its exit.
        // full() and the orientation were tested above, so a piece was really placed.
        TubeSegment* segment = attachSegment;

        TubeSegment* merge = mergeSlot >= 0 ? slots[mergeSlot] : nullptr;
        if (k == 4 && merge) {
            // The longer way in gives the index and the distance.
            merge->next = segment;
            segment->mergeIn = merge;
            if (segment->previous) {
                segment->index = segment->previous->index + 1;
                segment->distance = wrapAdd(segment->previous->distance, segment->length);
            }
            // Longer means more pieces, not more distance. With the previous piece at index 7 the
            // segment has 8; a merge at 9 is higher, so the index becomes 10 and the distance runs
            // on from the merge.
            if (!segment->previous || merge->index > segment->index) {
                segment->index = merge->index + 1;
                segment->distance = wrapAdd(merge->distance, segment->length);
            }
        } else if (segment->previous && !segment->mergeIn) {
            segment->index = segment->previous->index + 1;
            segment->distance = wrapAdd(segment->previous->distance, segment->length);
        }
        // Has to follow the numbering above, since a checkpoint records the segment's distance.
        pieceCounted(letter, segment);

        // Two characters left after the exit digit may be a closing code.
        if (length - next == 2 && isDigit(next + 1) && (line[next] == '^' || line[next] == 'M')) {
            closingCode(line[next], line[next + 1] - '0', segment);
            return store();
        }
        pieceFollowed(segment);
        p = next;
    }
    store();
}

// position comes in as the entry point and goes out as the main exit, ready for the next piece.
// The limits are tested again because callers reach this without parseLine. The model is made
// first, since the points and the drift are worked out from its orientation.
void TubeLayoutBuilder::placePiece(char letter, char variant, Vec3L& position, int32_t orientationIndex,
                                   int32_t branchDirection, int32_t exitDirection) {
    if (full()) return;
    if (orientationIndex < 0 || orientationIndex >= 30) return;
    const TubePieceDef& def = pieceDef(letter);
    const PieceOrientation& o = pieceOrientations[orientationIndex];

    StaticModel* model = newPieceModel(letter, variant, def, o, position);
    auto* segment = new TubeSegment{};
    lists_.segments[lists_.segmentCount++] = segment;
    segment->model = model;

    TubeSegment* attach = lists_.attach;
    bool viaBranch = false;
    if (!attach) {
        lists_.attach = lists_.first = segment;
        segment->entryDir = segment->heading = TUBE_POS_Z;
        segment->onMainLine = 1;
    } else if (!attach->next) {
        attach->next = segment;
        segment->previous = attach;
        segment->entryDir = attach->travelDir;
        // heading remembers the last horizontal direction: a track that runs along x and then
        // climbs keeps x as its heading all the way up.
        segment->heading = isVertical(attach->travelDir) ? attach->heading : attach->travelDir;
        segment->onMainLine = attach->onMainLine;
    } else {
        attach->branch = segment;
        segment->previous = attach;
        segment->entryDir = attach->branchDir;
        segment->heading = isVertical(attach->branchDir) ? attach->heading : attach->branchDir;
        segment->onMainLine = 0;
        // A fork takes both the new piece and the segment it leaves from off the main line.
        attach->onMainLine = 0;
        viaBranch = true;
    }
    // The points are in half segments, so a z of 4 at the main exit is a length of 2.
    segment->length = def.pointZX[3][0] / 2;

    const bool keepsTravel = isOneOf(letter, "knq");
    // For these letters the exit digit chooses only the model and its turn; the track runs on in
    // the direction it had.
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
        // The result goes into a separate matrix because the orientation is one of the inputs. The
        // points and the drift are turned by it later, so this must come before them.
        matMul(turned, model->orientation, r);
        model->orientation = turned;
    }

    segment->straight = def.pointZX[1][1] == def.pointZX[3][1] ? 1 : 0;
    // A vertical straight takes over the plane of the piece before it, in place of the one from
    // the table.
    if (segment->straight && isVertical(segment->travelDir) && segment->previous)
        segment->planeKind = segment->previous->planeKind;

    const int32_t half = halfSegment_;
    for (int32_t k = 0; k < 5; ++k) {
        // Each pair holds z first and x second, in half segments. The point is scaled, turned by
        // the model's orientation and moved to the entry point; point 3 is the main exit and point
        // 4 the branch exit.
        Vec3L point{wrapMul(def.pointZX[k][1], half), 0, wrapMul(def.pointZX[k][0], half)};
        transformVec64(point, model->orientation);
        addWrapped(point.x, position.x);
        addWrapped(point.y, position.y);
        addWrapped(point.z, position.z);
        segment->points[k] = point;
    }
    position = segment->points[3];
    piecePlaced(letter, segment, viaBranch);
    // Moved on only after piecePlaced, which still sees the older piece as the attach segment.
    lists_.attach = segment;
}

// Closes the ring in both directions. A slot out of range, an empty slot or a missing start
// returns null and changes no link.
TubeSegment* TubeLayoutBuilder::closeLoop(int32_t slot) {
    TubeSegment* last = slot >= 0 && slot < TUBE_LAYOUT_SLOTS ? lists_.slots[slot] : nullptr;
    if (!last || !lists_.first) return nullptr;
    last->next = lists_.first;
    lists_.first->previous = last;
    return last;
}
