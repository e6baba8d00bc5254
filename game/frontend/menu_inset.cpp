// The menu's 3D inset: a small view beside the page's buttons showing the
// waving flag or an icon for the main page's item, the picked race's
// track, the picked ship or the career icon. The camera circles the model;
// the pen turns it, a fling keeps it spinning and it sways when idle. A
// pick flies the camera out, swaps the model far away and flies back in.
#include <cmath>
#include <cstdio>

#include "engine/foundation/resource_cache.h"
#include "engine/foundation/wrap.h"
#include "engine/frame/keys.h"
#include "engine/frame/layer.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene_view.h"
#include "engine/render3d/texture.h"
#include "game/core/game_manager.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/menu_screen.h"
#include "game/world/game_scene.h"
#include "game/world/ship.h"
#include "game/world/tube_track.h"

using namespace menu;

namespace {

constexpr uint32_t Z_INSET_BACKDROP = 0;
constexpr uint32_t Z_INSET_SCENE = 2000;
constexpr int32_t INSET_PITCH = 240;
constexpr int32_t INSET_FOV = 16;
constexpr int32_t ICON_DEPTH = 0xA0000;  // 10.0: the icons are only ever seen close
// The camera looks a little down on what it circles.
constexpr int32_t CAMERA_TILT = 227;
constexpr int32_t TILT_UP = 2560;  // the cogs are seen from below
// Angles run 4096 to the full turn, as the & 4095 lookups and the folding by 4096 show, so 1024 is
// ninety degrees.
constexpr int32_t QUARTER_TURN = 1024;
// Two full turns of sway phase. The tilt reads the sine at one and a half times the phase, so at
// 8192 it stands at 12288, three whole turns, and the turn has done two: both curves meet their
// start when the phase goes back to 0. A wrap at 4096 would make the tilt jump.
constexpr int32_t WOBBLE_WRAP = 8192;
// Distances are negative, measured back along the view axis, so a smaller number is farther away.
// A pick starts its flight out from here if the camera was nearer.
constexpr float PICK_DISTANCE = -1.3f;
// The demo ships are modelled at race size; the inset's camera stands
// about a unit off, so they are shown at this fraction of it.
constexpr float INSET_SHIP_SCALE = 0.07f;
// The pen drags the inset within this many pixels of its centre.
constexpr int32_t DRAG_CENTRE_X = 74, DRAG_CENTRE_Y = 136;
// The circle decides whether a press starts a drag. After that the moves count anywhere inside the
// view's rectangle.
constexpr double DRAG_RADIUS = 70.0;

// How one icon is loaded and set up. The turned icons get a quarter turn back about X, the scaled
// ones go through prepareModels at 0.9 in place of the plain radius computation, and x and y are
// small offsets: -1400 is about -0.02 of a unit.
struct IconSpec {
    const char* file;
    const char* texture;  // null: the model's own
    int32_t x, y;         // raw 16.16
    bool turned, scaled, doubleSided;
};

// In creation order, matching MenuIcon.
const IconSpec ICONS[MENU_ICON_COUNT] = {
    {"menu\\icontime2.g3d", "stop2.bmp", -1400, 0, true, true, false},
    {"menu\\icontime1.g3d", nullptr, -1400, 0, true, true, false},
    {"menu\\coins.g3d", "coin.bmp", -1400, 0, true, true, false},
    {"menu\\iconcareer.g3d", "szlap1.bmp", -2000, 0, true, true, true},
    {"menu\\iconcog2.g3d", nullptr, 8000, -1000, false, false, false},
    {"menu\\iconcog1.g3d", nullptr, -6000, 0, false, false, false},
    {"menu\\kerdojel.g3d", "kerdojel.bmp", -1400, 0, true, true, true},
    {"menu\\iconcredits.g3d", nullptr, -2000, 0, false, false, false},
    {"menu\\npa.g3d", "npa.bmp", -2000, 0, true, false, false},
};

// Eases a value toward 146 (63 parts old to one part target), wrapping as
// the original arithmetic does for values far out.
int32_t easeTo146(int32_t v) { return wrapAdd(wrapMul(63, v), 146) / 64; }

// Widens the name to the cache's 16-bit path, cut at 63 characters so that the terminator fits.
// Going through unsigned char keeps a byte above 127 from being sign-extended. Without a cache the
// result is null, which releaseTexture accepts.
Texture* loadTexture(const char* name) {
    char16_t path[64];
    int32_t n = 0;
    for (const char* c = name; *c && n < 63; ++c) path[n++] = static_cast<unsigned char>(*c);
    path[n] = 0;
    return textureCache ? static_cast<Texture*>(textureCache->getOrLoad(path, 0)) : nullptr;
}

// Takes the pointer by reference and clears it even when there is no cache, so releasing the same
// member twice does nothing the second time.
void releaseTexture(Texture*& t) {
    if (t && textureCache) textureCache->release(t);
    t = nullptr;
}

// Gives all three detail levels the same file, texture and depth, so the model looks the same
// whichever level is drawn.
void setAllLevels(StaticModel* m, const char* file, const char* texture) {
    m->setModels(file, texture, ICON_DEPTH, file, texture, ICON_DEPTH, file, texture, ICON_DEPTH);
}

}  // namespace

