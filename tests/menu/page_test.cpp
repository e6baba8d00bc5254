// Layout of a page's flow, the focus moved by keys and pen, pen hits on the
// edges of items, page switches and commands.
#include <gtest/gtest.h>

#include "engine/frame/keys.h"
#include "engine/foundation/resource_cache.h"
#include "engine/frame/globals.h"
#include "tests/menu/menu_env.h"

namespace menutest {
namespace {

using PageLayout = MenuTest;
using PageFocus = MenuTest;
using PagePen = MenuTest;
using PageSwitch = MenuTest;

// Only the column is under test: nine pictures are 100 wide on a panel of 240 with a margin of 5
// on each side, and the last one is wider than the room between the margins.
TEST_F(PageLayout, HorizontalPlacement) {
    show(
        "<PAGE>\n"
        "<BITMAP IMG=pic100x20.bmp ALIGN=CENTER>\n"
        "<BITMAP IMG=pic100x20.bmp ALIGN=RIGHT>\n"
        "<BITMAP IMG=pic100x20.bmp X=-50>\n"
        "<BITMAP IMG=pic100x20.bmp X=-50 ALIGN=RIGHT>\n"
        "<BITMAP IMG=pic100x20.bmp X=120 ALIGN=CENTER>\n"
        "<BITMAP IMG=pic100x20.bmp X=120 ALIGN=RIGHT>\n"
        "<BITMAP IMG=pic100x20.bmp X=30 ALIGN=JUSTIFIED>\n"
        "<BITMAP IMG=pic100x20.bmp>\n"
        "<BITMAP IMG=pic100x20.bmp ALIGN=JUSTIFIED>\n"
        // Wider than the space between the margins: centred on it,
        // overhanging both margins alike.
        "<BITMAP IMG=pic250x10.bmp ALIGN=CENTER>\n");
    // Without X, centring gives 5 + (230 - 100) / 2 = 70 and right alignment 240 - 5 - 100 = 135.
    // A negative X counts from the right edge, 240 - 50 = 190, whatever the alignment. A positive
    // X is the point to align on: centred 120 - 50 = 70, right 120 - 100 = 20. Justified pictures
    // are placed like left ones, and the wide one gets 5 + (230 - 250) / 2 = -5.
    const int32_t expected[] = {70, 135, 190, 190, 70, 20, 30, 5, 5, -5};
    ASSERT_EQ(page()->itemCount(), 10);
    for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(page()->item(i)->laidX, expected[i]) << "item " << i;
    EXPECT_EQ(page()->item(9)->laidWidth, 250);
    // The drawn sprite stands where the item was laid out.
    const std::vector<Sprite*> first = spritesAt(1);
    // The z counter starts at 1 and rises with each item, so z 1 picks out the first picture
    // alone.
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0]->x, 70);
    EXPECT_EQ(first[0]->y, 1);
}

