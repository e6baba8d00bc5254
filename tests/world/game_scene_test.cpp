// The game scene's two lists and their draw order, objects entering and
// leaving with their children, the point-in-mesh test and the object turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/frame/surface.h"
#include "game/world/game_scene.h"
#include "tests/world/world_fixture.h"

using namespace wtest;

namespace {

// Records which of its draws the scene called, in one shared log.
class Probe : public GameObject {
public:
    // The probe keeps only a pointer to the log, so the vector it is given has to outlive the
    // draws it records.
    Probe(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
    void draw(Scene*, Renderer*) override { log->push_back(name); }
    // The scene calls this one for the members of its unsorted list and draw() for the
    // distance-sorted ones, so the prefix in the log tells which list an object was drawn from.
    void drawSorted(Scene*, Renderer*) override { log->push_back("unsorted " + name); }
    // Counted because addUnsorted() is expected to call it once for an object that it really
    // inserts.
    int32_t prepare() override {
        ++prepared;
        return 1;
    }
    std::vector<std::string>* log;
    std::string name;
    int32_t prepared = 0;
};

class GameSceneTest : public ::testing::Test {
protected:
    GameSceneTest() : renderer(0, 180, 0, 240, 240, 16), pixels(240 * 180) {
        rtest::ensureTables();
        matIdentity(renderer.cameraMatrix);
        scene.setRenderer(&renderer);
        // A row is 240 pixels of 2 bytes, which gives the pitch of 480. The surface points
        // straight into the pixel vector, so that vector must not be resized afterwards.
        surface = Surface{16, 2, 480, reinterpret_cast<uint8_t*>(pixels.data()), {0, 0, 240, 180}};
    }
    // The scene links raw pointers, and the probes are destroyed before it because they are
    // declared after it. They are therefore unlinked here first. Both removals run for a probe
    // whichever list it is in, so removing an unlisted object has to be harmless.
    ~GameSceneTest() override {
        for (auto& p : probes) {
            scene.remove(p.get());
            scene.removeUnsorted(p.get());
        }
    }
    // The fixture owns the probe and places it on the z axis. It is in neither list until the test
    // adds it, so a test controls the insertion order itself.
    Probe* probe(const std::string& name, double distance = 0) {
        probes.push_back(std::make_unique<Probe>(&log, name));
        probes.back()->position = rtest::worldPoint(0, 0, distance);
        return probes.back().get();
    }
    void render() { scene.render(&surface, nullptr); }