// --- Built on entering, freed on leaving

void MenuScreen::createInsetModels() {
    GameManager& g = gameManager;
    const int32_t fill = g.modelFillFlags | FILL_DEPTH_TEST;
    for (int32_t i = 0; i < MENU_ICON_COUNT; ++i) {
        const IconSpec& spec = ICONS[i];
        auto* m = new StaticModel;
        setAllLevels(m, spec.file, spec.texture);
        m->setOrientation(0, 0, 0, FIXED_ONE);
        // The cast wraps -1024 modulo 2^32, which is a multiple of 4096, so the low twelve bits
        // hold 3072, the same angle as a quarter turn back.
        if (spec.turned) rotateObjectX(m, static_cast<uint32_t>(-QUARTER_TURN));
        if (spec.scaled) m->prepareModels(0.9f);
        else m->computeRadius();
        m->setFill(fill);
        m->forcedLod = 0;
        m->userWords[0] = 2;
        m->doubleSided = spec.doubleSided ? 1 : 0;
        m->position = {spec.x, spec.y, 0};
        iconModels[i] = m;
    }
    // Linked after the loop because both halves of a pair must exist first. From here the parent
    // stands for both: addWithChild and removeWithChild bring the clock in and out with its hands,
    // and the large cog with the small one.
    iconModels[ICON_TIME]->child = iconModels[ICON_TIME_HANDS];
    iconModels[ICON_COG]->child = iconModels[ICON_COG_SMALL];

    // The waving is a flip-book: each frame is a model of its own, loaded now, and animate3DView
    // swaps one for the next in the scene.
    for (int32_t i = 0; i < MENU_FLAG_FRAMES; ++i) {
        char file[32];
        std::snprintf(file, sizeof file, "menu\\zaszlo%02d.g3d", static_cast<int>(i));
        auto* m = new StaticModel;
        setAllLevels(m, file, nullptr);
        m->setOrientation(0, 0, 0, FIXED_ONE);
        m->computeRadius();
        m->setFill(fill);
        m->forcedLod = 0;
        m->userWords[0] = 2;
        m->position = {0, 0, 0};
        flagModels[i] = m;
    }

    // Ships are numbered from 1 while the array starts at 0, so ship n lives in ships[n - 1]
    // everywhere in this class.
    for (int32_t n = 1; n <= SHIP_COUNT; ++n) {
        Ship* s = new Ship;
        s->load(n, 0, 1);
        s->prepareModel(INSET_SHIP_SCALE, 0);
        s->prepareModel(INSET_SHIP_SCALE, 1);
        s->computeRadius();
        s->position = {0, 0, 0};
        s->setOrientation(0, 0, 0, FIXED_ONE);
        s->setFill(fill);
        ships[n - 1] = s;
    }
    const int32_t ship = g.gameKind == GAME_CAREER ? g.careerShip : g.freeShip;
    g.currentShip = ship;
    // A ship number outside the range shows ship 1, while currentShip keeps the number it was
    // given.
    shownShipNumber = shipInRange(ship) ? ship : 1;
    shownShip = ships[shownShipNumber - 1];

    for (int32_t i = 0; i < PREVIEW_MATERIAL_COUNT; ++i) {
        char name[32];
        // Indices 0 to 7 give deep1 to deep8, index 8 gives deep0 and whatever follows gives red.
        if (i < 8) std::snprintf(name, sizeof name, "materials/deep%d.bmp", static_cast<int>(i + 1));
        else std::snprintf(name, sizeof name, "%s", i == 8 ? "materials/deep0.bmp" : "materials/red.bmp");
        previewMaterials[i] = loadTexture(name);
    }
    // The same name that index 7 gives above. It is asked for a second time because
    // freeInsetModels releases the two pointers separately, and each release needs its own load.
    lockedShipTexture = loadTexture("materials/deep8.bmp");
    for (TubeSegment*& n : previewNodes) n = nullptr;
    for (StaticModel*& p : previewPieces) p = nullptr;
    previewNodeCount = previewPieceCount = 0;
    previewRoot = previewAttach = nullptr;
    previewRace = -1;
}

