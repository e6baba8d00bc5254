// The help page (six topics of text pages), the best-time page (the world
// record of every race, twelve rows a page) and the events their scripts
// send. The scripts animate the boxes; this file only fills them.
#include <cstdio>
#include <cstring>

#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/frontend/menu_screen.h"

namespace {

constexpr const char16_t* LOGO_STRIP = u"ui\\logos.spr";
// The longest page text in characters. showHelpPage cuts a longer one without notice, so a new
// text has to stay within it.
constexpr int32_t HELP_TEXT_MAX = 1024;
constexpr int32_t HELP_WRAP = 210;
constexpr uint32_t ROW_Z = 5000;
constexpr int32_t FIRST_ROW_Y = 96;
constexpr int32_t COLUMN_RACE_X = 14;
constexpr int32_t COLUMN_HOLDER_X = 88;
constexpr int32_t COLUMN_LOGO_X = 162;
constexpr int32_t COLUMN_TIME_X = 176;

// One topic of the help page. listTitle goes on the topic's button in the list and heading above
// its text; the two may differ. The texts fill pages from the front, and the places after
// pageCount stay null.
struct HelpTopic {
    const char* listTitle;
    const char* heading;
    int32_t pageCount;
    const char* pages[5];
};

// The position is the topic number that currentItem holds, counted from 0, while the buttons count
// from 1: the third entry belongs to BUTTON3. pageCount must agree with the texts given. If it is
// too small the last pages cannot be reached, and if it is too large helpPageText returns null for
// the extra ones.
const HelpTopic helpTopics[HELP_TOPIC_COUNT] = {
    {"Introduction",
     "Introduction",
     1,
     {"Zarn grew in the 2010s and 2020s out of magnetic levitation into one of the most popular technical "
      "sports of the last fifty years.\n\nIts two pioneers are legends now; their old hovrail ships look "
      "clumsy today.\n\nHere you run a career in the first days of Zarn. Have fun!"}},
    {"The Birth of Zarn",
     "The Birth of Zarn",
     3,
     {"1990 TGV (Train a Grande Vitesse, France), 320.9 mph\n\n1999 Central Japan Railway Company and Railway "
      "Technical Research Institute, 343.7 mph\n\n2004 First idea of magnetic racing as a sport\n\n2008 MU "
      "(Magnetic Underground) in New York\n\n2011 Experiments on magnetic levitation ships by CJRC&RTRI",
      "2016 A wealthy investor funds Kaze (\"wind\"), a Hovrail racing arena in Tokyo\n\n2017 The first race "
      "in Kaze\n\n2018 Racing tubes are built in New York, Memphis, Stockholm, Paris and Sidney\n\n2021 "
      "Hovrail racing becomes a new standard",
      "2025 A fatal accident in the Grand Final closes the six arenas for security reasons\n\n2028 The "
      "Hovrail arenas are rebuilt with respect to safety\n\n2029 Foundation of the World Zarn Federation"}},
    {"QZA Races",
     "QZA Races",
     5,
     {"With the foundation of World Zarn Federation in 2029, Hovrail racing got a new name and a three level "
      "system:\n\n - PRACTICE\n\n - TIME TRIAL\n\n - CAREER",
      " - PRACTICE\n\nQZA gives the possibility of free practicing on the unlocked tracks with the unlocked "
      "ships. Pilots unlock tracks and ships if they use them in career mode.",
      " - TIME TRIAL\n\nQZA maintains a database of the track records by storing the hologram of the best "
      "driver.\n\nThis feature is available only on the unlocked tracks.",
      " - CAREER\n\nQZA arranges four racing seasons a year, with races at six levels.\n\nSince a fatal "
      "accident made personal safety a central issue, pilots pay an entry fee and rent official QZA Hovrail "
      "ships.\n\nThe winner of the Grand Zarn gets the greatest title: Zarn Champion.",
      "To become a Zarn Champion you must have\n - enough money for the entry\n - a fast ship\n - "
      "extraordinary driving skills\n\nA driver can get the following prizes.\n - 1st place gets the prize.\n "
      "- 2nd gets back the entry end ship rent.\n -3rd gets back half of the entry and ship rent."}},
    {"Hovrail Ships",
     "Hovrail Cars",
     2,
     {"The Hovrail ships approved by QZA prove absolute safety.\n\nThey differ in parameters and price at a "
      "considerable level, but all ships have the same anti-collision system, they are almost "
      "unvulnerable.\n\nEach can make 3 second boosts, if fuel is picked up in some of the racing tubes.",
      " They can be controlled with\n\n - hardware buttons (Define a BOOST and a PAUSE button in Settings.)\n\n "
      "- on-screen joystick and on-screen buttons.\n\n- tapping the screen around the ship and with on-screen "
      "buttons.\n\nThere's no control for acceleration, the ships accelerate automatically."}},
    {"Using Menus",
     "Using Menus",
     1,
     {"You can navigate in menus with tapping the screen or using the direction pad.\n\n - Use UP and DOWN to "
      "highlight an option.\n\n - Press RIGHT or ACTION to activate a menu item.\n\n - Press LEFT to go "
      "back."}},
    {"Hints",
     "Hints",
     3,
     {"If the frame rate is low, try adjusting these options in the Settings menu:\n\n - Large Screen\n - High "
      "Poly Models\n - Engine Trails\n - In-Game Music and Additional Sounds\n - Turn of Music and Sounds "
      "completely.",
      "To run better times, try these.\n\n - Stay close to the inner-wall during turns.\n - Don't hold right "
      "or left continuously during tight turns.\n - Take advantage of the green Speed Bars.\n - Try to avoid "
      "hitting the Red Slug bars, as these slow you down.",
      " - Use boost only on longer staright paths.\n - After paying for a track or ship in career mode, they "
      "become available for free in Practice Mode.\n - Take advantage of the Time Trial, to find the shortest "
      "path on each track."}},
};

// The one range check for topic numbers. The four lookups below go through it and turn its null
// into a null text or a count of 0, so callers may pass currentItem unchecked.
const HelpTopic* topicAt(int32_t topic) {
    return topic >= 0 && topic < HELP_TOPIC_COUNT ? &helpTopics[topic] : nullptr;
}

void buttonName(char* out, size_t size, int32_t n) { std::snprintf(out, size, "BUTTON%d", static_cast<int>(n)); }

}  // namespace

