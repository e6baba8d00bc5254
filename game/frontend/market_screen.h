// The ship market: a showroom with one of the six ships turning on a stand,
// a panel with the ship's values and the pilot's money and date, and a
// .def page to browse the ships, buy the shown one, sell the owned one and
// leave. Registered as "Market" at start-up; no menu path opens it.
#pragma once

#include <cstdint>

#include "engine/frame/screen.h"
#include "engine/render3d/fixed_math.h"

class BackdropView;
class Font;
class Layer;
class MenuPageSet;
class Renderer;
class Scene;
class SceneView;
class Ship;
class Sprite;
class SpriteView;
class StaticModel;

constexpr int32_t MARKET_PERIOD = 12;
constexpr int32_t MARKET_SHIP_COUNT = 6;
// The camera's pitch that a level ship pulls toward: -204 blended 31 to 1
// with the ship's pitch.
constexpr int32_t MARKET_CAMERA_PITCH = -204;
constexpr float MARKET_START_DISTANCE = -4.0f;

class MarketScreen : public Screen {
public:
    MarketScreen(Display* display, const char* name);
    // Also frees the game's showroom ship: only this screen makes one.
    ~MarketScreen() override;

    void enter(int32_t argument) override;
    void leave() override;
    void prepareFrame() override {}
    void update() override;
    int32_t onPointer(int32_t kind, int32_t x, int32_t y) override;
    // The keys browse, zoom and leave through onGameKey.
    int32_t onKey(int32_t kind, int32_t engineKey, int32_t virtualKey) override;
    virtual int32_t onGameKey(int32_t kind, int32_t engineKey);

    // Replaces the game's showroom ship by a newly loaded ship n (0: none
    // owned) and makes n the current ship.
    void setOwnedShip(int32_t n);
    // Rebuilds the nine info texts.
    void showShipInfo();
    // The page commands: "*EXIT", "*BUY", "*SELL", "*LEFT", "*RIGHT";
    // anything else is ignored.
    void runCommand(const char16_t* command);
    // Replaces the ship on the stand by ship n (1..6).
    void showShip(int32_t n);

    int32_t enterArgument = 0;
    Layer* layer = nullptr;
    SceneView* sceneView = nullptr;
    BackdropView* backdropView = nullptr;
    Scene* scene = nullptr;
    Renderer* renderer = nullptr;
    int32_t enterYear = 0;
    Sprite* nameLabel = nullptr;
    Sprite* speedLabel = nullptr;
    Sprite* accelerationLabel = nullptr;
    Sprite* rotationLabel = nullptr;
    Sprite* priceLabel = nullptr;
    Sprite* shipLabel = nullptr;
    Sprite* moneyLabel = nullptr;
    Sprite* yearLabel = nullptr;
    Sprite* seasonLabel = nullptr;
    SpriteView* infoView = nullptr;
    Font* infoFont = nullptr;
    Sprite* titleSprite = nullptr;
    Sprite* noiseSprite = nullptr;
    SpriteView* pageView = nullptr;
    MenuPageSet* pages = nullptr;
    int32_t heldDirection = 0;  // 0, 1 left, 2 right, 4 up, 8 down
    int32_t zoomKey = 0;        // 1 in, -1 out, 0 none
    Vec3 cameraForward{0, 0, FIXED_ONE};
    Vec3 cameraUp{0, -FIXED_ONE, 0};
    int32_t autoOrbit = 0;
    StaticModel* selectModel = nullptr;
    Ship* shownShip = nullptr;
    int32_t shownIndex = 1;
    int32_t cameraPitch = 0, cameraYaw = 0;
    int32_t orbitPhase = 0, orbitPitch = 0, orbitYaw = 0;
    float cameraDistance = MARKET_START_DISTANCE;

private:
    // One info text at (x, y): the old sprite of the field leaves the view.
    void setLabel(Sprite*& field, const char* text, int32_t x, int32_t y, uint32_t z);
    Ship* loadShip(int32_t n);
    void freeShowroom();
};