    Renderer renderer;
    std::vector<uint16_t> pixels;
    Surface surface{};
    GameScene scene;
    std::vector<std::string> log;
    std::vector<std::unique_ptr<Probe>> probes;
};

}  // namespace

TEST_F(GameSceneTest, SortedObjectsDrawFarToNearWithEqualDistancesInAFixedOrder) {
    // Squared distances 4, 9 and 4 (the camera stands at the origin).
    Probe* a = probe("A", 2);
    Probe* b = probe("B", 3);
    Probe* c = probe("C", -2);
    // The insertion order matters for the tie: A and C are equally far away, and C, added later,
    // is expected to be drawn first.
    scene.add(a);
    scene.add(b);
    scene.add(c);
    render();
    EXPECT_EQ(log, (std::vector<std::string>{"B", "C", "A"}));
    // viewDistance holds the squared distance in 16.16 fixed point, with no root taken: A stands 2
    // away, so 2 * 2 = 4, stored as 4 * 65536.
    EXPECT_EQ(a->viewDistance, 4 * 65536);
    EXPECT_EQ(b->viewDistance, 9 * 65536);
    EXPECT_EQ(c->viewDistance, 4 * 65536);
}

TEST_F(GameSceneTest, ManyObjectsComeOutFarToNearWhateverTheirListOrder) {
    const double distances[] = {3.5, 0.25, 7, 1, 12, 5.5, 2, 9, 0.5, 4, 11, 6};
    for (double d : distances) scene.add(probe(std::to_string(d), d));
    // The camera moves off the axis, so the order is that of the true
    // squared distances, not of the list.
    renderer.position = rtest::worldPoint(1, 1, 0);
    render();
    std::vector<double> sorted(std::begin(distances), std::end(distances));
    // Moving the camera by 1 in x and in y adds 2 to all the squared distances, for example 0.25
    // gives 2.0625 and 12 gives 146. As the distances are positive, sorting them in descending
    // order still gives the expected drawing order.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    std::vector<std::string> expected;
    // The names were made with the same std::to_string call, so 3.5 is "3.500000" on both sides.
    for (double d : sorted) expected.push_back(std::to_string(d));
    EXPECT_EQ(log, expected);
}

TEST_F(GameSceneTest, UnsortedListDrawsFirstLastAddedFirstThenTheSortedOnes) {
    Probe* near = probe("near", 1);
    Probe* far = probe("far", 8);
    scene.add(near);
    scene.add(far);
    // All three stand at the same distance, so their order among themselves comes from the
    // insertions alone.
    for (const char* name : {"A", "B", "C"}) scene.addUnsorted(probe(name, 100));
    render();
    EXPECT_EQ(log, (std::vector<std::string>{"unsorted C", "unsorted B", "unsorted A", "far", "near"}));
    // After a render the scene still refers to the surface it was given, and the renderer's target
    // points at that surface's pixels.
    EXPECT_EQ(scene.targetSurface, &surface);
    EXPECT_EQ(renderer.target.colourBuffer, pixels.data());
}

TEST_F(GameSceneTest, UnsortedInsertionsAreNumberedPerFrameAndPrepared) {
    Probe* a = probe("A");
    Probe* b = probe("B");
    Probe* c = probe("C");
    scene.addUnsorted(a);
    scene.addUnsorted(b);
    // The counter rises with an insertion and its new value becomes the object's listId, so the
    // first object gets 1 and the second 2.
    EXPECT_EQ(scene.drawCount, 2);
    EXPECT_EQ(a->listId, 1);
    EXPECT_EQ(b->listId, 2);
    EXPECT_EQ(a->prepared + b->prepared, 2);
    render();
    // Rendering resets the counter but does not empty the list. A and B stay linked, so C then
    // gets listId 1 although A still carries 1: the ids are not unique across frames.
    EXPECT_EQ(scene.drawCount, 0);
    scene.addUnsorted(c);
    EXPECT_EQ(c->listId, 1);
    // Adding a listed object again changes nothing (and closes no ring).
    scene.addUnsorted(a);
    scene.addUnsorted(c);
    // C's insertion alone counts. Had the two repeated calls been taken as new, the counter would
    // stand at 3.
    EXPECT_EQ(scene.drawCount, 1);
    EXPECT_EQ(a->listId, 1);
    log.clear();
    render();
    EXPECT_EQ(log, (std::vector<std::string>{"unsorted C", "unsorted B", "unsorted A"}));
    // The unsorted list is not the scene's own list.
    EXPECT_EQ(scene.head, nullptr);
    // inScene is the mark of the scene's own list; membership of the unsorted list leaves it at 0.
    EXPECT_EQ(a->inScene, 0);
}

TEST_F(GameSceneTest, RemovingFromTheUnsortedListKeepsTheRestLinked) {
    struct Case {
        const char* removed;
        std::vector<std::string> drawn;
    };
    const Case cases[] = {
        {"C", {"unsorted B", "unsorted A"}},  // the head
        {"B", {"unsorted C", "unsorted A"}},  // the middle
        {"A", {"unsorted C", "unsorted B"}},  // the tail
    };
    // Insertion goes to the front, so the list starts as C, B, A, and the three cases cover the
    // three positions a link can be cut at. Each case has its own scene, so a broken list cannot
    // affect the next one.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.removed);
        GameScene fresh;
        fresh.setRenderer(&renderer);
        std::vector<std::string> drawn;
        std::vector<std::unique_ptr<Probe>> own;
        for (const char* name : {"A", "B", "C"}) {
            own.push_back(std::make_unique<Probe>(&drawn, name));
            fresh.addUnsorted(own.back().get());
        }
        for (auto& p : own)
            if (p->name == k.removed) {
                fresh.removeUnsorted(p.get());
                // A second removal of the same object, whose links are gone,
                // must leave the others alone.
                fresh.removeUnsorted(p.get());
            }
        fresh.render(&surface, nullptr);
        EXPECT_EQ(drawn, k.drawn);
        // These probes are destroyed before the scene they are linked into, so they are unlinked
        // first. The one removed above goes through removal yet again, and the list must still end
        // up empty.
        for (auto& p : own) fresh.removeUnsorted(p.get());
        EXPECT_EQ(fresh.unsortedObjects, nullptr);
    }
}

