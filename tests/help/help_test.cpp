// The help, best-time and credits pages: topic buttons and headings, the
// walk through a topic's text pages and back, and the record table with
// its rows, logos and empty entries, over a small page of the named
// objects the real pages carry.
#include <string>
#include <vector>

#include "engine/foundation/strings.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "tests/frontend/frontend_fixture.h"

using namespace fetest;

namespace {

// Section "O" + name making the object name.
std::string objectSection(const std::string& name, const char* kind, const char* sprite, int y) {
    // The section name gets an O in front while the object keeps the plain name. That keeps the
    // section creating the HELPTITLE object apart from the HELPTITLE section a handler starts.
    return "[O" + name + "]\n0 = SET, " + std::string(kind) + ", \"" + sprite + "\", \"" + name +
           "\"\n0 = SET, POS, 20, " + std::to_string(y) + ", 5\n";
}

// Every named object of the two pages, and the sections the handlers start,
// each leaving a marker object behind so a test can see it ran.
std::string pageScript() {
    const char* objects[] = {"HELPTEXTBG", "PAGE", "HELPTITLE"};
    const char* buttons[] = {"BUTTON1", "BUTTON2", "BUTTON3", "BUTTON4", "BUTTON5", "BUTTON6", "BUTTONBACK",
                             "BUTTONNEXT"};
    // The numbered HELPTEXTBGOUT sections tell how a text page was left: 0 back to an earlier
    // page, 1 on to the next page, 2 forward to the list, 3 back to the list. For the record table
    // the plain name is first to second page, 1 is back to the first and 2 is forward to the
    // first.
    const char* sections[] = {"BUTTONSOFF",       "HELPTITLE",         "HELPTEXTBGOUT0",    "HELPTEXTBGOUT1",
                              "HELPTEXTBGOUT2",   "HELPTEXTBGOUT3",    "RESULTSTEXTBGOUT",  "RESULTSTEXTBGOUT1",
                              "RESULTSTEXTBGOUT2", "ONBUTTONBACK"};
    // All START lines must end up in the one [MAIN] section, so they are gathered apart from the
    // section bodies and joined at the end.
    std::string main = "[MAIN]\n";
    std::string body;
    int y = 10;
    for (const char* o : objects) {
        main += std::string("0 = START, SCRIPT, \"O") + o + "\"\n";
        // y grows before use, so the objects stand at 30, 50 and 70 and the buttons follow from 90
        // to 230, none on top of another.
        body += objectSection(o, "SPRITE", "menu\\dot.spr", y += 20);
    }
    for (const char* b : buttons) {
        main += std::string("0 = START, SCRIPT, \"O") + b + "\"\n";
        body += objectSection(b, "BUTTON", "menu\\button_small.spr", y += 20);
    }
    // [MAIN] does not start these, so a RAN object exists only after a handler has started its
    // section.
    for (const char* s : sections)
        body += std::string("[") + s + "]\n0 = SET, SPRITE, \"menu\\dot.spr\", \"RAN" + s + "\"\n";
    return main + body;
}

// Drives the menu by placing event names in it and ticking, then compares the text pictures on the
// named objects with freshly rendered ones. Handlers find their objects by name, so the small
// script has to carry each name they use.
class HelpPages : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        startEngine();
        m = menu();
        ticks(40);
        folder.put("pages.cut", pageScript());
        m->loadFileNarrow("pages.cut");
        // The objects come into being in this tick; the two checks below cover the first and the
        // last one the script creates.
        m->update();
        ASSERT_NE(m->findObject("HELPTEXTBG"), nullptr);
        ASSERT_NE(m->findObject("BUTTONNEXT"), nullptr);
    }
    // The event as the page's script sends it, answered by one tick.
    void send(const char* event) {
        copyCutName(m->pendingEvent, event);
        m->update();
    }
    // A started section runs its first frame on the next tick.
    bool ran(const char* section) {
        // Asking costs a tick. A marker stays until the page is loaded again, so a true answer
        // says the section ran at some time since then, not that it ran just now.
        m->update();
        return m->findObject((std::string("RAN") + section).c_str());
    }
    // Takes over expected and deletes it whether or not the pictures match, so callers can pass a
    // new rendering directly. A null on either side counts as a difference.
    static ::testing::AssertionResult same(const Sprite* got, Sprite* expected, const char* what) {
        const bool equal = got && expected && got->frameWidth == expected->frameWidth &&
                           got->frameHeight == expected->frameHeight && spritePixels(got) == spritePixels(expected);
        delete expected;
        if (equal) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "not the picture of \"" << what << "\"";
    }
    // The object's text is the picture of text in the font as the script
    // objects write it.
    ::testing::AssertionResult shows(const char* object, Font* f, const char* text) {
        const CutObject* o = m->findObject(object);
        if (!o || !o->textSprite) return ::testing::AssertionFailure() << object << " has no text";
        // Room for 255 characters and the end mark, enough for labels but not for page texts.
        char16_t wide[256];
        narrowToWide(wide, text);
        return same(o->textSprite,
                    f->renderText(wide, CUT_TEXT_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0), text);
    }
    // A picture of the page text or table cell as those are laid out.
    ::testing::AssertionResult isField(const Sprite* got, const char* text) {
        // Page texts are cut at 1024 characters, so the longest one fits with its end mark.
        char16_t wide[1100];
        narrowToWide(wide, text);
        // The comparison is by pixel, so wrap width, alignment and the other arguments have to
        // equal those of the page code. If the layout there changes, this call must follow.
        return same(got, m->fieldFont->renderText(wide, 210, 0, 0xFFFFFFFFu, TEXT_OUTLINE_NONE, TEXT_ALIGN_JUSTIFY, 1, 0),
                    text);
    }
    bool inView(const Sprite* s) const { return s && m->view->sprites.indexOf(s) >= 0; }
    MenuScreen* m = nullptr;
};

