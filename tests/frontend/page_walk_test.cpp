// Every page of the menu reached from the main page, once by pen and once
// by keys only: each step must land on a page whose script starts, and by
// the end every event the pages are there to send has been answered.
#include <set>
#include <string>

#include "engine/gfx2d/sprite.h"
#include "tests/frontend/frontend_fixture.h"

using namespace fetest;

namespace {

// What the walks must have answered between them. The key page's REDEFINE
// is sent from the options page once that page has its redefine button.
const char* const PAGE_EVENTS[] = {
    "CHANGEPILOTDATA", "SHIPSLIDERS", "ENDWIN",   "INIT3DWIN", "WINRESTART", "BUYDATA",     "FREEDATA",
    "INITFREESLIDER",  "EXITGAME",    "MENUIN2",  "NOTSTARTED", "CHAMPIONSHIP", "ENDBACKGROUND", "INIT3DTRACK",
    "HELP",            "RESULTS",     "BUY",      "FREERACE",  "CHANGEPILOT", "LOGIN",       "MAIN",
    "FREETRACK",       "FREESHIP",    "OPTIONS",  "CREDITS",   "CHAMPDATA",
};
// The page table: every page with a number, and the file that plays it.
const int32_t PAGES[] = {PAGE_LOGIN,   PAGE_MAIN,      PAGE_RACES,      PAGE_SHIPS,        PAGE_BEST_TIMES,
                         PAGE_HELP,    PAGE_CREDITS,   PAGE_OPTIONS,    PAGE_CUP_WON,      PAGE_FREE_RACE,
                         PAGE_CHAMPIONSHIP, PAGE_CHANGE_PILOT, PAGE_BUY};
const char* const FILES[] = {"login", "main",   "freetrack", "freeship",    "careertrack", "careership",
                             "results", "help", "credits",   "options",     "win",         "freerace",
                             "championship", "changepilot", "buy", "demooptions"};

class PageWalk : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        startEngine();
        namePilots();
        m = menu();
        run(40);
        ASSERT_TRUE(m->isFile("menu\\login.cut"));
    }
    void TearDown() override {
        std::string missing;
        if (lost) {  // the lists below would only repeat the lost step
            FrontendTest::TearDown();
            return;
        }
        for (const char* e : PAGE_EVENTS)
            if (!answered.count(e)) missing += std::string(" ") + e;
        EXPECT_TRUE(missing.empty()) << "no page sent:" << missing;
        missing.clear();
        for (int32_t p : PAGES)
            if (!pages.count(p)) missing += " " + std::to_string(p);
        EXPECT_TRUE(missing.empty()) << "pages not reached:" << missing;
        missing.clear();
        for (const char* f : FILES)
            if (!files.count(f)) missing += std::string(" ") + f;
        EXPECT_TRUE(missing.empty()) << "scripts not played:" << missing;
        FrontendTest::TearDown();
    }
    // Ticks, noting what the pages asked for and where the walk has been.
    void run(int n) {
        for (int i = 0; i < n && currentScreen == m; ++i) {
            ticks(1);
            if (m->answeredEvent[0]) answered.insert(m->answeredEvent);
            pages.insert(gameManager.page);
        }
    }
    // Waits for the page file to play and its script to start.
    void expectPage(const char* file) {
        const std::string name = std::string("menu\\") + file + ".cut";
        // The page number and the started flag may still be the last
        // page's: the new script's own STARTED tells it has come.
        bool started = false;
        for (int i = 0; i < 80 && !started; ++i) {
            run(1);
            started = m->isFile(name.c_str()) && std::strcmp(m->answeredEvent, "STARTED") == 0;
        }
        if (!started) {
            // The walk is lost: the steps after this one say nothing more.
            ADD_FAILURE() << "expected " << name << " to play and start; playing " << m->fileName << " (page "
                          << gameManager.page << ", started " << m->pageStarted << ")";
            lost = true;
            return;
        }
        files.insert(file);
        run(10);  // the page's own events after its start
    }
    // A pen press that leaves the page: a first tap may only pick the
    // button, so a second one follows while the page is still there.
    void penTo(int32_t x, int32_t y, const char* file) {
        if (lost) return;
        const std::string before = m->fileName;
        tap(x, y);
        run(4);
        if (before == m->fileName && m->pageStarted) tap(x, y);
        expectPage(file);
    }
    void keyPress(int32_t key) {
        m->onKey(INPUT_KEY_DOWN, key, 0);
        m->onKey(INPUT_KEY_UP, key, 0);
        run(1);
    }
    const char* focusedName() const { return m->focus >= 0 ? m->objectAtIndex(m->focus)->name : ""; }
    // Walks the focus down the page to the named object.
    void focusOn(const char* name) {
        if (lost) return;
        for (int i = 0; i < 24 && std::strcmp(focusedName(), name) != 0; ++i) keyPress(KEY_DOWN);
        if (std::strcmp(focusedName(), name) != 0) {
            ADD_FAILURE() << "the keys cannot reach " << name << " on " << m->fileName;
            lost = true;
        }
    }
    void keyTo(const char* name, const char* file) {
        if (lost) return;
        focusOn(name);
        keyPress(KEY_ACTION);
        expectPage(file);
    }
    void backTo(const char* file) {
        if (lost) return;
        keyPress(KEY_LEFT);
        expectPage(file);
    }
    // The cup is won only on the last race of a career, which the demo's
    // three races do not reach: the menu is entered on that page as the
    // race's end enters it.
    void enterCupWon() {
        if (lost) return;
        m->leave();
        gameManager.page = PAGE_CUP_WON;
        m->enter(0);
        expectPage("win");
    }

    MenuScreen* m = nullptr;
    bool lost = false;
    std::set<std::string> answered, files;
    std::set<int32_t> pages;
};

