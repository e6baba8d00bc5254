#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "engine/render3d/fixed_math.h"
#include "engine/render3d/mesh.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/texture.h"
#include "platform/headless.h"
#include "tests/support/zip_fixture.h"
#include "tools/common/bmp_writer.h"
#include "tools/common/g3d_writer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

std::string bytesOf(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

std::string textureFile(uint8_t shade) {
    bmpwriter::Picture p;
    p.width = p.height = 8;
    p.bitsPerPixel = 8;
    p.palette.assign(256, bmpwriter::Colour{shade, shade, shade, 0});
    p.indices.assign(64, 1);
    return bytesOf(bmpwriter::encode(p));
}

std::string modelFile(const char* material) {
    g3dwriter::Model m;
    m.vertices = {{0, 0, 0}, {655360, 0, 0}, {0, 655360, 0}};
    g3dwriter::Triangle t;
    t.vertex[0] = 0; t.vertex[1] = 1; t.vertex[2] = 2;
    m.triangles = {t};
    if (material) m.materials = {material};
    return bytesOf(g3dwriter::encode(m));
}

// The file system over the program folder, both caches and 48 slots, as
// the game start makes them.
void startModels() {
    initMathTables();
    fileSystem = new FileSystem;
    createTextureCache();
    initModelSlots();
}

void stopModels() {
    delete meshCache;
    delete textureCache;
    meshCache = textureCache = nullptr;
    heapFree(modelSlotTable.slots);
    modelSlotTable = ModelSlotTable{};
    delete fileSystem;
    fileSystem = nullptr;
}

// A program folder with a few models and textures, the file system and
// both caches over it, and an empty slot table.
class ModelSlotTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.put("models/box.g3d", modelFile("grey.bmp"));
        folder.put("models/bare.g3d", modelFile(nullptr));
        folder.put("models/broken.g3d", "G3DX not a model");
        folder.put("materials/grey.bmp", textureFile(0x80));
        folder.put("materials/white.bmp", textureFile(0xFF));
        folder.put("materials/odd.bmp", textureFile(0x10).substr(0, 1100));
        startModels();
    }
    void TearDown() override {
        releaseAllModels();
        EXPECT_EQ(meshCache->count(), 0);
        EXPECT_EQ(textureCache->count(), 0);
        EXPECT_EQ(modelSlotTable.emptyCount, modelSlotTable.capacity);
        stopModels();
    }
    testzip::ProgramFolder folder;
};