TEST_F(HelpPages, TopicButtonsHeadingsAndFocus) {
    struct Case {
        int32_t topic;
        const char* list;
        const char* heading;
    };
    // Topics count from 0, events and buttons from 1, so topic 3 uses BUTTONHELP4 and BUTTON4.
    // That topic also shows that list and heading are separate texts: Ships in one, Cars in the
    // other.
    const Case cases[] = {{0, "Introduction", "Introduction"},     {1, "The Birth of Zarn", "The Birth of Zarn"},
                          {2, "QZA Races", "QZA Races"},           {3, "Hovrail Ships", "Hovrail Cars"},
                          {4, "Using Menus", "Using Menus"},       {5, "Hints", "Hints"}};
    for (const Case& c : cases) {
        char event[32], button[32];
        std::snprintf(event, sizeof event, "BUTTONHELP%d", c.topic + 1);
        std::snprintf(button, sizeof button, "BUTTON%d", c.topic + 1);
        send(event);
        EXPECT_TRUE(shows(button, m->smallFont, c.list)) << c.topic;
        // The title and focus events take the topic from currentItem, so it has to be set before
        // they are sent.
        m->currentItem = c.topic;
        send("HELPTITLE");
        EXPECT_TRUE(shows("HELPTITLE", m->font, c.heading)) << c.topic;
        send("HELPFOCUS");
        EXPECT_EQ(m->focus, m->indexOfObject(button)) << c.topic;
    }
    // A topic outside the list leaves heading and focus alone.
    m->currentItem = 6;
    send("HELPTITLE");
    send("HELPFOCUS");
    // Valid topics are 0 to 5. The heading and focus seen here are those left by the last pass of
    // the loop.
    EXPECT_TRUE(shows("HELPTITLE", m->font, "Hints"));
    EXPECT_EQ(m->focus, m->indexOfObject("BUTTON6"));
}

