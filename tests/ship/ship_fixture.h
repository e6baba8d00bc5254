// Ships over the demo data: a fresh game manager with the demo race files,
// the build's data.zip with the file system, caches and model slots over a
// folder of the test's own, and the ships a test makes.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <string>

#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/world/ship.h"
#include "game/world/tube_track.h"
#include "platform/os.h"
#include "tests/world/world_fixture.h"

namespace stest {

constexpr int32_t ONE = 0x10000;
inline int64_t units(double u) { return static_cast<int64_t>(std::llround(u * 65536)); }
inline Vec3L at(double x, double y, double z) { return {units(x), units(y), units(z)}; }

class ShipTest : public ::testing::Test {
protected:
    void SetUp() override {
        destroyGameManager();
        constructGameManager();
        world = std::make_unique<wtest::WorldFolder>();
        gameManager.loadSetup();
        gameManager.loadShipData();
        gameManager.level = 1;
        plat::seedRandom(7);
    }
    void TearDown() override {
        ships.clear();
        world.reset();
        destroyGameManager();
        constructGameManager();
    }
    // A ship made the way the race makes one, not yet loaded.
    Ship& newShip() {
        ships.push_back(std::make_unique<Ship>());
        Ship& s = *ships.back();
        s.resetForRace();
        return s;
    }
    const std::string& folder() const { return world->folder.path(); }
    void put(const std::string& relative, const std::string& bytes) const { world->folder.put(relative, bytes); }

    std::unique_ptr<wtest::WorldFolder> world;
    std::deque<std::unique_ptr<Ship>> ships;
};

}  // namespace stest
