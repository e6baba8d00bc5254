// What each kind of item draws and how it answers keys, taps and variable
// changes.
#include <gtest/gtest.h>

#include "engine/frame/keys.h"
#include "tests/menu/menu_env.h"

namespace menutest {
namespace {

using MenuItems = MenuTest;

// The frame shown by the sprite of an item's z with the given frame width.
int32_t frameOf(const std::vector<Sprite*>& sprites, int32_t frameWidth) {
    // The width tells a mark from the text drawn at the same z. No expected frame is -100, so a
    // missing sprite fails the comparison.
    for (const Sprite* s : sprites)
        if (s->frameWidth == frameWidth) return s->frame;
    return -100;
}

TEST_F(MenuItems, CheckCyclesThroughItsStates) {
    show(
        "<PAGE FONT=t>\n<CHECK TITLE=DETAIL VAR=detail STATENUM=3 IMG=\"ui\\three.spr\">\n"
        "<BITMAP SPR=\"ui\\three.spr\" PHASE=detail>\n");
    auto* check = item<CheckItem>(0);
    const int32_t* detail = set->variableSlot(u"detail");
    // An item's sprites lie at its index plus one, so z 1 is the check and z 2 the bitmap.
    EXPECT_EQ(frameOf(spritesAt(1), 12), 0);
    // With STATENUM=3 the variable counts 0, 1, 2 and returns to 0. The fourth tap shows that the
    // cycle goes on after the wrap.
    const int32_t values[] = {1, 2, 0, 1};
    for (int32_t v : values) {
        EXPECT_EQ(tapItem(check), MENU_HANDLED);
        EXPECT_EQ(*detail, v);
        set->draw();
        EXPECT_EQ(frameOf(spritesAt(1), 12), v);
        // The lamp follows the same variable.
        EXPECT_EQ(frameOf(spritesAt(2), 12), v);
    }
    // A value that stands outside the cycle starts it again.
    *set->variableSlot(u"detail") = 7;
    EXPECT_EQ(tapItem(check), MENU_HANDLED);
    // Adding one and taking the remainder would give (7 + 1) % 3 = 2, so the expected 0 shows that
    // an outside value is reset and not folded into the cycle.
    EXPECT_EQ(*detail, 0);
}

TEST_F(MenuItems, CheckModes) {
    show(
        "<PAGE FONT=t>\n"
        "<CHECK TITLE=SOUND VAR=sound>\n"
        "<CHECK TITLE=VIEW VAR=view VALUE=5>\n"
        "<CHECK TITLE=GO VAR=go PAGE=*GO>\n"
        "<CHECK TITLE=NEXT VAR=next PAGE=second>\n"
        "<PAGE NAME=second>\n");
    int32_t* sound = set->variableSlot(u"sound");
    int32_t* view5 = set->variableSlot(u"view");
    struct Step {
        int32_t item;
        int32_t event;
        int32_t arg;
        int32_t result;
        int32_t sound, view;
    };
    // The rows run in order on the same variables, so each expected pair includes the effect of
    // the rows before it. sound toggles 1, 0, 1, 0 through pen, left, right and action, and KEY_UP
    // leaves it alone. With VALUE=5 a second tap stores 5 again and does not clear it.
    const Step steps[] = {
        {0, MENU_PEN_DOWN, 0, MENU_HANDLED, 1, 0},
        {0, MENU_KEY, KEY_LEFT, MENU_HANDLED, 0, 0},
        {0, MENU_KEY, KEY_RIGHT, MENU_HANDLED, 1, 0},
        {0, MENU_KEY, KEY_ACTION, MENU_HANDLED, 0, 0},
        {0, MENU_KEY, KEY_UP, MENU_NOT_HANDLED, 0, 0},
        {0, MENU_QUERY_SELECTABLE, 0, MENU_HANDLED, 0, 0},
        {1, MENU_PEN_DOWN, 0, MENU_HANDLED, 0, 5},
        {1, MENU_PEN_DOWN, 0, MENU_HANDLED, 0, 5},
    };
    for (const Step& s : steps) {
        MenuItem* it = page()->item(s.item);
        const char16_t* out = nullptr;
        // Pen events need a position, taken one pixel inside the item's laid-out corner; other
        // events pass their argument as it is. The item is called directly, so neither the focus
        // nor the page's hit test plays a part.
        const intptr_t arg = s.event == MENU_PEN_DOWN ? menuPenArg(it->laidX + 1, it->laidY + 1) : s.arg;
        EXPECT_EQ(it->handleEvent(s.event, arg, &out), s.result) << s.item << " " << s.event << " " << s.arg;
        EXPECT_EQ(*sound, s.sound);
        EXPECT_EQ(*view5, s.view);
    }
    // VALUE 5: the mark shows only while the variable holds 5.
    set->draw();
    EXPECT_EQ(frameOf(spritesAt(2), 10), 1);
    *view5 = 4;
    set->draw();
    EXPECT_EQ(frameOf(spritesAt(2), 10), 0);
    *sound = 3;
    set->draw();
    // The mark strip has two frames, and the value 3 still shows the second one: without VALUE the
    // frame is not simply the number in the variable.
    EXPECT_EQ(frameOf(spritesAt(1), 10), 1);

    const char16_t* out = nullptr;
    // A PAGE text does not replace the toggle: the variable becomes 1 and the text is handed out
    // along with MENU_COMMAND.
    EXPECT_EQ(tapItem(page()->item(2), &out), MENU_COMMAND);
    EXPECT_EQ(str(out), u"*GO");
    EXPECT_EQ(*set->variableSlot(u"go"), 1);
    // This tap has to come last. It moves the set to the page named second, index 1, and from then
    // on page() no longer returns the page with the checks.
    EXPECT_EQ(tapItem(page()->item(3), &out), MENU_COMMAND);
    EXPECT_EQ(set->currentPage, 1);
    EXPECT_EQ(*set->variableSlot(u"next"), 1);
}

TEST_F(MenuItems, MarksStandBesideTheirText) {
    show(
        "<PAGE FONT=t>\n"
        "<CHECK TITLE=LEFT VAR=a X=20 Y=10>\n"
        "<SELECTLINE TITLE=RIGHT VAR=b VALUE=1 ALIGN=RIGHT X=-10 Y=40>\n"
        "<CHECK VAR=c X=20 Y=70>\n");
    const MenuItem* left = page()->item(0);
    const int32_t tw = textWidth(u"LEFT"), th = GLYPH_HEIGHT + 1;
    // LEFT is 4 * 5 + 2 = 22 pixels wide, so with the 10 pixel mark and the gap of 2 the item
    // takes 34. Its height is that of the mark, since the text has only 7 rows.
    EXPECT_EQ(left->laidWidth, tw + 10 + 2);
    EXPECT_EQ(left->laidHeight, 10);
    std::vector<Sprite*> s = spritesAt(1);
    ASSERT_EQ(s.size(), 2u);
    // The mark first, the text 2 pixels after it, centred on the mark.
    EXPECT_EQ(s[0]->frameWidth, 10);
    EXPECT_EQ(s[0]->x, 20);
    EXPECT_EQ(s[0]->y, 10);
    EXPECT_EQ(s[1]->x, 20 + 10 + 2);
    // The division rounds down: (10 - 7) / 2 = 1, so the text starts at y 11.
    EXPECT_EQ(s[1]->y, 10 + (10 - th) / 2);

    // Right-aligned: the text first, then the mark.
    const MenuItem* right = page()->item(1);
    const int32_t rw = textWidth(u"RIGHT");
    // A negative X counts back from the view's width of 240, which puts the left edge of the item
    // at 230.
    EXPECT_EQ(right->laidX, 240 - 10);
    s = spritesAt(2);
    ASSERT_EQ(s.size(), 2u);
    // The mark is found by its width of 10, so the test does not depend on which of the two
    // sprites is drawn first. RIGHT is 5 * 5 + 2 = 27 pixels wide and cannot be mistaken for it.
    const Sprite* mark = s[0]->frameWidth == 10 ? s[0] : s[1];
    const Sprite* text = mark == s[0] ? s[1] : s[0];
    EXPECT_EQ(text->x, right->laidX);
    EXPECT_EQ(text->y, 40 + (10 - th) / 2);
    EXPECT_EQ(mark->x, right->laidX + rw + 2);
    EXPECT_EQ(mark->y, 40);

    // Without a title the mark stands alone.
    const MenuItem* bare = page()->item(2);
    EXPECT_EQ(bare->laidWidth, 10);
    EXPECT_EQ(bare->laidHeight, 10);
    EXPECT_EQ(spritesAt(3).size(), 1u);
}

TEST_F(MenuItems, SelectLinesShareAVariable) {
    show(
        "<PAGE FONT=t>\n"
        "<SELECTLINE TITLE=EASY VAR=level VALUE=0 IMG=\"ui\\ui_radio.spr\">\n"
        "<SELECTLINE TITLE=HARD VAR=level VALUE=2 IMG=\"ui\\ui_radio.spr\">\n"
        "<BITMAP SPR=\"ui\\three.spr\" PHASE=level>\n");
    int32_t* level = set->variableSlot(u"level");
    // The variable starts at 0, which matches VALUE=0 of the first line, so that one is marked
    // before any tap.
    EXPECT_EQ(frameOf(spritesAt(1), 8), 1);
    EXPECT_EQ(frameOf(spritesAt(2), 8), 0);
    EXPECT_EQ(tapItem(page()->item(1)), MENU_HANDLED);
    EXPECT_EQ(*level, 2);
    set->draw();
    EXPECT_EQ(frameOf(spritesAt(1), 8), 0);
    EXPECT_EQ(frameOf(spritesAt(2), 8), 1);
    // Stored directly: the page's other items were not told.
    EXPECT_EQ(page()->item(0)->handleEvent(MENU_KEY, KEY_ACTION, nullptr), MENU_HANDLED);
    EXPECT_EQ(*level, 0);
    // Unlike a check, a select line leaves the left and right keys unanswered; it takes the action
    // key and taps.
    EXPECT_EQ(page()->item(0)->handleEvent(MENU_KEY, KEY_RIGHT, nullptr), MENU_NOT_HANDLED);
}

TEST_F(MenuItems, SliderTakesTheValueUnderThePen) {
    show(
        "<PAGE>\n<SLIDER SPR=\"ui\\slider.spr\" VAR=volume PAGE=*VOLUME X=30 Y=50>\n"
        "<SLIDER SPR=\"ui\\slider.spr\" VAR=quiet Y=80>\n");
    auto* slider = item<SliderItem>(0);
    ASSERT_EQ(slider->laidWidth, 100);
    ASSERT_EQ(slider->laidHeight, 4);
    int32_t* volume = set->variableSlot(u"volume");
    const struct {
        int32_t dx;
        int32_t value;
    } cases[] = {{50, 5}, {1, 0}, {99, 10}, {10, 1}, {91, 10}, {90, 9}};
    // The strip's eleven frames share its 100 pixels evenly, and the value is dx * 11 / 100
    // rounded down: 90 gives 9.9 and so 9, 91 gives 10.01 and so 10. The pairs are chosen on both
    // sides of such borders and near both ends.
    for (const auto& c : cases) {
        const char16_t* out = nullptr;
        EXPECT_EQ(tap(slider->laidX + c.dx, slider->laidY + 2, &out), MENU_COMMAND) << c.dx;
        EXPECT_EQ(str(out), u"*VOLUME");
        EXPECT_EQ(*volume, c.value) << c.dx;
        EXPECT_EQ(slider->lastValue, c.value) << c.dx;
        set->draw();
        EXPECT_EQ(frameOf(spritesAt(1), 100), c.value) << c.dx;
    }
    const char16_t* out = nullptr;
    // The action key gives the same answer as a tap but carries no position, so only the result is
    // checked.
    EXPECT_EQ(slider->handleEvent(MENU_KEY, KEY_ACTION, &out), MENU_COMMAND);
    EXPECT_EQ(slider->handleEvent(MENU_KEY, KEY_LEFT, &out), MENU_NOT_HANDLED);
    // Without a PAGE text a slider answers nothing.
    const MenuItem* quiet = page()->item(1);
    EXPECT_EQ(tapItem(quiet), MENU_NOT_HANDLED);
    // The tap hit the middle, where a slider with a PAGE text would have stored 5, so the 0 shows
    // that the variable was not touched.
    EXPECT_EQ(*set->variableSlot(u"quiet"), 0);
    EXPECT_FALSE(page()->selectable(quiet));
}

TEST_F(MenuItems, SelectionStepsThroughItsOptions) {
    show(
        "<PAGE FONT=t>\n"
        "<SELECTION TITLE=CLASS VAR=class>\n"
        "<OPTION TITLE=A VALUE=0>\n<OPTION TITLE=B VALUE=1>\n<OPTION TITLE=C VALUE=2>\n"
        "<SELECTION TITLE=NONE VAR=none>\n");
    auto* selection = item<SelectionItem>(0);
    int32_t* cls = set->variableSlot(u"class");
    struct Step {
        int32_t event;
        int32_t key;
        int32_t value;
    };
    // Both ends wrap: left from 0 gives 2 and right from 2 gives 0. A tap steps backwards like the
    // left key, so the two taps go from 0 to 2 and then to 1.
    const Step steps[] = {
        {MENU_KEY, KEY_RIGHT, 1}, {MENU_KEY, KEY_LEFT, 0}, {MENU_KEY, KEY_LEFT, 2},
        {MENU_KEY, KEY_RIGHT, 0}, {MENU_PEN_DOWN, 0, 2},   {MENU_PEN_DOWN, 0, 1},
    };
    for (const Step& s : steps) {
        const intptr_t arg = s.event == MENU_PEN_DOWN ? menuPenArg(selection->laidX + 1, selection->laidY + 1) : s.key;
        EXPECT_EQ(selection->handleEvent(s.event, arg, nullptr), MENU_HANDLED);
        EXPECT_EQ(*cls, s.value);
    }
    EXPECT_EQ(selection->handleEvent(MENU_KEY, KEY_ACTION, nullptr), MENU_NOT_HANDLED);
    // Drawing picks the option that holds the variable's value.
    *cls = 2;
    // The variable was written behind the item's back, and this draw brings current in line with
    // it. The right key then steps from option 2 and wraps to 0.
    set->draw();
    EXPECT_EQ(selection->current, 2);
    EXPECT_EQ(selection->handleEvent(MENU_KEY, KEY_RIGHT, nullptr), MENU_HANDLED);
    EXPECT_EQ(*cls, 0);

    // Layout: the title, then the option 10 pixels after it.
    std::vector<Sprite*> s = spritesAt(1);
    ASSERT_EQ(s.size(), 2u);
    const int32_t tw = textWidth(u"CLASS"), ow = textWidth(u"C");
    EXPECT_EQ(s[0]->x, 5);
    EXPECT_EQ(s[0]->y, 1);
    EXPECT_EQ(s[1]->x, 5 + tw + 10);
    EXPECT_EQ(s[1]->y, 1);
    EXPECT_EQ(selection->laidX, 5);
    EXPECT_EQ(selection->laidY, 1);
    // The title takes 5 * 5 + 2 = 27 pixels and the option 7, which makes 27 + 10 + 7 = 44. Every
    // option here is one letter, so the width does not depend on which is shown.
    EXPECT_EQ(selection->laidWidth, tw + 10 + ow);
    EXPECT_EQ(selection->laidHeight, GLYPH_HEIGHT + 1);

    // Without options: the title alone and no answer to keys and taps.
    auto* none = item<SelectionItem>(1);
    EXPECT_EQ(spritesAt(2).size(), 1u);
    // The first selection starts at y 1 and is 7 high, and two more pixels follow before the next
    // item, which gives 10.
    EXPECT_EQ(none->laidY, 1 + GLYPH_HEIGHT + 1 + 1 + 1);
    EXPECT_EQ(none->laidWidth, textWidth(u"NONE"));
    EXPECT_EQ(none->handleEvent(MENU_KEY, KEY_RIGHT, nullptr), MENU_NOT_HANDLED);
    EXPECT_EQ(tapItem(none), MENU_NOT_HANDLED);
    // Being selectable does not depend on having options: the item can take the focus although it
    // answers neither keys nor taps.
    EXPECT_TRUE(page()->selectable(none));
}

TEST_F(MenuItems, SelectionPicturesGoToTheNextItem) {
    show(
        "<PAGE FONT=t>\n"
        "<BUTTON TITLE=TOP>\n"
        "<SELECTION TITLE=SHIP VAR=ship>\n"
        "<OPTION TITLE=ONE VALUE=0 IMG=pic100x20.bmp NextBmp=1>\n"
        "<OPTION TITLE=TWO VALUE=1 IMG=pic100x30.bmp NextBmp=1>\n"
        "<OPTION TITLE=THREE VALUE=2 IMG=pic100x10.bmp>\n"
        "<BITMAP OBJNAME=preview IMG=pic250x10.bmp>\n"
        "<SELECTION TITLE=LAST VAR=last>\n"
        "<OPTION TITLE=X VALUE=0 IMG=pic100x20.bmp NextBmp=1>\n");
    auto* preview = dynamic_cast<BitmapItem*>(set->findItem("preview"));
    ASSERT_NE(preview, nullptr);
    // Keys go to the focused item, so the focus must leave the button before KEY_RIGHT can reach
    // the selection.
    EXPECT_EQ(key(KEY_DOWN), MENU_FOCUS_CHANGED);
    EXPECT_EQ(page()->focused, 1);
    EXPECT_EQ(key(KEY_RIGHT), MENU_HANDLED);
    // The step from option ONE to TWO stores 1 and, because TWO has NextBmp=1, hands its picture
    // to the item that follows the selection.
    EXPECT_EQ(*set->variableSlot(u"ship"), 1);
    EXPECT_EQ(str(preview->pictureFile), u"pic100x30.bmp");
    // The page was entered again, so the bitmap holds its new picture.
    ASSERT_NE(preview->templateSprite, nullptr);
    EXPECT_EQ(preview->templateSprite->frameHeight, 30);
    set->draw();
    EXPECT_EQ(preview->laidHeight, 30);
    // An option without a picture leaves the bitmap as it is.
    EXPECT_EQ(key(KEY_RIGHT), MENU_HANDLED);
    EXPECT_EQ(str(preview->pictureFile), u"pic100x30.bmp");
    // A tap sends the picture to the item after the tapped selection, also
    // when another item has the focus.
    EXPECT_EQ(key(KEY_UP), MENU_FOCUS_CHANGED);
    // A tap steps backwards, from 2 to 1, which sends the picture of TWO again. Only the second
    // tap, from 1 to 0, shows a changed file name.
    EXPECT_EQ(tapItem(page()->item(1)), MENU_HANDLED);
    EXPECT_EQ(*set->variableSlot(u"ship"), 1);
    EXPECT_EQ(tapItem(page()->item(1)), MENU_HANDLED);
    EXPECT_EQ(str(preview->pictureFile), u"pic100x20.bmp");
    // The last item has nothing after it to take its picture.
    EXPECT_EQ(tapItem(page()->item(3)), MENU_HANDLED);
    EXPECT_EQ(str(preview->pictureFile), u"pic100x20.bmp");
}

TEST_F(MenuItems, BitmapFrames) {
    show(
        "<PAGE>\n"
        "<BITMAP SPR=\"ui\\three.spr\" PAGE=*LAMP>\n"
        "<BITMAP SPR=\"ui\\three.spr\" PHASE=lamp>\n"
        "<BITMAP SPR=\"ui\\three.spr\">\n"
        "<BITMAP>\n");
    EXPECT_EQ(frameOf(spritesAt(1), 12), 0);
    EXPECT_EQ(key(KEY_ACTION), MENU_COMMAND);
    // Focused: frame 1.
    EXPECT_EQ(set->handleEvent(MENU_PEN_MOVE, menuPenArg(page()->item(0)->laidX + 1, page()->item(0)->laidY + 1),
                               nullptr),
              MENU_NOT_HANDLED);
    // The flag is set by hand, as the pen move above is not handled. Each of the three bitmaps
    // then gets its frame for another reason: focus gives 1, the value of lamp gives 2, and being
    // disabled gives 2.
    page()->item(0)->focus = 1;
    *set->variableSlot(u"lamp") = 2;
    page()->item(2)->enabled = 0;
    set->draw();
    EXPECT_EQ(frameOf(spritesAt(1), 12), 1);
    EXPECT_EQ(frameOf(spritesAt(2), 12), 2);
    EXPECT_EQ(frameOf(spritesAt(3), 12), 2);
    // No picture and no definition: nothing drawn, nothing laid out.
    EXPECT_TRUE(spritesAt(4).empty());

    MenuItem* phased = page()->item(1);
    int32_t* lamp = set->variableSlot(u"lamp");
    int32_t other = 0;
    // The event carries the address of the changed variable, and the item compares it with the one
    // its PHASE names. A change to any other address is not its concern.
    EXPECT_EQ(phased->handleEvent(MENU_VARIABLE_CHANGED, reinterpret_cast<intptr_t>(lamp), nullptr), MENU_HANDLED);
    EXPECT_EQ(phased->handleEvent(MENU_VARIABLE_CHANGED, reinterpret_cast<intptr_t>(&other), nullptr),
              MENU_NOT_HANDLED);
    // Without a PAGE text a bitmap is not selectable.
    EXPECT_FALSE(page()->selectable(phased));
    EXPECT_TRUE(page()->selectable(page()->item(0)));
}

TEST_F(MenuItems, EmptyItemsAnswerOnlyWithAPageText) {
    show("<PAGE>\n<EMPTY HEIGHT=20 WIDTH=100 X=0 PAGE=*TAP>\n<EMPTY HEIGHT=20 WIDTH=100 X=0>\n");
    const char16_t* out = nullptr;
    EXPECT_EQ(tap(50, 10, &out), MENU_COMMAND);
    EXPECT_EQ(str(out), u"*TAP");
    EXPECT_TRUE(page()->selectable(page()->item(0)));
    // The item can take the focus, yet the action key gets no answer; its PAGE text comes out only
    // on a tap.
    EXPECT_EQ(page()->item(0)->handleEvent(MENU_KEY, KEY_ACTION, &out), MENU_NOT_HANDLED);
    // This point lies in the second item, which is laid out below the first and has no PAGE text.
    EXPECT_EQ(tap(50, 30), MENU_NOT_HANDLED);
    EXPECT_FALSE(page()->selectable(page()->item(1)));
}

TEST_F(MenuItems, TextShowsTheFocusInItsStripFrame) {
    show(
        "<PAGE FONT=t>\n"
        "<BUTTON TITLE=B>\n"
        "<CHECK TITLE=C>\n"
        "<SELECTLINE TITLE=S>\n"
        "<SELECTION TITLE=T>\n<OPTION TITLE=O VALUE=0>\n"
        "<TEXT TITLE=X>\n");
    // Glyphs start one row below the top of a rendered text.
    auto glyphColours = [&]() {
        std::vector<uint16_t> out;
        for (uint32_t z = 1; z <= 5; ++z) {
            // Leaves out the check marks (10 wide) and radio marks (8 wide) so that only texts
            // remain. A one-letter text is 5 + 2 = 7 pixels wide and passes the filter.
            for (const Sprite* s : spritesAt(z))
                if (s->frameWidth != 10 && s->frameWidth != 8) out.push_back(spritePixel(s, 0, 1));
        }
        return out;
    };
    const uint16_t hi = rgb(HIGHLIGHT), plain = rgb(PLAIN);
    // Five items give six colours, because the selection draws its title and its option. The check
    // runs the other way round from the button: highlighted without the focus and plain with it.
    // The text item is highlighted in both states.
    EXPECT_EQ(glyphColours(), (std::vector<uint16_t>{plain, hi, plain, plain, plain, hi}));
    // Setting all the flags directly lets one draw show every item focused, which moving the focus
    // with keys would not do.
    for (int32_t i = 0; i < 5; ++i) page()->item(i)->focus = 1;
    set->draw();
    EXPECT_EQ(glyphColours(), (std::vector<uint16_t>{hi, plain, hi, hi, hi, hi}));
}

TEST_F(MenuItems, TextWrapsAtItsWidth) {
    // 60 glyphs of 5 pixels do not fit in 240 - (-1) - 4 = 237 pixels.
    const std::string sixty(60, 'A');
    show(("<PAGE FONT=t>\n<TEXT TITLE=\"" + std::string(30, 'B') + " " + sixty + "\">\n"
          "<TEXT TITLE=\"AB AB\" WIDTH=20 ALIGN=CENTER>\n<TEXT TITLE=\"AB\">\n")
             .c_str());
    const int32_t line = GLYPH_HEIGHT + 1;
    // The 30 Bs take 150 pixels, and the 60 As need 300, more than one line holds. Three lines
    // mean that the long word is broken but does not start in the space left beside the Bs, since
    // then two lines would do.
    EXPECT_EQ(page()->item(0)->laidHeight, 3 * line);
    // Five characters of 5 pixels make 25, more than WIDTH=20, so the text breaks at the space.
    EXPECT_EQ(page()->item(1)->laidHeight, 2 * line);
    // A centred text of its own width sits in the middle of the margins.
    const MenuItem* centred = page()->item(1);
    // The margins are 5 pixels on both sides. A laid width of 20, for example, would give 5 + 210
    // / 2 = 110, which leaves 110 pixels on the right as well.
    EXPECT_EQ(centred->laidX, 5 + (240 - 5 - centred->laidWidth - 5) / 2);
    EXPECT_EQ(page()->item(2)->laidHeight, line);
    EXPECT_EQ(page()->item(2)->laidWidth, textWidth(u"AB"));
    EXPECT_FALSE(page()->selectable(page()->item(2)));
}

}  // namespace
}  // namespace menutest
