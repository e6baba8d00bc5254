// A fresh game manager over a program folder of the test's own: either the
// demo data.zip the build makes, or loose race\ files the test writes.
#pragma once

#include "engine/foundation/file_system.h"
#include "engine/foundation/sound_manager.h"
#include "engine/frame/globals.h"
#include "game/core/game_manager.h"
#include "platform/sound.h"
#include "tests/support/zip_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        destroyGameManager();
        constructGameManager();
    }
    void TearDown() override {
        delete gameManager.soundManager;
        gameManager.soundManager = nullptr;
        plat::sound::close();
        fileSystem = nullptr;
        files.reset();
        destroyGameManager();
        constructGameManager();
    }
    // The file system over the folder as it is now (sources look at their
    // files when they mount).
    void mount() {
        fileSystem = nullptr;
        files = std::make_unique<FileSystem>();
        fileSystem = files.get();
    }
    void useDemoData() {
        folder.put("data.zip", testzip::readFile(std::string(QUILLON_BIN_DIR) + "/data.zip"));
        mount();
    }
    // A loose file under race\ (its name as the file system sees it).
    void putRace(const std::string& name, const std::string& text) { folder.put("race/" + name, text); }
    std::string saveFilePath() const { return folder.path() + "/savegame.zrn"; }
    // What start-up fills before the screens exist, in its order.
    void fillGameState() {
        GameManager& g = gameManager;
        g.optionsReturnPage = 1;
        g.level = 1;
        g.freeShip = g.careerShip = g.currentShip = 1;
        g.freeTrack = g.careerTrack = g.currentTrack = 1;
        g.loadShipData();
        g.initProfiles();
        g.initSound();
        g.loadCareerTable();
        g.loadDriverNames();
        g.setDescriptions();
    }

    testzip::ProgramFolder folder;
    std::unique_ptr<FileSystem> files;
};

// Quoted tokens from a list of values, with commentary between them.
inline std::string quoted(const std::vector<std::string>& values) {
    std::string s = "values follow\n";
    int i = 0;
    for (const std::string& v : values) s += "item " + std::to_string(++i) + " 17 \"" + v + "\"\n";
    return s;
}
