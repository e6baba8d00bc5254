// Every page of the menu reached from the main page, once by pen and once
// by keys only: each step must land on a page whose script starts, and by
// the end every event the pages are there to send has been answered.
#include <algorithm>
#include <climits>
#include <set>
#include <vector>
#include <string>

#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/frame_capture.h"

using namespace fetest;

namespace {

// What the walks must have answered between them.
const char* const PAGE_EVENTS[] = {
    "CHANGEPILOTDATA", "SHIPSLIDERS", "ENDWIN",   "INIT3DWIN", "WINRESTART", "BUYDATA",     "FREEDATA",
    "INITFREESLIDER",  "EXITGAME",    "MENUIN2",  "NOTSTARTED", "CHAMPIONSHIP", "ENDBACKGROUND", "INIT3DTRACK",
    "HELP",            "RESULTS",     "BUY",      "FREERACE",  "CHANGEPILOT", "LOGIN",       "MAIN",
    "FREETRACK",       "FREESHIP",    "OPTIONS",  "CREDITS",   "CHAMPDATA",  "REDEFINE",
};
// The page table: every page with a number, and the file that plays it.
const int32_t PAGES[] = {PAGE_KEYS,    PAGE_LOGIN,   PAGE_MAIN,      PAGE_RACES,      PAGE_SHIPS,        PAGE_BEST_TIMES,
                         PAGE_HELP,    PAGE_CREDITS,   PAGE_OPTIONS,    PAGE_CUP_WON,      PAGE_FREE_RACE,
                         PAGE_CHAMPIONSHIP, PAGE_CHANGE_PILOT, PAGE_BUY};
const char* const FILES[] = {"login", "main",   "freetrack", "freeship",    "careertrack", "careership",
                             "results", "help", "credits",   "options",     "win",         "freerace",
                             "championship", "changepilot", "buy", "demooptions", "keys"};

struct Box {
    int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom past the edge
    bool empty() const { return right <= left || bottom <= top; }
    bool holds(const Box& o) const {
        return o.left >= left && o.right <= right && o.top >= top && o.bottom <= bottom;
    }
    bool meets(const Box& o) const {
        return !empty() && !o.empty() && left < o.right && o.left < right && top < o.bottom && o.top < bottom;
    }
};

// Where a sprite draws: its frame placed by its anchor.
Box frameBox(const Sprite& s) {
    Box b;
    int32_t w = s.frameWidth, h = s.frameHeight;
    b.left = s.x;
    b.top = s.y;
    if (s.flags & GRAB_HCENTER) b.left -= (w + 1) / 2;
    if (s.flags & GRAB_VCENTER) b.top -= (h + 1) / 2;
    b.right = b.left + w;
    b.bottom = b.top + h;
    return b;
}

// The pixels a text sprite really covers, where it draws them.
Box inkBox(const Sprite& s) {
    const Box frame = frameBox(s);
    Box ink{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    const Image* image = s.definition ? s.definition->image : nullptr;
    if (!image || !image->pixels) return Box{};
    const int32_t top = s.frame * s.frameHeight;
    for (int32_t y = 0; y < s.frameHeight && top + y < image->height; ++y)
        for (int32_t x = 0; x < s.frameWidth && x < image->width; ++x) {
            const int32_t i = (top + y) * image->width + x;
            const bool inked = image->alpha ? image->alpha[i] > 0 : image->pixels[i] != COLOUR_KEY;
            if (!inked) continue;
            ink.left = std::min(ink.left, frame.left + x);
            ink.top = std::min(ink.top, frame.top + y);
            ink.right = std::max(ink.right, frame.left + x + 1);
            ink.bottom = std::max(ink.bottom, frame.top + y + 1);
        }
    return ink.right == INT32_MIN ? Box{} : ink;
}

bool shown(const Sprite* s) { return s && s->view && !(s->flags & INVISIBLE) && s->definition; }

class PageWalk : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        m = startMenus();
        run(40);
        ASSERT_TRUE(m->isFile("menu\\login.cut"));
    }
    void TearDown() override {
        std::string faults;
        for (const std::string& f : layoutFaults) faults += "\n  " + f;
        EXPECT_TRUE(layoutFaults.empty()) << "texts that do not fit:" << faults;
        std::string missing;
        if (lost || !wholeWalk) {  // the lists below would only repeat the lost step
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
        checkLayout(file);
    }
    // Every text on the screen stands inside it, and no text is drawn over
    // another text or over a button that is not its own.
    void checkLayout(const char* file) {
        struct Text {
            std::string name;
            Box ink;
            const CutObject* owner;
        };
        std::vector<Text> texts;
        auto addText = [&](const char* name, const Sprite* s, const CutObject* owner) {
            if (!shown(s)) return;
            const Box ink = inkBox(*s);
            if (!ink.empty()) texts.push_back({name, ink, owner});
        };
        std::vector<std::pair<const CutObject*, Box>> widgets;
        for (int32_t i = 0; i < m->objectCount(); ++i) {
            const CutObject* o = m->objectAtIndex(i);
            addText(o->name, o->textSprite, o);
            const bool widget = o->kind == CUT_KIND_BUTTON || o->kind == CUT_KIND_BUTTON2 || o->kind == CUT_KIND_CHECK ||
                                o->kind == CUT_KIND_SLIDER || o->kind == CUT_KIND_SLIDER2;
            if (widget && shown(o->sprite)) widgets.push_back({o, frameBox(*o->sprite)});
        }
        addText("description", m->descriptionSprite, nullptr);
        addText("header name", m->headerNameLine, nullptr);
        addText("header date", m->headerDateLine, nullptr);
        addText("header title", m->headerTitle, nullptr);
        for (const Sprite* s : m->bestTimeTexts) addText("best time", s, nullptr);
        const Box screen{0, 0, 240, 320};
        for (size_t i = 0; i < texts.size(); ++i) {
            const Text& t = texts[i];
            if (t.ink.left < screen.left || t.ink.top < screen.top || t.ink.right > screen.right ||
                t.ink.bottom > screen.bottom)
                layoutFaults.push_back(std::string(file) + ": " + t.name + " leaves the screen " + std::to_string(t.ink.left) + "," + std::to_string(t.ink.top) + "-" + std::to_string(t.ink.right) + "," + std::to_string(t.ink.bottom));
            for (size_t j = i + 1; j < texts.size(); ++j)
                if (t.ink.meets(texts[j].ink))
                    layoutFaults.push_back(std::string(file) + ": " + t.name + " over " + texts[j].name);
            // A text wholly inside another button is part of it (a slot's
            // money); one across its edge spills out of it or into it.
            for (const auto& [o, box] : widgets)
                if (o != t.owner && t.ink.meets(box) && !box.holds(t.ink))
                    layoutFaults.push_back(std::string(file) + ": " + t.name + " across " + o->name + " " + std::to_string(t.ink.left) + "," + std::to_string(t.ink.top) + "-" + std::to_string(t.ink.right) + "," + std::to_string(t.ink.bottom));
        }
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
    void penToObject(const char* name, const char* file) {
        if (lost) return;
        const CutObject* o = m->findObject(name);
        if (!o || !o->sprite) {
            ADD_FAILURE() << name << " is not on " << m->fileName;
            lost = true;
            return;
        }
        penTo(o->sprite->x + o->sprite->frameWidth / 2, o->sprite->y + o->sprite->frameHeight / 2, file);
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
    bool wholeWalk = true;  // the walk must cover every page and event
    std::vector<std::string> layoutFaults;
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
constexpr int32_t LEFT_X = 49, RIGHT_X = 151;

TEST_F(PageWalk, ByPen) {
    GameManager& g = gameManager;
    // The widest name the keyboard takes still ends before the slot's money.
    tap(225, 76);  // rename
    run(4);
    ASSERT_EQ(m->keyboardOpen, 1);
    for (int i = 0; i < 12; ++i) tap(36, 192);  // W, the widest letter
    tap(228, 240);  // the keyboard closes
    run(4);
    checkLayout("login, a long name");
    penTo(120, 262, "main");

    penTo(MAIN_X, mainRow(4), "results");
    tap(185, 302);  // next page
    run(10);
    checkLayout("results, second page");
    penTo(55, 302, "main");  // back from the second page is the first
    // (the first press showed the first page again)
    penTo(MAIN_X, mainRow(5), "help");
    // Every topic, page by page; Next after the last page is the list.
    for (int32_t topic = 0; topic < HELP_TOPIC_COUNT; ++topic) {
        tap(100, 75 + 34 * topic);
        run(12);
        EXPECT_NE(m->findObject("HELPTEXTBG"), nullptr) << topic;
        for (int32_t page = 1; page <= helpTopicPageCount(topic); ++page) {
            checkLayout(("help, topic " + std::to_string(topic) + " page " + std::to_string(page)).c_str());
            tap(185, 302);
            run(12);
        }
        EXPECT_EQ(m->textPage, 0) << topic;
        run(10);
    }
    penTo(55, 302, "main");

    penTo(MAIN_X, mainRow(6), "credits");
    penTo(LEFT_X, 282, "demooptions");
    penTo(MAIN_X, 117, "main");
    penTo(MAIN_X, mainRow(7), "options");
    penToObject("REDEFINE", "keys");
    penToObject("BUTTONBACK", "options");
    penToObject("BUTTONOK", "main");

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
    checkLayout("buy, the next ship");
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
    // Each item's description as the keys come to it.
    for (int32_t i = 0; i < 8; ++i) {
        keyPress(KEY_DOWN);
        checkLayout(("main, " + std::string(focusedName())).c_str());
    }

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
    for (int32_t i = 0; i < 3; ++i) {
        checkLayout(("races, " + std::string(focusedName())).c_str());
        keyPress(KEY_DOWN);
    }
    keyTo("BUTTON1", "freeship");
    for (int32_t i = 0; i < SHIP_COUNT + 2; ++i) {
        checkLayout(("ships, " + std::string(focusedName())).c_str());
        keyPress(KEY_DOWN);
    }
    keyTo("BUTTONQUICK", "freerace");
    const int32_t ship = gameManager.freeShip;
    focusOn("SHIP+");
    keyPress(KEY_ACTION);
    EXPECT_EQ(gameManager.freeShip, ship % SHIP_COUNT + 1);
    const int32_t race = gameManager.freeTrack;
    focusOn("RACE+");
    keyPress(KEY_ACTION);
    EXPECT_EQ(gameManager.freeTrack, race % 3 + 1) << "the next of the demo's three races";
    keyTo("BUTTONBACK", "freeship");
    backTo("freetrack");
    backTo("main");

    keyTo("BUTTON3", "careertrack");
    keyTo("BUTTON1", "careership");
    for (int32_t i = 0; i < SHIP_COUNT + 1; ++i) {
        checkLayout(("career ships, " + std::string(focusedName())).c_str());
        keyPress(KEY_DOWN);
    }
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

    // The key page takes the next seven keys as the pilot's own, each
    // with its hardware code, then goes back to the options.
    keyTo("BUTTONSETTINGS", "options");
    keyTo("REDEFINE", "keys");
    const int32_t engineKeys[7] = {KEY_RIGHT, KEY_LEFT, KEY_UP, KEY_DOWN, KEY_APP1, KEY_APP4, KEY_APP2};
    const int32_t hardware[7] = {0x27, 0x25, 0x26, 0x28, 0x31, 0x34, 0x32};
    for (int32_t i = 0; i < 7; ++i) {
        m->onKey(INPUT_KEY_DOWN, engineKeys[i], hardware[i]);
        m->onKey(INPUT_KEY_UP, engineKeys[i], hardware[i]);
        run(1);
    }
    expectPage("options");
    EXPECT_EQ(gameManager.activeCareer().keys[4], 0x31);
    keyTo("BUTTONOK", "main");

    keyTo("BUTTON6", "credits");
    keyTo("BUTTONDEMO", "demooptions");
    focusOn("BUTTON3");
    keyPress(KEY_ACTION);
    run(4);
}

// The pages this work added, as they settle, reached by pen.
TEST_F(PageWalk, PagesSettleIntoTheirStoredFrames) {
    wholeWalk = false;
    const std::string stored = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/frontend";
    auto frame = [&](const char* name) {
        run(30);
        EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), name, stored)) << name;
    };
    penTo(120, 262, "main");
    penTo(MAIN_X, mainRow(4), "results");
    frame("best_times_page");
    penTo(55, 302, "main");
    penTo(MAIN_X, mainRow(5), "help");
    tap(100, 75);  // the first topic
    frame("help_page");
    tap(55, 302);
    run(12);
    penTo(55, 302, "main");
    penTo(MAIN_X, mainRow(3), "careertrack");
    penTo(CORNER_X, CORNER_LOWER, "championship");
    frame("championship_page");
    penTo(LEFT_X, 200, "buy");
    tap(RIGHT_X, 172);  // the next ship on offer
    frame("purchase_page");
    enterCupWon();
    frame("cup_won_page");
}

}  // namespace