void MenuScreen::freeInsetModels() {
    // The view goes first, while the models it still has to take out of the scene exist. The
    // textures go last, after the ships, since a ship's overrideTexture may point at the locked
    // one.
    stop3DView();
    freeTrackPreview();
    for (StaticModel*& m : iconModels) {
        delete m;
        m = nullptr;
    }
    for (StaticModel*& m : flagModels) {
        delete m;
        m = nullptr;
    }
    for (Ship*& s : ships) {
        delete s;
        s = nullptr;
    }
    // These two only borrow models from the arrays emptied above. Left set, they would point at
    // deleted objects, and animate3DView tests shownShip for null before using it.
    shownShip = nullptr;
    insetModel = nullptr;
    for (Texture*& t : previewMaterials) releaseTexture(t);
    releaseTexture(lockedShipTexture);
}

// --- The view

void MenuScreen::start3DView(int32_t x, int32_t y, int32_t w, int32_t h, float d) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    // A second start while the view is on is ignored, so the scene, renderer and views of a
    // running inset are not replaced without being freed.
    if (insetOn || !layer) return;
    insetOn = 1;

    insetScene = new GameScene;
    insetRenderer = new Renderer(static_cast<uint16_t>(y), static_cast<uint16_t>(y + h), static_cast<uint16_t>(x),
                                 static_cast<uint16_t>(x + w), INSET_PITCH, INSET_FOV);
    insetBackdrop = new BackdropView(insetScene, insetRenderer, 0);
    insetSceneView = new SceneView(insetScene, insetRenderer);
    insetScene->view = insetSceneView;
    layer->addObject(insetBackdrop, Z_INSET_BACKDROP);
    layer->addObject(insetSceneView, Z_INSET_SCENE);
    // The size is read back from the renderer, so both views cover exactly the rectangle it draws
    // into.
    const int32_t width = insetRenderer->viewRight - insetRenderer->viewLeft;
    const int32_t height = insetRenderer->viewBottom - insetRenderer->viewTop;
    insetBackdrop->setSizeSilently(width, height);
    insetSceneView->setSizeSilently(width, height);
    insetBackdrop->setPosition(insetRenderer->viewLeft, insetRenderer->viewTop);
    insetSceneView->setPosition(insetRenderer->viewLeft, insetRenderer->viewTop);

    insetRenderer->setCamera(Vec3{0, 0, FIXED_ONE}, Vec3{0, -FIXED_ONE, 0});
    insetRenderer->position = {0, 0, 0};
    insetScene->setRenderer(insetRenderer);
    insetDistance = d;

    // 0 means the pen holds the model, and easing, spin and sway stand still. Both other values
    // let it run: 1 at the start and after a real drag, 2 after a press that hardly moved.
    insetRelease = 1;
    insetTilt = insetTurn = insetTiltSpeed = 0;
    menuTicks = 0;
    insetTurnSpeed = 8;

    if (g.page == PAGE_RACES || g.page == PAGE_SHIPS || g.page == PAGE_FREE_RACE)
        g.currentShip = career ? g.careerShip : g.freeShip;
    if (shipInRange(shownShipNumber)) shownShip = ships[shownShipNumber - 1];
    if (shownShip) {
        shownShip->forcedLod = 0;
        shownShip->setFill(g.modelFillFlags | FILL_DEPTH_TEST);
    }

    if (g.page == PAGE_CUP_WON) {
        insetModel = iconModels[ICON_CAREER];
        if (insetModel) insetScene->addWithChild(insetModel);
        currentItem = 3;
    } else if (g.page == PAGE_MAIN) {
        const int32_t item = g.mainMenuItem;
        // In the order of the main page's items, 1 to 6. The flag enters at the frame where the
        // waving last stopped.
        StaticModel* const models[6] = {flagModels[insetFlagIndex % MENU_FLAG_FRAMES], iconModels[ICON_TIME],
                                        iconModels[ICON_COINS], iconModels[ICON_CAREER], iconModels[ICON_QUESTION],
                                        iconModels[ICON_COG]};
        if (item >= 1 && item <= 6) {
            insetModel = models[item - 1];
            if (insetModel) insetScene->addWithChild(insetModel);
            currentItem = item - 1;
        }
    } else if (g.page == PAGE_RACES) {
        // Sets the track and the texts but not the model: initInset puts the preview's nodes into
        // the scene after this returns.
        pickTrackNoPreview(career ? profile.careerRaceRow : profile.freeRaceRow);
    } else if (g.page == PAGE_SHIPS) {
        int32_t r;
        if (career) {
            r = profile.careerShipRow;
            g.careerShip = g.currentShip = r;
        } else {
            r = profile.freeShipRow;
            g.currentShip = g.freeShip = r;
        }
        pickShip(r);
    }
}

