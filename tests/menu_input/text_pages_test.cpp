// The help and best-time pages by pen and keys: a tap on the page turns
// it, the keys go on and back page by page, and on a text page Back and
// Left step back instead of leaving.
#include "tests/menu_input/menu_input_fixture.h"

using namespace menutest;

namespace {

class TextPages : public MenuInput {
protected:
    void SetUp() override {
        MenuInput::SetUp();
        toMainPage();
    }
    // The main page has no entries for these pages yet: the page's event
    // and file, as an entry's section sends and loads them.
    void open(const char* event, const char* file) {
        copyCutName(m->pendingEvent, event);
        m->update();
        m->loadFileNarrow(file);
        ticks(20);
        ASSERT_TRUE(m->isFile(file));
        ASSERT_EQ(m->pageStarted, 1);
    }
};

TEST_F(TextPages, BestTimesTurnByTapsAndKeys) {
    open("RESULTS", "menu\\results.cut");
    EXPECT_EQ(m->textPage, 1);
    EXPECT_STREQ(focused(), "");  // Back and Next take no focus
    // A tap anywhere above the buttons turns the page; between the buttons
    // it does nothing.
    penTap(120, 200);
    ticks(5);
    EXPECT_EQ(m->textPage, 0);
    penTap(120, 300);
    ticks(5);
    EXPECT_EQ(m->textPage, 0);
    penTap(185, 300);  // Next
    ticks(5);
    EXPECT_EQ(m->textPage, 1);
    // Down and the pause key turn on, Up and Left turn back.
    press(VK_ARROW_DOWN);
    ticks(5);
    EXPECT_EQ(m->textPage, 0);
    press(VK_ARROW_UP);
    ticks(5);
    EXPECT_EQ(m->textPage, 1);
    press(VK_PAUSE);
    ticks(5);
    EXPECT_EQ(m->textPage, 0);
    press(VK_ARROW_LEFT);
    ticks(5);
    EXPECT_EQ(m->textPage, 1);
    EXPECT_TRUE(m->isFile("menu\\results.cut"));
    // Back on the first page leaves for the main page.
    press(VK_ARROW_LEFT);
    ticks(20);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_EQ(gameManager.page, PAGE_MAIN);
}

TEST_F(TextPages, BestTimesBackButtonLeaves) {
    open("RESULTS", "menu\\results.cut");
    penTap(55, 300);
    ticks(20);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
}

TEST_F(TextPages, HelpTopicsAndTheirPages) {
    open("HELP", "menu\\help.cut");
    EXPECT_STREQ(focused(), "BUTTON1");
    // Down walks the topics with the focus; Action opens the focused one.
    press(VK_ARROW_DOWN);
    press(VK_ARROW_DOWN);
    EXPECT_EQ(m->currentItem, 2);
    EXPECT_STREQ(focused(), "BUTTON3");
    press(VK_ACTION);
    ticks(10);
    EXPECT_EQ(m->currentItem, 2);
    ASSERT_EQ(m->textPage, 1);
    ASSERT_GT(m->helpPageCount, 1);
    EXPECT_EQ(m->prevLabelShown, 1);
    // A tap on the text turns the page; Left and Up step back without
    // leaving, and so does Back while it reads Prev.
    penTap(120, 150);
    ticks(10);
    EXPECT_EQ(m->textPage, 2);
    press(VK_ARROW_LEFT);
    ticks(10);
    EXPECT_EQ(m->textPage, 1);
    press(VK_ARROW_RIGHT);
    ticks(10);
    EXPECT_EQ(m->textPage, 2);
    press(VK_ARROW_UP);
    ticks(10);
    EXPECT_EQ(m->textPage, 1);
    press(VK_BOOST);
    ticks(10);
    EXPECT_EQ(m->textPage, 0);
    EXPECT_TRUE(m->isFile("menu\\help.cut"));
    ticks(20);
    // Back on the list: a tap on a topic opens it, Back by pen leaves.
    tapObject("BUTTON2");
    ticks(10);
    EXPECT_EQ(m->currentItem, 1);
    EXPECT_EQ(m->textPage, 1);
    tapObject("BUTTONBACK");  // reads Prev: back to the list
    ticks(20);
    EXPECT_EQ(m->textPage, 0);
    EXPECT_TRUE(m->isFile("menu\\help.cut"));
    tapObject("BUTTONBACK");
    ticks(20);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
}

}  // namespace
