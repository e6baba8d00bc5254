// Objects drawn through a renderer into a plain buffer: level of detail
// and maxDepth, back faces and double-sided faces, the far-to-near face
// order, the override texture, orientation, the once-only model scaling,
// and the limits of the vertex pool and the sort array.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/render3d/mesh.h"
#include "tests/render3d/scene_fixture.h"
#include "tests/support/zip_fixture.h"
#include "tools/common/bmp_writer.h"
#include "tools/common/g3d_writer.h"

using namespace rtest;

namespace {

constexpr int32_t VIEW_W = 240, VIEW_H = 180;

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// 32 x 32, quadrants of four colours (or one colour when all are equal).
std::string quadrantTexture(bmpwriter::Colour a, bmpwriter::Colour b, bmpwriter::Colour c, bmpwriter::Colour d) {
    bmpwriter::Picture p;
    p.width = p.height = 32;
    p.bitsPerPixel = 8;
    p.palette = {a, b, c, d};
    p.zeroColoursUsed = true;  // the texture reader takes a full 256-entry palette
    p.indices.resize(32 * 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) p.indices[y * 32 + x] = static_cast<uint8_t>((y >= 16) * 2 + (x >= 16));
    return bytesOf(bmpwriter::encode(p));
}

struct Corner {
    double x, y, z;
    uint16_t u, v;
};

// Triangles in model space, each turned so that it faces a camera at the
// origin looking along +z.
std::string modelOf(const std::vector<std::vector<Corner>>& faces, const char* material) {
    g3dwriter::Model m;
    for (const auto& face : faces) {
        std::vector<Corner> c = face;
        const double ax = c[1].x - c[0].x, ay = c[1].y - c[0].y, bx = c[2].x - c[0].x, by = c[2].y - c[0].y;
        if (ax * by - ay * bx > 0) std::swap(c[1], c[2]);
        const uint16_t base = static_cast<uint16_t>(m.vertices.size());
        for (const Corner& k : c) m.vertices.push_back({g3dwriter::fileUnits(k.x), g3dwriter::fileUnits(k.y), g3dwriter::fileUnits(k.z)});
        if (c.size() == 3) {
            g3dwriter::Triangle t;
            for (int i = 0; i < 3; ++i) {
                t.vertex[i] = static_cast<uint16_t>(base + i);
                t.u[i] = c[i].u;
                t.v[i] = c[i].v;
            }
            m.triangles.push_back(t);
        } else {
            g3dwriter::Quad q;
            // Quads are given in order round their edge, facing the camera.
            for (int i = 0; i < 4; ++i) {
                q.vertex[i] = static_cast<uint16_t>(base + i);
                q.u[i] = c[i].u;
                q.v[i] = c[i].v;
            }
            m.quads.push_back(q);
        }
    }
    m.materials = {material};
    return bytesOf(g3dwriter::encode(m));
}

// A camera-space point of the 240 x 180 view: screen (sx, sy) at depth z.
Corner at(double sx, double sy, double z, uint16_t u = 0, uint16_t v = 0) {
    return {(sx - 120) * z / 160, (sy - 90) * z / 160, z, u, v};
}

class ObjectTest : public ::testing::Test {
protected:
    ObjectTest() {
        folder.put("materials/red.bmp", quadrantTexture({255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}, {255, 0, 0, 0}));
        folder.put("materials/green.bmp", quadrantTexture({0, 255, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 0}, {0, 255, 0, 0}));
        folder.put("materials/blue.bmp", quadrantTexture({0, 0, 255, 0}, {0, 0, 255, 0}, {0, 0, 255, 0}, {0, 0, 255, 0}));
        folder.put("materials/four.bmp", quadrantTexture({255, 0, 0, 0}, {0, 255, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}));
        // A 2 x 2 square at model z 0, corners round its edge, facing -z.
        folder.put("models/panel.g3d", modelOf({{{-1, -1, 0, 0, 0}, {-1, 1, 0, 0, 256}, {1, 1, 0, 256, 256}, {1, -1, 0, 256, 0}}}, "red.bmp"));
        world = std::make_unique<ModelWorld>(folder.path());
        renderer = std::make_unique<Renderer>(0, VIEW_H, 0, VIEW_W, 240, 16);
        matIdentity(renderer->cameraMatrix);
        colour.assign(240 * VIEW_H, 0);
        renderer->target.colourBuffer = colour.data();
    }
    ~ObjectTest() override {
        objects.clear();
        renderer.reset();
        world.reset();
    }