void MenuScreen::stop3DView() {
    GameManager& g = gameManager;
    // Cleared even when no view is on, so a pick still waiting for its flight out is dropped and
    // does not fire in the next view.
    selectedRow = 0;
    if (!insetOn) return;
    insetOn = 0;
    if (g.page == PAGE_CUP_WON || g.page == PAGE_MAIN) {
        if (insetModel) insetScene->removeWithChild(insetModel);
    } else if (g.page == PAGE_SHIPS) {
        if (shownShip) insetScene->removeWithChild(shownShip);
    } else if (g.page == PAGE_RACES) {
        if (previewRoot) hidePreviewNodes(previewRoot);
    }
    // The page number may already have moved on when the view ends (an
    // event that changes the page can come first): whatever is still in
    // the scene leaves it too, or it would stay marked as in a scene that
    // is gone and never show again.
    for (StaticModel* m : flagModels)
        if (m) insetScene->remove(m);
    for (StaticModel* m : iconModels)
        if (m) insetScene->remove(m);
    for (Ship* s : ships)
        if (s) insetScene->remove(s);
    for (int32_t i = 0; i < previewNodeCount; ++i) {
        TubeSegment* n = previewNodes[i];
        if (n && n->model && n->model->inScene) {
            n->hide();
            insetScene->remove(n->model);
        }
    }
    if (layer) {
        // The views were built on the scene and the renderer, so they leave the layer before
        // either of those is deleted.
        layer->removeObject(insetBackdrop);
        layer->removeObject(insetSceneView);
    }
    insetBackdrop = nullptr;
    insetSceneView = nullptr;
    delete insetRenderer;
    insetRenderer = nullptr;
    delete insetScene;
    insetScene = nullptr;
}

void MenuScreen::initInset() {
    start3DView(2, 50, 162, 172, INSET_FAR);
    // Has to follow start3DView, which creates the scene the nodes go into. The camera takes up
    // the position saved by the last tick on the race page until the next tick computes a new one.
    if (gameManager.page == PAGE_RACES && previewRoot && insetRenderer) {
        showPreviewNodes(previewRoot);
        insetRenderer->position = previewCamera;
    }
}

void MenuScreen::initTrackInset() {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    g.currentTrack = g.gameKind == GAME_CAREER ? profile.careerTrack : profile.freeTrack;
    // An existing preview is kept. Picking another track rebuilds it through pickTrack.
    if (!previewRoot) buildTrackPreview(0.001f);
}

// --- One tick

