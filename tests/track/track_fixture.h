// A race screen over a program folder of its own: the build's data.zip
// (demo models, textures and race files) plus loose race\ files a test
// writes, with the game manager fresh for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/resource_cache.h"
#include "engine/render3d/texture.h"
#include "game/core/game_manager.h"
#include "game/core/text_reader.h"
#include "game/race/race_screen.h"
#include "tests/world/world_fixture.h"

namespace ttest {

constexpr int32_t ONE = 0x10000;
constexpr int64_t UNIT = 0x10000;

// Quoted tokens with a note before each, as the data files carry them.
inline std::string quoted(const std::vector<std::string>& tokens) {
    std::string s = "notes are ignored\n";
    for (const std::string& t : tokens) s += "v \"" + t + "\"\n";
    return s;
}

// The tube set the builder tests use (set 0, segment length 10, so half a
// segment is 5 units). Every piece uses the demo models.
inline std::vector<std::string> builderTubeSet() {
    std::vector<std::string> t = {"0", "10.0"};
    const std::vector<std::vector<std::string>> pieces = {
        // letter, model, texture, in, out, points (z, x) 0..4
        {"s", "tube_straight", "", "1", "2", "0", "0", "1", "0", "1", "0", "2", "0", "2", "0"},
        {"g", "tube_bend", "", "2", "1", "0", "0", "1", "0", "2", "1", "2", "2", "2", "2"},
        {"a", "tube_straight", "", "1", "1", "0", "0", "1", "0", "1", "0", "2", "0", "2", "0"},
        {"b", "tube_straight", "crate.bmp", "1", "1", "0", "0", "1", "0", "1", "0", "2", "0", "2", "0"},
        // A branch piece: straight on, its branch exit 2 across.
        {"o", "tube_straight", "", "1", "1", "0", "0", "1", "0", "1", "0", "2", "0", "2", "2"},
        {"i", "tube_straight", "", "1", "1", "0", "0", "1", "0", "1", "0", "2", "0", "2", "2"},
        {"n", "tube_bend", "", "1", "1", "0", "0", "1", "0", "1", "0", "2", "0", "2", "0"},
        {"q", "tube_straight", "", "1", "1", "0", "0", "1", "0", "1", "0", "2", "0", "2", "0"},
        {"F", "tube_straight", "", "1", "1", "0", "0", "1", "0", "1", "0", "2", "0", "2", "0"},
        {"A", "tube_straight", "", "1", "1", "0", "0", "1", "0", "1", "0", "4", "0", "4", "0"},
        {"M", "cube", "crate.bmp", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"G", "cube", "crate.bmp", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"x", "cube", "crate.bmp", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"y", "cube", "crate.bmp", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"z", "cube", "crate.bmp", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
        {"S", "cube", "pickups/sign_64.spr", "1", "1", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
    };
    t.push_back(std::to_string(pieces.size()));
    for (const auto& p : pieces) t.insert(t.end(), p.begin(), p.end());
    t.insert(t.end(), {"2", "tube.bmp", "crate.bmp"});
    t.insert(t.end(), {"ship1.txt", "ship2.txt", "ship3.txt", "ship4.txt", "ship5.txt", "ship6.txt"});
    return t;
}

// A race file around layout lines: tube set 0 and `laps` laps.
inline std::string raceFile(const std::vector<std::string>& lines, const std::string& closingSlot, int laps = 3) {
    std::vector<std::string> t = {"Test Track", "0", "0", "1", "1", "1", "1", "0", "0", std::to_string(laps), "0", "2"};
    t.push_back(std::to_string(lines.size()));
    t.insert(t.end(), lines.begin(), lines.end());
    t.insert(t.end(), {closingSlot, "0", "0"});
    return quoted(t);
}

class TrackTest : public ::testing::Test {
protected:
    TrackTest() {
        destroyGameManager();
        constructGameManager();
        std::memset(tubePieceDefs, 0, sizeof(tubePieceDefs));
        world = std::make_unique<wtest::WorldFolder>();
        race = std::make_unique<RaceScreen>(nullptr, "Race");
        race->speedScaleA = 1.0f;
        race->speedScaleB = 0.5f;
        gameManager.currentTrack = 1;
        copyName(gameManager.raceSoundNames[0], PATH_SIZE, "race01.wav");
    }
    ~TrackTest() override {
        race->freeTrack();
        race->releaseMaterials();
        race.reset();
        world.reset();
        std::memset(tubePieceDefs, 0, sizeof(tubePieceDefs));
        destroyGameManager();
        constructGameManager();
    }

    void put(const std::string& name, const std::string& text) { world->folder.put("race/" + name, text); }
    // The builder's tube set as set 0, read at once.
    void useBuilderTubeSet() {
        put("tubeset0.txt", quoted(builderTubeSet()));
        race->loadTubeset(0);
    }
    // Race 1 from the given layout, read and built.
    void build(const std::vector<std::string>& lines, const std::string& closingSlot = "0", int laps = 3) {
        put("tubeset0.txt", quoted(builderTubeSet()));
        put("race01.txt", raceFile(lines, closingSlot, laps));
        gameManager.currentTrack = 1;
        race->loadRaceFile();
    }
    TubeSegment* segment(int32_t i) const { return i < race->segmentCount ? race->segments[i] : nullptr; }
    bool meshLoaded(const char16_t* name) const { return meshCache->find(name, 0) >= 0; }

    std::unique_ptr<wtest::WorldFolder> world;
    std::unique_ptr<RaceScreen> race;
};

inline Vec3L units(int64_t x, int64_t y, int64_t z) { return {x * UNIT, y * UNIT, z * UNIT}; }

}  // namespace ttest

inline bool operator==(const Vec3L& a, const Vec3L& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
inline std::ostream& operator<<(std::ostream& os, const Vec3L& v) {
    return os << "(" << static_cast<double>(v.x) / 65536 << ", " << static_cast<double>(v.y) / 65536 << ", "
              << static_cast<double>(v.z) / 65536 << ")";
}