const char* helpListTitle(int32_t topic) {
    const HelpTopic* t = topicAt(topic);
    return t ? t->listTitle : nullptr;
}

const char* helpHeading(int32_t topic) {
    const HelpTopic* t = topicAt(topic);
    return t ? t->heading : nullptr;
}

int32_t helpTopicPageCount(int32_t topic) {
    const HelpTopic* t = topicAt(topic);
    return t ? t->pageCount : 0;
}

// Pages count from 1. Page 0, which stands for the topic list, and pages past the last give null,
// as does an unknown topic.
const char* helpPageText(int32_t topic, int32_t page) {
    const HelpTopic* t = topicAt(topic);
    return t && page >= 1 && page <= t->pageCount ? t->pages[page - 1] : nullptr;
}

// Rows are 14 apart, with 8 more after every fourth, which sets them in groups of four. Row 0 is
// at 96, row 3 at 138, row 4 at 160 and row 11 at 266.
int32_t bestTimeRowY(int32_t row) { return FIRST_ROW_Y + 14 * row + 8 * (row / 4); }

// Puts one page of text into the HELPTEXTBG box and renews the page counter. textPage and
// helpPageCount must already be right for the new page, as the counter is printed from them.
void MenuScreen::showHelpPage(const char* text) {
    char16_t wide[HELP_TEXT_MAX + 1];
    int32_t n = 0;
    // Each byte goes through unsigned char, because a character above 127 could otherwise turn
    // negative and widen to a wrong code. The buffer has one place more than the limit, so the
    // closing zero fits even after a cut, and a null text becomes an empty one.
    for (; text && text[n] && n < HELP_TEXT_MAX; ++n) wide[n] = static_cast<unsigned char>(text[n]);
    wide[n] = 0;
    CutObject* box = findObject("HELPTEXTBG");
    if (box && fieldFont && view) {
        // The old text has to leave the view before the pointer is overwritten, or it would stay
        // on the screen behind the new one with nothing left to remove it by.
        if (box->textSprite) {
            view->removeSprite(box->textSprite);
            box->textSprite = nullptr;
        }
        box->textSprite = fieldFont->renderText(wide, HELP_WRAP, 0, 0xFFFFFFFFu, TEXT_OUTLINE_NONE,
                                                TEXT_ALIGN_JUSTIFY, 1, 0);
        if (box->textSprite) view->addSprite(box->textSprite, 0, -1000, 0, 0, 0, 0);
    }
    char counter[32];
    std::snprintf(counter, sizeof counter, "Page %d_/_%d", static_cast<int>(textPage),
                  static_cast<int>(helpPageCount));
    setObjectText("PAGE", counter, -1, smallFont);
}