TEST_F(PageLayout, VerticalFlow) {
    struct Case {
        const char* what;
        const char* def;
        std::vector<int32_t> tops;
    };
    // A picture stands one pixel below the flow, which then moves on by its height plus 2: 0 gives
    // top 1, 22 gives 23, 54 gives 55. NOHEIGHT leaves the flow where it was. A fixed Y is the top
    // itself and restarts the flow there, 100 + 22 + 1 = 123. Y=-40 is drawn at 320 - 40 = 280,
    // but the flow goes on from the raw -40, so the next top is -17. An empty item stands on the
    // flow without the extra pixel and adds just its height: 0, then 15 + 1 = 16.
    const Case cases[] = {
        {"three automatic items",
         "<PAGE>\n<BITMAP IMG=pic100x20.bmp>\n<BITMAP IMG=pic100x30.bmp>\n<BITMAP IMG=pic100x10.bmp>\n",
         {1, 23, 55}},
        {"the second takes no height",
         "<PAGE>\n<BITMAP IMG=pic100x20.bmp>\n<BITMAP IMG=pic100x30.bmp NOHEIGHT=1>\n<BITMAP IMG=pic100x10.bmp>\n",
         {1, 23, 23}},
        {"from the bottom edge, then on from there",
         "<PAGE>\n<BITMAP IMG=pic100x20.bmp Y=-40>\n<BITMAP IMG=pic100x10.bmp>\n",
         {280, -40 + 22 + 1}},
        {"a fixed row moves the flow",
         "<PAGE>\n<BITMAP IMG=pic100x20.bmp Y=100>\n<BITMAP IMG=pic100x10.bmp>\n",
         {100, 123}},
        {"an empty item adds its height",
         "<PAGE>\n<EMPTY HEIGHT=15>\n<BITMAP IMG=pic100x10.bmp>\n<EMPTY HEIGHT=15 NOHEIGHT=1>\n"
         "<BITMAP IMG=pic100x10.bmp>\n",
         {0, 16, 27, 28}},
    };
    for (const Case& c : cases) {
        // Each case needs a set of its own, since parse adds pages to the set it is called on. The
        // fixture's pointer is reused, so TearDown deletes the last one.
        delete set;
        set = new MenuPageSet(view);
        set->parse(c.def);
        set->enter();
        // The laid positions are worked out while drawing; reading them before this call would
        // give no layout.
        set->draw();
        ASSERT_EQ(page()->itemCount(), static_cast<int32_t>(c.tops.size())) << c.what;
        for (size_t i = 0; i < c.tops.size(); ++i)
            EXPECT_EQ(page()->item(static_cast<int32_t>(i))->laidY, c.tops[i]) << c.what << ", item " << i;
    }
    // A hidden item is not drawn and takes no room.
    delete set;
    set = new MenuPageSet(view);
    show(cases[0].def);
    ASSERT_EQ(spritesAt(1).size(), 1u);
    page()->item(0)->visible = 0;
    set->draw();
    EXPECT_TRUE(spritesAt(1).empty());
    EXPECT_EQ(page()->item(1)->laidY, 1);
    // With the first picture gone the second moves up to 1, and the third follows at 1 + 30 + 2 =
    // 33.
    EXPECT_EQ(page()->item(2)->laidY, 33);
}

TEST_F(PageLayout, EmptyItemTakesItsOwnRectangle) {
    show("<PAGE>\n<BITMAP IMG=pic100x10.bmp>\n<EMPTY PAGE=*CORNER X=200 WIDTH=40 HEIGHT=30>\n");
    const MenuItem* empty = page()->item(1);
    EXPECT_EQ(empty->laidX, 200);
    // The picture above is 10 high and leaves the flow at 12, and an empty item starts right on
    // it.
    EXPECT_EQ(empty->laidY, 12);
    EXPECT_EQ(empty->laidWidth, 40);
    EXPECT_EQ(empty->laidHeight, 30);
    const char16_t* out = nullptr;
    // The item draws nothing, yet its rectangle from 200 to 240 and 12 to 42 takes taps like a
    // button's.
    EXPECT_EQ(tap(220, 30, &out), MENU_COMMAND);
    EXPECT_EQ(str(out), u"*CORNER");
}

TEST_F(PageLayout, BackgroundSpriteUnderTheItems) {
    show("<PAGE IMG=back.bmp>\n<BITMAP IMG=pic100x10.bmp>\n");
    ASSERT_NE(page()->background, nullptr);
    ASSERT_NE(page()->backgroundSprite, nullptr);
    EXPECT_EQ(view->spriteAt(0), page()->backgroundSprite);
    EXPECT_EQ(page()->backgroundSprite->z, 0u);
    EXPECT_EQ(page()->backgroundSprite->frameWidth, 240);
    // The sprite shows the page's own image and not a copy, so the picture must stay loaded for as
    // long as either of them uses it.
    EXPECT_EQ(page()->backgroundSprite->definition->image, page()->background);
    // Drawing again replaces the page's sprites instead of adding more.
    const int32_t count = view->spriteCount();
    set->draw();
    EXPECT_EQ(view->spriteCount(), count);
}

// The tests use these items by index: HEAD 0, A 1, OFF 2, HOT 3, HIDDEN 4, the empty item 5, B 6,
// FOOT 7. OFF and HIDDEN are ordinary buttons until a test clears their flags.
const char* FOCUS_PAGE =
    "<PAGE FONT=t>\n"
    "<TEXT TITLE=HEAD>\n"
    "<BUTTON TITLE=A PAGE=*A>\n"
    "<BUTTON TITLE=OFF PAGE=*OFF>\n"
    "<BUTTON TITLE=HOT PAGE=*HOT HOTKEY=1>\n"
    "<BUTTON TITLE=HIDDEN PAGE=*HIDDEN>\n"
    "<EMPTY HEIGHT=10>\n"
    "<BUTTON TITLE=B PAGE=*B>\n"
    "<TEXT TITLE=FOOT>\n";