TEST_F(HelpPages, NextWalksEveryPageOfATopicAndWrapsToTheList) {
    const int32_t counts[] = {1, 3, 5, 2, 1, 3};
    for (int32_t topic = 0; topic < HELP_TOPIC_COUNT; ++topic) {
        m->loadFileNarrow("pages.cut");  // no markers of the topic before
        m->update();
        // This event puts textPage back to 0, the topic list, from which each topic has to begin.
        send("HELP");
        ASSERT_EQ(gameManager.page, PAGE_HELP);
        ASSERT_EQ(m->textPage, 0);
        m->currentItem = topic;
        ASSERT_EQ(helpTopicPageCount(topic), counts[topic]);
        for (int32_t page = 1; page <= counts[topic]; ++page) {
            // Turning and drawing are two events: this one changes the page number and moves the
            // focus, and the next one draws the text, the counter and the button label.
            send("NEXTHELPTEXT");
            ASSERT_EQ(m->textPage, page) << topic;
            EXPECT_EQ(m->focus, m->indexOfObject("BUTTONNEXT"));
            send("RENDERHELPTEXT");
            EXPECT_TRUE(shows("BUTTONBACK", m->font, "Prev")) << topic << " " << page;
            char counter[48];
            std::snprintf(counter, sizeof counter, "Page %d_/_%d", page, counts[topic]);
            EXPECT_TRUE(shows("PAGE", m->smallFont, counter)) << counter;
            const CutObject* box = m->findObject("HELPTEXTBG");
            EXPECT_TRUE(isField(box->textSprite, helpPageText(topic, page))) << topic << " " << page;
            EXPECT_TRUE(inView(box->textSprite));
        }
        // Pages count from 1, and the first number past the end gives null.
        EXPECT_EQ(helpPageText(topic, counts[topic] + 1), nullptr);
        // These checks wait until the walk is over because each one ticks the menu. The section
        // for going from text to text can have run only if the topic has a second page.
        EXPECT_TRUE(ran("BUTTONSOFF"));
        EXPECT_TRUE(ran("HELPTITLE"));
        EXPECT_EQ(ran("HELPTEXTBGOUT1"), counts[topic] > 1) << topic;
        // Next on the last page wraps to the list instead of stopping, and the back button gets
        // its old label again.
        send("NEXTHELPTEXT");
        EXPECT_EQ(m->textPage, 0) << topic;
        EXPECT_EQ(m->prevLabelShown, 0);
        EXPECT_TRUE(ran("HELPTEXTBGOUT2"));
        EXPECT_TRUE(shows("BUTTONBACK", m->font, "Back"));
    }
}

TEST_F(HelpPages, PrevWalksBackToTheListAndStopsThere) {
    send("HELP");
    // Topic 1 has three pages, so two steps forward reach a middle page with neighbours on both
    // sides.
    m->currentItem = 1;
    send("NEXTHELPTEXT");
    send("RENDERHELPTEXT");
    send("NEXTHELPTEXT");
    send("RENDERHELPTEXT");
    ASSERT_EQ(m->textPage, 2);
    const int32_t shown = m->view->spriteCount();
    send("PREVHELPTEXT");
    EXPECT_EQ(m->textPage, 1);
    // Going from page 2 to page 1 is a change between texts, so the section that returns to the
    // list must not have run yet.
    EXPECT_TRUE(ran("HELPTEXTBGOUT0"));
    EXPECT_FALSE(ran("HELPTEXTBGOUT3"));
    send("RENDERHELPTEXT");
    // The earlier page's picture left the view for the new one (the
    // marker of the started section is the one sprite more).
    EXPECT_EQ(m->view->spriteCount(), shown + 1);
    EXPECT_TRUE(isField(m->findObject("HELPTEXTBG")->textSprite, helpPageText(1, 1)));
    EXPECT_TRUE(shows("PAGE", m->smallFont, "Page 1_/_3"));
    // With the focus cleared first, finding it on BUTTONNEXT below proves that the handler put it
    // there.
    m->clearFocus();
    send("PREVHELPTEXT");
    EXPECT_EQ(m->textPage, 0);
    EXPECT_TRUE(ran("HELPTEXTBGOUT3"));
    EXPECT_EQ(m->prevLabelShown, 0);
    EXPECT_TRUE(shows("BUTTONBACK", m->font, "Back"));
    EXPECT_EQ(m->focus, m->indexOfObject("BUTTONNEXT"));
    // Back on the list there is no page before.
    send("PREVHELPTEXT");
    EXPECT_EQ(m->textPage, 0);
    // One step forward reaches page 1, so the refused step back did not push a hidden count below
    // zero.
    send("NEXTHELPTEXT");
    EXPECT_EQ(m->textPage, 1);
}

