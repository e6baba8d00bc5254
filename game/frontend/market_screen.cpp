/*
 * Runs the ship showroom: a 3D view of one ship on a stand, text labels beside it and a menu page
 * whose commands change both. enter builds all of it, and leave takes it down so that the next
 * enter starts afresh. Pen and key input ends in runCommand or sets the held direction and zoom
 * that update reads on each step. update moves the camera and carries out browsing by key. The
 * shown ship belongs to this screen's scene, while the owned ship lives in the game manager and
 * outlasts leave.
 */
#include "game/frontend/market_screen.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "engine/frame/keys.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/menu/menu_event.h"
#include "engine/menu/menu_page_set.h"
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene.h"
#include "engine/render3d/scene_view.h"
#include "game/core/game_manager.h"
#include "game/world/game_object.h"
#include "game/world/ship.h"
#include "platform/os.h"

namespace {

constexpr int32_t VIEW_SIZE = 240;
constexpr uint32_t Z_BACKDROP = 100;
constexpr uint32_t Z_SCENE = 200;
constexpr uint32_t Z_INFO = 1500;
constexpr uint32_t Z_PAGE = 6000;
// Sprite z inside the info view.
constexpr uint32_t Z_PANEL = 0;
constexpr uint32_t Z_NOISE = 300;
constexpr uint32_t Z_TITLE = 1000;
constexpr uint32_t Z_LABEL = 2000;
constexpr uint32_t Z_FIRST_LABEL = 5000;
constexpr uint32_t LABEL_COLOUR = 0x80FFFF;
constexpr uint32_t TITLE_COLOUR = 0x0000FF;
constexpr uint32_t NOISE_ALPHA = 10;
constexpr int32_t FIELD_OF_VIEW = 16;
constexpr int32_t STAND_DEPTH = 10 * FIXED_ONE;
// The camera looks a little down on the stand.
constexpr int32_t CAMERA_TILT = 227;
constexpr int32_t ORBIT_WRAP = 8192;
constexpr int32_t ROLL_LIMIT = 768;
// The ships' menu models are made to be seen from several units away; the
// showroom camera settles about one unit from the stand, so the shown ship
// is drawn at this fraction of its loaded size.
constexpr float SHOWROOM_SHIP_SCALE = 0.1f;

// Copies bytes as 16-bit units and cuts the text at size - 1 to leave room for the NUL. The
// unsigned cast stops bytes above 127 from being sign-extended.
void widen(char16_t* out, size_t size, const char* text) {
    size_t i = 0;
    for (; i + 1 < size && text[i]; ++i) out[i] = static_cast<unsigned char>(text[i]);
    out[i] = 0;
}

// A Mat3 applied to (0, 0, z).
Vec3 alongZ(const Mat3& m, int32_t z) {
    Vec3 v{0, 0, z};
    rotateVec(v, m);
    return v;
}

// The angles are cleared along with the orientation, because update rebuilds the shown ship's
// orientation from them on every step.
void placeAtStand(Ship* ship) {
    ship->position = {0, 0, 0};
    ship->setOrientation(0, 0, 0, FIXED_ONE);
    ship->pitch = ship->yaw = ship->roll = 0;
}

// Half the price is the trade-in value, rounded toward zero: 999 gives 499. Without a ship it is
// 0.
int32_t halfPrice(const Ship* ship) { return ship ? ship->price / 2 : 0; }

// Sums of money are formed in 64 bits and cut back to the int32 range here, so a sale near the
// limit saturates instead of overflowing.
int32_t clampMoney(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

}  // namespace

MarketScreen::MarketScreen(Display* display, const char* name) : Screen(display, name) {}

// Works both after leave, when the pointers freed here are already null, and without it.
MarketScreen::~MarketScreen() {
    delete pages;
    freeShowroom();
    delete gameManager.showroomShip;
    gameManager.showroomShip = nullptr;
}

// The caller owns the returned ship.
Ship* MarketScreen::loadShip(int32_t n) {
    Ship* ship = new Ship;
    ship->load(n, 0, 1);
    placeAtStand(ship);
    return ship;
}

void MarketScreen::enter(int32_t argument) {
    enterArgument = argument;
    updatePeriod = MARKET_PERIOD;
    renderPeriod = MARKET_PERIOD;
    layer = addLayer(0, 0, VIEW_SIZE, 320, 0);

    infoView = new SpriteView;
    layer->addObject(infoView, Z_INFO);
    infoView->createSprite(u"gamescreen\\menu2.spr", 0, VIEW_SIZE, Z_PANEL, 0, 0, 0);

    infoFont = new Font;
    infoFont->load(u"11pt_tahoma");
    titleSprite = infoFont->renderText(u"3dscreen", TEXT_NO_WRAP, 1, TITLE_COLOUR, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT,
                                       -1, 0);
    infoView->addSprite(titleSprite, -100, 20, Z_TITLE, 0, 0, 0);
    // These first labels hold only the captions; showShipInfo further down replaces each with a
    // caption and a value. The fields must be null on entry, or setLabel would try to remove a
    // sprite of an earlier view.
    setLabel(nameLabel, "NAME: ", 20, 10, Z_FIRST_LABEL);
    setLabel(speedLabel, "SPEED: ", 20, 25, Z_FIRST_LABEL);
    setLabel(accelerationLabel, "ACCELERATION: ", 20, 40, Z_FIRST_LABEL);
    setLabel(rotationLabel, "ROTATION: ", 20, 55, Z_FIRST_LABEL);
    setLabel(priceLabel, "PRICE: ", 20, 70, Z_FIRST_LABEL);
    setLabel(shipLabel, "Ship: ", 20, 250, Z_FIRST_LABEL);
    setLabel(moneyLabel, "Money: ", 20, 265, Z_FIRST_LABEL);
    setLabel(yearLabel, "Year: ", 20, 280, Z_FIRST_LABEL);
    setLabel(seasonLabel, "Season: ", 20, 295, Z_FIRST_LABEL);

    noiseSprite = infoView->createSprite(u"sprites\\knotrace.spr", 0, 0, Z_NOISE, 0, 0, 0);
    noiseSprite->setAlpha(NOISE_ALPHA);

    // Scene and renderer come first because both views are built on the same pair: the backdrop at
    // z 100 and the scene over it at z 200.
    scene = new Scene;
    renderer = new Renderer(0, VIEW_SIZE, 0, VIEW_SIZE, VIEW_SIZE, FIELD_OF_VIEW);
    backdropView = new BackdropView(scene, renderer, 1);
    layer->addObject(backdropView, Z_BACKDROP);
    sceneView = new SceneView(scene, renderer);
    layer->addObject(sceneView, Z_SCENE);
    scene->view = sceneView;
    backdropView->setSizeSilently(VIEW_SIZE, VIEW_SIZE);
    sceneView->setSizeSilently(VIEW_SIZE, VIEW_SIZE);
    backdropView->setPosition(0, 0);
    sceneView->setPosition(0, 0);
    enterYear = 1950;
    cameraForward = {0, 0, FIXED_ONE};
    cameraUp = {0, -FIXED_ONE, 0};
    renderer->setCamera(cameraForward, cameraUp);
    renderer->position = {0, 0, 0};
    scene->setRenderer(renderer);
    cameraPitch = cameraYaw = 0;
    autoOrbit = 1;
    // Distances are negative, measured along the camera's axis from the ship; update moves this
    // value toward -1.
    cameraDistance = MARKET_START_DISTANCE;
    heldDirection = zoomKey = 0;

    selectModel = new StaticModel;
    selectModel->setModels("select.g3d", nullptr, STAND_DEPTH, "select.g3d", nullptr, STAND_DEPTH, "select.g3d",
                           nullptr, STAND_DEPTH);
    selectModel->computeRadius();
    scene->add(selectModel);
    selectModel->position = {0, 0, 0};
    selectModel->setOrientation(0, 0, 0, FIXED_ONE);
    selectModel->forcedLod = 0;

    // showShip removes and deletes whatever this points at, so it must be null before the first
    // call.
    shownShip = nullptr;
    showShip(1);

    // Needs the info view and a shown ship, and would return without doing anything if called
    // before showShip.
    showShipInfo();

    pageView = new SpriteView;
    layer->addObject(pageView, Z_PAGE);
    pages = new MenuPageSet(pageView);
    pages->load(u"gamescreen\\market.def");
    pages->enter();
    pages->draw();
}

// n must be a valid ship number, since it is not checked here; the browsing commands wrap it
// first.
void MarketScreen::showShip(int32_t n) {
    if (shownShip) {
        // The ship leaves the scene before it is deleted, so the scene never keeps a pointer to
        // freed memory.
        scene->remove(shownShip);
        delete shownShip;
    }
    shownIndex = n;
    shownShip = loadShip(n);
    shownShip->prepareModel(SHOWROOM_SHIP_SCALE, 0);
    shownShip->prepareModel(SHOWROOM_SHIP_SCALE, 1);
    // Computed after both prepareModel calls, which apply the showroom scale.
    shownShip->computeRadius();
    shownShip->forcedLod = 0;
    scene->add(shownShip);
}

// A label is never edited in place: the old sprite is removed and a new one rendered. Text beyond
// 127 characters is cut.
void MarketScreen::setLabel(Sprite*& field, const char* text, int32_t x, int32_t y, uint32_t z) {
    if (field) infoView->removeSprite(field);
    char16_t wide[128];
    widen(wide, sizeof wide / sizeof wide[0], text);
    field = infoFont->renderText(wide, TEXT_NO_WRAP, 1, LABEL_COLOUR, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
    infoView->addSprite(field, x, y, z, 0, 0, 0);
}

// Called after each change of ship, money or ownership made by this screen. The upper labels
// describe the ship on the stand, the ship label the one owned.
void MarketScreen::showShipInfo() {
    if (!infoView || !shownShip) return;
    const GameManager& g = gameManager;
    const Ship& s = *shownShip;
    char text[96];
    std::snprintf(text, sizeof text, "NAME: %s", s.name);
    setLabel(nameLabel, text, 20, 10, Z_LABEL);
    std::snprintf(text, sizeof text, "SPEED: %d", saturatingInt(s.maxSpeed * 90.0));
    setLabel(speedLabel, text, 20, 25, Z_LABEL);
    std::snprintf(text, sizeof text, "ACCELERATION: %d", saturatingInt(s.acceleration * 1000.0));
    setLabel(accelerationLabel, text, 20, 40, Z_LABEL);
    std::snprintf(text, sizeof text, "ROTATION: %d", s.pitchStep);
    setLabel(rotationLabel, text, 20, 55, Z_LABEL);
    std::snprintf(text, sizeof text, "PRICE: %d", s.price);
    setLabel(priceLabel, text, 20, 70, Z_LABEL);
    // No showroom ship yet counts as none owned.
    std::snprintf(text, sizeof text, "SHIP: %s", g.showroomShip ? g.showroomShip->name : "");
    setLabel(shipLabel, text, 20, 250, Z_LABEL);
    std::snprintf(text, sizeof text, "MONEY: %d", g.money);
    setLabel(moneyLabel, text, 20, 265, Z_LABEL);
    std::snprintf(text, sizeof text, "YEAR: %d", g.year);
    setLabel(yearLabel, text, 20, 280, Z_LABEL);
    // The season is stored counting from 0 and shown from 1.
    std::snprintf(text, sizeof text, "SEASON: %d", g.season + 1);
    setLabel(seasonLabel, text, 20, 295, Z_LABEL);
}

void MarketScreen::setOwnedShip(int32_t n) {
    GameManager& g = gameManager;
    delete g.showroomShip;
    // Ship 0 loads nothing: a bare ship without a name or price.
    Ship* ship = loadShip(n);
    ship->offsetA.x = 1;
    g.showroomShip = ship;
    // Storing 0 here is what makes "*SELL" see that no ship is owned.
    g.currentShip = n;
}

void MarketScreen::runCommand(const char16_t* command) {
    if (!command) return;
    const std::u16string_view c(command);
    GameManager& g = gameManager;
    if (c == u"*EXIT") {
        g.switchTo("Menu", 0);
    } else if (c == u"*BUY") {
        // Buying the ship already owned would only trade it in at half price.
        if (g.showroomShip && g.showroomShip->model == shownIndex) return;
        // The owned ship is traded in at half price as part of the purchase. With 1000 in money,
        // an owned ship priced 900 and a shown one priced 1400, funds are 1450 and 50 remains.
        // When funds fall short, nothing changes.
        const int64_t funds = static_cast<int64_t>(g.money) + halfPrice(g.showroomShip);
        if (funds < shownShip->price) return;
        g.money = clampMoney(funds - shownShip->price);
        setOwnedShip(shownIndex);
        showShipInfo();
    } else if (c == u"*SELL") {
        if (g.currentShip == 0) return;
        g.money = clampMoney(static_cast<int64_t>(g.money) + halfPrice(g.showroomShip));
        setOwnedShip(0);
        showShipInfo();
    } else if (c == u"*LEFT" || c == u"*RIGHT") {
        int32_t n = shownIndex + (c == u"*LEFT" ? -1 : 1);
        // Browsing wraps at both ends: left from ship 1 gives 0 and so ship 6, right from ship 6
        // gives 7 and so ship 1.
        if (n < 1) n = MARKET_SHIP_COUNT;
        if (n > MARKET_SHIP_COUNT) n = 1;
        showShip(n);
        showShipInfo();
    }
}

int32_t MarketScreen::onPointer(int32_t kind, int32_t x, int32_t y) {
    if (kind != INPUT_POINTER_UP || !pages) return 1;
    // The page sees the lift as two presses; only two commands in a row act.
    const intptr_t arg = menuPenArg(x, y);
    const char16_t* first = nullptr;
    const char16_t* second = nullptr;
    const int32_t r1 = pages->handleEvent(MENU_PEN_DOWN, arg, &first);
    const int32_t r2 = pages->handleEvent(MENU_PEN_DOWN, arg, &second);
    // The command runs after both events have been handled, because "*EXIT" switches to another
    // screen. Only the second command is carried out.
    if (r1 == MENU_COMMAND && r2 == MENU_COMMAND) runCommand(second);
    return 1;
}

int32_t MarketScreen::onKey(int32_t kind, int32_t engineKey, int32_t /*virtualKey*/) {
    return onGameKey(kind, engineKey);
}

// Any kind other than a key press counts as a release. The state set here is used by the next
// update, while KEY_APP3 switches screens at once.
int32_t MarketScreen::onGameKey(int32_t kind, int32_t engineKey) {
    const bool down = kind == INPUT_KEY_DOWN;
    int32_t direction = 0;
    switch (engineKey) {
        case KEY_LEFT: direction = 1; break;
        case KEY_RIGHT: direction = 2; break;
        case KEY_UP: direction = 4; break;
        case KEY_DOWN: direction = 8; break;
        case KEY_APP1: zoomKey = down ? 1 : 0; break;
        case KEY_APP2: zoomKey = down ? -1 : 0; break;
        case KEY_APP3:
            if (down) gameManager.switchTo("Menu", 0);
            break;
        default: break;
    }
    if (direction) {
        if (down) heldDirection = direction;
        else if (heldDirection == direction) heldDirection = 0;
    }
    return 1;
}

void MarketScreen::update() {
    // Before enter and after leave there is no showroom to move.
    if (!scene || !shownShip) return;
    // Shifts the noise picture by -1, 0 or 1 pixel each way for a non-negative random value, which
    // makes it flicker.
    noiseSprite->x = plat::random() % 3 - 1;
    noiseSprite->y = plat::random() % 3 - 1;

    scene->update();

    Ship& s = *shownShip;
    cameraPitch = MARKET_CAMERA_PITCH;
    // The pitch starts from the constant on every step, so its blend does not build up: a level
    // ship gives 31 * -204 / 32 = -197. The yaw below keeps its old value and closes about 1/32 of
    // the gap per step.
    cameraPitch = (s.pitch + 31 * cameraPitch) / 32;
    cameraYaw = (s.yaw + 31 * cameraYaw) / 32;
    // Roll is held within 768 either way and then fades: 768 becomes 762. Integer division rounds
    // toward zero, so it does reach 0.
    s.roll = std::clamp(s.roll, -ROLL_LIMIT, ROLL_LIMIT) * 127 / 128;

    yawPitchRoll(s.orientation, s.yaw, s.pitch, s.roll);
    s.forwardVector = alongZ(s.orientation, FIXED_ONE * 3 / 2);

    if (autoOrbit == 1) {
        orbitPhase += 2;
        // The wrap causes no jump. Over 8192 the pitch index runs through 12288, three full turns
        // of the 4096-entry table, and the yaw index through two. At 2 per step a round takes 4096
        // updates.
        if (orbitPhase >= ORBIT_WRAP) orbitPhase = 0;
        orbitPitch = sineTable[(3 * orbitPhase / 2) & 4095] >> 22;
        // Shifting by 19 rather than 22 makes the yaw swing eight times as wide as the pitch
        // swing.
        orbitYaw = sineTable[(orbitPhase - 2048) & 4095] >> 19;
    }

    Mat3 e;
    // For a level ship the camera pitch of -197 and the tilt of 227 leave 30, to which the orbit
    // swing is added. Half the ship's roll also tips the camera.
    yawPitchRoll(e, cameraYaw + orbitYaw, cameraPitch + orbitPitch + CAMERA_TILT, s.roll / 2);

    const bool sideways = heldDirection == 1 || heldDirection == 2;
    const bool upDown = heldDirection == 4 || heldDirection == 8;
    // As d is negative, a factor below 1 brings the camera nearer to the ship and one above 1
    // takes it farther away. The limits on the approaching factors stop them from closing in
    // completely.
    float d = cameraDistance;
    if (sideways && d < -0.8f) d *= 0.985f;
    if (upDown) d *= 1.01f;
    if (zoomKey == 1) d *= 1.01f;
    if (zoomKey == -1 && d < -0.6f) d *= 0.98f;
    // With neither up nor down held, a small pitch levels out: 100 becomes 98, and truncation
    // carries it on to 0.
    if (!upDown && s.pitch >= -511 && s.pitch <= 511) s.pitch = static_cast<int32_t>(s.pitch * 0.98);
    if (s.pitch < -512 && d < -0.8f) d *= 0.98f;
    if (s.pitch > 512) d *= 1.01f;
    // These two lines pull the distance toward -1 from either side: -0.9 becomes -0.909 and -1.2
    // becomes -1.1952.
    if (d > -1.0f) d *= 1.01f;
    if (d < -1.0f) d *= 0.996f;
    // The starting distance of -4 is already cut to -1.5 by the first update.
    if (d < -1.5f) d = -1.5f;
    cameraDistance = d;

    renderer->position = s.position;
    // Multiplying by 65536 turns the distance into 16.16 fixed point: -1.5 becomes -98304.
    renderer->position.add(alongZ(e, static_cast<int32_t>(d * 65536.0f)));
    // The transpose of a rotation is its inverse, so this turns the camera's orientation into the
    // world-to-camera matrix.
    matTranspose(renderer->cameraMatrix, e);

    // Browsing comes last because showShip deletes the ship that s refers to; s must not be used
    // after this point.
    if (autoOrbit == 1) {
        if (heldDirection == 2) runCommand(u"*RIGHT");
        else if (heldDirection == 1) runCommand(u"*LEFT");
        // Cleared so that one press moves on by one ship instead of one per update.
        heldDirection = 0;
    }
}

// Both models are taken out of the scene before anything is deleted. Nulling the pointers makes a
// second call harmless, as when the destructor follows leave.
void MarketScreen::freeShowroom() {
    if (scene) {
        if (shownShip) scene->remove(shownShip);
        if (selectModel) scene->remove(selectModel);
    }
    delete shownShip;
    delete selectModel;
    delete scene;
    delete renderer;
    delete infoFont;
    shownShip = nullptr;
    selectModel = nullptr;
    scene = nullptr;
    renderer = nullptr;
    infoFont = nullptr;
}

void MarketScreen::leave() {
    // A null layer means the screen is not entered, so a repeated leave does nothing.
    if (!layer) return;
    infoView->clear();
    pageView->clear();
    pages->leave();
    // The page set was built on pageView, so it goes before the layer holding that view is
    // removed.
    delete pages;
    pages = nullptr;
    removeLayer(layer);
    layer = nullptr;
    infoView = pageView = nullptr;
    sceneView = nullptr;
    backdropView = nullptr;
    // The label sprites belonged to the cleared view; null fields keep the setLabel calls of the
    // next enter from touching them.
    nameLabel = speedLabel = accelerationLabel = rotationLabel = priceLabel = nullptr;
    shipLabel = moneyLabel = yearLabel = seasonLabel = nullptr;
    titleSprite = noiseSprite = nullptr;
    // The showroom is built again on the next enter.
    freeShowroom();
}
