// The menu's 3D inset, played through the real start-up with pen and keys:
// the models the pages show, the pen drag that turns the camera, the
// fly-out of a pick, the race preview built from the race file, and pages
// walked in and out without losing or keeping models.
#include <algorithm>

#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/render3d/model_slot.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/texture.h"
#include "game/world/game_scene.h"
#include "game/world/ship.h"
#include "game/world/tube_track.h"
#include "game/race/race_screen.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/read_log.h"

using namespace fetest;

namespace {

constexpr int32_t START_X = 120, START_Y = 262;
constexpr int32_t MAIN_X = 170, PRACTICE_Y = 74;
constexpr int32_t BACK_X = 150, BACK_Y = 14;  // the list pages' corner
constexpr int32_t ROW_X = 170;
int32_t rowY(int32_t k) { return 54 + 28 * (k - 1) + 12; }

class InsetTest : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        ASSERT_TRUE(startOnMainPage()->isFile("menu\\main.cut"));
    }
    void key(int32_t k) {
        currentScreen->onKey(INPUT_KEY_DOWN, k, 0);
        currentScreen->onKey(INPUT_KEY_UP, k, 0);
    }
    void toRaceList() {
        tap(MAIN_X, PRACTICE_Y);
        ticks(60);
        ASSERT_TRUE(menu()->isFile("menu\\freetrack.cut"));
    }
    // The inset viewport's pixels.
    static std::vector<uint16_t> insetPixels() {
        const std::vector<uint16_t> frame = plat::headless::frameSnapshot();
        std::vector<uint16_t> out;
        for (int32_t y = 50; y < 222; ++y)
            for (int32_t x = 2; x < 164; ++x) out.push_back(frame[static_cast<size_t>(y) * 240 + x]);
        return out;
    }
    static int32_t usedSlots() { return modelSlotTable.capacity - modelSlotTable.emptyCount; }
    // The countdown started by a key, the race paused and left by boost,
    // as a pilot leaves it.
    void leaveRaceByPauseAndBoost() {
        ASSERT_STREQ(currentScreen->name, "Race");
        key(KEY_ACTION);
        for (int i = 0; i < 200 && !static_cast<RaceScreen*>(currentScreen)->started; ++i) ticks(1);
        ASSERT_TRUE(static_cast<RaceScreen*>(currentScreen)->started);
        ticks(5);
        key(KEY_APP4);
        ASSERT_TRUE(static_cast<RaceScreen*>(currentScreen)->paused);
        key(KEY_APP1);
        ASSERT_STREQ(currentScreen->name, "Menu");
    }
    const std::string stored = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/frontend";
};

TEST_F(InsetTest, MainPageShowsTheFlagFramesAndTheFocusedItemsIcon) {
    MenuScreen* m = menu();
    ASSERT_EQ(m->insetOn, 1);
    ASSERT_EQ(m->currentItem, 0);
    // One flag frame a tick, in order, each alone in the scene.
    const int32_t frame = m->insetFlagIndex;
    ticks(1);
    EXPECT_EQ(m->insetFlagIndex, (frame + 1) % MENU_FLAG_FRAMES);
    EXPECT_EQ(m->insetModel, m->flagModels[m->insetFlagIndex]);
    int32_t flagsIn = 0;
    for (StaticModel* f : m->flagModels) flagsIn += f->inScene;
    EXPECT_EQ(flagsIn, 1);

    // Down moves the focus to the time trial: the camera flies out, the
    // stopwatch with its hands replaces the flag and the camera comes back.
    key(KEY_DOWN);
    EXPECT_EQ(m->selectedRow, 2);
    ticks(40);
    EXPECT_EQ(m->selectedRow, 0);
    EXPECT_EQ(m->currentItem, 1);
    EXPECT_EQ(m->insetModel, m->iconModels[ICON_TIME]);
    EXPECT_EQ(m->iconModels[ICON_TIME_HANDS]->inScene, 1);
    flagsIn = 0;
    for (StaticModel* f : m->flagModels) flagsIn += f->inScene;
    EXPECT_EQ(flagsIn, 0);
    EXPECT_EQ(gameManager.gameKind, GAME_TIME_TRIAL);
    EXPECT_NEAR(m->insetDistance, -0.4f, 0.01f);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "main_page_stopwatch", stored));
}