TEST_F(HelpPages, LongTextIsCutAtTheTextLimit) {
    // Seven letters and a space repeat, giving the layout places to wrap. The 1024 characters kept
    // are exactly 128 such groups, so the cut falls right after a space.
    std::string text(1500, 'a');
    for (size_t i = 7; i < text.size(); i += 8) text[i] = ' ';
    // showHelpPage is called without the events that normally set the page number and count, so
    // both are given by hand.
    m->textPage = 1;
    m->helpPageCount = 1;
    m->showHelpPage(text.c_str());
    EXPECT_TRUE(isField(m->findObject("HELPTEXTBG")->textSprite, text.substr(0, 1024).c_str()));
}

// Fills the record tables with values that differ from race to race, so a row showing another
// race's data is noticed. Race n is stored at index n - 1.
class BestTimes : public HelpPages {
protected:
    void SetUp() override {
        HelpPages::SetUp();
        GameManager& g = gameManager;
        for (int32_t n = 1; n <= RACE_COUNT; ++n) {
            std::snprintf(g.raceInfo[n - 1].name, sizeof g.raceInfo[0].name, "Race %d", n);
            std::snprintf(g.recordHolder[n - 1], NAME_SIZE, "HOLDER%d", n);
            // Ship numbers run from 1 to SHIP_COUNT; 0 is kept for entries without a ship.
            g.recordTime[n - 1] = 1920 * n + 65;
            g.recordShip[n - 1] = 1 + n % SHIP_COUNT;
        }
        // An empty entry: no holder, no ship, no time.
        g.recordHolder[4][0] = 0;
        g.recordShip[4] = 0;
        g.recordTime[4] = 0;
        // A holder filling its whole field without an end.
        std::memset(g.recordHolder[15], 'W', NAME_SIZE);
    }
    // Checks the twelve rows that begin with race firstRace, 1 or 13. A failed ASSERT leaves only
    // this helper, and the calling test goes on.
    void expectRows(int32_t firstRace) {
        GameManager& g = gameManager;
        for (int32_t r = 0; r < BEST_TIME_ROWS; ++r) {
            const int32_t race = firstRace + r;
            const int32_t y = bestTimeRowY(r);
            Sprite* const* t = m->bestTimeTexts;
            char time[RACE_TIME_TEXT_SIZE];
            formatRaceTime(g.recordTime[race - 1], time);
            const std::string holder(g.recordHolder[race - 1], strnlen(g.recordHolder[race - 1], NAME_SIZE));
            // bestTimeTexts is laid out by column in blocks of twelve: names from 0, holders from
            // 12, times from 24. Row 2 thus uses entries 2, 14 and 26.
            const struct {
                const Sprite* s;
                std::string text;
                int32_t x;
            } cells[] = {{t[r], g.raceInfo[race - 1].name, 14}, {t[12 + r], holder, 88}, {t[24 + r], time, 176}};
            for (const auto& c : cells) {
                if (c.text.empty() && !c.s) continue;  // an empty text may make no picture
                ASSERT_NE(c.s, nullptr) << race << " " << c.text;
                EXPECT_TRUE(isField(c.s, c.text.c_str())) << race;
                EXPECT_TRUE(inView(c.s));
                EXPECT_EQ(c.s->x, c.x);
                EXPECT_EQ(c.s->y, y) << race;
                EXPECT_EQ(c.s->z, 5000u);
            }
            // The fourth block of twelve holds no text on either page.
            EXPECT_EQ(t[36 + r], nullptr);
            const Sprite* logo = m->bestTimeLogos[r];
            if (g.recordShip[race - 1] < 1) {
                EXPECT_EQ(logo, nullptr) << race;
                continue;
            }
            ASSERT_NE(logo, nullptr) << race;
            EXPECT_TRUE(inView(logo));
            // Ships count from 1 and the logo's frames from 0.
            EXPECT_EQ(logo->frame, g.recordShip[race - 1] - 1);
            EXPECT_EQ(logo->x, 162);
            EXPECT_EQ(logo->y, y + 7);
        }
    }
};