    Object3D* object(const char* m0, const char* t0, const char* m1 = nullptr, const char* t1 = nullptr,
                     const char* m2 = nullptr, const char* t2 = nullptr) {
        objects.push_back(std::make_unique<Object3D>());
        Object3D* o = objects.back().get();
        o->setModels(m0, t0, 10 * UNITS, m1 ? m1 : m0, m1 ? t1 : t0, 20 * UNITS, m2 ? m2 : m0, m2 ? t2 : t0, 200 * UNITS);
        o->setFill(0);
        return o;
    }

    void frameStart() {
        std::fill(colour.begin(), colour.end(), 0);
        clearRendererBuffers(renderer.get());
    }

    uint16_t pixel(int32_t x, int32_t y) const { return colour[static_cast<size_t>(y) * 240 + x]; }
    int32_t drawnPixels() const {
        int32_t n = 0;
        for (uint16_t c : colour) n += c != 0;
        return n;
    }

    testzip::TempFolder folder;
    std::unique_ptr<ModelWorld> world;
    std::unique_ptr<Renderer> renderer;
    std::vector<uint16_t> colour;
    std::vector<std::unique_ptr<Object3D>> objects;
};

constexpr uint16_t RED = 0xF800, GREEN = 0x07E0, BLUE = 0x001F;

}  // namespace

TEST_F(ObjectTest, LevelOfDetailByDepthForcedLevelAndMaxDepth) {
    Object3D* o = object("panel.g3d", "red.bmp", "panel.g3d", "green.bmp", "panel.g3d", "blue.bmp");
    struct Case {
        double z;
        int32_t forced;
        uint16_t centre;
    };
    const Case cases[] = {{5, -1, RED}, {10, -1, RED}, {10.01, -1, GREEN}, {15, -1, GREEN}, {20, -1, GREEN},
                          {20.5, -1, BLUE}, {15, 2, BLUE}, {4, 1, GREEN}, {100, -1, BLUE}, {250, -1, 0}, {250, 0, 0}};
    for (const Case& c : cases) {
        frameStart();
        o->position = worldPoint(0, 0, c.z);
        o->forcedLod = c.forced;
        o->drawn = 0;
        o->drawMeshOrder(renderer.get());
        EXPECT_EQ(pixel(120, 90), c.centre) << c.z << " forced " << c.forced;
        EXPECT_EQ(o->drawn, 1) << c.z;
        EXPECT_EQ(o->cameraOrigin.z, static_cast<int32_t>(c.z * 65536)) << c.z;
    }
}

TEST_F(ObjectTest, BackFacesAndDoubleSidedFaces) {
    Object3D* o = object("panel.g3d", nullptr);
    o->position = worldPoint(0, 0, 5);
    o->setOrientation(0, 2048, 0, UNITS);  // half a turn: the panel faces away
    frameStart();
    o->drawMeshOrder(renderer.get());
    EXPECT_EQ(drawnPixels(), 0);
    o->doubleSided = 1;
    o->drawMeshOrder(renderer.get());
    EXPECT_EQ(pixel(120, 90), RED);
    // The sorted draw ignores the double-sided flag.
    frameStart();
    o->drawDepthSorted(renderer.get());
    EXPECT_EQ(drawnPixels(), 0);
    // Facing the camera it is drawn both ways.
    o->setOrientation(0, 0, 0, UNITS);
    o->doubleSided = 0;
    o->drawDepthSorted(renderer.get());
    EXPECT_EQ(pixel(120, 90), RED);
}

TEST_F(ObjectTest, SortedDrawOfAPanelCrossingTheNearPlaneMatchesTheMeshOrderDraw) {
    // The panel tilted toward or away from the camera and moved through
    // the near plane: wholly behind it, with its first or its last corners
    // beyond it, and wholly in front. One face draws the same both ways.
    Object3D* o = object("panel.g3d", nullptr);
    int32_t drawnFrames = 0, emptyFrames = 0;
    for (int32_t tilt : {512, -512}) {
        o->setOrientation(tilt, 0, 0, UNITS);
        for (int32_t step = -20; step <= 20; ++step) {
            o->position = worldPoint(0, 0, step * 0.05);
            frameStart();
            o->drawMeshOrder(renderer.get());
            const std::vector<uint16_t> meshOrder = colour;
            frameStart();
            o->drawDepthSorted(renderer.get());
            EXPECT_EQ(colour, meshOrder) << "tilt " << tilt << " step " << step;
            (drawnPixels() > 0 ? drawnFrames : emptyFrames) += 1;
        }
    }
    EXPECT_GT(drawnFrames, 20);
    EXPECT_GT(emptyFrames, 10);
}