void MenuScreen::animate3DView() {
    // A tick eases the angles, turns the models, builds the camera's rotation, then moves the
    // distance and places the camera. A pick made in the distance step changes the angles after
    // the rotation was built, so they show from the next tick on, with the camera still at its
    // farthest.
    if (!insetOn || !insetScene || !insetRenderer) return;
    GameManager& g = gameManager;
    const int32_t page = g.page;
    const bool onMain = page == PAGE_MAIN, onRaces = page == PAGE_RACES, onShips = page == PAGE_SHIPS;
    const bool onCup = page == PAGE_CUP_WON;
    const bool known = onMain || onRaces || onShips || onCup;
    StaticModel* cog = iconModels[ICON_COG];
    StaticModel* cogSmall = iconModels[ICON_COG_SMALL];

    ++menuTicks;
    // The tilt is first folded into half a turn either way, so that it eases back the short way
    // round and does not unwind every turn a fling has made.
    if (insetRelease != 0) {
        while (insetTilt > 2048) insetTilt -= 4096;
        while (insetTilt < -2048) insetTilt += 4096;
        if (onRaces || onShips || onCup || (onMain && currentItem == 0)) {
            // In whole numbers the easing settles on 146 when it comes from above but stops at 83
            // when it comes from below, as (63 * 83 + 146) / 64 is 83 again.
            insetTilt = easeTo146(insetTilt);
            // The flag comes in a quarter turn aside and swings to the front: 1024, 960, 900 and
            // so on. The division truncates, so the turn does reach 0.
            if (onMain) insetTurn = wrapMul(15, insetTurn) / 16;
        } else if (onMain && currentItem == 5) {
            insetTilt = TILT_UP;
            insetTurn = easeTo146(insetTurn);
        } else if (onMain) {
            insetTilt = wrapMul(15, insetTilt) / 16;
        } else {
            insetTilt = TILT_UP;
            insetTurn = currentItem == 5 ? easeTo146(insetTurn) : 0;
        }
        // A fling slows by about a 128th each tick and ends in a steady drift of -8, which this
        // formula maps onto itself. A positive speed falls to 8, then 7, and is then put at -8, so
        // the model ends up drifting the same way whichever way it was flung.
        insetTurnSpeed = wrapSub(wrapMul(127, insetTurnSpeed), 8) / 128;
        if (insetTurnSpeed > -8 && insetTurnSpeed < 8) insetTurnSpeed = -8;
        // Truncation takes at least one unit off each tick, so the tilt speed dies out completely.
        insetTiltSpeed = wrapMul(127, insetTiltSpeed) / 128;
    }

    insetScene->update();

    if (shownShip) {
        Ship& s = *shownShip;
        Mat3 m, q, qa, qb, qc, qab;
        yawPitchRoll(m, s.yaw, s.pitch, s.roll);
        // Set afresh each tick, one and a half units long, before being turned by the ship's
        // angles. Turning the old vector again would add the rotations up.
        s.forwardVector = {0, 0, FIXED_ONE * 3 / 2};
        rotateVec(s.forwardVector, m);
        // Turning by 341 about Z, 113 about Y and back by 341 about Z amounts to one turn of about
        // ten degrees around an axis leaning thirty degrees from Y. It gives the ship a fixed
        // slant on top of its own yaw, pitch and roll.
        rotZ(qa, 341);
        rotY(qb, 113);
        rotZ(qc, static_cast<uint32_t>(-341));
        matMul(qab, qa, qb);
        matMul(q, qab, qc);
        matMul(s.orientation, q, m);
    }

    // Advances the idle sway by one step. The tilt runs half as fast again as the turn, so the
    // model wanders and does not rock along one line. The arguments are right shifts: a larger one
    // gives a smaller sway.
    auto sway = [this](int32_t s1, int32_t s2) {
        insetWobblePhase += 32;
        if (insetWobblePhase >= WOBBLE_WRAP) insetWobblePhase = 0;
        insetWobbleTilt = sineTable[(3 * insetWobblePhase / 2) & 4095] >> s1;
        insetWobbleTurn = sineTable[(insetWobblePhase - 2048) & 4095] >> s2;
    };
    auto spinCogs = [&] {
        // The two wheels turn opposite ways at the same rate, one full turn in 128 ticks.
        if (cog) rotateObjectY(cog, static_cast<uint32_t>(-32));
        if (cogSmall) rotateObjectY(cogSmall, 32);
    };
    if (insetRelease != 0) {
        if (onCup) {
            // Added on top of the step below that all three pages share, so on this page the tilt
            // moves by four times its speed.
            insetTilt = wrapAdd(insetTilt, wrapMul(3, insetTiltSpeed));
            if (iconModels[ICON_CAREER]) rotateObjectZ(iconModels[ICON_CAREER], static_cast<uint32_t>(3 * insetTurnSpeed));
        }
        if (onCup || onRaces || onShips) {
            insetTilt = wrapAdd(insetTilt, insetTiltSpeed);
            insetTurn = wrapAdd(insetTurn, insetTurnSpeed);
            sway(25, 25);
        } else if (currentItem == 5) {
            sway(25, 25);
            spinCogs();
        } else if ((onMain && currentItem == 0) || !known) {
            // The flag's sway is four times as wide as the usual 25, but moves on only at every
            // fourth flag frame.
            if ((insetFlagIndex & 3) == 0) sway(23, 23);
        } else {
            insetTilt = wrapAdd(insetTilt, wrapMul(3, insetTiltSpeed));
            const uint32_t spin = static_cast<uint32_t>(wrapMul(3, insetTurnSpeed));
            if (iconModels[ICON_COINS]) rotateObjectZ(iconModels[ICON_COINS], spin);
            if (iconModels[ICON_CAREER]) rotateObjectZ(iconModels[ICON_CAREER], spin);
            // The clock and the question mark are not spun like the coins and the career icon.
            // They swing from side to side sixteen times as wide instead.
            sway(25, currentItem == 1 || currentItem == 4 ? 21 : 25);
        }
    }

    // The settings cog stands in for the track or ship. This lies outside the test for the pen, so
    // the cog keeps turning and its tilt stays fixed even while it is held.
    if ((onRaces || onShips) && cog && cog->inScene) {
        spinCogs();
        insetTilt = TILT_UP;
        insetTurn = easeTo146(insetTurn);
    }

    Mat3 c;
    // The camera leans with half of the ship's roll.
    yawPitchRoll(c, wrapAdd(insetTurn, insetWobbleTurn), wrapAdd(wrapAdd(insetTilt, insetWobbleTilt), CAMERA_TILT),
                 shownShip ? shownShip->roll / 2 : 0);

    // A pick is only noted in selectedRow. The camera flies out until it reaches INSET_FAR, the
    // handler swaps the model there and clears selectedRow, and the next tick starts the flight
    // back in.
    if (selectedRow != 0) {
        if (insetDistance <= INSET_FAR) {
            insetDistance = INSET_FAR;
            if (onMain) selectMainItem(selectedRow);
            else if (onRaces) pickTrack(selectedRow);
            else if (onShips) pickShip(selectedRow);
        }
        // Each tick takes the camera 1.6 times as far. From -0.5 the first step gives -0.8, which
        // the next line pushes on to -1.3, and the one after gives -2.08.
        if (insetDistance > INSET_FAR) insetDistance = static_cast<float>(static_cast<double>(insetDistance) * 1.6);
        if (insetDistance > PICK_DISTANCE) insetDistance = PICK_DISTANCE;
    } else {
        float rest = -1.3f;
        const bool noFocus = focus < 0;
        // How far off the camera rests depends on what is shown. On the race and ship pages it
        // also rests nearer when nothing has the focus or the settings cog is up, which is item
        // -2.
        if (onCup) rest = -0.4f;
        else if (onMain) rest = currentItem == 0 || currentItem == 5 || currentItem == 6 ? -0.5f : -0.4f;
        else if (onRaces) rest = noFocus || currentItem == -2 ? -0.5f : -0.6f;
        else if (onShips) rest = noFocus || currentItem == -2 || currentItem == 6 ? -0.5f : -1.1f;
        const float gap = insetDistance - rest;
        // Keeps seven tenths of the gap each tick, so a gap of 1.0 goes to 0.7 and then 0.49: fast
        // at first, then gentle. A camera nearer than the rest distance is set straight to it
        // below.
        insetDistance = static_cast<float>(static_cast<double>(rest) + static_cast<double>(gap) * 0.7);
        if (insetDistance < INSET_FAR) insetDistance = INSET_FAR;
        if (insetDistance > rest) insetDistance = rest;
    }

    // The distance becomes a 16.16 offset along Z. Turned by the camera's rotation and added to
    // the target, it puts the camera on a sphere around the model, facing it.
    Vec3 offset{0, 0, static_cast<int32_t>(static_cast<double>(insetDistance) * 65536.0)};
    rotateVec(offset, c);
    Vec3L target{0, 0, 0};
    if (onRaces) target = previewCentre;
    else if (onCup && iconModels[ICON_CAREER]) target = iconModels[ICON_CAREER]->position;
    else if (shownShip) target = shownShip->position;
    target.add(offset);
    insetRenderer->position = target;
    // Kept for initInset, which puts a reopened race view back at this spot.
    if (onRaces) previewCamera = target;
    // The transpose of a rotation is its inverse, so this turns world directions into the
    // camera's.
    matTranspose(insetRenderer->cameraMatrix, c);

    if (onMain) {
        if (currentItem != 0) {
            ++insetFlagIndex;
        } else {
            // The old frame must leave the scene before insetModel moves on, or nothing would
            // remember to take it out and two frames would show at once.
            if (insetModel) insetScene->removeWithChild(insetModel);
            ++insetFlagIndex;
            if (insetFlagIndex >= MENU_FLAG_FRAMES) insetFlagIndex = 0;
            insetModel = flagModels[insetFlagIndex];
            if (insetModel) insetScene->addWithChild(insetModel);
        }
    }
    if (insetFlagIndex >= MENU_FLAG_FRAMES) insetFlagIndex = 0;
    if (onRaces && previewRoot) shadePreviewNodes(previewRoot);
}