TEST_F(PageFocus, KeysMoveBetweenSelectableItemsWithoutWrapping) {
    show(FOCUS_PAGE);
    page()->item(2)->enabled = 0;
    page()->item(4)->visible = 0;
    // The index starts at 0 even though HEAD is a text and can't take the focus; the first
    // KEY_DOWN therefore goes to item 1.
    EXPECT_EQ(page()->focused, 0);
    struct Step {
        int32_t key;
        int32_t result;
        int32_t focused;
        const char16_t* command;
    };
    // The steps build on each other: each starts from the focus the one before it left. KEY_APP1
    // fires HOT without moving the focus, although the arrow keys pass over that item.
    const Step steps[] = {
        {KEY_DOWN, MENU_FOCUS_CHANGED, 1, nullptr},
        // Past the disabled, the hot-key, the hidden and the empty items.
        {KEY_DOWN, MENU_FOCUS_CHANGED, 6, nullptr},
        // No wrap: the last one gets the key itself, and a button has no
        // use for it.
        {KEY_DOWN, MENU_NOT_HANDLED, 6, nullptr},
        {KEY_ACTION, MENU_COMMAND, 6, u"*B"},
        {KEY_UP, MENU_FOCUS_CHANGED, 1, nullptr},
        {KEY_UP, MENU_NOT_HANDLED, 1, nullptr},
        {KEY_ACTION, MENU_COMMAND, 1, u"*A"},
        {KEY_APP1, MENU_COMMAND, 1, u"*HOT"},
        // No second hot item: the key goes to the focused item.
        {KEY_APP2, MENU_NOT_HANDLED, 1, nullptr},
    };
    for (const Step& s : steps) {
        const char16_t* out = nullptr;
        EXPECT_EQ(key(s.key, &out), s.result) << "key " << s.key;
        EXPECT_EQ(page()->focused, s.focused) << "key " << s.key;
        if (s.command) {
            EXPECT_EQ(str(out), str(s.command)) << "key " << s.key;
        }
        // The index and the items' flags are kept separately, so each step checks that exactly the
        // focused item has its flag set.
        for (int32_t i = 0; i < page()->itemCount(); ++i)
            EXPECT_EQ(page()->item(i)->focus, i == s.focused ? 1 : 0) << "key " << s.key << ", item " << i;
    }
    EXPECT_EQ(set->handleEvent(MENU_CLEAR_FOCUS, 0, nullptr), MENU_FOCUS_CHANGED);
    EXPECT_EQ(page()->focused, -1);
    EXPECT_EQ(page()->item(1)->focus, 0);
    // A second clearing changes nothing and says so, which spares the owner a redraw.
    EXPECT_EQ(set->handleEvent(MENU_CLEAR_FOCUS, 0, nullptr), MENU_NOT_HANDLED);
    // Without a focused item keys are not used.
    EXPECT_EQ(key(KEY_DOWN), MENU_NOT_HANDLED);
    // Even the hot key is dead now, though HOT is still there and enabled: the page checks for a
    // focused item first.
    EXPECT_EQ(key(KEY_APP1), MENU_NOT_HANDLED);
    EXPECT_EQ(set->handleEvent(99, 0, nullptr), MENU_NOT_HANDLED);
}

// KEY_DOWN moves from X to Y, whose page name leads to b; coming back, page a still remembers
// index 1.
TEST_F(PageFocus, TheFocusSurvivesAPageSwitch) {
    show("<PAGE NAME=a FONT=t>\n<BUTTON TITLE=X>\n<BUTTON TITLE=Y PAGE=b>\n<PAGE NAME=b>\n<BUTTON TITLE=Z PAGE=a>\n");
    EXPECT_EQ(key(KEY_DOWN), MENU_FOCUS_CHANGED);
    EXPECT_EQ(key(KEY_ACTION), MENU_COMMAND);
    EXPECT_EQ(set->currentPage, 1);
    // Page b has no laid rectangles until it is drawn, so the tap below would miss without this.
    set->draw();
    EXPECT_EQ(tapItem(page()->item(0)), MENU_COMMAND);
    EXPECT_EQ(set->currentPage, 0);
    EXPECT_EQ(page()->focused, 1);
    // Entering a page clears the flags, not the index.
    EXPECT_EQ(page()->item(1)->focus, 0);
}

