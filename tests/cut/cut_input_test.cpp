// Widgets of a cut screen: rectangles and hit tests, buttons, check boxes
// and sliders from the pen and the keys, and the focus with its highlight.
#include <gtest/gtest.h>

#include "engine/frame/keys.h"
#include "tests/cut/cut_fixture.h"

using namespace cuttest;

namespace {

// MAIN (object 0) starts one section per widget, so the widgets are
// objects 1 to 5 in this order.
const char* const PAGE =
    "[MAIN]\n"
    "0 = START, SCRIPT, \"Check\"\n"
    "0 = START, SCRIPT, \"Plain\"\n"
    "0 = START, SCRIPT, \"Button\"\n"
    "0 = START, SCRIPT, \"Slider\"\n"
    "0 = START, SCRIPT, \"Button2\"\n"
    "[Check]\n"
    "0 = SET, CHECK, \"ui\\ui_check.spr\", \"Tick\"\n"
    "0 = SET, POS, 20, 20, 5\n"
    "[Plain]\n"
    "0 = SET, SPRITE, \"t\\marker.spr\", \"Mark\"\n"
    "0 = SET, POS, 40, 35, 9\n"
    "[Button]\n"
    "0 = SET, BUTTON, \"t\\button.spr\", \"Ok\"\n"
    "0 = SET, POS, 10, 10, 1\n"
    "[Slider]\n"
    "0 = SET, SLIDER, \"t\\slider.spr\", \"Volume\"\n"
    "0 = SET, POS, 100, 200, 0\n"
    "[Button2]\n"
    "0 = SET, BUTTON2, \"t\\button.spr\", \"Back\"\n"
    "0 = SET, POS, 150, 100, -2\n";

class CutInput : public CutTest {
protected:
    void SetUp() override {
        CutTest::SetUp();
        play(PAGE);
        makeHighlights();  // loading deleted the earlier ones
        ticks(1);
    }
    void press(int32_t x, int32_t y) { screen->onPointer(INPUT_POINTER_DOWN, x, y); }
    void lift(int32_t x, int32_t y) { screen->onPointer(INPUT_POINTER_UP, x, y); }
    void key(int32_t engineKey) { screen->onKey(INPUT_KEY_DOWN, engineKey, 0); }
    int32_t frameOf(const char* name) const { return object(name)->sprite->frame; }
};

TEST_F(CutInput, RectanglesIncludeBothEdgesAndCentreOnGrabCentre) {
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t hit;
    };
    const Case cases[] = {
        {"Ok", 10, 10, 1},    {"Ok", 50, 30, 1},   {"Ok", 51, 30, 0},  {"Ok", 50, 31, 0}, {"Ok", 9, 10, 0},
        // The marker is 20 x 10 about (40, 35).
        {"Mark", 30, 30, 1},  {"Mark", 50, 40, 1}, {"Mark", 29, 35, 0}, {"Mark", 40, 41, 0},
        {"Volume", 200, 208, 1}, {"Volume", 201, 208, 0},
        {"Missing", 10, 10, 0}, {"", 10, 10, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(screen->hitTest(c.name, c.x, c.y), c.hit) << c.name << " " << c.x << "," << c.y;
}

TEST_F(CutInput, ObjectAtPicksTheNearestDepthAndSkipsTheFarBack) {
    EXPECT_EQ(screen->objectAt(33, 33), object("Mark"));  // z 9 over the check's 5
    EXPECT_EQ(screen->objectAt(25, 25), object("Tick"));  // z 5 over the button's 1
    EXPECT_EQ(screen->objectAt(12, 12), object("Ok"));
    EXPECT_EQ(screen->objectAt(160, 110), nullptr);        // Back stands at z -2
    EXPECT_EQ(screen->objectAt(0, 0), nullptr);
    // Equal depth: the later object.
    screen->startScript("Check");
    ticks(1);
    EXPECT_EQ(screen->objectAt(21, 33), at(6));
    // z -1 still counts.
    object("Back")->z.init(-1);
    EXPECT_EQ(screen->objectAt(160, 110), object("Back"));
}

TEST_F(CutInput, PenPressesTheFirstButtonOverOtherWidgets) {
    // Check and button both hold (25, 25): the button wins though it is
    // later in the list and lower.
    press(25, 25);
    EXPECT_EQ(frameOf("Ok"), 1);
    EXPECT_EQ(screen->getWidgetValue("Ok"), 1);
    EXPECT_EQ(frameOf("Tick"), 0);
    EXPECT_EQ(screen->focus, screen->indexOfObject("Ok"));
    ASSERT_EQ(screen->highlight, screen->highlightSprites[CUT_HIGHLIGHT_BUTTON]);
    EXPECT_TRUE(inView(screen->highlight));
    EXPECT_EQ(screen->highlight->x, 10);
    EXPECT_EQ(screen->highlight->y, 10);
    EXPECT_EQ(screen->highlight->z, 1000u);
    lift(25, 25);
    EXPECT_EQ(frameOf("Ok"), 0);
    EXPECT_EQ(screen->getWidgetValue("Ok"), 0);
    EXPECT_EQ(screen->focus, screen->indexOfObject("Ok"));
    // Moves do nothing; a lift away from the button leaves it alone.
    press(12, 12);
    screen->onPointer(INPUT_POINTER_MOVE, 100, 100);
    lift(100, 100);
    EXPECT_EQ(frameOf("Ok"), 1);
}

TEST_F(CutInput, PenPressesTheFirstButtonEvenWhenWidgetsFollowIt) {
    // Ok, then a check box and a second button over it: the first button in
    // the list wins over everything after it.
    play("[MAIN]\n"
         "0 = START, SCRIPT, \"Button\"\n"
         "0 = START, SCRIPT, \"Check\"\n"
         "0 = START, SCRIPT, \"Button2\"\n"
         "[Button]\n"
         "0 = SET, BUTTON, \"t\\button.spr\", \"Ok\"\n"
         "0 = SET, POS, 10, 10, 1\n"
         "[Check]\n"
         "0 = SET, CHECK, \"ui\\ui_check.spr\", \"Tick\"\n"
         "0 = SET, POS, 20, 20, 5\n"
         "[Button2]\n"
         "0 = SET, BUTTON2, \"t\\button.spr\", \"Back\"\n"
         "0 = SET, POS, 15, 15, 7\n");
    makeHighlights();
    ticks(1);
    press(25, 25);
    EXPECT_EQ(frameOf("Ok"), 1);
    EXPECT_EQ(frameOf("Tick"), 0);
    EXPECT_EQ(frameOf("Back"), 0);
    EXPECT_EQ(screen->focus, screen->indexOfObject("Ok"));
}

TEST_F(CutInput, PenOnNonButtonsHandlesTheLastOneUnderIt) {
    // Check then marker: the marker, later, is handled; it is no widget, so
    // nothing changes and the focus stays.
    press(33, 33);
    EXPECT_EQ(frameOf("Tick"), 0);
    EXPECT_EQ(screen->focus, -1);
    // The check box alone.
    press(22, 34);
    EXPECT_EQ(frameOf("Tick"), 1);
    EXPECT_EQ(screen->getWidgetValue("Tick"), 1);
    EXPECT_EQ(screen->focus, 1);
    EXPECT_EQ(screen->highlight, screen->highlightSprites[CUT_HIGHLIGHT_CHECK]);
    lift(22, 34);
    EXPECT_EQ(frameOf("Tick"), 1);  // check boxes stay where the press put them
    EXPECT_EQ(screen->toggleCheckAt("Tick", 22, 34), 0);
    EXPECT_EQ(screen->toggleCheckAt("Tick", 100, 100), -1);
    EXPECT_EQ(screen->toggleCheckAt("Missing", 22, 34), -1);
}

TEST_F(CutInput, SliderTakesTheStepUnderThePen) {
    // 100 pixels, 11 frames, from x 100.
    struct Case {
        int32_t x;
        int32_t value;
        int32_t frame;
    };
    const Case cases[] = {{150, 5, 5}, {100, 0, 0}, {199, 10, 10}, {109, 0, 0}, {110, 1, 1},
                          // The right edge is one step beyond the last frame.
                          {200, 11, 0}};
    for (const Case& c : cases) {
        object("Volume")->sprite->setFrame(0);
        press(c.x, 204);
        EXPECT_EQ(screen->getWidgetValue("Volume"), c.value) << c.x;
        EXPECT_EQ(frameOf("Volume"), c.frame) << c.x;
    }
    EXPECT_EQ(screen->focus, 4);
    EXPECT_EQ(screen->highlight, screen->highlightSprites[CUT_HIGHLIGHT_SLIDER]);
    EXPECT_EQ(screen->setSliderFromPoint("Volume", 130, 205), 3);
    EXPECT_EQ(screen->setSliderFromPoint("Volume", 130, 209), -1);
    EXPECT_EQ(screen->setSliderFromPoint("Missing", 130, 204), -1);
    int32_t kx = -7, ky = -7;
    screen->getSliderKnobPos("Volume", &kx, &ky);
    EXPECT_EQ(kx, 100 + (100 / 11) * 4 - 2);
    EXPECT_EQ(ky, 203);
    screen->getSliderKnobPos2("Volume", &kx, &ky);
    EXPECT_EQ(kx, 100 + 9 * 4 - 2);
    kx = ky = -7;
    screen->getSliderKnobPos("Missing", &kx, &ky);
    EXPECT_EQ(kx, -7);
    EXPECT_EQ(ky, -7);
}

TEST_F(CutInput, KeysMoveTheFocusedSliderAndFlipTheFocusedCheck) {
    screen->focusByName("Volume");
    ASSERT_EQ(screen->focus, 4);
    key(KEY_LEFT);  // already at 0
    EXPECT_EQ(screen->getWidgetValue("Volume"), 0);
    for (int i = 0; i < 12; ++i) key(KEY_RIGHT);
    EXPECT_EQ(screen->getWidgetValue("Volume"), 10);  // stops at the last frame
    EXPECT_EQ(frameOf("Volume"), 10);
    key(KEY_LEFT);
    EXPECT_EQ(screen->getWidgetValue("Volume"), 9);
    screen->onKey(INPUT_KEY_UP, KEY_LEFT, 0);
    EXPECT_EQ(screen->getWidgetValue("Volume"), 9);
    key(KEY_ACTION);  // no check in focus
    EXPECT_EQ(screen->getWidgetValue("Volume"), 9);

    screen->focusByName("Tick");
    key(KEY_ACTION);
    EXPECT_EQ(screen->getWidgetValue("Tick"), 1);
    EXPECT_EQ(frameOf("Tick"), 1);
    key(KEY_RIGHT);  // not a slider
    EXPECT_EQ(screen->getWidgetValue("Tick"), 1);
    key(KEY_ACTION);
    EXPECT_EQ(frameOf("Tick"), 0);
}

TEST_F(CutInput, FocusWalksTheWidgetsAndWraps) {
    // Widgets: 1 Tick, 3 Ok, 4 Volume, 5 Back; 0 and 2 are not.
    std::vector<int32_t> down, up;
    for (int i = 0; i < 6; ++i) {
        key(KEY_DOWN);
        down.push_back(screen->focus);
    }
    EXPECT_EQ(down, (std::vector<int32_t>{1, 3, 4, 5, 1, 3}));
    screen->clearFocus();
    for (int i = 0; i < 6; ++i) {
        key(KEY_UP);
        up.push_back(screen->focus);
    }
    EXPECT_EQ(up, (std::vector<int32_t>{5, 4, 3, 1, 5, 4}));
    EXPECT_EQ(screen->highlight, screen->highlightSprites[CUT_HIGHLIGHT_SLIDER]);
    // One highlight at a time is in the view.
    int32_t shown = 0;
    for (Sprite* s : screen->highlightSprites) shown += inView(s);
    EXPECT_EQ(shown, 1);
    // Focus on a plain object or past the end is refused and clears it.
    EXPECT_EQ(screen->setFocus(2), 0);
    EXPECT_EQ(screen->focus, -1);
    EXPECT_FALSE(inView(screen->highlight));
    EXPECT_EQ(screen->setFocus(99), 0);
    EXPECT_EQ(screen->setFocus(5), 1);
    EXPECT_EQ(screen->highlight, screen->highlightSprites[CUT_HIGHLIGHT_BUTTON2]);
    screen->focusByName("Missing");
    EXPECT_EQ(screen->focus, -1);
}

TEST_F(CutInput, NoWidgetMeansNoFocus) {
    play("[MAIN]\n"
         "0 = SET, SPRITE, \"t\\marker.spr\", \"Only\"\n"
         "0 = START, SCRIPT, \"Plain\"\n"
         "[Plain]\n"
         "0 = SET, SPRITE, \"t\\marker.spr\"\n");
    ticks(1);
    key(KEY_DOWN);
    EXPECT_EQ(screen->focus, -1);
    key(KEY_UP);
    EXPECT_EQ(screen->focus, -1);
}

TEST_F(CutInput, WidgetValuesByName) {
    screen->setWidgetValue("Volume", 7);
    EXPECT_EQ(screen->getWidgetValue("Volume"), 7);
    screen->setWidgetValue("Volume", 11);  // beyond the last frame: unchanged
    EXPECT_EQ(screen->getWidgetValue("Volume"), 7);
    screen->setWidgetValue("Volume", -3);
    EXPECT_EQ(frameOf("Volume"), 7);
    screen->setWidgetValueRaw("Tick", 1);
    EXPECT_EQ(screen->getWidgetValue("Tick"), 1);
    EXPECT_EQ(frameOf("Tick"), 1);
    screen->setWidgetValueRaw("Volume", 40);  // the value is kept as given
    EXPECT_EQ(screen->getWidgetValue("Volume"), 40);
    EXPECT_EQ(frameOf("Volume"), 7);
    EXPECT_EQ(screen->getWidgetValue("Missing"), -1);
    screen->setWidgetValue("Missing", 1);
    screen->setWidgetValueRaw("Missing", 1);
    EXPECT_EQ(screen->getWidgetValue("Missing"), -1);
}

TEST_F(CutInput, FocusFollowsItsObjectWhenSectionsEnd) {
    screen->focusByName("Volume");
    ASSERT_EQ(screen->focus, 4);
    screen->stopScript("plain");  // before the focus: it moves down with its object
    EXPECT_EQ(screen->focus, 3);
    key(KEY_RIGHT);
    EXPECT_EQ(screen->getWidgetValue("Volume"), 1);
    screen->stopScript("Slider");  // the focused object itself
    EXPECT_EQ(screen->focus, -1);
    EXPECT_FALSE(inView(screen->highlight));
    key(KEY_RIGHT);
    key(KEY_ACTION);
    EXPECT_EQ(screen->getWidgetValue("Tick"), 0);
}

TEST_F(CutInput, KillFocusAndLoadingDeleteTheHighlights) {
    screen->focusByName("Ok");
    ASSERT_TRUE(inView(screen->highlight));
    play("[MAIN]\n"
         "0 = START, SCRIPT, \"Button\"\n"
         "1 = KILLFOCUS\n"
         "[Button]\n"
         "0 = SET, BUTTON, \"t\\button.spr\", \"Ok\"\n");
    // Loading forgot the highlights and the focus.
    for (Sprite* s : screen->highlightSprites) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(screen->highlight, nullptr);
    EXPECT_EQ(screen->focus, -1);
    EXPECT_EQ(screen->penDownFocus, -1);
    makeHighlights();
    ticks(1);
    screen->focusByName("Ok");
    ASSERT_TRUE(inView(screen->highlight));
    const int32_t sprites = screen->view->spriteCount();
    ticks(1);
    for (Sprite* s : screen->highlightSprites) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(screen->view->spriteCount(), sprites - 1);
    // Focus moves still work, showing no highlight.
    key(KEY_DOWN);
    EXPECT_EQ(screen->focus, 1);
    EXPECT_EQ(screen->highlight, nullptr);
}

}  // namespace
