// The shipped .def pages on a screen: drawn on the screen's layer and shown
// through the display, answering pen and keys that arrive through the
// window procedure, and handing '*' commands to the screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/foundation/resource_cache.h"
#include "engine/frame/display.h"
#include "engine/frame/globals.h"
#include "engine/frame/keys.h"
#include "engine/frame/layer.h"
#include "engine/frame/present_frame.h"
#include "engine/frame/screen.h"
#include "engine/frame/window_proc.h"
#include "platform/headless.h"
#include "platform/window.h"
#include "tests/menu/menu_env.h"
#include "tests/support/frame_capture.h"

namespace menutest {
namespace {

// A screen that shows one page set on its layer, as the market does: a tap
// or a key goes to the set, '*' commands are kept, and every used event
// redraws the page.
class PageScreen : public Screen {
public:
    PageScreen(Display* d, const char16_t* file) : Screen(d, "Pages"), fileName(file) {}

    void enter(int32_t) override {
        layer = addLayer(0, 0, 240, 320, 0);
        view = new SpriteView;
        layer->addObject(view, 6000);
        pages = new MenuPageSet(view);
        pages->load(fileName);
        pages->enter();
        pages->draw();
    }
    void leave() override {
        pages->leave();
        delete pages;
        pages = nullptr;
        removeLayer(layer);
    }
    int32_t onPointer(int32_t kind, int32_t x, int32_t y) override {
        if (kind == INPUT_POINTER_DOWN) answer(pages->handleEvent(MENU_PEN_DOWN, menuPenArg(x, y), &out));
        return 1;
    }
    int32_t onKey(int32_t kind, int32_t key, int32_t) override {
        if (kind == INPUT_KEY_DOWN) answer(pages->handleEvent(MENU_KEY, key, &out));
        return 1;
    }

    void answer(int32_t result) {
        if (result == MENU_COMMAND && out && out[0] == u'*') commands.push_back(out);
        if (result != MENU_NOT_HANDLED) pages->draw();
    }

    const char16_t* fileName;
    Layer* layer = nullptr;
    SpriteView* view = nullptr;
    MenuPageSet* pages = nullptr;
    const char16_t* out = nullptr;
    std::vector<std::u16string> commands;
};

class ShippedPages : public ::testing::Test {
protected:
    void SetUp() override {
        plat::headless::resetDisplay();
        plat::headless::resetWindows();
        env.useBuiltData();
        env.start();
        display.open(1, 240, 320);
    }
    void TearDown() override {
        if (screen) {
            screen->leave();
            currentScreen = nullptr;
            delete screen;
        }
        display.close();
    }

    void open(const char16_t* file) {
        screen = new PageScreen(&display, file);
        currentScreen = screen;
        screen->enter(0);
        presentFrame();
    }
    void penDown(int32_t x, int32_t y) {
        mainWindowProc(nullptr, plat::MSG_LBUTTONDOWN, 0, plat::penPoint(x, y));
        mainWindowProc(nullptr, plat::MSG_LBUTTONUP, 0, plat::penPoint(x, y));
        presentFrame();
    }
    void tapItem(const MenuItem* it) { penDown(it->laidX + it->laidWidth / 2, it->laidY + it->laidHeight / 2); }
    void pressKey(uintptr_t vk) {
        mainWindowProc(nullptr, plat::MSG_KEYDOWN, vk, 1);
        mainWindowProc(nullptr, plat::MSG_KEYUP, vk, 1 | plat::KEY_PREVIOUSLY_DOWN | plat::KEY_RELEASED);
        presentFrame();
    }
    MenuPageSet* pages() const { return screen->pages; }
    // With QUILLON_MENU_SNAPSHOT naming a folder, the panel is saved there
    // for a look at the pages.
    static void snapshot(const char* name) {
        if (const char* dir = std::getenv("QUILLON_MENU_SNAPSHOT"))
            testsupport::savePng(testsupport::captureScreen(), std::string(dir) + "/" + name + ".png");
    }
    MenuItem* named(const char* name) const {
        MenuItem* it = pages()->findItem(name);
        EXPECT_NE(it, nullptr) << name;
        return it;
    }
    // Pixels of a rectangle on the panel that differ from a picture's.
    int32_t differences(const Image* picture, const MenuItem* it) const {
        int32_t n = 0;
        for (int32_t y = it->laidY; y < it->laidY + it->laidHeight; ++y)
            for (int32_t x = it->laidX; x < it->laidX + it->laidWidth; ++x)
                n += plat::headless::framePixel(x, y) != picture->pixels[y * picture->width + x];
        return n;
    }