TEST_F(PagePen, TapsOnTheEdgesOfAnItem) {
    show("<PAGE FONT=t>\n<BUTTON TITLE=OK PAGE=*OK X=50 Y=100>\n");
    const MenuItem* b = page()->item(0);
    ASSERT_EQ(b->laidX, 50);
    ASSERT_EQ(b->laidY, 100);
    const int32_t w = b->laidWidth, h = b->laidHeight;
    ASSERT_EQ(w, textWidth(u"OK"));
    // A button is one pixel higher than its glyphs.
    ASSERT_EQ(h, GLYPH_HEIGHT + 1);
    struct Point {
        int32_t x, y;
        bool hit;
    };
    // The middle of the other axis is used, so that each point tests one edge alone.
    const int32_t cx = 50 + w / 2, cy = 100 + h / 2;
    // All four edges are outside: a hit needs 50 < x < 50 + w and 100 < y < 100 + h. An item w
    // wide thus answers on w - 1 columns, and at the corner (51, 101) hits while (50, 100) misses.
    const Point points[] = {
        {50, cy, false},         {51, cy, true},          {50 + w - 1, cy, true}, {50 + w, cy, false},
        {cx, 100, false},        {cx, 101, true},         {cx, 100 + h - 1, true}, {cx, 100 + h, false},
        {51, 101, true},         {50, 100, false},        {49, cy, false},        {cx, 99, false},
    };
    for (const Point& p : points) {
        const char16_t* out = nullptr;
        EXPECT_EQ(tap(p.x, p.y, &out), p.hit ? MENU_COMMAND : MENU_NOT_HANDLED) << p.x << ", " << p.y;
        if (p.hit) {
            EXPECT_EQ(str(out), u"*OK");
        }
    }
}

// Three items lie on the same spot and are asked in page order. The text has no use for a tap and
// lets it through to the first button behind it.
TEST_F(PagePen, TheFirstItemThatAnswersTakesTheTap) {
    show(
        "<PAGE FONT=t>\n"
        "<TEXT TITLE=OVER X=10 Y=10 NOHEIGHT=1>\n"
        "<BUTTON TITLE=UNDER PAGE=*UNDER X=10 Y=10>\n"
        "<BUTTON TITLE=LAST PAGE=*LAST X=10 Y=10>\n"
        "<BUTTON TITLE=OFF PAGE=*OFF X=100 Y=50>\n");
    const char16_t* out = nullptr;
    EXPECT_EQ(tap(12, 13, &out), MENU_COMMAND);
    EXPECT_EQ(str(out), u"*UNDER");
    // The flags count from the next tap on, without a redraw, because the rectangles of the last
    // drawing are still in place.
    page()->item(1)->enabled = 0;
    EXPECT_EQ(tap(12, 13, &out), MENU_COMMAND);
    EXPECT_EQ(str(out), u"*LAST");
    page()->item(2)->visible = 0;
    EXPECT_EQ(tap(12, 13, &out), MENU_NOT_HANDLED);
    page()->item(3)->enabled = 0;
    EXPECT_EQ(tapItem(page()->item(3)), MENU_NOT_HANDLED);
}

TEST_F(PagePen, ItemsNeverDrawnAreNotHit) {
    set->parse("<PAGE FONT=t>\n<BUTTON TITLE=OK PAGE=*OK>\n<SLIDER SPR=\"ui\\slider.spr\" VAR=v PAGE=*S>\n");
    // There is no draw here, so the items have no laid size. The taps go around the origin, where
    // the strict edge test must turn down even (0, 0).
    set->enter();
    for (int32_t y = -1; y <= 2; ++y)
        for (int32_t x = -1; x <= 2; ++x) EXPECT_EQ(tap(x, y), MENU_NOT_HANDLED) << x << ", " << y;
    // Asked directly, the slider has no width to divide by and leaves its
    // variable alone.
    *set->variableSlot(u"v") = 3;
    const char16_t* out = nullptr;
    // Calling the item itself goes round the page's hit test. The command is still reported, but
    // no new value is worked out from the pen's position.
    EXPECT_EQ(page()->item(1)->handleEvent(MENU_PEN_DOWN, menuPenArg(0, 0), &out), MENU_COMMAND);
    EXPECT_EQ(*set->variableSlot(u"v"), 3);
}