TEST_F(BestTimes, RowPlaces) {
    // Rows are 14 apart, with 8 more after every fourth row: y = 96 + 14 r + 8 (r / 4), with the
    // division rounded down. Row 3 is at 138, row 4 at 160 and row 11 at 266.
    const int32_t ys[BEST_TIME_ROWS] = {96, 110, 124, 138, 160, 174, 188, 202, 224, 238, 252, 266};
    for (int32_t r = 0; r < BEST_TIME_ROWS; ++r) EXPECT_EQ(bestTimeRowY(r), ys[r]) << r;
}

TEST_F(BestTimes, PagesAlternateAndBackLeavesFromTheFirst) {
    const int32_t before = m->view->spriteCount();
    send("RESULTS");
    EXPECT_EQ(gameManager.page, PAGE_BEST_TIMES);
    // Here textPage is 1 on the first page and 0 on the second, so it does not match the number in
    // the counter.
    ASSERT_EQ(m->textPage, 1);
    send("RENDERRESULTSTEXT");
    expectRows(1);
    EXPECT_TRUE(shows("PAGE", m->smallFont, "Page 1_/_2"));
    // The empty entry: its time reads zero and it has no logo.
    EXPECT_TRUE(isField(m->bestTimeTexts[24 + 4], "00:00:00"));
    EXPECT_EQ(m->bestTimeLogos[4], nullptr);
    // Three texts a row (an empty holder may make none), eleven logos and
    // the counter; rendering again replaces the rows instead of stacking.
    const int32_t shown = m->view->spriteCount();
    // At most 36 texts, 11 logos and the counter, 48 in all, or 47 if the empty holder makes no
    // picture.
    EXPECT_EQ(shown - before, 3 * 12 - (m->bestTimeTexts[12 + 4] ? 0 : 1) + 11 + 1);
    send("RENDERRESULTSTEXT");
    EXPECT_EQ(m->view->spriteCount(), shown);

    m->clearFocus();
    send("NEXTRESULTSTEXT");
    EXPECT_EQ(m->textPage, 0);
    EXPECT_TRUE(ran("RESULTSTEXTBGOUT"));
    EXPECT_FALSE(ran("RESULTSTEXTBGOUT2"));
    EXPECT_EQ(m->focus, m->indexOfObject("BUTTONNEXT"));
    // Turning the page already clears the table; the new rows come only with the next render
    // event.
    for (Sprite* s : m->bestTimeTexts) EXPECT_EQ(s, nullptr);
    EXPECT_EQ(m->view->spriteCount(), before + 2);  // the counter and the section's marker
    send("RENDERRESULTSTEXT");
    expectRows(13);
    EXPECT_TRUE(shows("PAGE", m->smallFont, "Page 2_/_2"));

    send("PREVRESULTSTEXT");
    EXPECT_EQ(m->textPage, 1);
    EXPECT_TRUE(ran("RESULTSTEXTBGOUT1"));
    for (Sprite* s : m->bestTimeLogos) EXPECT_EQ(s, nullptr);
    send("RENDERRESULTSTEXT");
    expectRows(1);
    // Checked before the next step so that the marker found after it can only come from that step.
    // Prev on the first page leaves the table through ONBUTTONBACK and does not change textPage.
    EXPECT_FALSE(ran("ONBUTTONBACK"));
    send("PREVRESULTSTEXT");
    EXPECT_TRUE(ran("ONBUTTONBACK"));
    EXPECT_EQ(m->textPage, 1);

    // Forward from the second page comes back to the first.
    send("NEXTRESULTSTEXT");
    send("NEXTRESULTSTEXT");
    EXPECT_EQ(m->textPage, 1);
    // This marker was absent after the first turn, and forward from the second page is the step
    // that brings it.
    EXPECT_TRUE(ran("RESULTSTEXTBGOUT2"));
    send("RENDERRESULTSTEXT");
    // Removes texts and logos without turning the page or drawing new rows.
    send("DELRESULTSTEXT");
    for (Sprite* s : m->bestTimeTexts) EXPECT_EQ(s, nullptr);
    for (Sprite* s : m->bestTimeLogos) EXPECT_EQ(s, nullptr);
}