TEST_F(InsetTest, RaceListShowsThePickedRacesTrackAndTheShipListItsShip) {
    toRaceList();
    MenuScreen* m = menu();
    ASSERT_EQ(m->insetOn, 1);
    EXPECT_EQ(m->previewRace, 1);
    ASSERT_NE(m->previewRoot, nullptr);
    // Every piece of the closed loop but the closing one is shown; the
    // first is red.
    int32_t shown = 0;
    for (int32_t i = 0; i < m->previewNodeCount; ++i) shown += m->previewNodes[i]->model->inScene;
    EXPECT_EQ(shown, m->previewNodeCount - 1);
    EXPECT_EQ(m->previewRoot->previous->next, m->previewRoot);
    EXPECT_EQ(m->previewRoot->previous->model->inScene, 0);
    EXPECT_EQ(m->previewRoot->model->overrideTexture, m->previewMaterials[9]);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "race_list_preview", stored));

    // A second tap on the row goes on to the ships: the pilot's ship turns
    // in the inset, with its own ratings on the page.
    tap(ROW_X, rowY(1));
    ticks(60);
    ASSERT_TRUE(m->isFile("menu\\freeship.cut"));
    ASSERT_NE(m->shownShip, nullptr);
    EXPECT_EQ(m->shownShip, m->ships[0]);
    EXPECT_EQ(m->shownShip->inScene, 1);
    EXPECT_EQ(m->shownShip->overrideTexture, nullptr);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "ship_list_ship", stored));

    // A ship the pilot does not own is drawn in the locked colour.
    tap(ROW_X, rowY(3));
    ticks(30);
    EXPECT_EQ(m->shownShipNumber, 3);
    EXPECT_EQ(m->shownShip, m->ships[2]);
    EXPECT_EQ(m->shownShip->overrideTexture, m->lockedShipTexture);
    EXPECT_EQ(m->ships[0]->inScene, 0);
}

TEST_F(InsetTest, PenDragTurnsTheCameraAndFlingsIt) {
    toRaceList();
    MenuScreen* m = menu();
    const std::vector<uint16_t> before = insetPixels();
    currentScreen->onPointer(INPUT_POINTER_DOWN, 74, 136);
    EXPECT_EQ(m->insetDragging, 1);
    EXPECT_EQ(m->insetRelease, 0);
    const int32_t turn = m->insetTurn, tilt = m->insetTilt;
    ticks(2);
    // Held, the camera neither eases nor spins.
    EXPECT_EQ(m->insetTurn, turn);
    currentScreen->onPointer(INPUT_POINTER_MOVE, 84, 136);
    currentScreen->onPointer(INPUT_POINTER_MOVE, 84, 131);
    EXPECT_EQ(m->insetTurn, turn + 160);
    EXPECT_EQ(m->insetTilt, tilt - 80);
    currentScreen->onPointer(INPUT_POINTER_UP, 84, 131);
    EXPECT_EQ(m->insetDragging, 0);
    EXPECT_EQ(m->insetRelease, 1);
    // Ten pixels in two ticks: 80 a tick, dying down by 127/128.
    EXPECT_EQ(m->insetTurnSpeed, 80);
    ticks(1);
    EXPECT_EQ(m->insetTurnSpeed, (127 * 80 - 8) / 128);
    EXPECT_EQ(m->insetTurn, turn + 160 + m->insetTurnSpeed);
    EXPECT_NE(insetPixels(), before);
    // The list under the drag did not take the press.
    EXPECT_TRUE(m->isFile("menu\\freetrack.cut"));
    EXPECT_EQ(m->selectedRow, 0);

    // A press that hardly moves is a tap; one outside the circle is none.
    currentScreen->onPointer(INPUT_POINTER_DOWN, 100, 140);
    currentScreen->onPointer(INPUT_POINTER_MOVE, 103, 142);
    currentScreen->onPointer(INPUT_POINTER_UP, 103, 142);
    EXPECT_EQ(m->insetRelease, 2);
    currentScreen->onPointer(INPUT_POINTER_DOWN, 144, 136);
    EXPECT_EQ(m->insetDragging, 0);
    currentScreen->onPointer(INPUT_POINTER_UP, 144, 136);

    // Long after a fling the camera keeps a slow spin.
    ticks(1000);
    EXPECT_EQ(m->insetTurnSpeed, -8);
}