TEST_F(PagePen, MovingThePenFocusesWhatIsUnderIt) {
    show("<PAGE FONT=t>\n<TEXT TITLE=HEAD>\n<BUTTON TITLE=A PAGE=*A>\n<BUTTON TITLE=B PAGE=*B>\n");
    const MenuItem* head = page()->item(0);
    const MenuItem* a = page()->item(1);
    const MenuItem* b = page()->item(2);
    auto move = [&](const MenuItem* it) {
        // Null stands for a free spot on the page. The added 1 is needed because a point right on
        // the edge doesn't count as inside.
        const int32_t x = it ? it->laidX + 1 : 200, y = it ? it->laidY + 1 : 300;
        return set->handleEvent(MENU_PEN_MOVE, menuPenArg(x, y), nullptr);
    };
    struct Step {
        const MenuItem* under;
        int32_t result;
        int32_t focused;
    };
    // Only a change is reported, so staying on an item or on free space gives MENU_NOT_HANDLED.
    // Unlike the keys, the pen can bring the focus back from -1.
    const Step steps[] = {
        {a, MENU_FOCUS_CHANGED, 1},      {a, MENU_NOT_HANDLED, 1},   {b, MENU_FOCUS_CHANGED, 2},
        {nullptr, MENU_FOCUS_CHANGED, -1}, {nullptr, MENU_NOT_HANDLED, -1}, {b, MENU_FOCUS_CHANGED, 2},
        // A text cannot take the focus: it counts as empty space.
        {head, MENU_FOCUS_CHANGED, -1},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(move(s.under), s.result);
        EXPECT_EQ(page()->focused, s.focused);
        EXPECT_EQ(a->focus, s.focused == 1 ? 1 : 0);
        EXPECT_EQ(b->focus, s.focused == 2 ? 1 : 0);
    }
}

// On main, item 0 leads to another page, 1 sends a command, 2 names a page that doesn't exist and
// 3 names main itself. The bitmap is item 4 with z 5; on options the bitmap is item 0 with z 1.
const char* SWITCH_PAGES =
    "<PAGE NAME=main IMG=back.bmp FONT=t>\n"
    "<BUTTON TITLE=OPTIONS PAGE=options>\n"
    "<BUTTON TITLE=BUY PAGE=*BUY>\n"
    "<BUTTON TITLE=NOWHERE PAGE=nowhere>\n"
    "<BUTTON TITLE=SELF PAGE=main>\n"
    "<BITMAP SPR=\"ui\\three.spr\">\n"
    "<PAGE NAME=options>\n"
    "<BITMAP SPR=\"ui\\three.spr\" Y=200>\n"
    "<BUTTON TITLE=BACK PAGE=main>\n";

TEST_F(PageSwitch, ATapOnAPageNameSwitchesToIt) {
    show(SWITCH_PAGES);
    auto* mainBitmap = dynamic_cast<BitmapItem*>(set->page(0)->item(4));
    auto* optionsBitmap = dynamic_cast<BitmapItem*>(set->page(1)->item(0));
    ASSERT_NE(mainBitmap->templateSprite, nullptr);
    // Graphics belong to the entered page only; options has been parsed but holds no sprite yet.
    EXPECT_EQ(optionsBitmap->templateSprite, nullptr);
    ASSERT_GE(imageCache->find(u"back.bmp", LOAD_COLORCORRECT), 0);

    const char16_t* out = nullptr;
    EXPECT_EQ(tapItem(page()->item(0), &out), MENU_COMMAND);
    // The page name is handed out as well, although the set has already switched by itself; the
    // caller learns from it that a redraw is due.
    EXPECT_EQ(str(out), u"options");
    EXPECT_EQ(set->currentPage, 1);
    // The old page let go of its graphics, the new one has its own.
    EXPECT_EQ(mainBitmap->templateSprite, nullptr);
    EXPECT_EQ(set->page(0)->background, nullptr);
    EXPECT_NE(optionsBitmap->templateSprite, nullptr);
    // The set does not redraw by itself; its owner does. Until then the
    // old background sprite keeps its picture.
    EXPECT_EQ(spritesAt(5).size(), 1u);
    const int32_t at = imageCache->find(u"back.bmp", LOAD_COLORCORRECT);
    ASSERT_GE(at, 0);
    // Main has given up its hold, and the one left is that of the background sprite still in the
    // view.
    EXPECT_EQ(imageCache->entryAt(at)->refCount, 1);
    // Drawing removes the old page's sprites. With the background sprite goes the last reference,
    // and the picture leaves the cache.
    set->draw();
    EXPECT_TRUE(spritesAt(5).empty());
    EXPECT_LT(imageCache->find(u"back.bmp", LOAD_COLORCORRECT), 0);
    ASSERT_EQ(spritesAt(1).size(), 1u);
    EXPECT_EQ(spritesAt(1)[0]->y, 200);

    EXPECT_EQ(tapItem(page()->item(1), &out), MENU_COMMAND);
    EXPECT_EQ(set->currentPage, 0);
    EXPECT_NE(mainBitmap->templateSprite, nullptr);
    EXPECT_EQ(optionsBitmap->templateSprite, nullptr);
}