TEST_F(ObjectTest, FaceExactlyEdgeOnToTheCameraIsABackFace) {
    // The first three corners lie in the plane y = 0 through the camera, so
    // the face's normal is square to the view ray; the fourth corner below
    // them would cover pixels if the face were let through.
    folder.put("models/fin.g3d",
               modelOf({{{-1, 0, -1, 0, 0}, {-1, 0, 1, 0, 256}, {1, 0, 1, 256, 256}, {1, 1, -1, 256, 0}}}, "red.bmp"));
    Object3D* o = object("fin.g3d", nullptr);
    o->position = worldPoint(0, 0, 5);
    const auto projectedCorners = [&] {
        int32_t n = 0;
        for (int32_t i = 0; i < renderer->vertexCount; ++i) n += renderer->vertexPool[i].projected & 1;
        return n;
    };
    frameStart();
    o->drawMeshOrder(renderer.get());
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_EQ(projectedCorners(), 0);
    frameStart();
    o->drawDepthSorted(renderer.get());
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_EQ(projectedCorners(), 0);
    // Drawn both ways, the same face does show.
    o->doubleSided = 1;
    frameStart();
    o->drawMeshOrder(renderer.get());
    EXPECT_GT(drawnPixels(), 0);
    EXPECT_EQ(projectedCorners(), 4);
}

TEST_F(ObjectTest, SortedFacesGoFarToNearKeepingMeshOrderForEqualDepths) {
    // A at depth 5 over the middle, B at depth 9 on the left, C at depth 5
    // on the right; each a solid quadrant colour of the texture.
    const uint16_t qa = 64, qb = 192;
    folder.put("models/layers.g3d",
               modelOf({{at(30, 20, 5, qa, qa), at(30, 160, 5, qa, qa), at(210, 90, 5, qa, qa)},
                        {at(0, 40, 9, qb, qa), at(0, 140, 9, qb, qa), at(80, 90, 9, qb, qa)},
                        {at(130, 60, 5, qa, qb), at(130, 120, 5, qa, qb), at(239, 90, 5, qa, qb)}},
                       "four.bmp"));
    Object3D* o = object("layers.g3d", nullptr);
    const Texture* t = o->levelTexture(0);
    ASSERT_NE(t, nullptr);
    const uint16_t colourA = t->texels[(8 << 5) | 8], colourB = t->texels[(8 << 5) | 24], colourC = t->texels[(24 << 5) | 8];
    ASSERT_NE(colourA, colourB);
    ASSERT_NE(colourA, colourC);
    frameStart();
    o->drawMeshOrder(renderer.get());
    EXPECT_EQ(pixel(40, 90), colourB);
    EXPECT_EQ(pixel(150, 90), colourC);
    frameStart();
    o->drawDepthSorted(renderer.get());
    EXPECT_EQ(pixel(40, 90), colourA);   // B (far) first, then A over it
    EXPECT_EQ(pixel(150, 90), colourC);  // A before C: equal keys keep mesh order
    EXPECT_EQ(pixel(10, 90), colourB);
}

TEST_F(ObjectTest, FacesLeftOutOfTheSortKeepTheOthersInOrder) {
    // The layers above, with faces that cannot show put between them:
    // wholly right of the view at A's and C's depth, and wholly behind the
    // camera. The draw leaves them out of its order; the frame is the same.
    const uint16_t qa = 64, qb = 192;
    const std::vector<Corner> a = {at(30, 20, 5, qa, qa), at(30, 160, 5, qa, qa), at(210, 90, 5, qa, qa)};
    const std::vector<Corner> b = {at(0, 40, 9, qb, qa), at(0, 140, 9, qb, qa), at(80, 90, 9, qb, qa)};
    const std::vector<Corner> c = {at(130, 60, 5, qa, qb), at(130, 120, 5, qa, qb), at(239, 90, 5, qa, qb)};
    const std::vector<Corner> right = {at(300, 60, 5, qb, qb), at(300, 120, 5, qb, qb), at(420, 90, 5, qb, qb)};
    const std::vector<Corner> behind = {{-1, -1, -2, qb, qb}, {1, -1, -2, qb, qb}, {0, 1, -3, qb, qb}};
    folder.put("models/plain.g3d", modelOf({a, b, c}, "four.bmp"));
    folder.put("models/crowded.g3d", modelOf({right, a, behind, b, right, c, right}, "four.bmp"));
    std::vector<uint16_t> frames[2];
    int32_t k = 0;
    for (const char* model : {"plain.g3d", "crowded.g3d"}) {
        Object3D* o = object(model, nullptr);
        frameStart();
        o->drawDepthSorted(renderer.get());
        frames[k++] = colour;
    }
    EXPECT_GT(std::count_if(frames[0].begin(), frames[0].end(), [](uint16_t p) { return p != 0; }), 1000);
    EXPECT_EQ(frames[0], frames[1]);
}