TEST_F(GameSceneTest, AnObjectEntersAndLeavesWithItsWholeChildChain) {
    Probe* a = probe("A", 3);
    Probe* b = probe("B", 2);
    Probe* c = probe("C", 1);
    // The chain is A, B, C through the child links, so adding A alone has to bring in all three.
    a->child = b;
    b->child = c;
    Probe* other = probe("other", 4);
    scene.add(other);
    scene.addWithChild(a);
    EXPECT_EQ(a->inScene + b->inScene + c->inScene, 3);
    render();
    EXPECT_EQ(log, (std::vector<std::string>{"other", "A", "B", "C"}));
    // Adding again changes nothing.
    scene.addWithChild(a);
    log.clear();
    render();
    // Four entries mean that no object was linked twice by the repeated call.
    EXPECT_EQ(log.size(), 4u);
    scene.removeWithChild(a);
    EXPECT_EQ(a->inScene + b->inScene + c->inScene, 0);
    // Only the other object is left, as both the head and the end of the list, so no link to the
    // removed chain remains.
    EXPECT_EQ(scene.head, other);
    EXPECT_EQ(other->next, nullptr);
    // Removing the child alone leaves its parent in.
    scene.addWithChild(a);
    // Removal walks down from the object it is given: B takes its child C along, while A above it
    // stays.
    scene.removeWithChild(b);
    EXPECT_EQ(a->inScene, 1);
    EXPECT_EQ(b->inScene + c->inScene, 0);
}

TEST_F(GameSceneTest, NothingIsDrawnWithoutAnyRenderer) {
    GameScene bare;
    Probe* a = probe("A", 1);
    Probe* b = probe("B", 2);
    bare.add(a);
    bare.addUnsorted(b);
    bare.render(&surface, nullptr);
    EXPECT_TRUE(log.empty());
    // The per-frame counter reads zero after the render even though nothing was drawn.
    EXPECT_EQ(bare.drawCount, 0);
    // This scene ends with the test body, while the probes live on in the fixture, whose
    // destructor unlinks them from its own scene only. Without these calls they would still carry
    // the marks and links of a scene that is gone.
    bare.remove(a);
    bare.removeUnsorted(b);
}

TEST_F(GameSceneTest, MoreObjectsThanTheSortArrayAreAllDrawn) {
    const int32_t count = GAME_SCENE_MAX_SORTED + 5;
    for (int32_t i = 0; i < count; ++i) scene.add(probe("p", 1 + i * 0.01));
    render();
    // Only the number of draws is checked, so nothing is fixed here about the order once the
    // objects outnumber the array.
    EXPECT_EQ(static_cast<int32_t>(log.size()), count);
}

// ---- point in mesh -------------------------------------------------------

namespace {

class ContainsTest : public ::testing::Test {
protected:
    WorldFolder folder;
};

g3dwriter::Point filePoint(double x, double y, double z) {
    return {g3dwriter::fileUnits(x), g3dwriter::fileUnits(y), g3dwriter::fileUnits(z)};
}

}  // namespace

TEST_F(ContainsTest, DemoCubeAtTheOrigin) {
    StaticModel cube;
    cube.setModels("cube.g3d", nullptr, 10 * rtest::UNITS, nullptr, nullptr, 20 * rtest::UNITS, nullptr, nullptr,
                   200 * rtest::UNITS);
    ASSERT_NE(cube.levelMesh(0), nullptr);
    // The cube reaches from -1 to 1 on the three axes and its surface counts as outside: -0.999 is
    // in, while exactly 1 or -1 is out.
    struct Case {
        double x, y, z;
        int32_t inside;
    };
    const Case cases[] = {
        {0, 0, 0, 1},          {0.5, -0.5, 0.9, 1},   {0.99, 0.99, -0.99, 1}, {-0.999, 0, 0, 1},
        {1, 0, 0, 0},          {0, -1, 0, 0},         {0, 0, 1, 0},           {1, 1, 1, 0},  // on faces and a corner
        {1.01, 0, 0, 0},       {0, 0, -3, 0},         {-2, 2, 0, 0},          {300, 0, 0, 0},
        {-30000, 0, 30000, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.x << ", " << k.y << ", " << k.z);
        EXPECT_EQ(meshContainsPoint(&cube, units(k.x), units(k.y), units(k.z)), k.inside);
    }
}

