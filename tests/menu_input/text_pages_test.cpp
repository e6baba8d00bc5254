// The help and best-time pages by pen and keys: a tap on the page turns
// it, the keys go on and back page by page, and on a text page Back and
// Left step back instead of leaving.
#include <initializer_list>

#include "tests/menu_input/menu_input_fixture.h"

using namespace menutest;

namespace {

class TextPages : public MenuInput {
protected:
    void SetUp() override {
        MenuInput::SetUp();
        toMainPage();
    }
    // The main page's entry: the first tap selects it, the second goes.
    void open(const char* button, const char* file) {
        tapObject(button);
        ticks(5);
        tapObject(button);
        ticks(20);
        ASSERT_TRUE(m->isFile(file));
        ASSERT_EQ(m->pageStarted, 1);
    }
    // One input, a pen tap at (x, y) or a key press, and the text page it
    // leaves showing once the page has had `settle` ticks.
    struct Turn {
        const char* what;
        uint32_t key;  // 0 for the pen
        int32_t x, y;
        int32_t page;
    };
    void turn(std::initializer_list<Turn> turns, int settle) {
        for (const Turn& t : turns) {
            if (t.key) press(t.key);
            else penTap(t.x, t.y);
            ticks(settle);
            EXPECT_EQ(m->textPage, t.page) << t.what;
        }
    }
};

TEST_F(TextPages, BestTimesTurnByTapsAndKeys) {
    open("BUTTON4", "menu\\results.cut");
    EXPECT_EQ(m->textPage, 1);
    EXPECT_STREQ(focused(), "");  // Back and Next take no focus
    // A tap anywhere above the buttons turns the page; between the buttons
    // it does nothing. Down and the pause key turn on, Up and Left turn back.
    turn({{"a tap above the buttons", 0, 120, 200, 0},
          {"a tap between the buttons", 0, 120, 300, 0},
          {"Next", 0, 185, 300, 1},
          {"Down", VK_ARROW_DOWN, 0, 0, 0},
          {"Up", VK_ARROW_UP, 0, 0, 1},
          {"the pause key", VK_PAUSE, 0, 0, 0},
          {"Left", VK_ARROW_LEFT, 0, 0, 1}},
         5);
    EXPECT_TRUE(m->isFile("menu\\results.cut"));
    // Back on the first page leaves for the main page.
    press(VK_ARROW_LEFT);
    ticks(20);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_EQ(gameManager.page, PAGE_MAIN);
}

TEST_F(TextPages, BestTimesBackButtonLeaves) {
    open("BUTTON4", "menu\\results.cut");
    penTap(55, 300);
    ticks(20);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
}

TEST_F(TextPages, HelpTopicsAndTheirPages) {
    open("BUTTON5", "menu\\help.cut");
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
    turn({{"a tap on the text", 0, 120, 150, 2},
          {"Left", VK_ARROW_LEFT, 0, 0, 1},
          {"Right", VK_ARROW_RIGHT, 0, 0, 2},
          {"Up", VK_ARROW_UP, 0, 0, 1},
          {"the first button", VK_BOOST, 0, 0, 0}},
         10);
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
