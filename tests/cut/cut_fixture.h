// A cut screen over the build's data.zip plus small pictures of its own:
// the file system and caches as the game start makes them, a display, one
// full-screen layer holding the script's sprite view, the game's two text
// fonts; five highlight sprites on request. Scripts are written as loose files and
// loaded by name.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/file_system.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/display.h"
#include "engine/frame/globals.h"
#include "engine/frame/layer.h"
#include "engine/gfx2d/bmp.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/cut_screen.h"
#include "platform/headless.h"
#include "platform/os.h"
#include "tests/support/zip_fixture.h"
#include "tools/common/bmp_writer.h"

namespace cuttest {

// A picture of `frames` frames of w x h stacked top to bottom; frame f is
// filled with its own colour, so a frame can be told on the screen.
inline std::string stripPicture(int32_t w, int32_t h, int32_t frames) {
    bmpwriter::Picture p;
    p.width = w;
    p.height = h * frames;
    p.bitsPerPixel = 24;
    for (int32_t f = 0; f < frames; ++f)
        for (int32_t i = 0; i < w * h; ++i)
            p.pixels.push_back(bmpwriter::Colour{uint8_t(40 + 20 * f), uint8_t(200 - 15 * f), uint8_t(90), 255});
    const std::vector<uint8_t> bytes = bmpwriter::encode(p);
    return std::string(bytes.begin(), bytes.end());
}

class CutTest : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::resetDisplay();
        plat::seedRandom(1);
        folder.put("data.zip", testzip::readFile(std::string(QUILLON_BIN_DIR) + "/data.zip"));
        // A 40 x 20 two-frame button, an 11-frame slider 100 wide, a
        // centred 20 x 10 marker and a spark with the "Anim" animation.
        putSprite("t/button", 40, 20, 2, "");
        putSprite("t/slider", 100, 8, 11, "");
        putSprite("t/marker", 20, 10, 1, "DefFlags = GRAB_CENTER\n");
        putSprite("t/spark", 2, 2, 2, "Animation = \"Anim\", 0, \"\", \"AB\", \"\"\n");
        fs = new FileSystem;
        fileSystem = fs;
        images = new ResourceCache(imageResourceType);
        images->fileSystem = fs;
        imageCache = images;
        definitions = new ResourceCache(spriteDefinitionResourceType);
        definitions->fileSystem = fs;
        spriteDefinitionCache = definitions;

        display.open(1, 240, 320);
        screen = new CutScreen(&display, "Cut");
        currentScreen = screen;
        layer = screen->addLayer(0, 0, 240, 320, 1);
        screen->view = new SpriteView;
        layer->addObject(screen->view, 101);
        font1.load(u"arialbki11pt");
        font2.load(u"arialbki9pt_a");
        screen->font = &font1;
        screen->font2 = &font2;
    }
    void TearDown() override {
        currentScreen = nullptr;
        delete screen;
        display.close();
        for (ResourceCache* cache : {definitions, images}) {
            cache->clearNames();
            cache->clearObjects();
            delete cache;
        }
        spriteDefinitionCache = imageCache = nullptr;
        delete fs;
        fileSystem = nullptr;
    }

    void putSprite(const std::string& base, int32_t w, int32_t h, int32_t frames, const std::string& extra) {
        folder.put(base + ".bmp", stripPicture(w, h, frames));
        std::string bmpName = base + ".bmp";
        for (char& c : bmpName)
            if (c == '/') c = '\\';
        folder.put(base + ".spr", "bmp = \"" + bmpName + "\"\nStripes = " + std::to_string(h) + "\n" + extra);
    }
    // Five fresh highlight sprites, as the menu makes them on entering.
    void makeHighlights() {
        for (Sprite*& s : screen->highlightSprites) {
            s = new Sprite;
            s->setDefinition(u"t\\marker.spr");
        }
    }
    // Writes the script and loads it.
    void play(const std::string& text, const char* name = "page.cut") {
        folder.put(name, text);
        screen->loadFileNarrow(name);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) screen->update();
    }
    CutObject* object(const char* name) const { return screen->findObject(name); }
    CutObject* at(int32_t i) const { return screen->objectAtIndex(i); }
    bool inView(const Sprite* s) const { return s && screen->view->sprites.indexOf(s) >= 0; }

    testzip::ProgramFolder folder;
    FileSystem* fs = nullptr;
    ResourceCache* images = nullptr;
    ResourceCache* definitions = nullptr;
    Display display;
    CutScreen* screen = nullptr;
    Layer* layer = nullptr;
    Font font1, font2;
};

}  // namespace cuttest