// --- Picks

void MenuScreen::selectMainItem(int32_t item) {
    GameManager& g = gameManager;
    if (insetModel && insetScene) insetScene->removeWithChild(insetModel);
    // Items count from 1 and currentItem from 0: the flag is 0, the cog is 5, and the settings
    // button's cog, item 7, is 6.
    currentItem = item - 1;
    selectedRow = 0;
    StaticModel* model = nullptr;
    switch (item) {
        case 1:
            model = flagModels[insetFlagIndex % MENU_FLAG_FRAMES];
            // The starting angles are set off on purpose, and animate3DView eases them back, so
            // the new model swings into place while the camera flies in.
            insetTurn = QUARTER_TURN;
            insetTilt = -512;
            g.gameKind = GAME_PRACTICE;
            break;
        case 2:
            model = iconModels[ICON_TIME];
            insetTurn = 0;
            insetTilt = QUARTER_TURN;
            g.gameKind = GAME_TIME_TRIAL;
            break;
        case 3:
            model = iconModels[ICON_COINS];
            insetTilt = QUARTER_TURN;
            g.gameKind = GAME_CAREER;
            break;
        case 4:
            model = iconModels[ICON_CAREER];
            insetTilt = QUARTER_TURN;
            break;
        case 5:
            model = iconModels[ICON_QUESTION];
            insetTurn = 0;
            break;
        case 6:
            model = iconModels[ICON_COG];
            insetTilt = 0;
            break;
        case 7:
            model = iconModels[ICON_COG];
            insetTurn = -QUARTER_TURN;
            break;
        default: break;
    }
    // Item 7 is left out because start3DView has a model for items 1 to 6 only.
    if (item >= 1 && item <= 6) g.mainMenuItem = item;
    insetModel = model;
    if (insetModel && insetScene) insetScene->addWithChild(insetModel);
}