    Gfx2dEnv env;
    Display display;
    PageScreen* screen = nullptr;
};

TEST_F(ShippedPages, TheShowcaseShowsAndAnswersPenAndKeys) {
    open(u"gamescreen\\showcase.def");
    ASSERT_EQ(pages()->pageCount(), 3);
    const Image* back = pages()->page(0)->background;
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->width, 240);
    // The background shows wherever no item stands.
    for (const auto& [x, y] : std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {239, 319}, {3, 250}, {230, 150}})
        EXPECT_EQ(plat::headless::framePixel(x, y), back->pixels[y * 240 + x]) << x << ", " << y;

    // The ruler line under the title, centred.
    const MenuItem* ruler = pages()->page(0)->item(1);
    ASSERT_EQ(ruler->laidWidth, 230);
    EXPECT_EQ(ruler->laidX, 5);
    const auto* rulerItem = dynamic_cast<const BitmapItem*>(ruler);
    ASSERT_NE(rulerItem->templateSprite, nullptr);
    const Image* rulerPicture = rulerItem->templateSprite->definition->image;
    EXPECT_EQ(plat::headless::framePixel(ruler->laidX + 115, ruler->laidY), rulerPicture->pixels[115]);
    // The title and buttons leave their glyphs on the background.
    EXPECT_GT(differences(back, named("title")), 20);
    EXPECT_GT(differences(back, named("toOptions")), 10);
    // The lamp follows its variable: lamp = 2, the green frame.
    const MenuItem* lamp = named("lamp");
    EXPECT_EQ(plat::headless::framePixel(lamp->laidX + 7, lamp->laidY + 7), makePixel(LOAD_RGB565, 80, 240, 100));

    snapshot("main");

    // A '*' command reaches the screen; the page stays.
    tapItem(named("start"));
    ASSERT_EQ(screen->commands.size(), 1u);
    EXPECT_EQ(screen->commands[0], u"*START");
    EXPECT_EQ(pages()->currentPage, 0);
    // The hot key of "QUIT".
    pressKey('1');
    ASSERT_EQ(screen->commands.size(), 2u);
    EXPECT_EQ(screen->commands[1], u"*EXIT");

    // A tap on OPTIONS switches pages, and the screen shows the new one.
    tapItem(named("toOptions"));
    EXPECT_EQ(pages()->currentPage, 1);
    const MenuItem* slider = named("volume");
    const Image* strip = dynamic_cast<const SliderItem*>(slider)->templateSprite->definition->image;
    // Volume 6 from the CONST line: six tenths of the bar are filled.
    const int32_t row = slider->laidY + 5;
    EXPECT_EQ(plat::headless::framePixel(slider->laidX + 50, row), strip->pixels[(6 * 12 + 5) * 100 + 50]);
    EXPECT_EQ(plat::headless::framePixel(slider->laidX + 80, row), strip->pixels[(6 * 12 + 5) * 100 + 80]);
    EXPECT_NE(strip->pixels[(6 * 12 + 5) * 100 + 50], strip->pixels[(6 * 12 + 5) * 100 + 80]);
    // A tap near its right end.
    penDown(slider->laidX + 85, slider->laidY + 6);
    EXPECT_EQ(*pages()->variableSlot(u"volume"), 9);
    EXPECT_EQ(screen->commands.back(), u"*VOLUME");
    EXPECT_EQ(plat::headless::framePixel(slider->laidX + 80, row), strip->pixels[(9 * 12 + 5) * 100 + 80]);

