// Stands in for the game's start-up and exit until the front end exists:
// one screen that shows the first loading picture fading in from black and
// a small box bouncing over it, drawn through a layer and dirty rectangles.
#include "engine/foundation/resource_cache.h"
#include "engine/frame/background_object.h"
#include "engine/frame/display.h"
#include "engine/frame/engine_start.h"
#include "engine/frame/fade_object.h"
#include "engine/frame/globals.h"
#include "engine/frame/layer.h"
#include "engine/frame/screen.h"
#include "engine/frame/screen_manager.h"
#include "engine/gfx2d/image.h"

namespace {

class StandInScreen : public Screen {
public:
    using Screen::Screen;

    void enter(int32_t) override {
        updatePeriod = 20;
        renderPeriod = 20;
        layer = addLayer(0, 0, 240, 320, 0);
        auto* picture = new BackgroundObject();
        picture->image = imageCache ? static_cast<Image*>(imageCache->getOrLoad(u"load\\load1.bmp", 0)) : nullptr;
        picture->setColour(0x18E3);
        layer->addObject(picture, 0);
        box = new BackgroundObject();
        box->flags = 0;
        box->setColour(0xFD20);
        layer->addObject(box, 2);
        box->setSize(24, 24);
        fade = new FadeObject();
        layer->addObject(fade, 1);
        fade->setLevel(FADE_SOLID);
    }

    void leave() override {
        removeLayer(layer);
        layer = nullptr;
    }

    void update() override {
        fade->addLevel(-1);
        int32_t nx = box->x + dx, ny = box->y + dy;
        if (nx < 0 || nx + box->width > 240) dx = -dx;
        if (ny < 0 || ny + box->height > 320) dy = -dy;
        box->setPosition(box->x + dx, box->y + dy);
    }

private:
    Layer* layer = nullptr;
    BackgroundObject* box = nullptr;
    FadeObject* fade = nullptr;
    int32_t dx = 3, dy = 2;
};

ScreenManager* screens = nullptr;
Display* display = nullptr;

}  // namespace

int gameStart() {
    display = new Display();
    display->open(1, 240, 320);
    screens = new ScreenManager();
    screens->addScreen(new StandInScreen(display, "Menu"));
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