void MenuScreen::pickTrackNoPreview(int32_t row) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    // Another row, such as -1 for the settings button, leaves the track alone but still refreshes
    // the texts and ends the pick, with currentItem at -2.
    if (row >= 1 && row <= MENU_CAREER_ROWS) {
        if (g.gameKind == GAME_CAREER) {
            g.careerTrack = g.currentTrack = careerRaceList[row - 1];
            profile.careerRaceRow = row;
        } else {
            // Free races are numbered straight through the pages: with listOffset at 6, row 2 is
            // track 8. The career takes its track from careerRaceList instead.
            g.freeTrack = g.currentTrack = listOffset + row;
            profile.freeRaceRow = row;
        }
    }
    // Must come after the track is set, since the texts are read from careerTrack or freeTrack.
    showRaceInfo();
    selectedRow = 0;
    currentItem = row - 1;
    insetFlagIndex = 0;
}

void MenuScreen::pickTrack(int32_t row) {
    pickTrackNoPreview(row);
    buildTrackPreview(0.001f);
    if (previewRoot) showPreviewNodes(previewRoot);
}

void MenuScreen::showRaceInfo() {
    GameManager& g = gameManager;
    showEntryAndPrize();
    // Tracks count from 1 and the descriptions from 0.
    describeItem((g.gameKind == GAME_CAREER ? g.careerTrack : g.freeTrack) - 1);
    showGhostButton();
}

void MenuScreen::pickShip(int32_t row) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    StaticModel* cog = iconModels[ICON_COG];
    // The settings row: the cog takes the ship's place, but shownShipNumber stays, so the same
    // ship can be brought back afterwards.
    if (row == -1) {
        if (insetScene) {
            if (shownShip) insetScene->removeWithChild(shownShip);
            if (cog) {
                // Taken out first if it is already there, so that it is not added twice.
                if (cog->inScene) insetScene->removeWithChild(cog);
                insetScene->addWithChild(cog);
            }
        }
        currentItem = -2;
        insetTurn = -QUARTER_TURN;
        selectedRow = 0;
        insetFlagIndex = 0;
        startScript("ENDSHIPDATA");
        return;
    }
    currentItem = row - 1;
    selectedRow = 0;
    insetTilt = 0;
    insetFlagIndex = 0;
    if (!shipInRange(row) || !insetScene) return;
    // The ship already on show needs no swap. After the settings cog the number still matches but
    // the ship is out of the scene, so it goes on and is added again.
    if (row == shownShipNumber && shownShip && shownShip->inScene) return;
    if (cog && cog->inScene) {
        // The ship's data is brought back in only if its sliders are not on the page already.
        if (!findObject("SLIDERSPEED")) startScript("STARTSHIPDATA");
        insetScene->removeWithChild(cog);
    }
    if (shownShip) insetScene->removeWithChild(shownShip);
    shownShipNumber = row;
    if (career) {
        g.careerShip = g.currentShip = row;
        profile.careerShipRow = row;
    } else {
        g.currentShip = g.freeShip = row;
        profile.freeShipRow = row;
    }
    shownShip = ships[row - 1];
    if (!shownShip) return;
    // In the career the money must cover entry fee and rent together: with a fee of 200 and a rent
    // of 300, 500 is just enough. Elsewhere the ship has to be owned. A ship that may not be taken
    // is still shown, in the locked texture.
    const bool mayTake = career ? profile.money >= entryFee(g.currentTrack) + shipRent(row) : profile.shipOwned[row] != 0;
    shownShip->overrideTexture = mayTake ? nullptr : lockedShipTexture;
    shownShip->setFill(g.modelFillFlags | FILL_DEPTH_TEST);
    insetScene->addWithChild(shownShip);
    shownShip->position = {0, 0, 0};
    shownShip->setOrientation(0, 0, 0, FIXED_ONE);
    shownShip->upVector = {0, FIXED_ONE, 0};
    shownShip->forwardVector = {0, 0, FIXED_ONE};
    shownShip->pitch = shownShip->yaw = shownShip->roll = 0;
    shownShip->forcedLod = 0;
    insetDistance = INSET_FAR;
    // Moves the sway on, so each newly picked ship starts at another point of it. The sum may pass
    // the wrap limit; the next sway step sets it back to 0.
    insetWobblePhase += 877;
    selectedRow = 0;
    showShipSliders();
}