// Takes the rows out of the view and clears each pointer, so a second call finds nothing to do.
// That matters because the page scripts and showBestTimes both ask for it.
void MenuScreen::removeBestTimes() {
    for (Sprite*& s : bestTimeTexts) {
        if (s && view) view->removeSprite(s);
        s = nullptr;
    }
    for (Sprite*& s : bestTimeLogos) {
        if (s && view) view->removeSprite(s);
        s = nullptr;
    }
}

// Drops the pointers without touching the view, for when the sprites are already gone. Called
// while the rows are still shown, it would leave them there beyond the reach of removeBestTimes.
void MenuScreen::forgetBestTimes() {
    for (Sprite*& s : bestTimeTexts) s = nullptr;
    for (Sprite*& s : bestTimeLogos) s = nullptr;
}

void MenuScreen::showBestTimes(int32_t firstPage) {
    GameManager& g = gameManager;
    // A second render of the same page would leave the first rows behind
    // the new ones, out of reach of the next removal.
    removeBestTimes();
    if (!view) return;
    // The first page starts at race 1, the second at race 13, right after the twelve rows of the
    // first.
    const int32_t first = firstPage ? 1 : BEST_TIME_ROWS + 1;
    for (int32_t r = 0; r < BEST_TIME_ROWS; ++r) {
        const int32_t race = first + r;
        // The place follows from the row and not from the number of rows drawn, so a race that is
        // left out leaves a gap and the others keep their places.
        const int32_t y = bestTimeRowY(r);
        // A race the data does not hold has no row: its unset record
        // would read as a time nobody flew.
        if (g.raceInfo[race - 1].name[0] == 0) continue;
        // The stored names need not end inside their buffers.
        char name[sizeof g.raceInfo[0].name + 1] = {};
        std::memcpy(name, g.raceInfo[race - 1].name, sizeof g.raceInfo[0].name);
        // One byte longer than the stored name and filled with zeros, so the copy is closed even
        // when the name uses its whole buffer.
        char holder[NAME_SIZE + 1] = {};
        std::memcpy(holder, g.recordHolder[race - 1], NAME_SIZE);
        char time[RACE_TIME_TEXT_SIZE];
        formatRaceTime(g.recordTime[race - 1], time);
        const char* columns[3] = {name, holder, time};
        const int32_t xs[3] = {COLUMN_RACE_X, COLUMN_HOLDER_X, COLUMN_TIME_X};
        for (int32_t c = 0; c < 3; ++c) {
            // Without a font the row loses its three texts, but its logo is still made below.
            if (!fieldFont) break;
            // All three columns share this limit: a race name or a time longer than NAME_SIZE
            // characters is cut just as a holder's name is.
            char16_t wide[NAME_SIZE + 1];
            int32_t n = 0;
            for (; columns[c][n] && n < NAME_SIZE; ++n) wide[n] = static_cast<unsigned char>(columns[c][n]);
            wide[n] = 0;
            Sprite* s = fieldFont->renderText(wide, HELP_WRAP, 0, 0xFFFFFFFFu, TEXT_OUTLINE_NONE, TEXT_ALIGN_JUSTIFY,
                                              1, 0);
            if (!s) continue;
            view->addSprite(s, xs[c], y, ROW_Z, 0, 0, 0);
            // The texts are kept column by column: first all race names, then the holders, then
            // the times. With twelve rows the holder of row 3 is at 15 and the time of row 11 at
            // 35, the last place used.
            bestTimeTexts[c * BEST_TIME_ROWS + r] = s;
        }
        // A race without a record has no ship; frame -1 would pick a random
        // logo (and draw from the game's random sequence).
        const int32_t ship = g.recordShip[race - 1];
        if (ship >= 1) {
            Sprite* logo = view->createSprite(LOGO_STRIP, COLUMN_LOGO_X, y + 7, ROW_Z, 0, 0, 0);
            // Ships count from 1 and the frames of the strip from 0, so ship 1 shows frame 0.
            if (logo) logo->setFrame(ship - 1);
            bestTimeLogos[r] = logo;
        }
    }
    setObjectText("PAGE", firstPage ? "Page 1_/_2" : "Page 2_/_2", -1, smallFont);
}