    // Keys: down to the sound check box, then the action key ticks it.
    const MenuItem* sound = named("sound");
    std::vector<uint16_t> before;
    for (int32_t x = sound->laidX + 1; x < sound->laidX + 16; ++x)
        before.push_back(plat::headless::framePixel(x, sound->laidY + 8));
    pressKey(VK_DOWN);
    EXPECT_EQ(pages()->current()->focused, 2);
    pressKey(0x0D);
    EXPECT_EQ(*pages()->variableSlot(u"sound"), 1);
    std::vector<uint16_t> after;
    for (int32_t x = sound->laidX + 1; x < sound->laidX + 16; ++x)
        after.push_back(plat::headless::framePixel(x, sound->laidY + 8));
    EXPECT_NE(before, after);
    snapshot("options");

    // The radio lines: a tap on HARD moves the mark from NORMAL.
    const MenuItem* hard = pages()->current()->item(9);
    ASSERT_NE(dynamic_cast<const SelectLineItem*>(hard), nullptr);
    tapItem(hard);
    EXPECT_EQ(*pages()->variableSlot(u"difficulty"), 2);
    // BACK by its hot key, then to the pilot page, whose colour picks the
    // preview picture after it.
    pressKey('2');
    EXPECT_EQ(pages()->currentPage, 0);
    tapItem(named("toPilot"));
    ASSERT_EQ(pages()->currentPage, 2);
    auto* preview = dynamic_cast<BitmapItem*>(named("preview"));
    const MenuItem* colour = pages()->current()->item(2);
    ASSERT_NE(dynamic_cast<const SelectionItem*>(colour), nullptr);
    tapItem(colour);
    EXPECT_EQ(*pages()->variableSlot(u"colour"), 2);
    EXPECT_EQ(str(preview->pictureFile), u"gamescreen\\preview3.bmp");
    const Image* blue = preview->templateSprite->definition->image;
    EXPECT_EQ(plat::headless::framePixel(preview->laidX + 1, preview->laidY + 2), blue->pixels[2 * blue->width + 1]);

    snapshot("pilot");
}

TEST_F(ShippedPages, TheMarketPageHandsItsCommandsToTheScreen) {
    open(u"gamescreen\\market.def");
    ASSERT_EQ(pages()->pageCount(), 1);
    const struct {
        const char* item;
        const char16_t* command;
    } cases[] = {{"left", u"*LEFT"}, {"right", u"*RIGHT"}, {"buy", u"*BUY"}, {"sell", u"*SELL"}, {"exit", u"*EXIT"}};
    for (const auto& c : cases) {
        const MenuItem* it = named(c.item);
        // The market acts only when two presses at the point both give the
        // command.
        const intptr_t at = menuPenArg(it->laidX + it->laidWidth / 2, it->laidY + it->laidHeight / 2);
        for (int pass = 0; pass < 2; ++pass) {
            const char16_t* out = nullptr;
            EXPECT_EQ(pages()->handleEvent(MENU_PEN_DOWN, at, &out), MENU_COMMAND) << c.item;
            EXPECT_EQ(str(out), str(c.command)) << c.item;
        }
    }
    // The arrows stand at the screen's sides, the buttons in one row.
    EXPECT_EQ(named("left")->laidX, 4);
    EXPECT_EQ(named("right")->laidX + named("right")->laidWidth, 240 - 4);
    EXPECT_EQ(named("buy")->laidY, named("exit")->laidY);
    // The arrows show their first frame on the panel.
    const MenuItem* left = named("left");
    EXPECT_EQ(plat::headless::framePixel(left->laidX + 20, left->laidY + 14), makePixel(LOAD_RGB565, 70, 140, 230));
    snapshot("market");
}

}  // namespace
}  // namespace menutest
