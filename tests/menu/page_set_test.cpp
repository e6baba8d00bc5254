// Reading .def pages into page sets: tags, attributes, defaults, variables,
// the z counter and the lines that are not data.
#include <gtest/gtest.h>

#include <string>

#include "engine/menu/def_reader.h"
#include "tests/menu/menu_env.h"

namespace menutest {
namespace {

using PageSetParse = MenuTest;

// Items are checked by index and by cast. The index follows the order of the tags in the text, and
// a failed dynamic_cast gives null, so a tag that makes the wrong class stops at its ASSERT_NE
// before a member is read through the pointer.
TEST_F(PageSetParse, EveryTagMakesItsItem) {
    set->parse(
        "<CONST speed=3 pilot=\"Kestrel Two\" flag>\n"
        "<PAGE NAME=main IMG=back.bmp ALIGN=RIGHT FONT=t WIDTH=150>\n"
        "<EMPTY PAGE=other HEIGHT=12>\n"
        "<BUTTON OBJNAME=go TITLE=\"GO ON\" PAGE=*GO>\n"
        "<CHECK OBJNAME=snd TITLE=SOUND VAR=sound>\n"
        "<RULER>\n"
        "<TEXT OBJNAME=caption TITLE=\"TWO\\nLINES\" FONT=u>\n"
        "<SELECTLINE TITLE=EASY VAR=level VALUE=2 IMG=\"ui\\ui_radio.spr\">\n"
        "<SELECTION TITLE=COLOUR VAR=colour>\n"
        "<OPTION TITLE=RED VALUE=4 IMG=red.bmp NextBmp=1>\n"
        "<OPTION TITLE=BLUE VALUE=5 NextBmp=1>\n"
        "<BITMAP OBJNAME=lamp SPR=\"ui\\three.spr\" PHASE=lamp PAGE=*LAMP IMG=pic100x20.bmp>\n"
        "<SLIDER OBJNAME=vol SPR=\"ui\\slider.spr\" VAR=volume PAGE=*VOL>\n"
        "<PAGE NAME=other>\n");
    ASSERT_EQ(set->pageCount(), 2);
    EXPECT_EQ(set->currentPage, 0);
    MenuPage* main = set->page(0);
    EXPECT_EQ(str(main->name), u"main");
    EXPECT_EQ(str(main->backgroundName), u"back.bmp");
    EXPECT_EQ(str(set->page(1)->name), u"other");
    // A page without IMG keeps a null name, not an empty text.
    EXPECT_EQ(set->page(1)->backgroundName, nullptr);
    // CONST makes variables and OPTION goes into the selection above it, so neither counts as an
    // item. That leaves EMPTY 0, BUTTON 1, CHECK 2, RULER 3, TEXT 4, SELECTLINE 5, SELECTION 6,
    // BITMAP 7 and SLIDER 8; a tag added in between shifts the indices below.
    ASSERT_EQ(main->itemCount(), 9);

    auto* empty = dynamic_cast<EmptyItem*>(main->item(0));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(str(empty->pageText), u"other");
    EXPECT_EQ(empty->height, 12);

    auto* button = dynamic_cast<ButtonItem*>(main->item(1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(str(button->title), u"GO ON");
    EXPECT_EQ(str(button->pageText), u"*GO");
    EXPECT_EQ(str(button->objName), u"go");
    // The button has no FONT, so it takes the page's t. Comparing pointers works because the set
    // hands out the same font each time for one name.
    EXPECT_EQ(button->font, set->font(u"t"));

    auto* check = dynamic_cast<CheckItem*>(main->item(2));
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(str(check->title), u"SOUND");
    // The item holds a pointer into the set's variable, not a copy, so a write through either side
    // is seen by both.
    EXPECT_EQ(check->variable, set->variableSlot(u"sound"));
    EXPECT_EQ(str(check->checkName), u"ui\\ui_check.spr");
    // A number missing from the tag reads -1, which keeps it apart from a written 0.
    EXPECT_EQ(check->value, -1);
    EXPECT_EQ(check->stateCount, -1);
    EXPECT_EQ(check->pageText, nullptr);

    // RULER has no class of its own: it is a BitmapItem whose picture name is filled in by the
    // reader.
    auto* ruler = dynamic_cast<BitmapItem*>(main->item(3));
    ASSERT_NE(ruler, nullptr);
    EXPECT_EQ(str(ruler->pictureFile), u"ruler.zbm");
    EXPECT_EQ(ruler->objName, nullptr);

    auto* text = dynamic_cast<TextItem*>(main->item(4));
    ASSERT_NE(text, nullptr);
    // The text handed to parse holds a backslash followed by the letter n; the reader turns the
    // two characters into one line feed.
    EXPECT_EQ(str(text->text), u"TWO\nLINES");
    EXPECT_EQ(text->font, set->font(u"u"));
    EXPECT_NE(text->font, button->font);

    auto* line = dynamic_cast<SelectLineItem*>(main->item(5));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->value, 2);
    EXPECT_EQ(line->variable, set->variableSlot(u"level"));
    // For a select line IMG replaces the mark sprite; the check box above, without IMG, got the
    // default one.
    EXPECT_EQ(str(line->checkName), u"ui\\ui_radio.spr");

    auto* selection = dynamic_cast<SelectionItem*>(main->item(6));
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(selection->optionCount(), 2);
    EXPECT_EQ(str(selection->option(0)->text), u"RED");
    EXPECT_EQ(selection->option(0)->value, 4);
    EXPECT_EQ(str(selection->option(0)->pictureName), u"red.bmp");
    EXPECT_EQ(selection->option(0)->nextBmp, 1);
    // Without a picture an option has no NextBmp either.
    EXPECT_EQ(selection->option(1)->pictureName, nullptr);
    EXPECT_EQ(selection->option(1)->nextBmp, 0);

    auto* bitmap = dynamic_cast<BitmapItem*>(main->item(7));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(str(bitmap->pictureFile), u"pic100x20.bmp");
    EXPECT_EQ(str(bitmap->definitionName), u"ui\\three.spr");
    EXPECT_EQ(str(bitmap->pageText), u"*LAMP");
    // PHASE names a variable, so the item keeps a pointer to its slot. The variable lamp and the
    // item called lamp are separate and may share a name.
    EXPECT_EQ(bitmap->phase, set->variableSlot(u"lamp"));

    auto* slider = dynamic_cast<SliderItem*>(main->item(8));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(str(slider->definitionName), u"ui\\slider.spr");
    EXPECT_EQ(str(slider->pageText), u"*VOL");
    EXPECT_EQ(slider->variable, set->variableSlot(u"volume"));

    // The page's defaults reach every item.
    for (int32_t i = 0; i < 9; ++i) {
        EXPECT_EQ(main->item(i)->align, ALIGN_RIGHT) << i;
        EXPECT_EQ(main->item(i)->width, 150) << i;
    }
    EXPECT_EQ(set->findItem("vol"), slider);
    EXPECT_EQ(set->findItem("caption"), text);
    EXPECT_EQ(set->findItem("nothing"), nullptr);

    // CONST: quoted values make text variables, others numbers, a missing
    // value 0.
    const MenuVariable* speed = set->findVariable(u"speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->isString, 0);
    EXPECT_EQ(speed->value, 3);
    const MenuVariable* pilot = set->findVariable(u"pilot");
    ASSERT_NE(pilot, nullptr);
    EXPECT_EQ(pilot->isString, 1);
    EXPECT_EQ(str(pilot->text), u"Kestrel Two");
    // The name is followed directly by the closing bracket, with no equals sign. It must still
    // create the variable, since the next line reads through the pointer.
    ASSERT_NE(set->findVariable(u"flag"), nullptr);
    EXPECT_EQ(set->findVariable(u"flag")->value, 0);
    // Variables named by items start at 0.
    EXPECT_EQ(*set->variableSlot(u"sound"), 0);
    // A null name gives a null slot, unlike the empty name, which stands for a real variable in
    // VariablesAreSharedByName.
    EXPECT_EQ(set->variableSlot(nullptr), nullptr);
}

// Item A has no layout attributes and shows the defaults, B sets them all, and C to E show what
// the reader carries on from B and how it reads the other ALIGN words.
TEST_F(PageSetParse, AttributesOfEveryItemTag) {
    set->parse(
        "<PAGE NAME=p>\n"
        "<TEXT TITLE=A>\n"
        "<TEXT TITLE=B X=7 Y=-40 Z=10 WIDTH=99 HEIGHT=5 NOHEIGHT=1 ALIGN=CENTER HOTKEY=1>\n"
        "<TEXT TITLE=C ALIGN=JUSTIFY>\n"
        "<BUTTON TITLE=D HOTKEY=2 ALIGN=JUSTIFIED>\n"
        "<BUTTON TITLE=E HOTKEY=3 ALIGN=nothing>\n"
        "<PAGE NAME=q>\n"
        "<TEXT TITLE=F>\n");
    const MenuPage* p = set->page(0);
    ASSERT_EQ(p->itemCount(), 5);
    const MenuItem* a = p->item(0);
    // Here -1 means "not given" and leaves the place to the layout. The z counter starts at 1,
    // which keeps 0 free for the page's background sprite.
    EXPECT_EQ(a->x, -1);
    EXPECT_EQ(a->y, -1);
    EXPECT_EQ(a->z, 1);
    EXPECT_EQ(a->width, -1);
    EXPECT_EQ(a->height, -1);
    EXPECT_EQ(a->noHeight, 0);
    EXPECT_EQ(a->align, ALIGN_LEFT);
    const MenuItem* b = p->item(1);
    EXPECT_EQ(b->x, 7);
    // The negative row is stored as written; only the layout turns it into a distance from the
    // bottom edge.
    EXPECT_EQ(b->y, -40);
    EXPECT_EQ(b->z, 10);
    EXPECT_EQ(b->width, 99);
    EXPECT_EQ(b->height, 5);
    EXPECT_EQ(b->noHeight, 1);
    EXPECT_EQ(b->align, ALIGN_CENTRE);
    // The z counter goes on from the last Z.
    EXPECT_EQ(p->item(2)->z, 11);
    EXPECT_EQ(p->item(2)->align, ALIGN_JUSTIFIED);
    EXPECT_EQ(p->item(3)->z, 12);
    EXPECT_EQ(p->item(3)->align, ALIGN_JUSTIFIED);
    // A word the reader doesn't know ends up as left, and so does no ALIGN at all, as item A
    // shows.
    EXPECT_EQ(p->item(4)->align, ALIGN_LEFT);
    // Hot keys: bit 1 the first, bit 2 the second; a later item takes over.
    EXPECT_EQ(p->hotItem1, p->item(4));
    // B takes the first key with 1 and D the second with 2. E has 3, which is both bits, so it
    // replaces B and D at once.
    EXPECT_EQ(p->hotItem2, p->item(4));
    // A new page restarts the z counter.
    EXPECT_EQ(set->page(1)->item(0)->z, 1);
}

// Values outside the signed 16-bit range are clamped to its nearest end, not cut to their low
// bits: cut that way, 99999 would turn into -31073 and put the item on the other side.
TEST_F(PageSetParse, PositionsAndSizesStayWithinPenReach) {
    set->parse(
        "<PAGE WIDTH=40000>\n<TEXT X=99999 Y=-99999 HEIGHT=2147483647>\n"
        "<TEXT X=-32768 Y=32767 WIDTH=-40000>\n");
    const MenuItem* a = set->page(0)->item(0);
    EXPECT_EQ(a->x, 32767);
    EXPECT_EQ(a->y, -32768);
    EXPECT_EQ(a->height, 32767);
    // The item has no WIDTH, so this is the page's 40000, clamped as well. The second item's own
    // width wins over it and is clamped at the lower end.
    EXPECT_EQ(a->width, 32767);
    const MenuItem* b = set->page(0)->item(1);
    EXPECT_EQ(b->x, -32768);
    EXPECT_EQ(b->y, 32767);
    EXPECT_EQ(b->width, -32768);
}

TEST_F(PageSetParse, ThreeTextsCountZ) {
    set->parse("<PAGE>\n<TEXT>\n<TEXT>\n<TEXT>\n");
    ASSERT_EQ(set->pageCount(), 1);
    // A page without NAME still gets a name, so its name pointer can be read.
    EXPECT_EQ(str(set->page(0)->name), u"unnamed");
    ASSERT_EQ(set->page(0)->itemCount(), 3);
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(set->page(0)->item(i)->z, i + 1);
}

// Three items survive: the indented text, the text of 2030 letters and the selection. Blanks
// before a tag are allowed, but the tag must open with its bracket, be in capitals and match as a
// whole word: TEXTS is not taken for TEXT.
TEST_F(PageSetParse, LinesThatAreNotDataAreSkipped) {
    // With 13 characters before the letters and 2 after them this line is 2115 long, while the one
    // further down is 2045, so the reader's limit lies between the two.
    std::string longLine = "<TEXT TITLE=\"" + std::string(2100, 'A') + "\">";
    // The line ends are mixed: LF, CR LF, a lone CR before the last option, and none after it. A
    // reader splitting at LF alone would join the selection and its option into one line and lose
    // KEPT.
    std::string def =
        "<TEXT TITLE=BEFORE>\n"          // an item before the first page
        "<OPTION TITLE=LOST VALUE=1>\n"  // an option before any selection
        "<PAGE NAME=p>\n"
        "   \t<TEXT TITLE=INDENTED>\n"
        "<text TITLE=LOWER>\n"
        "TEXT TITLE=NOTAG\n"
        "<TEXTS TITLE=UNKNOWN>\n" +
        longLine + "\n" +
        "<TEXT TITLE=\"" + std::string(2030, 'B') + "\">\r\n"
        "<SELECTION TITLE=S>\r"
        "<OPTION TITLE=KEPT VALUE=2>";
    set->parse(def.c_str());
    ASSERT_EQ(set->pageCount(), 1);
    const MenuPage* p = set->page(0);
    ASSERT_EQ(p->itemCount(), 3);
    // These static_casts check nothing. They hold because items 0 and 1 come from TEXT tags; if
    // the text above changes, the casts must follow.
    EXPECT_EQ(str(static_cast<TextItem*>(p->item(0))->text), u"INDENTED");
    // The line longer than the reader's buffer is dropped whole; the one
    // that fits is read.
    EXPECT_EQ(std::u16string(static_cast<TextItem*>(p->item(1))->text).size(), 2030u);
    auto* selection = dynamic_cast<SelectionItem*>(p->item(2));
    ASSERT_NE(selection, nullptr);
    // LOST came before any selection and is dropped, not saved up for the next one.
    ASSERT_EQ(selection->optionCount(), 1);
    EXPECT_EQ(str(selection->option(0)->text), u"KEPT");
}

// The reader remembers the last selection across a PAGE tag, so the option written under page b
// lands in SECOND on page a.
TEST_F(PageSetParse, OptionsGoToTheLastSelectionOfTheFile) {
    set->parse(
        "<PAGE NAME=a>\n<SELECTION TITLE=FIRST>\n<SELECTION TITLE=SECOND>\n"
        "<PAGE NAME=b>\n<OPTION TITLE=X VALUE=1>\n");
    const auto* first = dynamic_cast<SelectionItem*>(set->page(0)->item(0));
    const auto* second = dynamic_cast<SelectionItem*>(set->page(0)->item(1));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->optionCount(), 0);
    EXPECT_EQ(second->optionCount(), 1);
}

TEST_F(PageSetParse, VariablesAreSharedByName) {
    set->parse(
        "<CONST level=7>\n<CONST level=9>\n<PAGE>\n"
        "<SELECTLINE VAR=level VALUE=1>\n<CHECK>\n<SLIDER SPR=\"ui\\slider.spr\">\n");
    // Look-ups find the first variable of a name.
    const auto* line = dynamic_cast<SelectLineItem*>(set->page(0)->item(0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(*line->variable, 7);
    // Items without VAR share the variable with the empty name.
    const auto* check = dynamic_cast<CheckItem*>(set->page(0)->item(1));
    const auto* slider = dynamic_cast<SliderItem*>(set->page(0)->item(2));
    EXPECT_EQ(check->variable, slider->variable);
    EXPECT_EQ(check->variable, set->variableSlot(u""));
    // The two CONST lines for level are both stored, though look-ups reach only the 7; the third
    // is the nameless variable that the check box and the slider share.
    EXPECT_EQ(set->variables.length, 3);
}

// A variable keeps its number and its text in separate fields. Items bound to it write the number,
// so the text pointer must come through taps and drawing unchanged.
TEST_F(PageSetParse, ATextVariableBoundToAnItemKeepsItsText) {
    show("<CONST name=\"Kestrel\">\n<PAGE>\n<CHECK VAR=name>\n<SLIDER VAR=name SPR=\"ui\\slider.spr\" PAGE=*S>\n");
    const MenuVariable* v = set->findVariable(u"name");
    ASSERT_NE(v, nullptr);
    const auto* check = dynamic_cast<CheckItem*>(page()->item(0));
    ASSERT_EQ(check->variable, &v->value);
    // Without PAGE a used tap answers MENU_HANDLED; the slider below has PAGE=*S and answers
    // MENU_COMMAND.
    EXPECT_EQ(tapItem(check), MENU_HANDLED);
    EXPECT_EQ(v->value, 1);
    EXPECT_EQ(tapItem(page()->item(1)), MENU_COMMAND);
    set->draw();
    EXPECT_EQ(str(v->text), u"Kestrel");
    EXPECT_EQ(v->isString, 1);
}

// The load ends the process, so the block runs in a child process of the death test. The expected
// exit code 0 means an orderly exit, not a crash.
TEST(PageSetLoad, AMissingFileEndsTheProgram) {
    Gfx2dEnv env;
    env.start();
    SpriteView view;
    EXPECT_EXIT(
        {
            MenuPageSet set(&view);
            set.load(u"gamescreen\\missing.def");
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(PageSetLoad, ReadsAFileThroughTheFileSystem) {
    Gfx2dEnv env;
    putMenuAssets(env);
    // The file is stored under a forward slash and loaded below with a backslash, so the look-up
    // has to treat both as the same path.
    env.put("gamescreen/small.def", "<PAGE NAME=one FONT=t>\r\n<BUTTON TITLE=OK PAGE=*OK>\r\n<PAGE NAME=two>\r\n");
    env.start();
    // Locals are destroyed in reverse order: the set goes before the view it was given, and the
    // environment outlasts both.
    SpriteView view;
    MenuPageSet set(&view);
    set.load(u"gamescreen\\small.def");
    ASSERT_EQ(set.pageCount(), 2);
    EXPECT_EQ(set.pageIndex(u"two"), 1);
    // Page names are compared with case, and an unknown name gives -1.
    EXPECT_EQ(set.pageIndex(u"TWO"), -1);
    EXPECT_EQ(set.pageIndex(u"three"), -1);
}

}  // namespace
}  // namespace menutest
