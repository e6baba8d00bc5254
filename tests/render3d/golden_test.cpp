// Whole frames of 3D scenes from the demo models, shown through the
// headless display and compared with the stored frames under
// tests/golden/render3d/ (written only by `make golden`).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "tests/render3d/scene_fixture.h"
#include "tests/render3d/tunnel_scene.h"
#include "tests/support/frame_capture.h"

using namespace rtest;

namespace {

// Built from the source directory, so the stored frames are found whatever folder the tests run
// in.
const std::string STORED = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/render3d";

::testing::AssertionResult matches(const testsupport::Frame& frame, const std::string& name) {
    // Does nothing when the folder already exists, and throws if it cannot be made.
    std::filesystem::create_directories(STORED);
    return testsupport::matchesGolden(frame, "render3d_" + name, STORED);
}

// Members are built in order and destroyed in reverse, so the scene goes before the model world.
// Objects and screens are locals of each test and die before the scene, which is why each test
// takes its objects out again.
class GoldenTest : public ::testing::Test {
protected:
    GoldenTest() : world(QUILLON_BIN_DIR) {}
    ModelWorld world;
    Scene scene;
};

}  // namespace

TEST_F(GoldenTest, TexturedCubeInMeshOrder) {
    ViewScreen screen(&scene, 45, 225, 0, 240);
    Object3D cube;
    // Three levels, each with a model, a material and a depth limit. At depth 5 the cube is inside
    // the first limit of 10 units, so level 0 is drawn; a null material leaves the model its own
    // texture.
    cube.setModels("cube.g3d", nullptr, 10 * UNITS, "cube.g3d", nullptr, 20 * UNITS, "cube.g3d", nullptr, 200 * UNITS);
    cube.position = worldPoint(0, 0, 5);
    cube.setOrientation(300, 500, 100, UNITS);
    scene.add(&cube);
    const testsupport::Frame frame = [&] {
        presentFrame();
        return testsupport::captureScreen();
    }();
    EXPECT_TRUE(matches(frame, "cube_mesh_order"));
    scene.remove(&cube);
}

TEST_F(GoldenTest, TunnelDrawnDepthSortedThroughTheNearAndSidePlanes) {
    TunnelScene tunnel;
    // The screen is given the tunnel's address, so the tunnel is declared first and outlives it.
    ViewScreen screen(&tunnel, 45, 225, 0, 240);
    tunnel.build();
    tunnel.placeCamera(screen.renderer);
    presentFrame();
    EXPECT_TRUE(matches(testsupport::captureScreen(), "tunnel_depth_sorted"));
    tunnel.clear();
}

namespace {

// A crate at a world point with the same turn for all.
std::unique_ptr<Object3D> crate(double x, double y, double z, const char* material = nullptr) {
    auto o = std::make_unique<Object3D>();
    o->setModels("cube.g3d", material, 100 * UNITS, "cube.g3d", material, 100 * UNITS, "cube.g3d", material, 200 * UNITS);
    o->position = worldPoint(x, y, z);
    o->setOrientation(200, 300, 0, UNITS);
    return o;
}

}  // namespace

TEST_F(GoldenTest, OverlappingCratesWithAndWithoutTheDepthTest) {
    ViewScreen screen(&scene, 45, 225, 0, 240);
    // The far crate is added first, so the scene draws it last.
    auto far = crate(0.9, 0.4, 6.5, "tube.bmp");
    auto near = crate(0, 0, 5);
    scene.add(far.get());
    scene.add(near.get());
    presentFrame();
    EXPECT_TRUE(matches(testsupport::captureScreen(), "overlap_depth_tested"));
    // Only the fill changes between the two frames. The far crate, drawn last, now paints over the
    // near one where they overlap.
    far->setFill(0);
    near->setFill(0);
    presentFrame();
    const testsupport::Frame painted = testsupport::captureScreen();
    EXPECT_TRUE(matches(painted, "overlap_painted"));
    scene.remove(far.get());
    scene.remove(near.get());
}