TEST_F(InsetTest, ATapOnAnotherRaceFliesOutPicksAndFliesBackIn) {
    toRaceList();
    MenuScreen* m = menu();
    ASSERT_NEAR(m->insetDistance, -0.6f, 0.01f);
    const int32_t sprites = m->view->spriteCount();
    tap(ROW_X, rowY(2));
    EXPECT_EQ(m->selectedRow, 2);
    EXPECT_EQ(gameManager.currentTrack, 2);
    std::vector<float> out;
    int32_t guard = 0;
    while (m->selectedRow != 0 && guard++ < 50) {
        ticks(1);
        out.push_back(m->insetDistance);
        // Until the pick the old race stays built.
        if (m->selectedRow != 0) {
            EXPECT_EQ(m->previewRace, 1);
        }
    }
    ASSERT_GE(out.size(), 3u);
    EXPECT_FLOAT_EQ(out[0], -1.3f);
    EXPECT_FLOAT_EQ(out[1], -2.08f);
    EXPECT_NEAR(out[2], -3.328f, 1e-4);
    // The pick happens on the tick after the camera passed -50.
    EXPECT_LT(out[out.size() - 2], -50.0f);
    EXPECT_FLOAT_EQ(out.back(), -50.0f);
    EXPECT_EQ(m->previewRace, 2);
    EXPECT_EQ(m->currentItem, 1);
    // The picked race's description replaced the old one: one line
    // picture stands where descriptions go.
    ASSERT_NE(m->descriptionSprite, nullptr);
    EXPECT_EQ(sprites, m->view->spriteCount());
    int32_t lines = 0;
    for (int32_t i = 0; i < m->view->spriteCount(); ++i) {
        const Sprite* s = m->view->spriteAt(i);
        lines += s->x == m->descriptionSprite->x && s->y == m->descriptionSprite->y && s->z == m->descriptionSprite->z;
    }
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(gameManager.activeCareer().freeRaceRow, 2);
    ASSERT_NE(m->previewRoot, nullptr);
    ticks(1);
    EXPECT_NEAR(m->insetDistance, -0.6f + (-50.0f + 0.6f) * 0.7f, 1e-3);
    ticks(40);
    EXPECT_NEAR(m->insetDistance, -0.6f, 0.01f);

    // Picking the race already shown builds nothing again.
    const TubeSegment* root = m->previewRoot;
    m->pickTrack(2);
    EXPECT_EQ(m->previewRoot, root);
}

TEST_F(InsetTest, RaceWithoutAFileHasNoPreview) {
    toRaceList();
    MenuScreen* m = menu();
    // Race 4 has no file in the demo data, so its row is no button: the
    // inset is asked for it directly.
    m->pickTrack(4);
    ticks(30);
    EXPECT_EQ(m->previewRace, 4);
    EXPECT_EQ(m->previewRoot, nullptr);
    EXPECT_EQ(m->previewNodeCount, 0);
    // And back on a race with a file, it is built.
    tap(ROW_X, rowY(3));
    ticks(30);
    EXPECT_EQ(m->previewRace, 3);
    EXPECT_NE(m->previewRoot, nullptr);
}

TEST_F(InsetTest, WalkingThePagesManyTimesKeepsNothing) {
    MenuScreen* m = menu();
    const int32_t slots = usedSlots();
    const int32_t meshes = meshCache->resources.length;
    const int32_t textures = textureCache->resources.length;
    for (int32_t round = 0; round < 12; ++round) {
        toRaceList();
        // Another race each round, so previews are built and freed: a
        // first tap picks it, the second goes on.
        tap(ROW_X, rowY(2 + round % 2));
        ticks(30);
        tap(ROW_X, rowY(2 + round % 2));
        ticks(45);
        ASSERT_TRUE(m->isFile("menu\\freeship.cut")) << round;
        tap(ROW_X, rowY(2 + round % 2));
        ticks(30);
        tap(BACK_X, BACK_Y);
        ticks(45);
        ASSERT_TRUE(m->isFile("menu\\freetrack.cut")) << round;
        EXPECT_EQ(m->insetOn, 1);
        tap(BACK_X, BACK_Y);
        ticks(45);
        ASSERT_TRUE(m->isFile("menu\\main.cut")) << round;
        // Leaving the race list for the main page frees its preview.
        EXPECT_EQ(m->previewRoot, nullptr);
        EXPECT_EQ(m->previewPieceCount, 0);
    }
    EXPECT_EQ(usedSlots(), slots);
    EXPECT_EQ(meshCache->resources.length, meshes);
    EXPECT_EQ(textureCache->resources.length, textures);

    // The menu left for a race from the ship list gives everything back,
    // and is built again when the pilot leaves the race by pause and boost.
    toRaceList();
    tap(ROW_X, rowY(1));
    ticks(30);
    tap(ROW_X, rowY(1));
    ticks(45);
    ASSERT_TRUE(m->isFile("menu\\freeship.cut"));
    tap(ROW_X, rowY(1));
    tap(ROW_X, rowY(1));
    ticks(3);
    ASSERT_STREQ(currentScreen->name, "Race");
    EXPECT_EQ(m->insetOn, 0);
    EXPECT_EQ(m->insetScene, nullptr);
    EXPECT_EQ(m->shownShip, nullptr);
    for (StaticModel* f : m->flagModels) EXPECT_EQ(f, nullptr);
    leaveRaceByPauseAndBoost();
    EXPECT_EQ(gameManager.page, PAGE_RACES);
    ticks(40);
    EXPECT_TRUE(m->isFile("menu\\freetrack.cut"));
    EXPECT_EQ(m->insetOn, 1);
    EXPECT_NE(m->previewRoot, nullptr);
}

}  // namespace

