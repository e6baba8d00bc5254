// A race over the build's data.zip (demo tracks, ships, fonts and
// sprites) in the headless display: the game manager fresh for every test,
// with the race screen registered as "Race" beside a plain "Menu" screen.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/resource_cache.h"
#include "engine/frame/display.h"
#include "engine/frame/globals.h"
#include "engine/frame/keys.h"
#include "engine/frame/present_frame.h"
#include "engine/render3d/texture.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/race/race_screen.h"
#include "game/world/ship.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/play/key_pilot.h"
#include "tests/world/world_fixture.h"

namespace racetest {

constexpr int64_t UNIT = 0x10000;

// Quoted tokens with a note before each, as the data files carry them.
inline std::string quoted(const std::vector<std::string>& tokens) {
    std::string s = "notes are ignored\n";
    for (const std::string& t : tokens) s += "v \"" + t + "\"\n";
    return s;
}

// The twelve values of race\setup.txt the game manager reads.
inline std::vector<std::string> managerSetup() {
    return {"0", "0", "0", "0", "1.0", "0.5", "1", "0", "1", "3000", "2031", "0"};
}

class RaceTest : public ::testing::Test {
protected:
    RaceTest() {
        destroyGameManager();
        constructGameManager();
        std::memset(tubePieceDefs, 0, sizeof(tubePieceDefs));
        world = std::make_unique<wtest::WorldFolder>();
        plat::headless::resetDisplay();
        display.open(1, 240, 320);
        plat::seedRandom(1234);

        GameManager& gm = gameManager;
        gm.initProfiles();
        gm.loadShipData();
        gm.loadDriverNames();
        gm.selectProfile(0);
        gm.gameKind = GAME_PRACTICE;
        gm.currentTrack = 1;
        gm.currentShip = 1;
        gm.page = PAGE_RACES;
        gm.smallView = 0;
        for (int32_t r = 0; r < RACE_COUNT; ++r) {
            char name[PATH_SIZE];
            std::snprintf(name, sizeof name, "sounds\\tracks\\race%02d.wav", r + 1);
            copyName(gm.raceSoundFiles[r], PATH_SIZE, name);
        }
        race = new RaceScreen(&display, "Race");
        gm.addScreen(race);
        menu = new Screen(&display, "Menu");
        gm.addScreen(menu);
        gm.switchTo("Menu", 0);
    }
    ~RaceTest() override {
        gameManager.endAll();
        currentScreen = nullptr;
        display.close();
        world.reset();
        std::memset(tubePieceDefs, 0, sizeof(tubePieceDefs));
        destroyGameManager();
        constructGameManager();
    }

    void put(const std::string& name, const std::string& text) { world->folder.put(name, text); }

    void enterRace() { gameManager.switchTo("Race", 0); }
    void leaveRace() { gameManager.switchTo("Menu", 0); }

    void ticks(int32_t n) {
        for (int32_t i = 0; i < n; ++i) race->update();
    }
    // From the grid through the countdown to the start signal.
    void startRace() {
        if (!race->inputEnabled) ticks(1);
        race->startCountdown();
        while (race->onGrid) race->update();
    }
    Ship* player() const { return race->racers[0]; }
    // One tick with the player's arrow keys held as a pilot following the
    // tube holds them; the keys reach the race as the window hands them over.
    void pilotTick(playtest::Policy policy = playtest::Policy::FollowTheTube) {
        keys.hold(playtest::chooseArrows(*player(), policy));
        race->update();
    }

    // Every reference the race took from the shared caches was given back
    // (named entries may stay cached at count 0).
    void expectNothingHeld() const {
        for (ResourceCache* cache : {textureCache, meshCache, spriteDefinitionCache, imageCache}) {
            if (!cache) continue;
            for (int32_t i = 0; i < cache->count(); ++i)
                EXPECT_EQ(cache->refCount(cache->resourceAt(i)), 0) << "entry " << i;
        }
    }

    std::unique_ptr<wtest::WorldFolder> world;
    playtest::KeyHands keys{[this](uint32_t virtualKey, int32_t engineKey, bool down) {
        const int32_t kind = down ? INPUT_KEY_DOWN : INPUT_KEY_UP;
        race->setKeyHeld(kind, engineKey);
        race->onKey(kind, engineKey, static_cast<int32_t>(virtualKey));
    }};
    Display display;
    RaceScreen* race = nullptr;  // owned by the game manager
    Screen* menu = nullptr;
};

}  // namespace racetest