TEST_F(PageSwitch, CommandsAndUnknownNamesStayOnThePage) {
    show(SWITCH_PAGES);
    const struct {
        int32_t item;
        const char16_t* text;
    } cases[] = {{1, u"*BUY"}, {2, u"nowhere"}, {3, u"main"}};
    for (const auto& c : cases) {
        const char16_t* out = nullptr;
        EXPECT_EQ(tapItem(page()->item(c.item), &out), MENU_COMMAND);
        EXPECT_EQ(str(out), str(c.text));
        EXPECT_EQ(set->currentPage, 0);
        // The sprite is still there after each tap, so the page hasn't been left without being
        // entered again, not even for its own name.
        EXPECT_NE(dynamic_cast<BitmapItem*>(page()->item(4))->templateSprite, nullptr);
    }
    set->switchPage(u"options");
    EXPECT_EQ(set->currentPage, 1);
    // A null name is ignored and doesn't lead back to the first page.
    set->switchPage(nullptr);
    EXPECT_EQ(set->currentPage, 1);
}

TEST_F(PageSwitch, LeavingTwiceReleasesOnce) {
    show(SWITCH_PAGES);
    ASSERT_NE(set->checkSprite, nullptr);
    ASSERT_NE(set->radioSprite, nullptr);
    // The page and the drawn background sprite hold the picture.
    auto references = [] {
        const int32_t at = imageCache->find(u"back.bmp", LOAD_COLORCORRECT);
        // A picture no longer in the cache counts as 0, so the checks below need no case of their
        // own for a missing entry.
        return at < 0 ? 0 : imageCache->entryAt(at)->refCount;
    };
    EXPECT_EQ(references(), 2);
    set->leave();
    EXPECT_EQ(set->checkSprite, nullptr);
    EXPECT_EQ(set->radioSprite, nullptr);
    EXPECT_EQ(page()->background, nullptr);
    // Leaving drops the page's reference but not the drawn sprite's. The second leave must not
    // take that one too, or the view would show a freed picture; only clearing the view brings the
    // count to 0.
    EXPECT_EQ(references(), 1);
    set->leave();
    EXPECT_EQ(references(), 1);
    view->clear();
    EXPECT_EQ(references(), 0);
    // Entering again brings everything back once; the deletion in TearDown
    // leaves once more.
    set->enter();
    set->enter();
    EXPECT_NE(page()->background, nullptr);
    EXPECT_NE(set->checkSprite, nullptr);
    // Two calls to enter take one reference, and nothing has been drawn since, so no sprite adds a
    // second.
    EXPECT_EQ(references(), 1);
}

// The fixture's set has no page before parse, so tap, enter and draw must each cope with there
// being no current page.
TEST_F(PageSwitch, APageWithoutItemsAndASetWithoutPages) {
    EXPECT_EQ(tap(10, 10), MENU_NOT_HANDLED);
    set->enter();
    set->draw();
    EXPECT_EQ(view->spriteCount(), 0);
    set->parse("<PAGE NAME=bare>\n");
    // The page was added after enter and has no items, so there is nothing to focus or hit, and
    // both events come back unused.
    EXPECT_EQ(key(KEY_DOWN), MENU_NOT_HANDLED);
    EXPECT_EQ(tap(10, 10), MENU_NOT_HANDLED);
}

}  // namespace
}  // namespace menutest