// The free-race and purchase pages step through the ships. The one stepped
// to is the menu's own ship of that number, loaded on entering from the
// same file with the same arguments: it is set back to how a fresh load
// leaves it instead of being read again.
void MenuScreen::replaceShownShip(int32_t step) {
    GameManager& g = gameManager;
    if (shownShip && insetScene) insetScene->removeWithChild(shownShip);
    // Only the sign of step counts: above 0 goes one ship on, the rest one back. The ends join, so
    // the ship after the last is 1 and the one before 1 is the last.
    int32_t n = shipInRange(shownShipNumber) ? shownShipNumber + (step > 0 ? 1 : -1) : 1;
    if (n > SHIP_COUNT) n = 1;
    if (n < 1) n = SHIP_COUNT;
    shownShipNumber = n;
    Ship* ship = ships[n - 1];
    shownShip = ship;
    // Close at once: stepping through the ships has no flight in.
    insetDistance = -0.5f;
    if (!ship) return;
    if (ship->inScene && insetScene) insetScene->removeWithChild(ship);
    // The ship list may have drawn it as locked or at a fixed detail.
    ship->overrideTexture = nullptr;
    ship->forcedLod = -1;
    ship->setFill(g.modelFillFlags | FILL_DEPTH_TEST);
    if (insetScene) insetScene->addWithChild(ship);
    ship->position = {0, 0, 0};
    ship->setOrientation(0, 0, 0, FIXED_ONE);
    ship->forwardVector = {0, 0, FIXED_ONE};
    ship->upVector = {0, FIXED_ONE, 0};
    ship->pitch = ship->yaw = ship->roll = 0;
}

// --- The pen

bool MenuScreen::onInsetPointer(int32_t kind, int32_t x, int32_t y) {
    const int32_t page = gameManager.page;
    if (kind == INPUT_POINTER_DOWN) {
        const double dx = x - DRAG_CENTRE_X, dy = y - DRAG_CENTRE_Y;
        // A press is refused outside the race and ship pages, without a view, or from 70 pixels
        // off the centre on; false leaves it to the caller.
        if ((page != PAGE_RACES && page != PAGE_SHIPS) || !insetRenderer || std::sqrt(dx * dx + dy * dy) >= DRAG_RADIUS)
            return false;
        insetDragging = 1;
        insetTilt = wrapAdd(insetTilt, insetWobbleTilt);
        insetTurn = wrapAdd(insetTurn, insetWobbleTurn);
        insetRelease = 0;
        insetWobblePhase = 0;
        penDownX = penLastX = x;
        penDownY = penLastY = y;
        // The angles and tick at the press are what the release measures the fling against.
        insetTiltAtPress = insetTilt;
        insetTurnAtPress = insetTurn;
        pressTick = menuTicks;
        return true;
    }
    if (kind == INPUT_POINTER_MOVE) {
        const Renderer* r = insetRenderer;
        if (r && x >= r->viewLeft && x <= r->viewRight && y >= r->viewTop && y <= r->viewBottom && insetRelease == 0 &&
            insetDragging == 1) {
            // 16 units to a pixel, so 256 pixels make a full turn.
            insetTurn = wrapAdd(insetTurn, wrapMul(16, x - penLastX));
            insetTilt = wrapAdd(insetTilt, wrapMul(16, y - penLastY));
            insetWobblePhase = insetWobbleTilt = insetWobbleTurn = 0;
            penLastX = x;
            penLastY = y;
        }
        return true;
    }
    if (kind == INPUT_POINTER_UP && insetDragging == 1) {
        insetDragging = 0;
        insetTilt = wrapAdd(insetTilt, insetWobbleTilt);
        insetTurn = wrapAdd(insetTurn, insetWobbleTurn);
        insetWobblePhase = 0;
        const int32_t mx = penLastX - penDownX, my = penLastY - penDownY;
        // Less than five pixels on both axes counts as a tap and not a drag.
        insetRelease = mx > -5 && mx < 5 && my > -5 && my < 5 ? 2 : 1;
        const int32_t t = wrapSub(menuTicks, pressTick);
        // A press and release within one tick has no duration to divide by, so the speeds stay as
        // they were.
        if (t != 0) {
            // In 64 bits: the one quotient that leaves 32 bits wraps.
            insetTiltSpeed = static_cast<int32_t>(static_cast<int64_t>(wrapSub(insetTilt, insetTiltAtPress)) / t);
            // The fling is the average speed of the whole drag: 40 pixels to the right in 10 ticks
            // is 640 units, or 64 a tick, which animate3DView then lets run down.
            insetTurnSpeed = static_cast<int32_t>(static_cast<int64_t>(wrapSub(insetTurn, insetTurnAtPress)) / t);
        }
        return true;
    }
    return false;
}