// Answers the events of the help and best-time pages. Returns 1 when it took the event, 0 when the
// name is none of its own and -1 when the tick must end. currentItem is the chosen topic and
// textPage the page; the handlers that turn pages start the scripts and change textPage, and the
// render events then fill the boxes from it.
int32_t MenuScreen::dispatchHelpEvents() {
    char name[16];
    for (int32_t k = 1; k <= HELP_TOPIC_COUNT; ++k) {
        std::snprintf(name, sizeof name, "BUTTONHELP%d", static_cast<int>(k));
        if (!takeEvent(name)) continue;
        // The buffer changes from the event's name to the object's: BUTTONHELP3 writes the title
        // of topic 2 on BUTTON3.
        buttonName(name, sizeof name, k);
        setObjectText(name, helpListTitle(k - 1), -1, smallFont);
        return 1;
    }
    if (takeEvent("HELPFOCUS")) {
        if (topicAt(currentItem)) {
            buttonName(name, sizeof name, currentItem + 1);
            focusByName(name);
        }
    } else if (takeEvent("HELPTITLE")) {
        if (const char* heading = helpHeading(currentItem)) setObjectText("HELPTITLE", heading, MENU_WHITE, nullptr);
    } else if (takeEvent("NEXTHELPTEXT")) {
        helpPageCount = helpTopicPageCount(currentItem);
        // Up to the increment below, textPage is still the page being left, and the script is
        // chosen by it: from the list, from a page with another after it, or from the last page. A
        // topic of three pages runs 0, 1, 2, 3 and back to 0, the list.
        if (textPage <= 0) {
            textPage = 0;
            startScript("BUTTONSOFF");
            startScript("HELPTITLE");
        } else if (textPage < helpPageCount) {
            startScript("HELPTEXTBGOUT1");
        } else {
            startScript("HELPTEXTBGOUT2");
            // Back on the list the button reads Back again. Clearing the flag lets the next
            // RENDERHELPTEXT write Prev once more, and makes backPressed start ONBUTTONBACK
            // instead of ONBUTTONPREV.
            prevLabelShown = 0;
            setObjectText("BUTTONBACK", "Back", MENU_WHITE, nullptr);
        }
        ++textPage;
        // Past the last page comes the list, where the focus is left alone; on a text page it goes
        // to the next button.
        if (textPage > helpPageCount) textPage = 0;
        else focusByName("BUTTONNEXT");
    } else if (takeEvent("PREVHELPTEXT")) {
        // Already on the topic list there is nothing to go back to; a
        // negative page would never come back to the list.
        if (textPage > 1) {
            startScript("HELPTEXTBGOUT0");
        } else if (textPage == 1) {
            startScript("HELPTEXTBGOUT3");
            prevLabelShown = 0;
            setObjectText("BUTTONBACK", "Back", MENU_WHITE, nullptr);
            focusByName("BUTTONNEXT");
        }
        // Comes after the choice of script, which needs the old page. From page 3 the text drawn
        // next is page 2, from page 1 it is the list.
        if (textPage > 0) --textPage;
    } else if (takeEvent("RENDERHELPTEXT")) {
        // The label is written only for the first text page after the list; the flag spares the
        // later ones a new text sprite.
        if (prevLabelShown == 0) {
            setObjectText("BUTTONBACK", "Prev", MENU_WHITE, nullptr);
            prevLabelShown = 1;
        }
        // textPage has already been moved by the next or previous event, so this is the new page.
        // On the list the lookup gives null and the box keeps what it has.
        if (const char* text = helpPageText(currentItem, textPage)) showHelpPage(text);
    } else if (takeEvent("RENDERRESULTSTEXT")) {
        showBestTimes(textPage != 0 ? 1 : 0);
    } else if (takeEvent("DELRESULTSTEXT")) {
        removeBestTimes();
    } else if (takeEvent("NEXTRESULTSTEXT")) {
        removeBestTimes();
        // Chosen by the page being left, so it must come before textPage changes. There are just
        // two pages, and next on the second leads round to the first.
        startScript(textPage == 0 ? "RESULTSTEXTBGOUT2" : "RESULTSTEXTBGOUT");
        textPage = textPage == 1 ? 0 : 1;
        focusByName("BUTTONNEXT");
    } else if (takeEvent("PREVRESULTSTEXT")) {
        // Before the first page there is only the way out. The rows are not removed here, and -1
        // ends the tick after the back script has been started.
        if (textPage == 1) {
            startScript("ONBUTTONBACK");
            return -1;
        }
        removeBestTimes();
        startScript("RESULTSTEXTBGOUT1");
        textPage = 1;
        focusByName("BUTTONNEXT");
    } else {
        return 0;
    }
    return 1;
}
