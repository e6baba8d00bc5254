// A whole frame of the game's world through the headless display: tube
// pieces shown segment by segment into the unsorted list, a tinted bar and
// a crate sorted by distance, fuel pickups standing in the tube, and one
// pickup outside the tube that the walls' depth hides. Compared with the
// stored frame under tests/golden/world/ (written only by `make golden`).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "engine/frame/present_frame.h"
#include "engine/gfx2d/sprite.h"
#include "game/core/game_manager.h"
#include "game/world/game_scene.h"
#include "game/world/sprite_object.h"
#include "game/world/tube_track.h"
#include "tests/support/frame_capture.h"
#include "tests/world/world_fixture.h"

using namespace wtest;

namespace {

const std::string STORED = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/world";
constexpr int32_t ONE = 0x10000;

void setPieceModels(StaticModel& m, const char* model, const char* material) {
    m.setModels(model, material, 10 * ONE, model, material, 20 * ONE, model, material, 200 * ONE);
}

}  // namespace

TEST(WorldGolden, TubePiecesWithItemsAndSpritesPlacedIn3D) {
    WorldFolder folder;
    folder.putPickup("fuel", 4);
    GameScene scene;
    rtest::ViewScreen screen(&scene, 45, 225, 0, 240);
    scene.view = screen.view;
    screen.placeCamera(0.4, -0.6, 1);

    const int32_t savedFill = gameManager.modelFillFlags;
    gameManager.modelFillFlags = 0;

    // Two straight pieces and a bend toward +x, one after the other.
    const char* pieces[3] = {"tube_straight.g3d", "tube_straight.g3d", "tube_bend.g3d"};
    StaticModel models[3];
    TubeSegment segments[3];
    for (int i = 0; i < 3; ++i) {
        setPieceModels(models[i], pieces[i], "tube.bmp");
        models[i].position = rtest::worldPoint(0, 0, 10.0 * i);
        segments[i].model = &models[i];
        segments[i].index = i;
    }
    // A red slug bar across the second piece: a flat box tinting what lies
    // behind it.
    StaticModel bar;
    setPieceModels(bar, "cube.g3d", nullptr);
    bar.prepareModels(0.45f);
    bar.setTint(0x07FF, 0xF800);
    bar.position = rtest::worldPoint(0, 1.1, 14);
    segments[1].item = &bar;
    segments[1].itemType = ITEM_SLUG_BAR;
    // A crate standing in the bend.
    StaticModel crate;
    setPieceModels(crate, "cube.g3d", nullptr);
    crate.prepareModels(0.7f);
    crate.setOrientation(0, 300, 0, ONE);
    crate.setFill(FILL_DEPTH_TEST);
    crate.position = rtest::worldPoint(1.2, 1.2, 23);
    segments[2].item = &crate;
    segments[2].itemType = ITEM_OBSTACLE;

    for (TubeSegment& s : segments) {
        if (s.show()) {
            scene.addUnsorted(s.model);
            if (s.item) scene.addWithChild(s.item);
        }
    }
    // The piece around the camera is drawn with perspective.
    models[0].setFill(gameManager.modelFillFlags | FILL_PERSPECTIVE);

    // Fuel pickups: a chain of two inside the tube and one outside it,
    // behind the wall.
    SpriteLodSet fuel;
    fuel.load("pickups/fuel_64.spr", "pickups/fuel_32.spr", "pickups/fuel_16.spr");
    auto pickup = [&](double x, double y, double z) {
        return std::make_unique<SpriteObject>(rtest::worldPoint(x, y, z), Vec3{0, 0, 0}, nullptr, ONE, 2048,
                                              screen.renderer, &fuel, 1);
    };
    auto first = pickup(-1.3, 0.9, 6);
    auto second = pickup(1.6, -0.4, 9.5);
    auto hidden = pickup(5, 0, 12);
    first->child = second.get();
    second->frame = 1;
    scene.addWithChild(first.get());
    scene.add(hidden.get());

    presentFrame();
    const testsupport::Frame frame = testsupport::captureScreen();
    std::filesystem::create_directories(STORED);
    EXPECT_TRUE(testsupport::matchesGolden(frame, "world_tube_items_sprites", STORED));

    // The pickup behind the wall leaves its white core nowhere near its
    // projected point: the walls' depth there is nearer.
    ScreenVertex point{};
    const Vec3L rel{hidden->position.x - screen.renderer->position.x, hidden->position.y - screen.renderer->position.y,
                    hidden->position.z - screen.renderer->position.z};
    point.x = static_cast<int32_t>(rel.x);
    point.y = static_cast<int32_t>(rel.y);
    point.z = static_cast<int32_t>(rel.z);
    project(screen.renderer, &point);
    ASSERT_LT(point.screenX, 230);
    for (int32_t dy = -2; dy <= 2; ++dy)
        for (int32_t dx = -2; dx <= 2; ++dx) EXPECT_NE(frame.at(point.screenX + dx, point.screenY + dy), 0xFFFF);
    EXPECT_LT(screen.renderer->target.depthBuffer[point.screenY * 240 + point.screenX], point.z >> 9);

    scene.removeWithChild(first.get());
    scene.remove(hidden.get());
    for (TubeSegment& s : segments) {
        if (s.item) scene.removeWithChild(s.item);
        if (s.hide()) scene.removeUnsorted(s.model);
    }
    fuel.destroy();
    gameManager.modelFillFlags = savedFill;
}
