// A race screen with its layer, flash overlay, HUD view, fonts and HUD
// sprites as the race set-up builds them, over the build's data.zip, with
// sound through the headless kit and racers the test makes itself.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/foundation/sound_manager.h"
#include "engine/frame/display.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/globals.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/race/digit_strip.h"
#include "game/race/race_screen.h"
#include "game/world/ship.h"
#include "platform/common/mixer.h"
#include "platform/headless.h"
#include "platform/sound.h"
#include "tests/world/world_fixture.h"

namespace htest {

constexpr int64_t UNIT = 0x10000;

class HudTest : public ::testing::Test {
protected:
    HudTest() {
        destroyGameManager();
        constructGameManager();
        world = std::make_unique<wtest::WorldFolder>();
        plat::headless::resetDisplay();
        display.open(1, 240, 320);
    }
    ~HudTest() override {
        dropRace();
        delete gameManager.soundManager;
        gameManager.soundManager = nullptr;
        plat::sound::close();
        display.close();
        world.reset();
        destroyGameManager();
        constructGameManager();
    }

    // The race's display objects and HUD for the view size (1 small).
    void buildRace(int32_t smallView) {
        gameManager.smallView = smallView;
        race = new RaceScreen(&display, "Race");
        race->layer = race->addLayer(0, 0, 240, 320, 0);
        currentScreen = race;
        race->smallView = smallView;
        race->flashOverlay = new FadeObject;
        race->layer->addObject(race->flashOverlay, 900);
        race->flashOverlay->setPosition(0, 45);
        race->flashOverlay->setSize(240, smallView ? 180 : 240);
        race->flashOverlay->setLevel(0);
        race->flashOverlay->setColour(0xFFFF);
        race->hudView = new SpriteView;
        race->layer->addObject(race->hudView, 1000);
        race->hudFont = new Font;
        race->hudFont->load(u"arialbki9pt");
        race->messageFont = new Font;
        race->messageFont->load(u"arialbk12pt");
        race->buildHud();
    }

    // Frees the race with its HUD, racers and fonts (its layer goes with it).
    void dropRace() {
        if (race) {
            race->freeHud();
            for (Ship*& s : race->racers) {
                delete s;
                s = nullptr;
            }
            delete race->hudFont;
            delete race->messageFont;
            race->hudFont = race->messageFont = nullptr;
        }
        currentScreen = nullptr;
        delete race;
        race = nullptr;
    }

    // Sound on, the demo sound list loaded, effects at full volume.
    void startSound() {
        GameManager& g = gameManager;
        g.soundLevel = 1;
        g.soundManager = new SoundManager;
        g.soundManager->configure(2, 256, 256);
        g.soundManager->setEffectsVolume(256);
        g.loadSoundList();
        ASSERT_EQ(g.soundManager->started, 1);
        ASSERT_GT(g.soundCount, 80);
    }

    // A racer with a top speed of 100, facing +z at the given point.
    Ship* addRacer(double x = 0, double y = 0, double z = 0) {
        Ship* s = new Ship;
        s->baseMaxSpeed = 100.0f;
        s->maxSpeed = 100.0f;
        s->forwardVector = {0, 0, 0x10000};
        s->position = {static_cast<int64_t>(x * UNIT), static_cast<int64_t>(y * UNIT),
                       static_cast<int64_t>(z * UNIT)};
        s->lap = 1;
        s->laps = 3;
        s->model = 1;
        race->racers[race->racerCount++] = s;
        return s;
    }

    // The number a strip shows, read back from its digits' frames.
    static int32_t shown(const DigitStrip* strip) {
        int32_t v = 0;
        for (int32_t i = strip->digitCount - 1; i >= 0; --i) v = v * 10 + strip->digits[i]->frame;
        return v;
    }

    std::unique_ptr<wtest::WorldFolder> world;
    Display display;
    RaceScreen* race = nullptr;
};

}  // namespace htest
