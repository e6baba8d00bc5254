// A program folder with the small assets menu pages need: a block font of
// two highlight frames, check and radio marks, a slider strip, a three-frame
// strip, pictures and the ruler, plus a sprite view of the screen's size.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/gfx2d/font.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/menu/menu_items.h"
#include "engine/menu/menu_page.h"
#include "engine/menu/menu_page_set.h"
#include "tests/gfx2d/gfx2d_env.h"

namespace menutest {

using bmpwriter::Colour;

// Glyph colours of the two frames of the font strip: frame 0 is the
// highlight.
constexpr Colour HIGHLIGHT{255, 255, 0, 255};
constexpr Colour PLAIN{255, 255, 255, 255};
constexpr Colour MAGENTA{255, 0, 255, 255};
// Every glyph is 4 pixels wide and 6 high; the font adds 1 pixel after each.
constexpr int32_t GLYPH_WIDTH = 4;
constexpr int32_t GLYPH_HEIGHT = 6;
constexpr const char* GLYPHS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789*e";

// Width of a one-line text in the test font as rendered (two extra pixels
// on every picture).
inline int32_t textWidth(const std::u16string& s) { return static_cast<int32_t>(s.size()) * (GLYPH_WIDTH + 1) + 2; }

inline bmpwriter::Picture picture(int32_t w, int32_t h, Colour c) {
    bmpwriter::Picture p;
    p.width = w;
    p.height = h;
    p.bitsPerPixel = 24;
    p.pixels.assign(static_cast<size_t>(w * h), c);
    return p;
}

// A strip of frames stacked vertically, frame f in colours[f].
inline bmpwriter::Picture strip(int32_t w, int32_t h, const std::vector<Colour>& colours) {
    bmpwriter::Picture p = picture(w, h * static_cast<int32_t>(colours.size()), MAGENTA);
    for (size_t f = 0; f < colours.size(); ++f)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) p.pixels[(f * h + y) * w + x] = colours[f];
    return p;
}

inline void putSprite(Gfx2dEnv& env, const std::string& name, const bmpwriter::Picture& p, int32_t stripes,
                      const std::string& flags = "TRANS_COLOR") {
    env.putPicture(name + ".bmp", p);
    std::string bmp = name + ".bmp";
    for (char& c : bmp)
        if (c == '/') c = '\\';
    env.put(name + ".spr",
            "bmp = \"" + bmp + "\"\nStripes = " + std::to_string(stripes) + "\nDefFlags = " + flags + "\n");
}

inline void putMenuAssets(Gfx2dEnv& env) {
    // Font strip: glyph i covers columns 5i to 5i+3 below a key-coloured top
    // row; column 5i+4 separates it from the next.
    const int32_t n = static_cast<int32_t>(std::string(GLYPHS).size());
    const int32_t w = n * (GLYPH_WIDTH + 1), h = GLYPH_HEIGHT + 1;
    bmpwriter::Picture font = picture(w, 2 * h, MAGENTA);
    for (int32_t f = 0; f < 2; ++f)
        for (int32_t i = 0; i < n; ++i)
            for (int32_t y = 1; y < h; ++y)
                for (int32_t x = 0; x < GLYPH_WIDTH; ++x)
                    font.pixels[static_cast<size_t>((f * h + y) * w + i * (GLYPH_WIDTH + 1) + x)] = f == 0 ? HIGHLIGHT : PLAIN;
    putSprite(env, "fonts/t", font, h);
    env.put("fonts/t.txt", GLYPHS);
    env.put("fonts/t.fnt", "Chars = \"fonts\\t.txt\"\nSprite = \"fonts\\t.spr\"\nMode = MAGENTA\nCharDist = 1\n");
    // The same glyphs under other names: a second font, and the one pages
    // use when they name none.
    for (const char* other : {"fonts/u.fnt", "fonts/font1.fnt"})
        env.put(other, "Chars = \"fonts\\t.txt\"\nSprite = \"fonts\\t.spr\"\nMode = MAGENTA\nCharDist = 1\n");

    putSprite(env, "ui/ui_check", strip(10, 10, {Colour{0, 0, 255, 255}, Colour{0, 255, 0, 255}}), 10);
    putSprite(env, "ui/ui_radio", strip(8, 8, {Colour{0, 0, 128, 255}, Colour{0, 128, 0, 255}}), 8);
    putSprite(env, "ui/three", strip(12, 12, {Colour{255, 0, 0, 255}, Colour{0, 255, 0, 255}, Colour{0, 0, 255, 255}}),
              12);
    std::vector<Colour> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back(Colour{static_cast<uint8_t>(i * 20), 0, 0, 255});
    putSprite(env, "ui/slider", strip(100, 4, eleven), 4, "0");
    env.putPicture("pic100x20.bmp", picture(100, 20, Colour{0, 128, 255, 255}));
    env.putPicture("pic100x30.bmp", picture(100, 30, Colour{0, 128, 128, 255}));
    env.putPicture("pic100x10.bmp", picture(100, 10, Colour{128, 128, 0, 255}));
    env.putPicture("pic250x10.bmp", picture(250, 10, Colour{128, 0, 0, 255}));
    env.putPicture("back.bmp", picture(240, 320, Colour{0, 0, 64, 255}));
    env.putPicture("ruler.zbm", picture(50, 3, Colour{200, 200, 200, 255}));
}

// The pixel of an item sprite's picture at (x, y) of its current frame.
inline uint16_t spritePixel(const Sprite* s, int32_t x, int32_t y) {
    return s->definition->image->pixels[s->frameOffset + y * s->definition->image->width + x];
}

inline uint16_t rgb(Colour c) { return makePixel(LOAD_RGB565, c.r, c.g, c.b); }

// A set over a 240 x 320 view outside any layer, with the assets above.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        putMenuAssets(env);
        env.start();
        view = new SpriteView;
        view->setSize(240, 320);
        set = new MenuPageSet(view);
    }
    void TearDown() override {
        delete set;
        delete view;
    }

    // Parses the text, enters the set and draws the first page.
    void show(const char* def) {
        set->parse(def);
        set->enter();
        set->draw();
    }
    MenuPage* page() const { return set->current(); }
    template <class T>
    T* item(int32_t i) const {
        T* it = dynamic_cast<T*>(page()->item(i));
        EXPECT_NE(it, nullptr) << "item " << i;
        return it;
    }
    int32_t tap(int32_t x, int32_t y, const char16_t** out = nullptr) {
        return set->handleEvent(MENU_PEN_DOWN, menuPenArg(x, y), out);
    }
    int32_t key(int32_t k, const char16_t** out = nullptr) { return set->handleEvent(MENU_KEY, k, out); }
    // A tap in the middle of an item.
    int32_t tapItem(const MenuItem* it, const char16_t** out = nullptr) {
        return tap(it->laidX + it->laidWidth / 2, it->laidY + it->laidHeight / 2, out);
    }
    // The sprites of the view at a z, in drawing order.
    std::vector<Sprite*> spritesAt(uint32_t z) const {
        std::vector<Sprite*> out;
        for (int32_t i = 0; i < view->spriteCount(); ++i)
            if (view->spriteAt(i)->z == z) out.push_back(view->spriteAt(i));
        return out;
    }

    Gfx2dEnv env;
    SpriteView* view = nullptr;
    MenuPageSet* set = nullptr;
};

inline std::u16string str(const char16_t* s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

}  // namespace menutest
