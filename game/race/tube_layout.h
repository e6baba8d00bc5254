// The walk over a race's layout lines and the placing of its tube pieces,
// shared by the race's track builder and the menu's miniature of the race.
// The walk links the segments into the caller's lists; what a piece is
// drawn with and what the race hangs on it (items, decorations,
// checkpoints, materials) come from the subclass, and a subclass that
// leaves the item steps alone gets the bare tube.
#pragma once

#include <cstdint>

#include "engine/render3d/fixed_math.h"
#include "game/world/tube_track.h"

class RaceTextFile;
class StaticModel;
struct PieceOrientation;

// The number of slots a layout line can name (its first three digits).
constexpr int32_t TUBE_LAYOUT_SLOTS = 10;
// The longest layout line the walk reads, with its ending zero.
constexpr int32_t TUBE_LAYOUT_LINE_SIZE = 1024;

// The piece count and the piece shapes of a tube-set file, from where the
// reader stands; false where the file stops early.
bool readTubePieceDefs(RaceTextFile& f);

class TubeLayoutBuilder {
public:
    // The caller's lists: the walk fills them, the caller owns what is in
    // them.
    struct Lists {
        TubeSegment** slots;  // TUBE_LAYOUT_SLOTS of them
        TubeSegment*& first;
        TubeSegment*& attach;
        TubeSegment** segments;
        int32_t& segmentCount;
    };

    // halfSegment is read at every piece, in 16.16 units.
    TubeLayoutBuilder(const Lists& lists, const int32_t& halfSegment) : lists_(lists), halfSegment_(halfSegment) {}
    virtual ~TubeLayoutBuilder() = default;
    TubeLayoutBuilder(const TubeLayoutBuilder&) = delete;
    TubeLayoutBuilder& operator=(const TubeLayoutBuilder&) = delete;

    void parseLine(const char* line);
    // Builds one piece at position (advanced to its main exit) and makes it
    // the attach segment.
    void placePiece(char letter, char variant, Vec3L& position, int32_t orientationIndex, int32_t branchDirection,
                    int32_t exitDirection);
    // Links the segment in the slot back to the first one and gives it;
    // null (and the loop stays open) without both.
    TubeSegment* closeLoop(int32_t slot);

protected:
    // Whether the caller's lists have room for no more pieces.
    virtual bool full() const = 0;
    // The piece's drawn model at position, turned by o, already in the
    // caller's list.
    virtual StaticModel* newPieceModel(char letter, char variant, const TubePieceDef& def, const PieceOrientation& o,
                                       const Vec3L& position) = 0;

    // The item steps; the message digit is the walk's own.
    // A prefix code other than '$' before a piece.
    virtual void prefixCode(char /*code*/, int32_t /*digit*/) {}
    // The new piece's segment, linked and with its exit points.
    virtual void piecePlaced(char /*letter*/, TubeSegment* /*segment*/, bool /*viaBranch*/) {}
    // The same once its index and distance are known.
    virtual void pieceCounted(char /*letter*/, TubeSegment* /*segment*/) {}
    // A material or check-marker code that closes the line.
    virtual void closingCode(char /*code*/, int32_t /*digit*/, TubeSegment* /*segment*/) {}
    // The line goes on past the segment's piece.
    virtual void pieceFollowed(TubeSegment* /*segment*/) {}

    TubeSegment* attach() const { return lists_.attach; }
    TubeSegment* first() const { return lists_.first; }

private:
    Lists lists_;
    const int32_t& halfSegment_;
};
