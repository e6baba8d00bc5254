// The track builder: pieces placed and turned for each entry and exit,
// their links (next, branch, previous, merging), distances, checkpoints and
// lap tables, items and decorations, the demo tracks closing into loops,
// and layouts that would reach outside the tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render3d/mesh.h"
#include "engine/render3d/model_slot.h"
#include "game/world/sprite_object.h"
#include "game/world/ship.h"
#include "tests/track/track_fixture.h"

using namespace ttest;

namespace {

constexpr int32_t M1 = 0x40000000;  // 1.0 in a matrix

int32_t angle(int32_t stored) { return static_cast<int32_t>(static_cast<uint32_t>(stored)) >> 16; }

}  // namespace

class BuilderTest : public TrackTest {
protected:
    Mesh* meshNamed(const std::u16string& name) const {
        const int32_t i = meshCache->find(name.c_str(), 0);
        return i >= 0 ? static_cast<Mesh*>(meshCache->resourceAt(i)) : nullptr;
    }
    TubeSegment* last() const { return race->segmentCount ? race->segments[race->segmentCount - 1] : nullptr; }
};

TEST_F(BuilderTest, FirstPieceStartsAtTheOriginAndTheSecondCarriesTheTitle) {
    build({"0000s3s3"}, "9");
    ASSERT_EQ(race->segmentCount, 2);
    TubeSegment* first = segment(0);
    TubeSegment* second = segment(1);
    EXPECT_EQ(race->firstSegment, first);
    EXPECT_EQ(first->model->position, units(0, 0, 0));
    EXPECT_EQ(first->entryDir, TUBE_POS_Z);
    EXPECT_EQ(first->heading, TUBE_POS_Z);
    EXPECT_EQ(first->index, 0);
    EXPECT_EQ(first->distance, 0);
    EXPECT_EQ(first->onMainLine, 1);
    EXPECT_EQ(first->previous, nullptr);
    EXPECT_EQ(first->points[0], units(0, 0, 0));
    EXPECT_EQ(first->points[3], units(0, 0, 10));
    EXPECT_EQ(first->materialDigit, -1);
    EXPECT_EQ(first->branchDir, -1);
    // The s definition takes the first radius factor in, the second out.
    EXPECT_EQ(first->speedScaleIn, 1.0f);
    EXPECT_EQ(first->speedScaleOut, 0.5f);

    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->previous, first);
    EXPECT_EQ(second->model->position, units(0, 0, 10));
    EXPECT_EQ(second->index, 1);
    EXPECT_EQ(second->distance, 1);
    EXPECT_EQ(second->entryDir, TUBE_POS_Z);

    // Pieces and the title board: 2.8 back, 7.0 up, then half a segment on.
    ASSERT_EQ(race->trackModelCount, 3);
    EXPECT_EQ(first->item, nullptr);
    ASSERT_EQ(second->itemType, ITEM_DECORATION);
    GameObject* title = second->item;
    EXPECT_EQ(title, race->trackModels[2]);
    EXPECT_EQ(title->position.x, 0);
    EXPECT_EQ(title->position.y, -7 * UNIT);
    EXPECT_EQ(title->position.z, 10 * UNIT - 183501 + 5 * UNIT);
    EXPECT_EQ(title->radius, 10 * ONE);
    EXPECT_EQ(title->forcedLod, 1);
    EXPECT_EQ(title->userWords[0], 1);
    EXPECT_GE(textureCache->find(u"materials/names\\race01.bmp", 0), 0);
    EXPECT_NE(meshNamed(u"models/objects\\gamename.g3d"), nullptr);
}