namespace {

// Choosing a pilot reloads the showroom ship as that pilot's career ship.
TEST_F(FrontendTest, ChoosingAPilotReloadsTheShowroomShip) {
    startEngine();
    namePilots();
    gameManager.profiles[1].careerShip = 4;
    auto* showroom = new Ship;
    showroom->load(1, 1, 1);
    gameManager.showroomShip = showroom;  // the market frees it
    ticks(40);
    tap(100, 105);  // the second slot
    tap(START_X, START_Y);
    EXPECT_EQ(gameManager.activeProfile, 1);
    EXPECT_EQ(gameManager.currentShip, 4);
    EXPECT_EQ(gameManager.showroomShip, showroom);
    EXPECT_EQ(showroom->model, 4);
    EXPECT_STREQ(showroom->name, "Harrier");
}

}  // namespace

namespace {

// The quick race steps through the menu's own six ships without reading
// their files again; each is shown as a fresh load leaves it, and the
// sliders show the ratings of the one stepped to.
TEST_F(InsetTest, QuickRaceStepsThroughTheMenusOwnShips) {
    toRaceList();
    MenuScreen* m = menu();
    tap(ROW_X, rowY(1));
    ticks(60);
    ASSERT_TRUE(m->isFile("menu\\freeship.cut"));
    // Ship 2 is not the pilot's: the list draws it locked.
    tap(ROW_X, rowY(2));
    ticks(40);
    ASSERT_EQ(m->shownShip, m->ships[1]);
    ASSERT_EQ(m->ships[1]->overrideTexture, m->lockedShipTexture);
    tap(ROW_X, rowY(1));
    ticks(40);
    tap(150, 238);
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\freerace.cut"));
    ASSERT_EQ(m->shownShipNumber, 1);
    const int32_t slots = usedSlots();
    ReadLog* reads = ReadLog::install();
    CutObject* next = m->findObject("SHIP+");
    ASSERT_NE(next, nullptr);
    ASSERT_NE(next->sprite, nullptr);
    for (int32_t n : {2, 3, 4, 5, 6, 1, 2}) {
        tap(next->sprite->x + 10, next->sprite->y + 5);
        ticks(2);
        EXPECT_EQ(m->shownShipNumber, n);
        EXPECT_EQ(gameManager.freeShip, n);
        Ship* shown = m->shownShip;
        ASSERT_EQ(shown, m->ships[n - 1]);
        EXPECT_EQ(shown->model, n);
        EXPECT_EQ(shown->inScene, m->insetScene ? 1 : 0);
        EXPECT_EQ(shown->overrideTexture, nullptr);
        EXPECT_EQ(shown->forcedLod, -1);
        EXPECT_EQ(shown->position.x, 0);
        // The sliders have five steps, 0 to 4.
        EXPECT_EQ(m->getWidgetValue("SLIDERSPEED"), std::min(gameManager.shipData[n - 1].speedRating, 4));
        EXPECT_EQ(m->getWidgetValue("SLIDERCONT"), std::min(gameManager.shipData[n - 1].controlRating, 4));
        // The ship stepped away from has left the scene.
        for (int32_t k = 1; k <= SHIP_COUNT; ++k) {
            if (k != n) {
                EXPECT_EQ(m->ships[k - 1]->inScene, 0) << k;
            }
        }
    }
    EXPECT_TRUE(reads->names.empty()) << reads->names.front();
    EXPECT_EQ(usedSlots(), slots);
}

// The purchase page offers the menu's own ships too: stepping reads no
// file, and the price shown is the stepped ship's.
TEST_F(InsetTest, PurchaseStepsThroughTheMenusOwnShips) {
    MenuScreen* m = menu();
    selectAndConfirm(MAIN_X, 58 + 2 * 27 + 13);  // career
    ticks(60);
    ASSERT_TRUE(m->isFile("menu\\careertrack.cut"));
    tap(150, 238);  // the cups
    ticks(60);
    ASSERT_TRUE(m->isFile("menu\\championship.cut"));
    tap(49, 200);  // the shop
    ticks(60);
    ASSERT_TRUE(m->isFile("menu\\buy.cut"));
    ReadLog* reads = ReadLog::install();
    const int32_t first = m->shownShipNumber;
    for (int32_t i = 1; i <= SHIP_COUNT + 1; ++i) {
        tap(151, 172);  // the next ship on offer
        ticks(2);
        const int32_t n = (first - 1 + i) % SHIP_COUNT + 1;
        EXPECT_EQ(m->shownShipNumber, n);
        EXPECT_EQ(m->offeredShip(), m->ships[n - 1]);
        EXPECT_EQ(m->offeredShip()->model, n);
    }
    EXPECT_TRUE(reads->names.empty()) << reads->names.front();
}

// Race picks build their previews from the tube set read once, also after
// a race has read its own tube set into the same table.
TEST_F(InsetTest, RacePicksReadThePreviewTubeSetOnce) {
    ReadLog* reads = ReadLog::install();
    toRaceList();
    MenuScreen* m = menu();
    EXPECT_EQ(reads->count("race\\tubeset0.txt"), 1);
    const int32_t pieces = m->previewPieceCount;
    for (int32_t row : {2, 3, 1}) {
        tap(ROW_X, rowY(row));
        ticks(40);
        ASSERT_EQ(m->previewRace, row);
        ASSERT_GT(m->previewPieceCount, 0);
    }
    EXPECT_EQ(m->previewPieceCount, pieces);
    EXPECT_EQ(reads->count("race\\tubeset0.txt"), 1);
    EXPECT_EQ(reads->count("race\\race02.txt"), 1);

    // A race of the first row, left by pause and boost.
    tap(ROW_X, rowY(1));
    ticks(60);
    ASSERT_TRUE(m->isFile("menu\\freeship.cut"));
    tap(ROW_X, rowY(1));
    tap(ROW_X, rowY(1));
    ticks(3);
    ASSERT_STREQ(currentScreen->name, "Race");
    const int32_t raceSets = reads->count("race\\tubeset1.txt");
    EXPECT_GE(raceSets, 1);
    leaveRaceByPauseAndBoost();
    ticks(60);
    ASSERT_TRUE(m->isFile("menu\\freetrack.cut"));
    ASSERT_EQ(m->insetOn, 1);
    EXPECT_EQ(m->previewRace, 1);
    EXPECT_EQ(m->previewPieceCount, pieces);
    EXPECT_EQ(reads->count("race\\tubeset0.txt"), 1);
    // The preview's pieces are the preview set's plain ones again.
    ASSERT_NE(m->previewRoot, nullptr);
    const int32_t straight = tubePieceIndex('s');
    ASSERT_GE(straight, 0);
    EXPECT_STREQ(tubePieceDefs[straight].modelName, "preview_straight");
}

}  // namespace

namespace {

// Back from the won cup the menu shows the career icon turning in its
// own inset, until the page leaves for the main page.
TEST_F(InsetTest, CupPageShowsTheCareerIconTurning) {
    MenuScreen* m = menu();
    gameManager.page = PAGE_CUP_WON;  // as the race leaves it after the cup
    gameManager.switchTo("Menu", 0);
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\win.cut"));
    ASSERT_EQ(m->insetOn, 1);
    ASSERT_NE(m->insetRenderer, nullptr);
    EXPECT_EQ(m->insetRenderer->viewLeft, 34);
    StaticModel* icon = m->iconModels[ICON_CAREER];
    EXPECT_EQ(m->insetModel, icon);
    EXPECT_EQ(icon->inScene, 1);
    EXPECT_EQ(m->currentItem, 3);
    const Mat3 turned = icon->orientation;
    ticks(1);
    EXPECT_NE(std::memcmp(&turned, &icon->orientation, sizeof turned), 0);
    EXPECT_NEAR(m->insetDistance, -0.4f, 0.01f);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "cup_page_icon", stored));
}

}  // namespace