// The game's own two pages, played from their scripts and driven by pen.
class RealPages : public BestTimes {
protected:
    // The caller sets textPage first, since it decides what the page shows. The ticks give the
    // script time to run, and the check stops here if the page has not started.
    void open(const char* file, int32_t page) {
        gameManager.page = page;
        m->loadFileNarrow(file);
        ticks(20);
        ASSERT_TRUE(m->pageStarted);
    }
    // Taps the middle of the object's sprite, then allows twelve ticks for the page to answer. No
    // event is sent by hand: the page's own script has to do it.
    void press(const char* object) {
        const CutObject* o = m->findObject(object);
        ASSERT_TRUE(o && o->sprite) << object;
        tap(o->sprite->x + o->sprite->frameWidth / 2, o->sprite->y + o->sprite->frameHeight / 2);
        ticks(12);
    }
};

TEST_F(RealPages, HelpTopicPickedByPenAndWalkedWithNext) {
    m->textPage = 0;
    open("menu\\help.cut", PAGE_HELP);
    EXPECT_TRUE(shows("BUTTON3", m->smallFont, "QZA Races"));
    EXPECT_TRUE(shows("BUTTON6", m->smallFont, "Hints"));
    press("BUTTON3");
    // The third button stands for topic 2.
    EXPECT_EQ(m->currentItem, 2);
    EXPECT_EQ(m->findObject("BUTTON1"), nullptr);  // the list made way for the text
    EXPECT_TRUE(shows("HELPTITLE", m->font, "QZA Races"));
    for (int32_t page = 1; page <= 5; ++page) {
        ASSERT_EQ(m->textPage, page);
        EXPECT_TRUE(isField(m->findObject("HELPTEXTBG")->textSprite, helpPageText(2, page))) << page;
        char counter[48];
        std::snprintf(counter, sizeof counter, "Page %d_/_5", page);
        EXPECT_TRUE(shows("PAGE", m->smallFont, counter));
        EXPECT_TRUE(shows("BUTTONBACK", m->font, "Prev"));
        // The press closes each pass, so the next pass finds the following page. The fifth press
        // leaves page 5 and wraps to the list, which is checked below.
        press("BUTTONNEXT");
    }
    EXPECT_EQ(m->textPage, 0);
    EXPECT_EQ(m->findObject("HELPTEXTBG"), nullptr);
    EXPECT_TRUE(shows("BUTTON1", m->smallFont, "Introduction"));
    EXPECT_TRUE(shows("BUTTONBACK", m->font, "Back"));
    // The focus returns to the button of the topic just read, not to the top of the list.
    EXPECT_EQ(m->focus, m->indexOfObject("BUTTON3"));
}

TEST_F(RealPages, BestTimesTurnWithNext) {
    // 1 selects the first page of the table.
    m->textPage = 1;
    open("menu\\results.cut", PAGE_BEST_TIMES);
    expectRows(1);
    EXPECT_TRUE(shows("PAGE", m->smallFont, "Page 1_/_2"));
    press("BUTTONNEXT");
    expectRows(13);
    EXPECT_TRUE(shows("PAGE", m->smallFont, "Page 2_/_2"));
    // The second press wraps around, so the rows of races 1 to 12 have to be built afresh.
    press("BUTTONNEXT");
    expectRows(1);
}

}  // namespace
