// Stands in for the game's start-up and exit until the front end exists:
// one empty screen, so that the window runs the loop.
#include "engine/frame/engine_start.h"
#include "engine/frame/display.h"
#include "engine/frame/globals.h"
#include "engine/frame/screen.h"
#include "engine/frame/screen_manager.h"

namespace {

ScreenManager* screens = nullptr;
Display* display = nullptr;

}  // namespace

int gameStart() {
    display = new Display();
    display->open(1, 240, 320);
    screens = new ScreenManager();
    screens->addScreen(new Screen(display, "Menu"));
    return screens->switchTo("Menu", 0);
}

int gameExit() {
    if (screens) screens->endAll();
    delete screens;
    screens = nullptr;
    if (display) display->close();
    delete display;
    display = nullptr;
    return 0;
}
