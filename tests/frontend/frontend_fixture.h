// The game's real start-up over a program folder of the test's own that
// holds the build's data.zip: either the whole program through WinMain with
// scripted input, or engineStart / engineStop with ticks driven by hand.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/foundation/resource_cache.h"
#include "engine/foundation/sound_manager.h"
#include "engine/frame/keys.h"
#include "engine/frame/app.h"
#include "engine/frame/display.h"
#include "engine/frame/engine_start.h"
#include "engine/frame/globals.h"
#include "engine/frame/present_frame.h"
#include "engine/frame/screen.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "game/core/game_manager.h"
#include "game/frontend/game_start.h"
#include "game/frontend/menu_screen.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "platform/sound.h"
#include "tests/support/frame_capture.h"
#include "tests/support/zip_fixture.h"

namespace fetest {

constexpr uint32_t T0 = 1000000;

// What the sleep watcher saw: each pause with the panel shown during it.
struct Pause {
    uint32_t ms;
    std::vector<uint16_t> panel;
    int32_t musicVolume;  // -1 without a sound manager
};

inline std::vector<Pause>& pauses() {
    static std::vector<Pause> p;
    return p;
}

inline void watchSleep(uint32_t ms) {
    const int32_t music = gameManager.soundManager ? gameManager.soundManager->musicVolume() : -1;
    pauses().push_back({ms, plat::headless::frameSnapshot(), music});
}

// The game's demo set-up file with its n-th quoted value (0 first) replaced.
inline std::string setupWith(int index, const std::string& value) {
    std::string text = testzip::readFile(std::string(QUILLON_SOURCE_DIR) + "/data/race/setup.txt");
    size_t pos = 0;
    for (int i = 0; i <= index; ++i) {
        pos = text.find('"', pos);
        if (i < index) pos = text.find('"', pos + 1) + 1;
    }
    const size_t close = text.find('"', pos + 1);
    return text.substr(0, pos + 1) + value + text.substr(close);
}

// The picture of a sprite definition as the caches load it, rows of 240.
inline std::vector<uint16_t> definitionPixels(const char16_t* name) {
    auto* d = static_cast<SpriteDefinition*>(spriteDefinitionCache->getOrLoad(name, 0));
    std::vector<uint16_t> out;
    if (d && d->image) out.assign(d->image->pixels, d->image->pixels + d->image->width * d->image->height);
    spriteDefinitionCache->release(d);
    return out;
}

// The picture a sprite shows, rows of its image's width; none without one.
inline std::vector<uint16_t> spritePixels(const Sprite* s) {
    std::vector<uint16_t> out;
    if (s && s->definition && s->definition->image) {
        const Image* im = s->definition->image;
        out.assign(im->pixels, im->pixels + im->width * im->height);
    }
    return out;
}

inline int32_t countPixels(const std::vector<uint16_t>& panel, uint16_t colour) {
    int32_t n = 0;
    for (uint16_t p : panel) n += p == colour;
    return n;
}

class FrontendTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::resetWindows();
        plat::headless::resetDisplay();
        plat::headless::setTick(T0);
        plat::headless::setOtherInstance(false, false);
        destroyGameManager();
        constructGameManager();
        folder.put("data.zip", testzip::readFile(std::string(QUILLON_BIN_DIR) + "/data.zip"));
        pauses().clear();
    }
    void TearDown() override {
        plat::headless::setSleepWatcher(nullptr);
        if (engineRunning) engineStop();
        setGameHooks({nullptr, nullptr});
        plat::sound::close();
        currentScreen = nullptr;
        destroyGameManager();
        constructGameManager();
        plat::headless::resetWindows();
    }

    // The real start-up with frames and ticks under the test's control.
    void startEngine() {
        ASSERT_EQ(engineStart(), 1);
        engineRunning = true;
    }
    // Named pilots: a slot still called "<EMPTY..." cannot be chosen.
    static void namePilots() {
        for (int32_t n = 0; n < PROFILE_COUNT; ++n)
            std::snprintf(gameManager.profiles[n].name, NAME_SIZE, "PILOT%d", static_cast<int>(n + 1));
    }
    // The menus up on the pilot page, every slot named.
    MenuScreen* startMenus() {
        startEngine();
        namePilots();
        return menu();
    }
    // The menus up and the first slot's pilot started onto the main page.
    MenuScreen* startOnMainPage() {
        MenuScreen* m = startMenus();
        ticks(40);
        tap(120, 262);  // the pilot page's start button
        ticks(40);
        return m;
    }
    void stopEngine() {
        engineRunning = false;
        engineStop();
    }
    MenuScreen* menu() const { return static_cast<MenuScreen*>(gameManager.findScreen("Menu")); }
    // n ticks of the current screen, a frame after each, 20 ms apart.
    void ticks(int n) {
        for (int i = 0; i < n && currentScreen; ++i) {
            plat::headless::advance(20);
            currentScreen->update();
            presentFrame();
        }
    }
    void tap(int32_t x, int32_t y) {
        currentScreen->onPointer(INPUT_POINTER_DOWN, x, y);
        currentScreen->onPointer(INPUT_POINTER_UP, x, y);
    }

    // The main page's buttons: the first tap selects, a second one on the
    // selected button goes there.
    void selectAndConfirm(int32_t x, int32_t y) {
        tap(x, y);
        tap(x, y);
    }

    testzip::ProgramFolder folder;
    bool engineRunning = false;
};

// Hooks around the real ones, so a whole-program run can look at the game
// right after start-up and right before and after the exit.
struct Observed {
    std::function<void()> afterStart, beforeExit, afterExit;
    static Observed*& active() {
        static Observed* o = nullptr;
        return o;
    }
    static int start() {
        const int r = gameStart();
        if (active()->afterStart) active()->afterStart();
        return r;
    }
    static int exit() {
        if (active()->beforeExit) active()->beforeExit();
        const int r = gameExit();
        if (active()->afterExit) active()->afterExit();
        return r;
    }
    int run() {
        active() = this;
        setGameHooks({start, exit});
        const int rc = WinMain(nullptr);
        setGameHooks({nullptr, nullptr});
        active() = nullptr;
        return rc;
    }
};

}  // namespace fetest