constexpr int32_t MAIN_X = 170;
constexpr int32_t mainRow(int32_t k) { return 58 + 27 * (k - 1) + 13; }
constexpr int32_t LIST_X = 170;
constexpr int32_t listRow(int32_t k) { return 54 + 28 * (k - 1) + 13; }
// The small buttons: the list pages' corner and their lower button, and
// the other pages' pairs.
constexpr int32_t CORNER_X = 150, CORNER_TOP = 14, CORNER_LOWER = 238;
constexpr int32_t LEFT_X = 69, RIGHT_X = 171;

TEST_F(PageWalk, ByPen) {
    GameManager& g = gameManager;
    penTo(120, 262, "main");

    penTo(MAIN_X, mainRow(4), "results");
    tap(185, 302);  // next page
    run(10);
    penTo(55, 302, "main");  // back from the second page is the first
    // (the first press showed the first page again)
    penTo(MAIN_X, mainRow(5), "help");
    tap(100, 75);  // the first topic
    run(10);
    EXPECT_NE(m->findObject("HELPTEXTBG"), nullptr);
    tap(55, 302);  // back to the topics
    run(12);
    penTo(55, 302, "main");

    penTo(MAIN_X, mainRow(6), "credits");
    penTo(LEFT_X, 282, "demooptions");
    penTo(MAIN_X, 117, "main");
    penTo(MAIN_X, mainRow(7), "options");
    penTo(175, 298, "main");

    // Practice: races, ships, the quick race and back again.
    penTo(MAIN_X, mainRow(1), "freetrack");
    penTo(LIST_X, listRow(1), "freeship");
    penTo(CORNER_X, CORNER_LOWER, "freerace");
    EXPECT_EQ(m->headerBackground, nullptr);
    const int32_t ship = g.freeShip;
    tap(RIGHT_X, 130);  // the next ship
    EXPECT_EQ(g.freeShip, ship % SHIP_COUNT + 1);
    const int32_t race = g.freeTrack;
    tap(RIGHT_X, 56);  // the next of the demo's three races
    EXPECT_EQ(g.freeTrack, race % 3 + 1);
    penTo(RIGHT_X, 234, "freeship");
    penTo(CORNER_X, CORNER_TOP, "freetrack");
    penTo(CORNER_X, CORNER_TOP, "main");
    EXPECT_EQ(m->headerBackground, nullptr);

    // Career: the race list, the cups, the pilots, the purchase.
    penTo(MAIN_X, mainRow(3), "careertrack");
    penTo(LIST_X, listRow(1), "careership");
    penTo(CORNER_X, CORNER_TOP, "careertrack");
    penTo(CORNER_X, CORNER_LOWER, "championship");
    penTo(RIGHT_X, 200, "changepilot");
    penTo(RIGHT_X, 200, "championship");
    penTo(LEFT_X, 200, "buy");
    tap(RIGHT_X, 172);  // the next ship on offer
    run(2);
    penTo(120, 234, "championship");
    penTo(RIGHT_X, 200, "changepilot");
    penTo(LEFT_X, 200, "login");
    EXPECT_EQ(g.page, PAGE_LOGIN);
    penTo(120, 262, "main");

    enterCupWon();
    penTo(120, 294, "main");

    penTo(MAIN_X, mainRow(6), "credits");
    penTo(LEFT_X, 282, "demooptions");
    tap(MAIN_X, 151);  // quit
    run(4);
    if (!answered.count("EXITGAME")) tap(MAIN_X, 151);
    run(4);
}

TEST_F(PageWalk, ByKeys) {
    keyPress(KEY_ACTION);
    expectPage("main");

    keyTo("BUTTON4", "results");
    keyPress(KEY_RIGHT);  // the second page
    run(10);
    EXPECT_EQ(m->textPage, 0);
    keyPress(KEY_LEFT);  // the first page again
    run(10);
    EXPECT_EQ(m->textPage, 1);
    backTo("main");
    keyTo("BUTTON5", "help");
    backTo("main");

    keyTo("BUTTON6", "credits");
    keyTo("BUTTONDEMO", "demooptions");
    keyTo("BUTTON2", "main");
    keyTo("BUTTONSETTINGS", "options");
    keyTo("BUTTONOK", "main");

    keyTo("BUTTON1", "freetrack");
    keyTo("BUTTON1", "freeship");
    keyTo("BUTTONQUICK", "freerace");
    focusOn("SHIP+");
    focusOn("RACE+");
    keyTo("BUTTONBACK", "freeship");
    backTo("freetrack");
    backTo("main");

    keyTo("BUTTON3", "careertrack");
    keyTo("BUTTON1", "careership");
    backTo("careertrack");
    keyTo("BUTTONCUPS", "championship");
    keyTo("BUTTONPILOTS", "changepilot");
    backTo("championship");
    keyTo("BUTTONSHOP", "buy");
    backTo("championship");
    keyTo("BUTTONPILOTS", "changepilot");
    keyTo("BUTTONCHANGE", "login");
    keyPress(KEY_ACTION);
    expectPage("main");

    enterCupWon();
    keyTo("BUTTONCONTINUE", "main");

    keyTo("BUTTON6", "credits");
    keyTo("BUTTONDEMO", "demooptions");
    focusOn("BUTTON3");
    keyPress(KEY_ACTION);
    run(4);
}

}  // namespace