TEST_F(ObjectTest, MoreFacesThanTheSortArrayAreAllSorted) {
    // 300 small triangles over the centre, nearest first in the mesh; the
    // nearest one alone has the second quadrant's colour.
    std::vector<std::vector<Corner>> faces;
    for (int i = 0; i < 300; ++i) {
        const double z = 2.0 + i * 0.01;
        const uint16_t u = i == 0 ? 192 : 64;
        faces.push_back({at(110, 80, z, u, 64), at(110, 100, z, u, 64), at(130, 90, z, u, 64)});
    }
    folder.put("models/many.g3d", modelOf(faces, "four.bmp"));
    Object3D* o = object("many.g3d", nullptr);
    const Texture* t = o->levelTexture(0);
    frameStart();
    o->drawDepthSorted(renderer.get());
    EXPECT_EQ(pixel(118, 90), t->texels[(8 << 5) | 24]);
}

TEST_F(ObjectTest, MeshTooLargeForTheVertexPoolIsNotDrawn) {
    std::vector<std::vector<Corner>> faces;
    for (int i = 0; i < 1000; ++i) faces.push_back({at(100, 80, 5), at(100, 100, 5), at(140, 90, 5)});
    folder.put("models/huge.g3d", modelOf(faces, "red.bmp"));
    Object3D* o = object("huge.g3d", nullptr);
    ASSERT_EQ(o->levelMesh(0)->vertexCount, 3000);
    frameStart();
    o->drawMeshOrder(renderer.get());
    o->drawDepthSorted(renderer.get());
    EXPECT_EQ(drawnPixels(), 0);
    EXPECT_LE(renderer->vertexCount, VERTEX_POOL_SIZE);
}

TEST_F(ObjectTest, ClippingNeverRunsThePoolOutOnAManyFacedMesh) {
    // 900 triangles (2700 vertices) each straddling the near plane: every
    // one makes new vertices, which only last for their own face.
    std::vector<std::vector<Corner>> faces;
    for (int i = 0; i < 900; ++i) faces.push_back({{-1, -1, -1, 0, 0}, {-1, 1, 3, 0, 0}, {1, 1, 3, 0, 0}});
    folder.put("models/straddle.g3d", modelOf(faces, "red.bmp"));
    Object3D* o = object("straddle.g3d", nullptr);
    frameStart();
    o->drawMeshOrder(renderer.get());
    EXPECT_GT(drawnPixels(), 0);
    EXPECT_LE(renderer->vertexCount, VERTEX_POOL_SIZE);
}

TEST_F(ObjectTest, UnderstatedRadiusSkipsClippingWithoutDividingByZero) {
    Object3D* o = object("panel.g3d", nullptr);
    o->position = worldPoint(0, 0, 0.5);
    o->setOrientation(0, 900, 0, UNITS);  // turned almost edge-on: one side reaches behind the camera
    o->radius = 0;                        // as a game might set it
    o->doubleSided = 1;
    frameStart();
    o->drawMeshOrder(renderer.get());
    for (int32_t y = 0; y < VIEW_H; ++y)
        for (int32_t x = 0; x < 240; ++x) ASSERT_TRUE(pixel(x, y) == 0 || pixel(x, y) == RED);
}

TEST_F(ObjectTest, OverrideTextureDrawsInPlaceOfEveryLevel) {
    Object3D* o = object("panel.g3d", "red.bmp", "panel.g3d", "green.bmp", "panel.g3d", "green.bmp");
    Object3D* other = object("panel.g3d", "blue.bmp");
    Texture* own[3] = {o->levelTexture(0), o->levelTexture(1), o->levelTexture(2)};
    EXPECT_EQ(o->defaultTexture, own[2]);
    o->overrideTexture = other->levelTexture(0);
    for (double z : {5.0, 15.0}) {
        frameStart();
        o->position = worldPoint(0, 0, z);
        o->drawMeshOrder(renderer.get());
        EXPECT_EQ(pixel(120, 90), BLUE) << z;
        o->drawDepthSorted(renderer.get());
        EXPECT_EQ(pixel(120, 90), BLUE) << z;
    }
    for (int i = 0; i < 3; ++i) EXPECT_EQ(o->levelTexture(i), own[i]) << i;
    // setTexture replaces every level's texture, with its own references.
    o->setTexture(other->levelTexture(0));
    EXPECT_EQ(textureCache->refCount(other->levelTexture(0)), 6);  // three levels each
    EXPECT_EQ(o->levelTexture(1), other->levelTexture(0));
}