TEST_F(GoldenTest, TintOverlayOverACrate) {
    ViewScreen screen(&scene, 45, 225, 0, 240);
    auto back = crate(0, 0, 6);
    // A ship in front, tinted: red set, green and blue kept. Where the
    // crate is nearer the tint is not applied.
    auto ship = std::make_unique<Object3D>();
    ship->setModels("ship.g3d", nullptr, 100 * UNITS, "ship.g3d", nullptr, 100 * UNITS, "ship.g3d", nullptr, 200 * UNITS);
    ship->position = worldPoint(-0.5, 0.3, 4.5);
    // Angles run 4096 to the full turn, so 3300 is about 70 degrees backwards.
    ship->setOrientation(100, 3300, 200, UNITS);
    // In 5-6-5 colour a pixel of 0x1234 keeps 0x0234 and becomes 0xFA34.
    ship->setTint(0x07FF, 0xF800);
    // Added before the crate so that it is drawn after it: the tint needs the crate's pixels
    // already there.
    scene.add(ship.get());
    scene.add(back.get());
    presentFrame();
    EXPECT_TRUE(matches(testsupport::captureScreen(), "tint_overlay"));
    scene.remove(ship.get());
    scene.remove(back.get());
}

TEST_F(GoldenTest, LevelOfDetailSeries) {
    ViewScreen screen(&scene, 45, 225, 0, 240);
    // Level 0 the crate, level 1 the ship, level 2 the crate in tube
    // steel; nothing beyond 30 units.
    std::vector<std::unique_ptr<Object3D>> objects;
    // Pairs either side of the limits at 10, 20 and 30 units: 4 and 9.99 take level 0, 10.01 and
    // 15 level 1, 21 and 29 level 2, and 31 draws nothing.
    const double depths[] = {4, 9.99, 10.01, 15, 21, 29, 31};
    for (int i = 0; i < 7; ++i) {
        auto o = std::make_unique<Object3D>();
        o->setModels("cube.g3d", nullptr, 10 * UNITS, "ship.g3d", nullptr, 20 * UNITS, "cube.g3d", "tube.bmp", 30 * UNITS);
        const double z = depths[i];
        // Offsets grow with depth, so perspective spaces the objects evenly: x / z steps by 0.1
        // from -0.3 to 0.3, while y / z alternates between -0.15 and 0.15.
        o->position = worldPoint((i - 3) * 0.1 * z, 0.3 * z * ((i % 2) ? 1 : -1) * 0.5, z);
        o->setOrientation(200, 300 + 400 * i, 0, UNITS);
        scene.add(o.get());
        // Moving the pointer leaves the object where it is, so the address held by the scene stays
        // good.
        objects.push_back(std::move(o));
    }
    presentFrame();
    EXPECT_TRUE(matches(testsupport::captureScreen(), "level_of_detail"));
    for (auto& o : objects) scene.remove(o.get());
}

TEST_F(GoldenTest, EveryFillRoutine) {
    ViewScreen screen(&scene, 45, 225, 0, 240);
    std::vector<std::unique_ptr<Object3D>> objects;
    for (int32_t i = 0; i < 9; ++i) {
        // A grid of three by three: i = 0 lands at (-2.6, -2.0) and i = 8 at (2.6, 2.0).
        auto o = crate((i % 3 - 1) * 2.6, (i / 3 - 1) * 2.0, 7);
        o->setOrientation(200 + 60 * i, 300, 0, UNITS);
        if (i < 8) {
            o->setFill(i);
        } else {
            o->setTint(0x001F, 0x07E0);
        }
        scene.add(o.get());
        objects.push_back(std::move(o));
    }
    presentFrame();
    EXPECT_TRUE(matches(testsupport::captureScreen(), "every_fill_routine"));
    for (auto& o : objects) scene.remove(o.get());
}
