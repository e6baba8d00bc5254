// The game's fonts from data.zip, and a screen layer that shows shipped
// sprites and rendered text through a sprite view, redrawing only what
// changed.
#include <gtest/gtest.h>

#include "engine/frame/background_object.h"
#include "engine/frame/display.h"
#include "engine/frame/globals.h"
#include "engine/frame/layer.h"
#include "engine/frame/present_frame.h"
#include "engine/frame/screen.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite_view.h"
#include "platform/headless.h"
#include "tests/blit/blit_fixture.h"
#include "tests/support/frame_capture.h"

namespace {

const char16_t* const GAME_FONTS[] = {u"arialbk12pt", u"arialbki11pt", u"arialbki9pt",
                                      u"arialbki9pt_a", u"font1",      u"11pt_tahoma"};

TEST(ShippedFonts, EveryGameFontHoldsTheCharactersItsTextsNeed) {
    Gfx2dEnv env;
    env.useBuiltData();
    env.start();
    const std::string needed =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz$_.:/()!-,'&<";
    for (const char16_t* name : GAME_FONTS) {
        const std::string n(name, name + std::char_traits<char16_t>::length(name));
        Font font;
        ASSERT_EQ(font.load(name), 1) << n;
        for (char c : needed) EXPECT_NE(font.glyphs[static_cast<unsigned char>(c)], 0u) << n << " '" << c << "'";
        // The space is as wide as 'e', or as '1' in the menu's small font,
        // whose lines must fit the screen.
        EXPECT_EQ(font.glyphs[u' '], font.glyphs[n == "arialbki9pt_a" ? u'1' : u'e']) << n;
        EXPECT_EQ(font.keyColour, COLOUR_KEY) << n;
        Sprite* text = font.renderText(u"Money: $_3.000 (Spring 2031)", TEXT_NO_WRAP, 0, 0, 0, 0, -1, 0);
        const Image& image = *text->definition->image;
        EXPECT_EQ(image.height, font.strip->frameHeight) << n;
        int32_t ink = 0;
        for (int32_t i = 0; i < image.width * image.height; ++i) ink += image.pixels[i] != COLOUR_KEY;
        EXPECT_GT(ink, 100) << n;
        delete text;
    }
}

class ShippedLayer : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::resetDisplay();
        plat::headless::setOemInfo(u"Quillon Headless");
        env.useBuiltData();
        env.start();
        display.open(1, 240, 320);
        screen = new Screen(&display, "Test");
        currentScreen = screen;
        layer = screen->addLayer(0, 0, 240, 320, 0);
    }
    void TearDown() override {
        currentScreen = nullptr;
        delete screen;
        display.close();
    }
    // Presents a frame that redraws and copies the whole screen.
    testsupport::Frame fullFrame() {
        layer->invalidateAll();
        presentFrame();
        return testsupport::captureScreen();
    }

    Gfx2dEnv env;
    Display display;
    Screen* screen = nullptr;
    Layer* layer = nullptr;
};

TEST_F(ShippedLayer, ShowsSpritesAndTextAndRedrawsOnlyWhatChanged) {
    auto* background = new BackgroundObject;
    background->setColour(0x10A4);
    layer->addObject(background, 0);
    auto* view = new SpriteView;
    layer->addObject(view, 1);
    ASSERT_EQ(view->width, 240);

    Font title, small, menu;
    title.load(u"arialbk12pt");
    small.load(u"arialbki9pt_a");
    menu.load(u"font1");
    Sprite* heading = title.renderText(u"Lap 1/3  $_1.250", TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_BLACK, 0, -1, 0);
    view->addSprite(heading, 120, 20, 10, 0, GRAB_HCENTER, 0);
    Sprite* body = small.renderText(u"Pilots race through closed tubes against rivals (or their own ghost)!",
                                    200, 1, 0xFFD040, 0, TEXT_ALIGN_JUSTIFY, 2, 0);
    view->addSprite(body, 20, 60, 10, 0, 0, 0);
    menu.strip->setFrame(1);
    Sprite* item = menu.renderText(u"Options & Keys", TEXT_NO_WRAP, 0, 0, 0, TEXT_ALIGN_LEFT, -1, 0);
    view->addSprite(item, 30, 140, 10, 0, 0, 0);
    Sprite* digit = view->createSprite(u"ui\\num.spr", 100, 200, 5, 3, 0, 0);
    Sprite* cursor = view->createSprite(u"menu\\cursor.spr", 60, 250, 6, 0, 0, 0);
    Sprite* zoomed = view->createSprite(u"ui\\ui_check.spr", 180, 250, 7, 1, RZ_ZOOMED | GRAB_CENTER, 0);
    zoomed->setZoom(2048);

    frameCounter = 1;
    presentFrame();
    const testsupport::Frame first = testsupport::captureScreen();
    EXPECT_TRUE(testsupport::matchesGolden(first, "blit_shipped_layer"));
    // Text really reached the screen: the heading's ink over the background.
    int32_t headingInk = 0;
    for (int32_t y = 20; y < 20 + heading->frameHeight; ++y)
        for (int32_t x = 0; x < 240; ++x) headingInk += first.at(x, y) != 0x10A4;
    EXPECT_GT(headingInk, 200);

    // Changes: the digit moves and shows another frame, the cursor turns
    // its frame, the menu item is rendered anew in the focused frame.
    digit->setPosition(140, 200, KEEP);
    view->setSpriteFrame(digit, 7);
    cursor->setFrame(2);
    view->removeSprite(item);
    menu.strip->setFrame(0);
    item = menu.renderText(u"Options & Keys", TEXT_NO_WRAP, 0, 0, 0, TEXT_ALIGN_LEFT, -1, 0);
    view->addSprite(item, 30, 140, 10, 0, 0, 0);

    // Only the changed areas are copied: everything else keeps a mark.
    const uint16_t SENTINEL = 0x0841;
    plat::headless::fillFrameBuffer(SENTINEL);
    presentFrame();
    const testsupport::Frame incremental = testsupport::captureScreen();
    int32_t reached = 0;
    for (uint16_t p : incremental.pixels) reached += p != SENTINEL;
    EXPECT_GT(reached, 0);
    EXPECT_LT(reached, 240 * 320 / 5);
    EXPECT_EQ(incremental.at(120, 25), SENTINEL);   // the heading did not change
    EXPECT_EQ(incremental.at(100, 70), SENTINEL);   // nor the body text
    EXPECT_EQ(incremental.at(180, 250), SENTINEL);  // nor the zoomed check box
    EXPECT_NE(incremental.at(142, 204), SENTINEL);  // the digit's new place

    // What was copied equals a full redraw of the same state.
    const testsupport::Frame full = fullFrame();
    for (int32_t y = 0; y < 320; ++y)
        for (int32_t x = 0; x < 240; ++x)
            if (incremental.at(x, y) != SENTINEL) {
                ASSERT_EQ(incremental.at(x, y), full.at(x, y)) << x << "," << y;
            }
    // The digit left its old place for the background.
    EXPECT_EQ(full.at(102, 204), 0x10A4);
}

}  // namespace