TEST_F(ModelSlotTest, SlotsShareCachedMeshAndTexture) {
    EXPECT_EQ(modelSlotTable.capacity, 48);
    EXPECT_EQ(modelSlotTable.emptyCount, 48);
    int32_t loaded = 7;
    int32_t a = acquireModel("box.g3d", nullptr, 0, &loaded);
    EXPECT_EQ(loaded, 0);
    int32_t b = acquireModel("box.g3d", nullptr, 0, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(modelSlotTable.emptyCount, 46);
    ModelSlot* sa = modelSlotAt(a);
    ModelSlot* sb = modelSlotAt(b);
    ASSERT_TRUE(sa && sb);
    ASSERT_NE(sa->mesh, nullptr);
    ASSERT_NE(sa->texture, nullptr);
    EXPECT_EQ(sa->mesh, sb->mesh);
    EXPECT_EQ(sa->texture, sb->texture);
    EXPECT_EQ(sa->refCount, 1);
    EXPECT_EQ(meshCache->refCount(sa->mesh), 2);
    EXPECT_EQ(textureCache->refCount(sa->texture), 2);
    EXPECT_EQ(sa->texture->texels[0], 0x8410);  // the mesh's own material, grey
    EXPECT_EQ(meshCache->find(u"models/box.g3d", 0), 0);
    EXPECT_EQ(textureCache->find(u"materials/grey.bmp", 0), 0);

    // A material given by the caller replaces the mesh's own.
    int32_t c = acquireModel("box.g3d", "white.bmp", 0, nullptr);
    EXPECT_EQ(modelSlotAt(c)->mesh, sa->mesh);
    EXPECT_EQ(modelSlotAt(c)->texture->texels[0], 0xFFFF);
    EXPECT_EQ(meshCache->refCount(sa->mesh), 3);
    EXPECT_EQ(textureCache->refCount(sa->texture), 2);

    Mesh* shared = sa->mesh;
    releaseModel(a);
    EXPECT_EQ(modelSlotAt(a), nullptr);
    EXPECT_EQ(meshCache->refCount(shared), 2);
    EXPECT_EQ(textureCache->refCount(sb->texture), 1);
    releaseModel(a);  // an empty entry: nothing
    releaseModel(-1);
    releaseModel(1000);
    EXPECT_EQ(meshCache->refCount(shared), 2);
    // The freed entry is the first one reused.
    EXPECT_EQ(acquireModel("bare.g3d", "grey.bmp", 0, nullptr), a);
    releaseModel(b);
    releaseModel(c);
    EXPECT_EQ(meshCache->refCount(shared), -1);  // gone with its last slot
    EXPECT_EQ(modelSlotTable.emptyCount, 47);
}

TEST_F(ModelSlotTest, MissingFilesEndTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(acquireModel("nothere.g3d", nullptr, 0, nullptr), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(acquireModel("box.g3d", "nothere.bmp", 0, nullptr), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(acquireModel("bare.g3d", "nothere.bmp", 0, nullptr), ::testing::ExitedWithCode(0), "");
}

TEST_F(ModelSlotTest, TableGrowsBySixteen) {
    std::vector<int32_t> got;
    for (int i = 0; i < 49; ++i) got.push_back(acquireModel("bare.g3d", nullptr, 0, nullptr));
    for (int i = 0; i < 49; ++i) EXPECT_EQ(got[i], i);
    EXPECT_EQ(modelSlotTable.capacity, 64);
    EXPECT_EQ(modelSlotTable.emptyCount, 15);
    EXPECT_EQ(meshCache->refCount(modelSlotAt(48)->mesh), 49);
    releaseModel(3);
    EXPECT_EQ(allocModelSlot(), 3);
    EXPECT_EQ(modelSlotTable.emptyCount, 16);  // finding an entry does not take it
}

TEST_F(ModelSlotTest, MissingMaterialOrInvalidFilesLeaveSlotParts) {
    // No material in the mesh and none given: the slot has no texture.
    int32_t bare = acquireModel("bare.g3d", nullptr, 0, nullptr);
    ASSERT_NE(modelSlotAt(bare), nullptr);
    EXPECT_NE(modelSlotAt(bare)->mesh, nullptr);
    EXPECT_EQ(modelSlotAt(bare)->texture, nullptr);
    // A file that is no model: no mesh, nothing cached, and no texture to take a name from.
    int32_t broken = acquireModel("broken.g3d", nullptr, 0, nullptr);
    ASSERT_NE(modelSlotAt(broken), nullptr);
    EXPECT_EQ(modelSlotAt(broken)->mesh, nullptr);
    EXPECT_EQ(modelSlotAt(broken)->texture, nullptr);
    EXPECT_EQ(meshCache->find(u"models/broken.g3d", 0), -1);
    // A texture file cut short: no texture, nothing cached.
    int32_t odd = acquireModel("box.g3d", "odd.bmp", 0, nullptr);
    EXPECT_NE(modelSlotAt(odd)->mesh, nullptr);
    EXPECT_EQ(modelSlotAt(odd)->texture, nullptr);
    EXPECT_EQ(textureCache->find(u"materials/odd.bmp", 0), -1);
    EXPECT_EQ(acquireModel(nullptr, nullptr, 0, nullptr), -1);
    // Slots with missing parts release cleanly (checked in TearDown).
}

TEST_F(ModelSlotTest, PrivatizeLeavesTheSharedMeshAlone) {
    int32_t a = acquireModel("box.g3d", nullptr, 0, nullptr);
    int32_t b = acquireModel("box.g3d", nullptr, 0, nullptr);
    Mesh* shared = modelSlotAt(a)->mesh;
    privatizeModelMesh(a);
    Mesh* mine = modelSlotAt(a)->mesh;
    ASSERT_NE(mine, nullptr);
    EXPECT_NE(mine, shared);
    EXPECT_EQ(modelSlotAt(b)->mesh, shared);
    EXPECT_EQ(meshCache->refCount(shared), 1);
    EXPECT_EQ(meshCache->refCount(mine), 1);
    EXPECT_EQ(meshCache->count(), 2);
    // Scaling the private copy does not reach the shared one.
    const int32_t before = shared->vertices[1].x;
    for (int32_t i = 0; i < mine->vertexCount; ++i) mine->vertices[i].x *= 2;
    EXPECT_EQ(shared->vertices[1].x, before);
    EXPECT_EQ(mine->vertices[1].x, 2 * before);
    // The copy is unnamed: a new request still gets the shared file mesh.
    int32_t c = acquireModel("box.g3d", nullptr, 0, nullptr);
    EXPECT_EQ(modelSlotAt(c)->mesh, shared);
    releaseModel(a);
    EXPECT_EQ(meshCache->refCount(mine), -1);
    EXPECT_EQ(meshCache->refCount(shared), 2);
    privatizeModelMesh(-1);  // nothing to do
    int32_t broken = acquireModel("broken.g3d", nullptr, 0, nullptr);
    privatizeModelMesh(broken);
    EXPECT_EQ(modelSlotAt(broken)->mesh, nullptr);
}

TEST_F(ModelSlotTest, ReleaseAllModelsEmptiesTheTable) {
    for (int i = 0; i < 20; ++i) acquireModel(i % 2 ? "box.g3d" : "bare.g3d", nullptr, 0, nullptr);
    EXPECT_EQ(meshCache->count(), 2);
    EXPECT_EQ(textureCache->count(), 1);
    releaseAllModels();
    EXPECT_EQ(modelSlotTable.emptyCount, 48);
    for (int i = 0; i < 48; ++i) EXPECT_EQ(modelSlotTable.slots[i], nullptr);
    EXPECT_EQ(meshCache->count(), 0);
    EXPECT_EQ(textureCache->count(), 0);
}

TEST(DemoData, ModelsAndTexturesLoadThroughTheirCaches) {
    plat::headless::setProgramFolder(QUILLON_BIN_DIR);
    startModels();
    const char* models[] = {"cube.g3d", "tube_straight.g3d", "tube_bend.g3d", "ship.g3d"};
    for (const char* name : models) {
        int32_t i = acquireModel(name, nullptr, 0, nullptr);
        ModelSlot* s = modelSlotAt(i);
        ASSERT_NE(s, nullptr) << name;
        ASSERT_NE(s->mesh, nullptr) << name;
        ASSERT_NE(s->texture, nullptr) << name;
        EXPECT_GT(s->mesh->faceCount, 0) << name;
        EXPECT_GT(s->mesh->radius, 0) << name;
        EXPECT_EQ(s->texture->log2Width, 6) << name;
        // Every texture coordinate lies within a few sides of the texture.
        for (int32_t f = 0; f < s->mesh->faceCount; ++f)
            for (int c = 0; c < s->mesh->faces[f].cornerCount(); ++c) {
                EXPECT_LE(s->mesh->faces[f].corners[c].u, 1024) << name;
                EXPECT_LE(s->mesh->faces[f].corners[c].v, 1024) << name;
            }
    }
    // The straight tube is 10 units long with a radius of 3: half its box
    // diagonal is sqrt(36 + 36 + 100) / 2.
    int32_t t = acquireModel("tube_straight.g3d", nullptr, 0, nullptr);
    const Mesh* tube = modelSlotAt(t)->mesh;
    EXPECT_NEAR(tube->radius / 65536.0, std::sqrt(172.0) / 2, 0.02);
    EXPECT_EQ(tube->boxMin.z, 0);
    EXPECT_NEAR(tube->boxMax.z / 65536.0, 10.0, 0.001);
    EXPECT_EQ(meshCache->count(), 4);
    EXPECT_EQ(textureCache->count(), 3);
    releaseAllModels();
    EXPECT_EQ(meshCache->count(), 0);
    stopModels();
    plat::headless::setProgramFolder("");
}

}  // namespace