TEST_F(ContainsTest, PlacedAndTurnedCube) {
    StaticModel cube;
    cube.setModels("cube.g3d", nullptr, 10 * rtest::UNITS, nullptr, nullptr, 20 * rtest::UNITS, nullptr, nullptr,
                   200 * rtest::UNITS);
    cube.position = rtest::worldPoint(10, -4, 5);
    // An eighth of a turn about y puts a corner edge at 1.41 units along x.
    cube.setOrientation(0, 512, 0, rtest::UNITS);
    // The offset from the centre is 1.3 along x. Unturned, the cube would end at 1; turned, its
    // edge lies at 1.41, so the point is inside only if the orientation is applied.
    EXPECT_EQ(meshContainsPoint(&cube, units(11.3), units(-4), units(5)), 1);
    // The opposite case: offsets of 0.8 in x and z would be inside the unturned cube, but they add
    // up to 1.6, which is beyond the turned face at 1.41.
    EXPECT_EQ(meshContainsPoint(&cube, units(10.8), units(-4), units(5.8)), 0);
    EXPECT_EQ(meshContainsPoint(&cube, units(10), units(-4), units(5)), 1);
    EXPECT_EQ(meshContainsPoint(&cube, units(0), units(0), units(0)), 0);
    // The 64-bit form keeps only the low 32 bits of each coordinate.
    const Vec3L high{(int64_t{1} << 32) + units(10), units(-4), (int64_t{5} << 32) + units(5)};
    EXPECT_EQ(objectContainsPoint(&cube, high), 1);
    EXPECT_EQ(objectContainsPoint(&cube, rtest::worldPoint(10, -2, 5)), 0);
}

TEST_F(ContainsTest, DegenerateMeshesContainNothing) {
    // A model without faces, one whose only faces have no area, and a
    // cube with an extra flat face, which must not spoil its inside.
    g3dwriter::Model empty;
    empty.vertices = {filePoint(-1, -1, -1), filePoint(1, 1, 1)};
    folder.putModel("empty.g3d", empty);

    g3dwriter::Model flat;
    flat.vertices = {filePoint(0, 0, 0), filePoint(1, 0, 0), filePoint(2, 0, 0), filePoint(0, 0, 0)};
    g3dwriter::Triangle line;
    line.flags = 0;
    line.vertex[0] = 0;
    line.vertex[1] = 1;
    line.vertex[2] = 2;
    // The copy keeps corner 0 at vertex 0, so its corners become 0, 3, 0. Vertex 3 repeats the
    // position of vertex 0, which shrinks the face to a point, while the first face is a line
    // along x.
    g3dwriter::Triangle point = line;
    point.vertex[1] = 3;
    point.vertex[2] = 0;
    flat.triangles = {line, point};
    folder.putModel("flat.g3d", flat);

    // The first model is given no mesh at all, which is a different case from a mesh that loaded
    // with zero faces.
    StaticModel none, noFaces, noArea;
    noFaces.setModels("empty.g3d", nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0);
    noArea.setModels("flat.g3d", nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0);
    ASSERT_NE(noFaces.levelMesh(0), nullptr);
    ASSERT_EQ(noFaces.levelMesh(0)->faceCount, 0);
    // Makes sure that loading kept both flat faces; otherwise this would only repeat the case
    // without faces.
    ASSERT_EQ(noArea.levelMesh(0)->faceCount, 2);
    // The points lie on a vertex of the flat mesh, along its line and far away from it.
    for (const Vec3& p : {vec(0, 0, 0), vec(0.5, 0, 0), vec(5, 5, 5)}) {
        EXPECT_EQ(meshContainsPoint(&none, p.x, p.y, p.z), 0);
        EXPECT_EQ(meshContainsPoint(&noFaces, p.x, p.y, p.z), 0);
        EXPECT_EQ(meshContainsPoint(&noArea, p.x, p.y, p.z), 0);
    }
    EXPECT_EQ(meshContainsPoint(nullptr, 0, 0, 0), 0);
}

TEST_F(ContainsTest, AFaceWithoutAreaDoesNotSpoilAClosedMesh) {
    StaticModel cube;
    cube.setModels("cube.g3d", nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr, 0);
    // Give the cube's mesh (a private copy) one more face on a single point.
    cube.prepareModel(1.0f, 0);
    Mesh* mesh = cube.levelMesh(0);
    ASSERT_NE(mesh, nullptr);
    const int32_t faces = mesh->faceCount;
    // The block may move when it grows, so the mesh must be given the new pointer before anything
    // uses its faces again.
    auto* grown = static_cast<MeshFace*>(heapRealloc(mesh->faces, (faces + 1) * static_cast<int32_t>(sizeof(MeshFace))));
    mesh->faces = grown;
    // Copying an existing face fills in all the fields of the new one. Pointing corners 1 and 2 at
    // the vertex of corner 0 then takes its area away.
    grown[faces] = grown[0];
    grown[faces].corners[1].vertex = grown[faces].corners[0].vertex;
    grown[faces].corners[2].vertex = grown[faces].corners[0].vertex;
    // The count goes up only once the added face is complete.
    mesh->faceCount = faces + 1;
    EXPECT_EQ(meshContainsPoint(&cube, 0, 0, 0), 1);
    EXPECT_EQ(meshContainsPoint(&cube, units(2), 0, 0), 0);
}

