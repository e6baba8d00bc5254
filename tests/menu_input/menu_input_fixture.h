// The menu worked as a player works it: keys and pen go through the game
// window's own message handler (virtual keys mapped to engine keys, pen
// points as the window hands them over), over the real start-up, the demo
// page scripts and a program folder of the test's own.
#pragma once

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/frame/window_proc.h"
#include "engine/gfx2d/sprite.h"
#include "platform/window.h"
#include "tests/frontend/frontend_fixture.h"

namespace menutest {

// Virtual keys of the handheld's buttons, as the window hands them over.
constexpr uint32_t VK_ACTION = 0x0D;   // the middle of the pad
constexpr uint32_t VK_BOOST = 0x31;    // the first hardware button
constexpr uint32_t VK_SETTINGS = 0x32;
constexpr uint32_t VK_PAUSE = 0x34;
constexpr uint32_t VK_ARROW_LEFT = 0x25, VK_ARROW_UP = 0x26, VK_ARROW_RIGHT = 0x27, VK_ARROW_DOWN = 0x28;

constexpr int32_t START_X = 120, START_Y = 262;  // the pilot page's start button

class MenuInput : public fetest::FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        m = startMenus();
        ticks(40);
    }
    // Down and up of one key; the frame drops a key-down marked as a
    // repeat, so each of these is a fresh press.
    void keyDown(uint32_t vk) { mainWindowProc(nullptr, plat::MSG_KEYDOWN, vk, 0); }
    void keyUp(uint32_t vk) {
        mainWindowProc(nullptr, plat::MSG_KEYUP, vk, plat::KEY_PREVIOUSLY_DOWN | plat::KEY_RELEASED);
    }
    void press(uint32_t vk) {
        keyDown(vk);
        keyUp(vk);
    }
    void pen(uint32_t message, int32_t x, int32_t y) {
        mainWindowProc(nullptr, message, 0, plat::penPoint(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    }
    void penTap(int32_t x, int32_t y) {
        pen(plat::MSG_LBUTTONDOWN, x, y);
        pen(plat::MSG_LBUTTONUP, x, y);
    }
    // The centre of a named object's sprite.
    bool centreOf(const char* name, int32_t* x, int32_t* y) const {
        const CutObject* o = m->findObject(name);
        CutRect r;
        if (!o || !CutScreen::objectRect(*o, &r)) return false;
        *x = r.left + r.width / 2;
        *y = r.top + r.height / 2;
        return true;
    }
    void tapObject(const char* name) {
        int32_t x = 0, y = 0;
        ASSERT_TRUE(centreOf(name, &x, &y)) << name;
        penTap(x, y);
    }
    const char* focused() const {
        return m->focus >= 0 && m->focus < m->objectCount() ? m->objectAtIndex(m->focus)->name : "";
    }
    // Down until the named widget is focused, as a player looks for it.
    void focusByKeys(const char* name) {
        for (int i = 0; i < 30 && std::strcmp(focused(), name) != 0; ++i) press(VK_ARROW_DOWN);
        ASSERT_STREQ(focused(), name);
    }
    bool runs(const char* section) const {
        for (int32_t i = 0; i < m->objectCount(); ++i)
            if (std::strcmp(m->objectAtIndex(i)->section, section) == 0) return true;
        return false;
    }
    // From the pilot page to the main page, by the start button.
    void toMainPage() {
        penTap(START_X, START_Y);
        ticks(40);
        ASSERT_TRUE(m->isFile("menu\\main.cut"));
        ASSERT_EQ(m->pageStarted, 1);
    }
    void toOptionsByPen() {
        toMainPage();
        tapObject("BUTTONSETTINGS");
        tapObject("BUTTONSETTINGS");
        ticks(10);
        ASSERT_TRUE(m->isFile("menu\\options.cut"));
        ASSERT_EQ(m->pageStarted, 1);
    }
    void toOptionsByKeys() {
        toMainPage();
        focusByKeys("BUTTONSETTINGS");
        press(VK_ACTION);
        ticks(10);
        ASSERT_TRUE(m->isFile("menu\\options.cut"));
        ASSERT_EQ(m->pageStarted, 1);
    }
    std::string saveFile() const {
        std::ifstream in(folder.path() + "/savegame.zrn", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A new start of the game over the same program folder (and its save).
    void restart() {
        stopEngine();
        destroyGameManager();
        constructGameManager();
        plat::headless::resetWindows();
        startEngine();
        m = menu();
        ticks(40);
    }
    void freshStart() {
        stopEngine();
        std::remove((folder.path() + "/savegame.zrn").c_str());
        destroyGameManager();
        constructGameManager();
        plat::headless::resetWindows();
        m = startMenus();
        ticks(40);
    }

    MenuScreen* m = nullptr;
};

}  // namespace menutest
