// The records of a tube track: piece shapes of the current tube set, the
// placed segments the ships drive through (linked into a graph with
// branches and merges), and the per-frame show and hide of a segment with
// the animation of the item it carries.
#pragma once

#include <cstdint>

#include "engine/render3d/fixed_math.h"
#include "game/world/game_object.h"

// Axis directions of pieces and travel; the track starts along +z.
enum TubeDirection : int32_t {
    TUBE_POS_X = 0,
    TUBE_NEG_Z = 1,
    TUBE_NEG_X = 2,
    TUBE_POS_Z = 3,
    TUBE_NEG_Y = 4,
    TUBE_POS_Y = 5,
};

// The reverse of a direction; a value outside 0..5 gives -1.
int32_t oppositeDirection(int32_t direction);
// 0 to 3 lie in the horizontal plane, 4 and 5 point down and up.
inline bool isHorizontalDirection(int32_t direction) { return direction >= 0 && direction <= 3; }

// What a segment carries.
enum SegmentItemType : int32_t {
    ITEM_NONE = 0,
    ITEM_OBSTACLE = 1,
    ITEM_SLUG_BAR = 2,
    ITEM_SPEED_BAR = 3,
    ITEM_FUEL = 4,
    ITEM_SIGN = 5,
    ITEM_DECORATION = 6,
};

// What a ship touched in a tick: walls and obstacle bars from the motion
// step, bars and fuel from the race's item test.
enum ShipHit : int32_t {
    HIT_NONE = 0,
    HIT_WALL = 1,
    HIT_OBSTACLE = 2,
    HIT_SLUG_BAR = 3,
    HIT_SPEED_BAR = 4,
    HIT_FUEL = 5,
};

constexpr int32_t TUBE_PIECE_COUNT = 52;
constexpr int32_t TUBE_NAME_SIZE = 64;

// One piece shape of the current tube set.
struct TubePieceDef {
    char modelName[TUBE_NAME_SIZE];    // base name of the piece's .g3d model
    char textureName[TUBE_NAME_SIZE];  // texture of signs and decorations made from it
    int32_t speedSelectIn;   // 1: the race's first radius factor at the start, else the second
    int32_t speedSelectOut;  // the same for the factor the start ramps toward
    int32_t pointZX[5][2];   // z and x of the reference points, half-segment units
};

// The definition index of a piece letter: a to z are 0 to 25, A to Z 26
// to 51; any other character gives -1.
int32_t tubePieceIndex(char letter);

// One placed piece. A plain record: the builder allocates it with every
// field 0 and fills what it needs.
struct TubeSegment {
    StaticModel* model = nullptr;  // the drawn tube piece
    GameObject* item = nullptr;    // item or decoration (a static model or a sprite), or null
    int32_t blinkPhase = 0;
    int32_t itemType = ITEM_NONE;  // SegmentItemType
    Vec3L drift{0, 0, 0};          // push on ships inside
    int32_t messageNumber = 0;     // race message on entering; 0 none
    int32_t travelDir = 0;         // TubeDirection of the main exit
    int32_t branchDir = 0;         // of the branch exit, -1 without one
    int32_t entryDir = 0;          // in which ships enter
    int32_t heading = 0;           // last horizontal direction
    int32_t straight = 0;
    int32_t length = 0;            // half-segment units
    int32_t distance = 0;          // from the start to this exit, same units
    int32_t planeKind = 0;         // curve plane: 0 horizontal, 1 vertical XY, 2 vertical YZ
    int32_t arrowKind = 0;         // non-zero: the item blinks between the arrow textures
    int32_t gateKind = 0;
    Vec3L points[5]{};             // start, two driving lines, main exit, branch exit
    int32_t index = 0;             // build order
    int32_t routeMark = 0;
    int32_t onMainLine = 0;
    float speedScaleIn = 0;        // tube radius factor at the start
    float speedScaleOut = 0;       // factor the first 5.0 units ramp toward
    int32_t checkpointNumber = 0;
    int32_t pickupTakenTick = 0;   // race tick its fuel pickup was last collected
    int32_t materialDigit = 0;     // -1 for the default material
    TubeSegment* next = nullptr;
    TubeSegment* branch = nullptr;
    TubeSegment* previous = nullptr;
    TubeSegment* mergeIn = nullptr;  // the other path's segment that joins here
    int32_t shown = 0;

    // Refreshes the piece's render settings on every call; the item blinks
    // and moves only when the segment turns from hidden to shown (result 1).
    int32_t show();
    // Result 1 when the segment turns from shown to hidden.
    int32_t hide();
    // One tick of the item when it is a moving bar.
    void animateItem();
    void moveBar();
};