TEST_F(BuilderTest, PiecesTurnForEachEntryAndExit) {
    struct Case {
        const char* line;
        int32_t angles[3];
        int32_t travelDir, heading, planeKind, straight;
        Vec3L exit;
        const char16_t* mesh;
    };
    const Case cases[] = {
        {"0000s3s3", {0, 0, 0}, 3, 3, 0, 1, units(0, 0, 20), u"models/tube_straight.g3d"},
        {"0000s3g0", {0, 0, 0}, 0, 3, 0, 0, units(10, 0, 20), u"models/tube_bend_0.g3d"},
        // Letters a to f never take a variant.
        {"0000s3a0", {0, 0, 0}, 0, 3, 0, 1, units(0, 0, 20), u"models/tube_straight.g3d"},
        {"0000s3g2", {2048, 2048, 0}, 2, 3, 0, 0, units(-10, 0, 20), u"models/tube_bend_2.g3d"},
        {"0000s3g4", {0, 0, -1024}, 4, 3, 2, 0, units(0, -10, 20), u"models/tube_bend_4.g3d"},
        {"0000s3g0g4", {1024, 0, -1024}, 4, 0, 1, 0, units(20, -10, 20), u"models/tube_bend_4.g3d"},
        {"0000s3g0g5", {-1024, 0, 1024}, 5, 0, 1, 0, units(20, 10, 20), u"models/tube_bend_5.g3d"},
        // A vertical straight keeps its previous piece's plane.
        {"0000s3g0g5s5", {1024, 0, 0}, 5, 0, 1, 1, units(20, 20, 20), u"models/tube_straight.g3d"},
        // n entered on side 4 takes variant 5, on side 5 variant 4; it keeps
        // the direction it came in with, and as a straight in a vertical
        // run the plane of the piece before.
        {"0000s3g0g5n3", {-1024, -1024, 2048}, 5, 0, 1, 1, units(20, 20, 20), u"models/tube_bend_5.g3d"},
        {"0000s3g0g4n3", {-1024, -1024, 0}, 4, 0, 1, 1, units(20, -20, 20), u"models/tube_bend_4.g3d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        race->freeTrack();
        build({c.line}, "9");
        TubeSegment* s = last();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(angle(s->model->angleX), c.angles[0]);
        EXPECT_EQ(angle(s->model->angleY), c.angles[1]);
        EXPECT_EQ(angle(s->model->angleZ), c.angles[2]);
        EXPECT_EQ(s->model->baseAngles[1], c.angles[1]);
        EXPECT_EQ(s->travelDir, c.travelDir);
        EXPECT_EQ(s->heading, c.heading);
        EXPECT_EQ(s->planeKind, c.planeKind);
        EXPECT_EQ(s->straight, c.straight);
        EXPECT_EQ(s->points[3], c.exit);
        EXPECT_EQ(s->model->levelMesh(0), meshNamed(c.mesh));
        EXPECT_NE(s->model->levelMesh(0), nullptr);
        EXPECT_EQ(s->model->forcedLod, 1);
        EXPECT_EQ(s->model->levelTexture(0), race->materialTextures[0]);
    }
    EXPECT_EQ(meshNamed(u"models/tube_straight_0.g3d"), nullptr);
}

namespace {

Vec3L unitStep(int32_t direction) {
    static const Vec3L steps[6] = {units(1, 0, 0), units(0, 0, -1), units(-1, 0, 0),
                                   units(0, 0, 1), units(0, -1, 0), units(0, 1, 0)};
    return steps[direction];
}

Vec3L plus(const Vec3L& a, const Vec3L& b, int64_t k = 1) { return {a.x + k * b.x, a.y + k * b.y, a.z + k * b.z}; }

// Where the placed piece's matrix sends one of its own axes (16.16).
Vec3L turnedAxis(const Mat3& m, int32_t column) { return {m.m[column] >> 14, m.m[3 + column] >> 14, m.m[6 + column] >> 14}; }

// The vertices of the drawn piece lying in the plane through `centre`
// across `direction` form one open end of the tube: a ring of radius 3
// round the centre. Returns how many vertices the ring has, or -1 when one
// of them is off the ring.
int ringAt(const StaticModel* model, const Vec3L& centre, int32_t direction) {
    const Mesh* mesh = model->levelMesh(model->forcedLod);
    if (!mesh) return -1;
    const Vec3L d = unitStep(direction);
    int count = 0;
    for (int32_t i = 0; i < mesh->vertexCount; ++i) {
        Vec3L w{mesh->vertices[i].x, mesh->vertices[i].y, mesh->vertices[i].z};
        transformVec64(w, model->orientation);
        const double x = static_cast<double>(w.x + model->position.x - centre.x) / UNIT;
        const double y = static_cast<double>(w.y + model->position.y - centre.y) / UNIT;
        const double z = static_cast<double>(w.z + model->position.z - centre.z) / UNIT;
        const double along = (x * d.x + y * d.y + z * d.z) / UNIT;
        if (along > 0.01 || along < -0.01) continue;
        const double r = std::sqrt(x * x + y * y + z * z);
        if (r < 2.95 || r > 3.05) return -1;
        ++count;
    }
    return count;
}

}  // namespace

// Every entry direction with every exit the track may take: each piece is
// turned so that the drawn tube starts where the track comes in, running
// the way it comes in, and ends at its exit point running the way it
// leaves, where the next piece's tube begins.
TEST_F(BuilderTest, EveryEntryAndExitLeadsThePieceWhereTheTrackGoes) {
    // Layout codes that leave the track running each way.
    const char* reach[6] = {"s3g0", "s3g0g1", "s3g2", "s3", "s3g4", "s3g5"};
    bool seen[6][6] = {};
    for (int32_t from = 0; from < 6; ++from) {
        for (int32_t exit = 0; exit < 6; ++exit) {
            if (exit == oppositeDirection(from)) continue;
            const std::string line = std::string("0000") + reach[from] + (exit == from ? "s" : "g") +
                                     std::to_string(exit) + "s" + std::to_string(exit);
            SCOPED_TRACE(line);
            race->freeTrack();
            build({line}, "9");
            ASSERT_GE(race->segmentCount, 3);
            for (int32_t i = 0; i < race->segmentCount; ++i) {
                SCOPED_TRACE(i);
                const TubeSegment* s = segment(i);
                const int32_t in = s->entryDir, out = s->travelDir;
                seen[oppositeDirection(in)][out] = true;
                const bool bend = in != out;
                EXPECT_EQ(s->points[0], s->model->position);
                EXPECT_EQ(s->points[3], plus(plus(s->points[0], unitStep(in), 10), unitStep(out), bend ? 10 : 0));
                EXPECT_EQ(turnedAxis(s->model->orientation, 2), unitStep(in));
                if (bend) {
                    EXPECT_EQ(turnedAxis(s->model->orientation, 0), unitStep(out));
                }
                EXPECT_EQ(ringAt(s->model, s->points[0], in), 12);
                EXPECT_EQ(ringAt(s->model, s->points[3], out), 12);
                if (i + 1 < race->segmentCount) {
                    const TubeSegment* n = segment(i + 1);
                    EXPECT_EQ(n->entryDir, out);
                    EXPECT_EQ(ringAt(n->model, s->points[3], out), 12);
                }
            }
        }
    }
    for (int32_t e = 0; e < 6; ++e)
        for (int32_t t = 0; t < 6; ++t) EXPECT_EQ(seen[e][t], pieceOrientationIndex[e][t] >= 0) << e << " " << t;
}

TEST_F(BuilderTest, VerticalPiecesTurnToTheLastHorizontalHeading) {
    struct Case {
        const char* line;
        int32_t heading;
        int32_t m[9];
    };
    const Case cases[] = {
        // Heading +x: a quarter turn about y on top of the piece's own turn.
        {"0000s3g0g5s5", TUBE_POS_X, {0, -M1, 0, 0, 0, M1, -M1, 0, 0}},
        // Heading +z: no extra turn.
        {"0000s3g5s5", TUBE_POS_Z, {M1, 0, 0, 0, 0, M1, 0, -M1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        race->freeTrack();
        build({c.line}, "9");
        TubeSegment* s = last();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->entryDir, TUBE_POS_Y);
        EXPECT_EQ(s->heading, c.heading);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(s->model->orientation.m[i], c.m[i]) << i;
    }
}

TEST_F(BuilderTest, DriftPushTurnsWithThePiece) {
    build({"0000s3F3", "9910s3g0g5F5"}, "9");
    // Line two starts a new track; its F piece is a vertical one turned to
    // heading +x, so the push along the piece's x points along -z.
    EXPECT_EQ(segment(1)->drift.x, 6000);
    EXPECT_EQ(segment(1)->drift.z, 0);
    TubeSegment* f = last();
    EXPECT_EQ(f->drift.x, 0);
    EXPECT_EQ(f->drift.y, 0);
    EXPECT_EQ(f->drift.z, -6000);
    EXPECT_EQ(segment(0)->drift.x, 0);
}

TEST_F(BuilderTest, ABranchAndAMergeLinkTheGraph) {
    struct Case {
        int branchPieces;
        int32_t mergedIndex, mergedDistance;
    };
    // The main way to the merge has indexes 0 (s), 1 (o), 2 (s); the branch
    // leaves o and counts on from 2. The longer way in wins; a tie keeps
    // the main way.
    for (const Case& c : {Case{1, 3, 3}, Case{2, 3, 3}, Case{3, 5, 5}}) {
        SCOPED_TRACE(c.branchPieces);
        race->freeTrack();
        std::string branch = "3950";
        for (int i = 0; i < c.branchPieces; ++i) branch += "s0";
        build({"0910s3", "1930o03", "3940s3", branch, "4560s3"}, "6");
        ASSERT_EQ(race->segmentCount, 4 + c.branchPieces);
        TubeSegment* start = segment(0);
        TubeSegment* fork = segment(1);
        TubeSegment* main = segment(2);
        TubeSegment* firstBranch = segment(3);
        TubeSegment* lastBranch = segment(2 + c.branchPieces);
        TubeSegment* merged = last();

        EXPECT_EQ(fork->branchDir, TUBE_POS_X);
        EXPECT_EQ(fork->next, main);
        EXPECT_EQ(fork->branch, firstBranch);
        EXPECT_EQ(main->previous, fork);
        EXPECT_EQ(firstBranch->previous, fork);
        // The branch leaves from the fork's branch exit, two across.
        EXPECT_EQ(fork->points[4], units(10, 0, 20));
        EXPECT_EQ(firstBranch->model->position, units(10, 0, 20));
        EXPECT_EQ(firstBranch->entryDir, TUBE_POS_X);
        EXPECT_EQ(firstBranch->heading, TUBE_POS_X);
        EXPECT_EQ(firstBranch->onMainLine, 0);
        EXPECT_EQ(fork->onMainLine, 0);
        EXPECT_EQ(start->onMainLine, 1);
        EXPECT_EQ(firstBranch->routeMark, 2);
        EXPECT_EQ(lastBranch->routeMark, 2);
        EXPECT_EQ(lastBranch->onMainLine, 0);
        EXPECT_EQ(main->routeMark, 0);

        EXPECT_EQ(main->next, merged);
        EXPECT_EQ(lastBranch->next, merged);
        EXPECT_EQ(merged->previous, main);
        EXPECT_EQ(merged->mergeIn, lastBranch);
        EXPECT_EQ(merged->index, c.mergedIndex);
        EXPECT_EQ(merged->distance, c.mergedDistance);
        // The closing slot holds the merged piece.
        EXPECT_EQ(merged->next, start);
        EXPECT_EQ(start->previous, merged);
        EXPECT_EQ(race->closingSegmentIndex, c.mergedIndex);
    }
}

TEST_F(BuilderTest, ALineOpeningWithPrefixCodesTakesItsDirectionFromTheHeader) {
    // Slot 1 holds the first piece, which runs along +z; the second line
    // names 5 (coming down) in its header and starts with a message code.
    build({"0010s3", "1125$1g3"}, "9");
    ASSERT_EQ(race->segmentCount, 2);
    TubeSegment* s = segment(1);
    EXPECT_EQ(segment(0)->messageNumber, 1);
    EXPECT_EQ(segment(0)->next, s);
    EXPECT_EQ(s->entryDir, TUBE_POS_Z);
    // Entered from below, exit +z: the turn of that pair, not of +z on.
    EXPECT_EQ(angle(s->model->angleX), -1024);
    EXPECT_EQ(angle(s->model->angleY), -1024);
    EXPECT_EQ(angle(s->model->angleZ), 2048);
    EXPECT_EQ(s->model->levelMesh(0), meshNamed(u"models/tube_bend_4.g3d"));
    // Slot 1 also stands as the merge slot, but only a first piece code
    // without prefixes merges.
    EXPECT_EQ(s->mergeIn, nullptr);
}

TEST_F(BuilderTest, DistancesCheckpointsAndLapTables) {
    struct Case {
        int laps;
        int32_t tabled, count;
    };
    // s is 1 long and A 2, so the checkpoints stand at 2, 4, 6 and 8 and a
    // lap is 8 long.
    for (const Case& c : {Case{3, 3, 12}, Case{1, 1, 4}, Case{10, 7, 28}, Case{0, 1, 4}}) {
        SCOPED_TRACE(c.laps);
        race->freeTrack();
        race->lapsTabled = 0;
        for (int32_t& d : race->lapDistances) d = 0;
        build({"0000s3A3A3A3A3"}, "0", c.laps);
        ASSERT_EQ(race->segmentCount, 5);
        for (int i = 1; i <= 4; ++i) {
            EXPECT_EQ(segment(i)->checkpointNumber, i);
            EXPECT_EQ(segment(i)->distance, 2 * i);
            EXPECT_EQ(segment(i)->itemType, ITEM_DECORATION);
        }
        EXPECT_EQ(segment(0)->checkpointNumber, 0);
        EXPECT_EQ(race->checkpointsPlaced, 4);
        EXPECT_EQ(race->lapsTabled, c.tabled);
        EXPECT_EQ(race->checkpointCount, c.count);
        for (int lap = 0; lap < c.tabled; ++lap) {
            EXPECT_EQ(race->lapDistances[lap], 8 * (lap + 1));
            for (int j = 0; j < 4; ++j) EXPECT_EQ(race->checkpointDistances[lap * 4 + j], 2 * (j + 1) + 8 * lap);
        }
        // Laps past the table are not written.
        if (c.tabled < MAX_LAPS) {
            EXPECT_EQ(race->lapDistances[c.tabled], 0);
        }
    }
}

TEST_F(BuilderTest, CheckpointsPastTheTableAreNotStored) {
    std::string line = "0000s3";
    for (int i = 0; i < 40; ++i) line += "A3";
    build({line}, "0", 3);
    EXPECT_EQ(race->checkpointsPlaced, 40);
    EXPECT_EQ(race->checkpointCount, MAX_CHECKPOINTS);
    EXPECT_EQ(race->lapsTabled, 1);
    EXPECT_EQ(race->checkpointDistances[29], 60);
}

TEST_F(BuilderTest, AnUnclosedLayoutLeavesTheEndsOpen) {
    race->closingSegmentIndex = -3;
    build({"0000s3g0s0"}, "5");
    ASSERT_EQ(race->segmentCount, 3);
    EXPECT_EQ(last()->next, nullptr);
    EXPECT_EQ(race->firstSegment->previous, nullptr);
    EXPECT_EQ(race->lapsTabled, 0);
    EXPECT_EQ(race->closingSegmentIndex, -3);
    // A closing slot number past the slots closes nothing either.
    race->freeTrack();
    build({"0000s3g0s0"}, "12");
    EXPECT_EQ(race->firstSegment->previous, nullptr);
}

TEST_F(BuilderTest, PrefixCodesPutItemsOnThePieceBefore) {
    world->putPickup("nitro", 1);
    world->putPickup("sign", 1);
    race->nitroSet = new SpriteLodSet;
    race->nitroSet->load("pickups/nitro_64.spr", "pickups/nitro_32.spr", "pickups/nitro_16.spr");
    const int64_t bar = 72089;         // 1.1 units, truncated
    const int64_t decoration = 85196;  // 1.3 units, truncated
    const int64_t half = 5 * UNIT;
    struct Case {
        const char* line;
        int32_t itemType;
        Vec3L position;  // of the item on the first piece (at the origin, along +z)
    };
    const Case cases[] = {
        {"0000s3y3s3", ITEM_OBSTACLE, {0, -bar, half}},
        {"0000s3x4s3", ITEM_SLUG_BAR, {0, bar, half}},
        {"0000s3z5s3", ITEM_SPEED_BAR, {0, bar, half}},
        {"0000s3G4s3", ITEM_DECORATION, {decoration, 0, half}},
        {"0000s3G1s3", ITEM_DECORATION, {0, decoration, half}},
        {"0000s3G5s3", ITEM_DECORATION, {-decoration, 0, half}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        race->freeTrack();
        build({c.line}, "9");
        ASSERT_EQ(race->segmentCount, 2);
        TubeSegment* s = segment(0);
        ASSERT_EQ(s->itemType, c.itemType);
        EXPECT_EQ(s->item, race->trackModels[1]);
        EXPECT_EQ(s->item->position, c.position);
        EXPECT_EQ(s->item->forcedLod, 1);
        EXPECT_EQ(s->item->userWords[0], 1);
        EXPECT_TRUE(s->blinkPhase == 0 || s->blinkPhase == 1);
    }
    // Bars move and tint by their letter and digit.
    race->freeTrack();
    build({"0000s3x4s3z5s3"}, "9");
    GameObject* slug = segment(0)->item;
    GameObject* speed = segment(1)->item;
    EXPECT_EQ(slug->velocity.y, 0x1980);
    EXPECT_EQ(slug->tintMask, 0x07FF);
    EXPECT_EQ(slug->tintColour, 0xF800);
    EXPECT_EQ(speed->spin, 64);
    EXPECT_EQ(speed->tintMask, 0xF81F);
    EXPECT_EQ(speed->tintColour, 0x06E0);

    // A decoration across a piece that runs along x moves along z.
    race->freeTrack();
    build({"0000s3g0G4s0"}, "9");
    GameObject* across = segment(1)->item;
    EXPECT_EQ(across->position.x, 0 + half);
    EXPECT_EQ(across->position.z, 10 * UNIT + decoration);

    // The fuel pickup follows its piece 1.5 above the centre line.
    race->freeTrack();
    build({"0000s3P1s3S4s3"}, "9");
    ASSERT_EQ(segment(0)->itemType, ITEM_FUEL);
    auto* pickup = static_cast<SpriteObject*>(segment(0)->item);
    EXPECT_EQ(pickup->parent, segment(0)->model);
    EXPECT_EQ(pickup->offset.y, 0x18000);
    EXPECT_EQ(pickup->lodSet, race->nitroSet);
    EXPECT_EQ(pickup->size, ONE);
    EXPECT_EQ(pickup->secondSize, 2048);
    EXPECT_EQ(pickup->ticksPerFrame, 1);
    // The sign loads its three sizes from the S definition's picture.
    ASSERT_EQ(segment(1)->itemType, ITEM_SIGN);
    auto* sign = static_cast<SpriteObject*>(segment(1)->item);
    EXPECT_EQ(sign->offset.x, 0x18000);
    EXPECT_EQ(sign->ticksPerFrame, 5);
    ASSERT_NE(sign->lodSet, nullptr);
    EXPECT_NE(sign->lodSet->small, nullptr);
    EXPECT_GE(world->definitions->find(u"pickups/sign_16.spr", 0), 0);
    race->freeTrack();
    race->nitroSet->destroy();
    delete race->nitroSet;
    race->nitroSet = nullptr;
}

TEST_F(BuilderTest, MessageAndMaterialCodes) {
    // ^1 after the first piece switches the material of the pieces that
    // follow; a closing ^0 switches back for the next line.
    build({"0010s3$4^1s3s3^0", "1020s3"}, "9");
    ASSERT_EQ(race->segmentCount, 4);
    EXPECT_EQ(segment(0)->messageNumber, 4);
    EXPECT_EQ(segment(0)->materialDigit, 1);
    EXPECT_EQ(segment(1)->model->levelTexture(0), race->materialTextures[1]);
    EXPECT_EQ(segment(2)->materialDigit, 0);
    EXPECT_EQ(segment(3)->model->levelTexture(0), race->materialTextures[0]);
    EXPECT_EQ(race->currentMaterial, 0);
    // A material past the set's count has no name: the piece keeps its
    // mesh's own material instead of naming the folder.
    race->freeTrack();
    build({"0013^7s3s3"}, "9");
    ASSERT_EQ(race->segmentCount, 2);
    EXPECT_EQ(race->currentMaterial, 7);
    EXPECT_NE(segment(1)->model->levelTexture(0), nullptr);
}

TEST_F(BuilderTest, TheStretchedPieceDoublesItsMiddleLevel) {
    g3dwriter::Model board;
    board.vertices = {{0, 0, 0}, {g3dwriter::fileUnits(1), 0, 0}, {0, g3dwriter::fileUnits(1), 0}};
    g3dwriter::Triangle t;
    t.vertex[0] = 0;
    t.vertex[1] = 1;
    t.vertex[2] = 2;
    board.triangles = {t};
    board.materials = {"crate.bmp"};
    world->putModel("objects/borda1.g3d", board);
    build({"0000s3b3b3"}, "9");
    ASSERT_EQ(race->segmentCount, 3);
    for (int i : {1, 2}) {
        TubeSegment* s = segment(i);
        const Mesh* near = s->model->levelMesh(0);
        const Mesh* middle = s->model->levelMesh(1);
        ASSERT_NE(near, middle);
        ASSERT_EQ(near->vertexCount, middle->vertexCount);
        for (int v = 0; v < near->vertexCount; ++v) EXPECT_EQ(middle->vertices[v].z, 2 * near->vertices[v].z);
        EXPECT_EQ(angle(s->model->angleZ), 2048);
        EXPECT_EQ(s->gateKind, 1);
    }
    // The second b carries its board (placed after the title board), 6.0 on.
    EXPECT_EQ(segment(2)->itemType, ITEM_DECORATION);
    EXPECT_EQ(segment(2)->item->position.z, 20 * UNIT + 6 * UNIT);
    EXPECT_EQ(segment(2)->item->radius, 40 * ONE);
    EXPECT_EQ(segment(2)->item->tintMask, 0xFFE0);
}

TEST_F(BuilderTest, DemoTracksCloseIntoOneLoop) {
    struct Case {
        int32_t race;
        int32_t segments, checkpoints, laps;
    };
    for (const Case& c : {Case{1, 11, 2, 3}, Case{2, 11, 1, 2}, Case{3, 11, 1, 2}}) {
        SCOPED_TRACE(c.race);
        race->freeTrack();
        gameManager.currentTrack = c.race;
        race->loadRaceFile();
        ASSERT_EQ(race->segmentCount, c.segments);
        TubeSegment* first = race->firstSegment;
        ASSERT_EQ(first, segment(0));
        // Following next from the start comes back to it after every
        // segment, each once; previous links agree.
        TubeSegment* s = first;
        for (int i = 0; i < c.segments; ++i) {
            ASSERT_NE(s, nullptr);
            EXPECT_EQ(s, segment(i));
            EXPECT_EQ(s->index, i);
            EXPECT_EQ(s->next->previous, s);
            EXPECT_EQ(s->branch, nullptr);
            if (i > 0) {
                EXPECT_EQ(s->distance, s->previous->distance + s->length);
                // The pieces meet: each starts where the one before ends
                // (a bend's point 0 is its pivot, one radius across).
                if (s->straight) {
                    EXPECT_EQ(s->points[0], s->previous->points[3]);
                } else {
                    EXPECT_EQ(s->model->position, s->previous->points[3]);
                    EXPECT_EQ(length64(subL(s->points[0], s->previous->points[3])), 10 * ONE);
                }
            }
            s = s->next;
        }
        EXPECT_EQ(s, first);
        // The loop closes in space too.
        EXPECT_EQ(last()->points[3], units(0, 0, 0));
        EXPECT_EQ(last()->travelDir, TUBE_POS_Z);
        EXPECT_EQ(race->closingSegmentIndex, c.segments - 1);

        EXPECT_EQ(race->lapsTabled, c.laps);
        EXPECT_EQ(race->checkpointCount, c.checkpoints * c.laps);
        EXPECT_EQ(race->lapDistances[0], last()->distance);
        EXPECT_EQ(race->lapDistances[c.laps - 1], c.laps * last()->distance);
        int32_t numbered = 0;
        for (int i = 0; i < c.segments; ++i)
            if (segment(i)->checkpointNumber) {
                EXPECT_EQ(segment(i)->checkpointNumber, ++numbered);
            }
        EXPECT_EQ(numbered, c.checkpoints);
    }
}

TEST_F(BuilderTest, DemoRingItems) {
    gameManager.currentTrack = 1;
    race->loadRaceFile();
    ASSERT_EQ(race->segmentCount, 11);
    EXPECT_EQ(segment(1)->itemType, ITEM_DECORATION);  // the title board
    EXPECT_EQ(segment(3)->messageNumber, 1);
    EXPECT_EQ(segment(6)->itemType, ITEM_FUEL);
    EXPECT_EQ(segment(4)->checkpointNumber, 1);
    EXPECT_EQ(segment(9)->checkpointNumber, 2);
    EXPECT_EQ(race->checkpointDistances[0], segment(4)->distance);
    EXPECT_EQ(race->checkpointDistances[5], segment(9)->distance + 2 * race->lapDistances[0]);
}

TEST_F(BuilderTest, LayoutsThatWouldReachOutsideTheTablesBuildWhatIsValid) {
    struct Case {
        std::vector<std::string> lines;
        int32_t segments;
    };
    std::string longLine = "0000";
    for (int i = 0; i < 600; ++i) longLine += "s3";
    const Case cases[] = {
        {{"0000s9"}, 0},        // no such direction
        {{"0000#3"}, 0},        // no such piece letter
        {{"0000s3s1"}, 1},      // back out through the entry side
        {{"0000s"}, 0},         // no exit digit
        {{"0000s3o"}, 1},       // branch piece without its digits
        {{"0000o3"}, 0},        // branch digit without an exit
        {{"a?b0s3s3"}, 2},      // slots that are no digits: a new track, nothing stored
        {{"0010s3", "1020s3", "1030s3"}, 2},  // a second way out of a piece without a branch exit
        {{longLine}, MAX_TRACK_MODELS - 1},   // stops when the object table is full
        {{"01"}, 0},
        {{""}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front().substr(0, 16));
        race->freeTrack();
        build(c.lines, "9");
        EXPECT_EQ(race->segmentCount, c.segments);
        EXPECT_LE(race->trackModelCount, MAX_TRACK_MODELS);
    }
    EXPECT_EQ(race->layoutSlots[0], nullptr);
}

TEST_F(BuilderTest, DemoTwistChangesItsTubeMaterialForAStretch) {
    gameManager.currentTrack = 3;
    race->loadRaceFile();
    ASSERT_EQ(race->segmentCount, 11);
    EXPECT_EQ(segment(3)->materialDigit, 1);
    EXPECT_EQ(segment(6)->materialDigit, 0);
    for (int i = 0; i < 11; ++i) {
        const bool crate = i >= 4 && i <= 6;
        EXPECT_EQ(segment(i)->model->levelTexture(0), race->materialTextures[crate ? 1 : 0]) << i;
    }
    EXPECT_EQ(segment(2)->itemType, ITEM_DECORATION);
    EXPECT_EQ(segment(9)->itemType, ITEM_SLUG_BAR);
    EXPECT_EQ(segment(9)->item->velocity.y, 0x1980);
}