TEST_F(ObjectTest, OrientationFromAnglesAndTheOnceOnlyScale) {
    Object3D* o = object("panel.g3d", nullptr);
    o->setOrientation(1024, 0, 0, UNITS);
    Mat3 rx;
    rotX(rx, 1024);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(o->orientation.m[i], rx.m[i]) << i;
    EXPECT_EQ(o->angleX, 1024 << 16);
    // Rz Ry Rx: x is turned first.
    o->setOrientation(1024, 1024, 0, UNITS);
    Vec3 v{0, UNITS, 0};
    rotateVec(v, o->orientation);
    Vec3 w{0, UNITS, 0};
    rotateVec(w, rx);
    Mat3 ry;
    rotY(ry, 1024);
    rotateVec(w, ry);
    EXPECT_EQ(v.x, w.x);
    EXPECT_EQ(v.y, w.y);
    EXPECT_EQ(v.z, w.z);

    const int32_t radius = o->radius;
    o->prepareModels(2.0f);
    const Mesh* mesh = o->levelMesh(0);
    EXPECT_EQ(mesh->vertices[0].x, -2 * UNITS);
    EXPECT_NEAR(o->radius, 2 * radius, 2);
    o->prepareModels(2.0f);
    EXPECT_EQ(o->levelMesh(0)->vertices[0].x, -2 * UNITS);
    // Level 2 keeps the file's size, and a new object loads it unscaled.
    EXPECT_EQ(o->levelMesh(2)->vertices[0].x, -UNITS);
    Object3D* fresh = object("panel.g3d", nullptr);
    EXPECT_EQ(fresh->levelMesh(0)->vertices[0].x, -UNITS);
}

TEST_F(ObjectTest, ViewDistanceIsTheSquaredDistanceInUnits) {
    Object3D* o = object("panel.g3d", nullptr);
    o->position = worldPoint(3, 4, 12);
    o->updateViewDistance(renderer.get());
    EXPECT_EQ(o->viewDistance, 169 * UNITS);
}

TEST(FaceSort, FarToNearWithEqualKeysByFaceWhateverTheOrderTheyCome) {
    // Sizes below, at and past the insertion runs and their merges, keys
    // from a few values (many ties) to many, in random, rising and
    // falling orders; the result must be the stable far-to-near order of
    // the faces in face order.
    uint32_t seed = 7;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int32_t count : {0, 1, 2, 31, 32, 33, 64, 65, 97, 200, 300}) {
        for (uint32_t spread : {3u, 1000u}) {
            for (int32_t order = 0; order < 3; ++order) {
                std::vector<FaceSortEntry> faces(static_cast<size_t>(count));
                for (int32_t f = 0; f < count; ++f) {
                    const int32_t key = static_cast<int32_t>(next() % spread) * 0x1000;
                    faces[static_cast<size_t>(f)] = {f, order == 0 ? key : order == 1 ? f / 3 * 0x1000 : (count - f) / 3 * 0x1000};
                }
                std::vector<FaceSortEntry> expected = faces;
                std::stable_sort(expected.begin(), expected.end(),
                                 [](const FaceSortEntry& a, const FaceSortEntry& b) { return a.key > b.key; });
                // Handed over in face order, last face first (as the draw
                // does) and shuffled: the order they come in must not matter.
                for (int32_t handed = 0; handed < 3; ++handed) {
                    std::vector<FaceSortEntry> given = faces;
                    if (handed == 1) std::reverse(given.begin(), given.end());
                    if (handed == 2) {
                        for (int32_t i = count - 1; i > 0; --i)
                            std::swap(given[static_cast<size_t>(i)], given[next() % static_cast<uint32_t>(i + 1)]);
                    }
                    std::vector<FaceSortEntry> work(static_cast<size_t>(count) + 1);
                    const FaceSortEntry* sorted = sortFacesFarToNear(given.data(), work.data(), count);
                    for (int32_t i = 0; i < count; ++i) {
                        ASSERT_EQ(sorted[i].face, expected[static_cast<size_t>(i)].face)
                            << "count " << count << " spread " << spread << " order " << order << " handed " << handed
                            << " at " << i;
                        ASSERT_EQ(sorted[i].key, expected[static_cast<size_t>(i)].key);
                    }
                }
            }
        }
    }
}