// ---- turns ---------------------------------------------------------------

namespace {

// The matrix is stored row by row, so a column is read in steps of three. Its entries carry 14
// more fraction bits than the vectors, and the shift brings both to the same scale.
Vec3 column(const Mat3& m, int c) { return {m.m[c] >> 14, m.m[3 + c] >> 14, m.m[6 + c] >> 14}; }

// The default tolerance absorbs the rounding of matrix products; callers pass 0 where the result
// must match exactly.
void expectNear(const Vec3& a, const Vec3& b, int32_t tolerance = 4) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

}  // namespace

TEST(ObjectTurns, EachTurnIsAboutTheObjectsOwnAxisAndCarriesItsWords) {
    rtest::ensureTables();
    struct Case {
        void (*turn)(GameObject*, uint32_t);
        int axis;
    };
    const Case cases[] = {{rotateObjectX, 0}, {rotateObjectY, 1}, {rotateObjectZ, 2}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.axis);
        StaticModel o;
        // Already turned: a turn about the world axis would differ.
        o.setOrientation(300, 700, 150, rtest::UNITS);
        // A copy is needed because the turn changes the orientation in place.
        const Mat3 before = o.orientation;
        o.offsetA = vec(0.5, -1, 2);
        o.offsetB = vec(0, 1, 0);
        o.counterAxis = vec(1, 0.25, -0.5);
        k.turn(&o, 1024);

        // The own axis keeps its world direction.
        expectNear(column(o.orientation, k.axis), column(before, k.axis));
        // The result is orientation x R.
        Mat3 r, expected;
        (k.axis == 0 ? rotX : k.axis == 1 ? rotY : rotZ)(r, 1024);
        // The factors are passed in reverse: the first one given is applied first, so R acts in
        // the object's own axes. Rotations do not commute, and swapping the two would describe a
        // turn about the world axis.
        matMul(expected, r, before);
        for (int i = 0; i < 9; ++i) EXPECT_EQ(o.orientation.m[i], expected.m[i]) << i;
        // The words turn by R and by its inverse.
        Vec3 a = vec(0.5, -1, 2), b = vec(0, 1, 0), c = vec(1, 0.25, -0.5);
        rotateVec(a, r);
        rotateVec(b, r);
        // For a pure rotation the transposed matrix is the inverse, so this vector turns the
        // opposite way from the two offsets.
        rotateVecTransposed(c, r);
        expectNear(o.offsetA, a, 0);
        expectNear(o.offsetB, b, 0);
        expectNear(o.counterAxis, c, 0);
    }
}

TEST(ObjectTurns, QuarterTurnsMoveTheWordsAsTheAxesDo) {
    rtest::ensureTables();
    StaticModel o;
    o.offsetA = vec(0, 1, 0);
    o.counterAxis = vec(0, 1, 0);
    // A whole turn is 4096 steps, so 1024 is a quarter. Both vectors start on y and end on
    // opposite ends of the z axis, which shows their opposite directions of turning.
    rotateObjectX(&o, 1024);
    expectNear(o.offsetA, vec(0, 0, -1), 0);
    expectNear(o.counterAxis, vec(0, 0, 1), 0);
    // Four quarter turns bring everything back.
    for (int i = 0; i < 3; ++i) rotateObjectX(&o, 1024);
    // The offset must come back exactly, while the orientation's column below may be off by the
    // default tolerance.
    expectNear(o.offsetA, vec(0, 1, 0), 0);
    expectNear(column(o.orientation, 1), vec(0, 1, 0));
    // Angles are taken modulo a whole turn.
    StaticModel p, q;
    // 1024 + 4096 = 5120 has to give the same matrix as 1024, entry by entry.
    rotateObjectZ(&p, 1024 + 4096);
    rotateObjectZ(&q, 1024);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(p.orientation.m[i], q.orientation.m[i]);
}
