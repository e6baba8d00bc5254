// The menu screen: its pages played from the demo scripts, pen taps
// answered with the buttons' sections and events, the event handlers' game
// state, the race table and the money text.
#include "engine/foundation/strings.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "tests/frontend/frontend_fixture.h"

using namespace fetest;

namespace {

// Button centres of the demo pages.
constexpr int32_t SLOT2_X = 100, SLOT2_Y = 105;
constexpr int32_t START_X = 120, START_Y = 262;
constexpr int32_t EXIT_X = 48, EXIT_Y = 238;
// The main page's list: practice, time trial, career, best times, help,
// credits.
constexpr int32_t MAIN_X = 170;
constexpr int32_t mainRowY(int32_t k) { return 58 + 27 * (k - 1) + 13; }
constexpr int32_t OPTIONS_X = MAIN_X, OPTIONS_Y = mainRowY(7);
constexpr int32_t CREDITS_X = MAIN_X, CREDITS_Y = mainRowY(6);
// The back button of the list pages, in the header's corner.
constexpr int32_t LIST_BACK_X = 150, LIST_BACK_Y = 14;

TEST_F(FrontendTest, PilotPicksASlotStartsAndLeavesFromTheMainPage) {
    Observed run;
    run.afterStart = [] { namePilots(); };
    uint32_t exitTick = 0;
    int32_t page = -1, profile = -1;
    bool onMain = false;
    std::string pilot;
    run.beforeExit = [&] {
        exitTick = plat::tickCount();
        page = gameManager.page;
        profile = gameManager.activeProfile;
        pilot = gameManager.pilotName;
        const MenuScreen* m = static_cast<MenuScreen*>(currentScreen);
        onMain = m && m->isFile("menu\\main.cut");
    };
    using plat::headless::Pen;
    // The login page has settled about 2.2 s in, the main page about 0.6 s
    // after the start button.
    plat::headless::scriptPen(T0 + 2400, Pen::Down, SLOT2_X, SLOT2_Y);
    plat::headless::scriptPen(T0 + 2440, Pen::Up, SLOT2_X, SLOT2_Y);
    plat::headless::scriptPen(T0 + 2600, Pen::Down, START_X, START_Y);
    plat::headless::scriptPen(T0 + 2640, Pen::Up, START_X, START_Y);
    plat::headless::scriptPen(T0 + 3600, Pen::Down, EXIT_X, EXIT_Y);
    plat::headless::scriptPen(T0 + 3640, Pen::Up, EXIT_X, EXIT_Y);
    plat::headless::scriptClose(T0 + 20000);  // only if the exit button failed
    EXPECT_EQ(run.run(), 0);
    EXPECT_GT(exitTick, T0 + 3600u);
    EXPECT_LT(exitTick, T0 + 4000u);
    EXPECT_EQ(page, PAGE_MAIN);
    EXPECT_EQ(profile, 1);
    EXPECT_EQ(pilot, "PILOT2");
    EXPECT_TRUE(onMain);
}

TEST_F(FrontendTest, PagesSettleIntoTheirStoredFrames) {
    const std::string stored = std::string(QUILLON_SOURCE_DIR) + "/tests/golden/frontend";
    startMenus();
    ticks(40);
    EXPECT_EQ(menu()->pageStarted, 1);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "login_page", stored));
    tap(START_X, START_Y);
    ticks(40);
    ASSERT_TRUE(menu()->isFile("menu\\main.cut"));
    EXPECT_EQ(menu()->pageStarted, 1);
    EXPECT_TRUE(testsupport::matchesGolden(testsupport::captureScreen(), "main_page", stored));
}

TEST_F(FrontendTest, ButtonsRunTheirSectionsAndEvents) {
    MenuScreen* m = startMenus();
    ticks(40);
    // Before a page has started its taps do nothing.
    m->pageStarted = 0;
    tap(START_X, START_Y);
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\login.cut"));
    ticks(1);  // nothing sends STARTED again: the page stays asleep
    m->pageStarted = 1;

    tap(START_X, START_Y);
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_EQ(gameManager.page, PAGE_MAIN);
    EXPECT_EQ(gameManager.previousPage, PAGE_LOGIN);
    // The focus starts on the first item.
    ASSERT_GE(m->focus, 0);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON1");

    // Career: the season's race of each level, with its money lines; back
    // on the main page the career title is the only one shown.
    gameManager.activeCareer().season = 0;
    selectAndConfirm(MAIN_X, mainRowY(3));
    ticks(30);
    ASSERT_TRUE(m->isFile("menu\\careertrack.cut"));
    EXPECT_EQ(gameManager.gameKind, GAME_CAREER);
    const int32_t spring[MENU_CAREER_ROWS] = {1, 5, 9, 13, 17, 21};
    for (int i = 0; i < MENU_CAREER_ROWS; ++i) EXPECT_EQ(m->careerRaceList[i], spring[i]);
    for (const char* line : {"CAREERENTRY", "CAREERPRIZE"}) {
        ASSERT_NE(m->findObject(line), nullptr) << line;
        EXPECT_NE(m->findObject(line)->textSprite, nullptr) << line;
    }
    // The header holds the pilot's line and the calendar.
    ASSERT_NE(m->headerNameLine, nullptr);
    EXPECT_TRUE(m->headerNameLine->flags & GRAB_CENTER);
    EXPECT_NE(m->headerDateLine, nullptr);
    tap(LIST_BACK_X, LIST_BACK_Y);
    ticks(30);
    ASSERT_TRUE(m->isFile("menu\\main.cut"));
    int32_t titles = 0;
    for (int32_t o = 0; o < m->objectCount(); ++o)
        for (const char* t : {"KINDPRACTICE", "KINDTIMETRIAL", "KINDCAREER"})
            titles += std::strcmp(m->objectAtIndex(o)->section, t) == 0;
    EXPECT_EQ(titles, 1);
    EXPECT_NE(m->findObject("KINDTEXT"), nullptr);

    // Credits and back again by its back button.
    selectAndConfirm(CREDITS_X, CREDITS_Y);
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\credits.cut"));
    EXPECT_EQ(gameManager.page, PAGE_CREDITS);
    ticks(5);
    tap(170, 282);
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_EQ(gameManager.page, PAGE_MAIN);
    EXPECT_EQ(gameManager.previousPage, PAGE_CREDITS);
}

// Rows of the demo list pages.
int32_t rowY(int32_t k) { return 54 + 28 * (k - 1) + 12; }
constexpr int32_t ROW_X = 170;

// Races 4 to last beside the demo's three, as loose files named "Loose n".
void putRaces(testzip::ProgramFolder& folder, int32_t last) {
    const std::string first = testzip::readFile(std::string(QUILLON_SOURCE_DIR) + "/data/race/race01.txt");
    for (int32_t n = 4; n <= last; ++n) {
        std::string text = first;
        text.replace(text.find("Demo Ring"), 9, "Loose " + std::to_string(n));
        char name[32];
        std::snprintf(name, sizeof name, "race/race%02d.txt", static_cast<int>(n));
        folder.put(name, text);
    }
}

TEST_F(FrontendTest, ListsLeadFromTheMainPageToTheRace) {
    GameManager& g = gameManager;
    // Nine races: the second page has three, and no third page.
    putRaces(folder, 9);
    MenuScreen* m = startOnMainPage();
    selectAndConfirm(MAIN_X, mainRowY(2));  // time trial
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\freetrack.cut"));
    EXPECT_EQ(g.gameKind, GAME_TIME_TRIAL);
    EXPECT_EQ(g.page, PAGE_RACES);
    EXPECT_EQ(m->pageStarted, 1);

    // Paging: down shows races 7 to 9 and picks the first; the rows
    // without a race are not buttons, and there is no page after it.
    constexpr int32_t DOWN_X = 72, UP_X = 22, ARROW_Y = 238;
    tap(DOWN_X, ARROW_Y);
    EXPECT_EQ(m->listOffset, 6);
    EXPECT_EQ(g.currentTrack, 7);
    EXPECT_EQ(m->findObject("BUTTONUP")->alpha.value(), 16);
    EXPECT_EQ(m->findObject("BUTTONDOWN")->alpha.value(), 0);
    EXPECT_EQ(m->findObject("BUTTON3")->kind, CUT_KIND_BUTTON2);
    EXPECT_EQ(m->findObject("BUTTON4")->kind, CUT_KIND_SPRITE);
    tap(DOWN_X, ARROW_Y);
    EXPECT_EQ(m->listOffset, 6);
    // An empty row picks nothing.
    tap(ROW_X, rowY(5));
    EXPECT_EQ(g.currentTrack, 7);
    // A locked race is picked but its second tap goes nowhere.
    tap(ROW_X, rowY(1));
    tap(ROW_X, rowY(1));
    ticks(5);
    EXPECT_EQ(g.currentTrack, 7);
    EXPECT_TRUE(m->isFile("menu\\freetrack.cut"));
    // An arrow beside the focused row confirms nothing. Once the inset's
    // camera has flown out, the pilot's row of the new page is picked.
    tap(UP_X, ARROW_Y);
    EXPECT_EQ(g.currentTrack, 6);
    ticks(12);
    EXPECT_TRUE(m->isFile("menu\\freetrack.cut"));
    EXPECT_EQ(m->listOffset, 0);
    EXPECT_EQ(g.currentTrack, g.activeCareer().freeRaceRow);
    EXPECT_EQ(m->findObject("BUTTONUP")->alpha.value(), 0);
    EXPECT_EQ(m->findObject("BUTTON4")->kind, CUT_KIND_BUTTON2);

    // The first tap on a row picks it, the second goes on to the ships.
    tap(ROW_X, rowY(2));

    EXPECT_EQ(g.currentTrack, 2);
    EXPECT_EQ(g.activeCareer().freeTrack, 2);
    EXPECT_EQ(m->selectedRow, 2);
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\freetrack.cut"));
    tap(ROW_X, rowY(2));
    ticks(5);
    ASSERT_TRUE(m->isFile("menu\\freeship.cut"));
    EXPECT_EQ(g.page, PAGE_SHIPS);
    ticks(35);

    // Ship 3 is not owned: picked, but no race. Ship 1 starts it.
    tap(ROW_X, rowY(3));
    tap(ROW_X, rowY(3));
    ticks(3);
    EXPECT_EQ(g.currentShip, 3);
    EXPECT_EQ(currentScreen, m);
    tap(ROW_X, rowY(1));
    tap(ROW_X, rowY(1));
    EXPECT_EQ(g.freeShip, 1);
    ticks(3);
    ASSERT_NE(currentScreen, nullptr);
    EXPECT_STREQ(currentScreen->name, "Race");

    // After the race the menu is built again on the race list.
    g.page = PAGE_RACES;
    g.switchTo("Menu", 0);
    ticks(30);
    EXPECT_EQ(currentScreen, m);
    EXPECT_TRUE(m->isFile("menu\\freetrack.cut"));
    EXPECT_EQ(m->pageStarted, 1);
}

// The career ship list's rent line follows the ship looked at, by pen and
// by keys.
TEST_F(FrontendTest, CareerRentFollowsTheFocusedShip) {
    GameManager& g = gameManager;
    MenuScreen* m = startOnMainPage();
    selectAndConfirm(MAIN_X, mainRowY(3));
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\careertrack.cut"));
    selectAndConfirm(ROW_X, rowY(1));
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\careership.cut"));
    auto rentShown = [&](int32_t rent) {
        char money[24], text[48];
        formatMoney(money, rent);
        std::snprintf(text, sizeof text, "Rent: %s", money);
        const CutObject* o = m->findObject("CAREERRENT");
        if (!o || !o->textSprite) return ::testing::AssertionFailure() << "no rent line";
        char16_t wide[64];
        narrowToWide(wide, text);
        Sprite* expected = m->font2->renderText(wide, CUT_TEXT_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
        const bool same = expected && expected->frameWidth == o->textSprite->frameWidth &&
                          expected->frameHeight == o->textSprite->frameHeight &&
                          spritePixels(expected) == spritePixels(o->textSprite);
        delete expected;
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "the line is not \"" << text << "\"";
    };
    ASSERT_GT(g.shipCosts[1].rent, 0);
    EXPECT_TRUE(rentShown(g.shipCosts[0].rent));
    tap(ROW_X, rowY(2));
    EXPECT_TRUE(rentShown(g.shipCosts[1].rent));
    m->onKey(INPUT_KEY_DOWN, KEY_DOWN, 0);
    m->onKey(INPUT_KEY_UP, KEY_DOWN, 0);
    EXPECT_TRUE(rentShown(g.shipCosts[2].rent));
}

TEST_F(FrontendTest, OptionsStoreWhatTheWidgetsShow) {
    GameManager& g = gameManager;
    MenuScreen* m = startOnMainPage();
    selectAndConfirm(OPTIONS_X, OPTIONS_Y);
    ticks(10);
    ASSERT_TRUE(m->isFile("menu\\options.cut"));
    EXPECT_EQ(g.page, PAGE_OPTIONS);
    EXPECT_EQ(g.optionsReturnPage, PAGE_MAIN);
    // The widgets show the stored values.
    EXPECT_EQ(m->getWidgetValue("SLIDERMUSICVOLUME"), g.musicVolume / 64);
    EXPECT_EQ(m->getWidgetValue("CHECKSMALL"), g.smallView != 1 ? 1 : 0);
    EXPECT_EQ(m->getWidgetValue("CHECKDIR"), g.trailsOption);

    // Sliders 100 pixels wide from x 120: five volume steps, three qualities.
    struct Case {
        int32_t x, y;
        const int32_t* field;
        int32_t stored;
    };
    const Case cases[] = {
        {150, 44, &g.musicVolume, 64},    {219, 44, &g.musicVolume, 256},
        {220, 44, &g.musicVolume, 256},   // the far edge stays at full volume
        {125, 64, &g.effectsVolume, 0},   {165, 64, &g.effectsVolume, 128},
        {180, 84, &g.soundQuality, 1},    {219, 84, &g.soundQuality, 3},
        {25, 161, &g.smallView, 0},       {25, 161, &g.smallView, 1},
        {25, 218, &g.trailsOption, 0},    {25, 104, &g.inGameMusic, 0},
    };
    for (const Case& c : cases) {
        g.saveNeeded = 0;
        tap(c.x, c.y);
        EXPECT_EQ(*c.field, c.stored) << c.x << "," << c.y;
        EXPECT_EQ(g.saveNeeded, 1);
    }
    EXPECT_EQ(g.soundManager->musicVolume(), 256);
    tap(25, 142);
    EXPECT_EQ(g.activeCareer().cockpitView, 1);

    tap(120, 300);  // done
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_EQ(g.page, PAGE_MAIN);
}

bool runs(const MenuScreen* m, const char* section) {
    for (int32_t i = 0; i < m->objectCount(); ++i)
        if (std::strcmp(m->objectAtIndex(i)->section, section) == 0) return true;
    return false;
}

void key(MenuScreen* m, int32_t engineKey) {
    m->onKey(INPUT_KEY_DOWN, engineKey, 0);
    m->onKey(INPUT_KEY_UP, engineKey, 0);
}

TEST_F(FrontendTest, KeysPickRowsPageTheRaceListAndGoBack) {
    GameManager& g = gameManager;
    putRaces(folder, 12);
    MenuScreen* m = startOnMainPage();
    // The boost key leaves the main page by its exit section.
    key(m, KEY_APP1);
    EXPECT_TRUE(runs(m, "ONBUTTONEXIT"));
    m->stopScript("ONBUTTONEXIT");
    selectAndConfirm(MAIN_X, mainRowY(1));  // practice
    ticks(40);
    ASSERT_TRUE(m->isFile("menu\\freetrack.cut"));
    ASSERT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON1");

    // Up on the first row of the first page: neither the list nor the focus.
    key(m, KEY_UP);
    EXPECT_EQ(m->listOffset, 0);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON1");
    // Down picks each row as the focus reaches it; past the sixth the list
    // pages on.
    for (int32_t k = 2; k <= 6; ++k) {
        key(m, KEY_DOWN);
        EXPECT_EQ(g.currentTrack, k);
        EXPECT_EQ(m->selectedRow, k);
    }
    m->onKey(INPUT_KEY_DOWN, KEY_DOWN, 0);
    EXPECT_EQ(m->listOffset, 6);
    EXPECT_EQ(g.currentTrack, 7);
    m->onKey(INPUT_KEY_UP, KEY_DOWN, 0);
    // The second page is the last with a race: down from its last row
    // leaves the list alone.
    for (int32_t i = 0; i < 8 && std::strcmp(m->objectAtIndex(m->focus)->name, "BUTTON6") != 0; ++i) key(m, KEY_DOWN);
    EXPECT_EQ(g.currentTrack, 12);
    key(m, KEY_DOWN);
    EXPECT_EQ(m->listOffset, 6);

    // Left goes back to the main page.
    key(m, KEY_LEFT);
    ticks(5);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_EQ(g.page, PAGE_MAIN);
}

TEST_F(FrontendTest, KeysMoveTheFocusAndPressTheFocusedButton) {
    startEngine();
    MenuScreen* m = menu();
    ticks(40);
    ASSERT_GE(m->focus, 0);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON1");  // the active slot
    m->onKey(INPUT_KEY_DOWN, KEY_DOWN, 0);
    m->onKey(INPUT_KEY_UP, KEY_DOWN, 0);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON2");
    m->onKey(INPUT_KEY_DOWN, KEY_ACTION, 0);
    m->onKey(INPUT_KEY_UP, KEY_ACTION, 0);
    EXPECT_EQ(gameManager.activeProfile, 1);
}

TEST_F(FrontendTest, HeldKeyRepeatsAfterTwentyOneTicksThenEveryEleven) {
    MenuScreen* m = startOnMainPage();  // by the pen: the pilot-slot page has no repeat
    ASSERT_TRUE(m->isFile("menu\\main.cut"));
    m->onKey(INPUT_KEY_DOWN, KEY_DOWN, 0);
    std::vector<int> moves;
    int32_t last = m->focus;
    for (int t = 1; t <= 45; ++t) {
        ticks(1);
        if (m->focus != last) moves.push_back(t);
        last = m->focus;
    }
    EXPECT_EQ(moves, (std::vector<int>{21, 32, 43}));
    m->onKey(INPUT_KEY_UP, KEY_DOWN, 0);
    ticks(30);
    EXPECT_EQ(m->focus, last);
    EXPECT_EQ(m->repeatDelay, MENU_REPEAT_FIRST);
}

// The handlers' effects on the game state, event by event.
class MenuEvents : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        startEngine();
        m = menu();
        ticks(40);
    }
    void send(const char* event) {
        copyCutName(m->pendingEvent, event);
        m->update();
    }
    MenuScreen* m = nullptr;
};

TEST_F(MenuEvents, PageEventsRecordThePreviousPage) {
    GameManager& g = gameManager;
    struct Case {
        const char* event;
        int32_t page;
    };
    const Case cases[] = {{"MAIN", PAGE_MAIN},       {"FREERACE", PAGE_FREE_RACE}, {"CHANGEPILOT", PAGE_CHANGE_PILOT},
                          {"BUY", PAGE_BUY},         {"REDEFINE", PAGE_KEYS},      {"HELP", PAGE_HELP},
                          {"RESULTS", PAGE_BEST_TIMES}, {"CREDITS", PAGE_CREDITS}, {"LOGIN", PAGE_LOGIN}};
    int32_t before = g.page;
    for (const Case& c : cases) {
        send(c.event);
        EXPECT_EQ(g.page, c.page) << c.event;
        EXPECT_EQ(g.previousPage, before) << c.event;
        before = c.page;
    }
    EXPECT_EQ(m->pendingEvent[0], 0);
}

TEST_F(MenuEvents, OptionsRemembersOnlyTheListPages) {
    GameManager& g = gameManager;
    for (int32_t from : {PAGE_MAIN, PAGE_RACES, PAGE_SHIPS, PAGE_CREDITS}) {
        g.optionsReturnPage = 99;
        g.page = from;
        send("OPTIONS");
        EXPECT_EQ(g.page, PAGE_OPTIONS);
        EXPECT_EQ(g.optionsReturnPage, from == PAGE_CREDITS ? 99 : from);
    }
}

TEST_F(MenuEvents, CareerRaceListHoldsTheSeasonsRaceOfEachLevel) {
    GameManager& g = gameManager;
    g.gameKind = GAME_CAREER;
    g.activeCareer().season = 1;
    g.activeCareer().careerRaceRow = 3;
    send("FREETRACK");
    const int32_t expected[MENU_CAREER_ROWS] = {2, 6, 10, 14, 18, 22};
    for (int i = 0; i < MENU_CAREER_ROWS; ++i) EXPECT_EQ(m->careerRaceList[i], expected[i]);
    EXPECT_EQ(g.careerTrack, 10);
    EXPECT_EQ(g.currentTrack, 10);
    EXPECT_EQ(g.page, PAGE_RACES);

    g.gameKind = GAME_PRACTICE;
    g.freeTrack = 5;
    send("FREETRACK");
    EXPECT_EQ(g.currentTrack, 5);
}

TEST_F(MenuEvents, GameKindsAndChampionshipRaces) {
    GameManager& g = gameManager;
    send("RACECAREER");
    EXPECT_EQ(g.gameKind, GAME_CAREER);
    send("RACETIMETRIAL");
    EXPECT_EQ(g.gameKind, GAME_TIME_TRIAL);
    send("RACEFREERACE");
    EXPECT_EQ(g.gameKind, GAME_PRACTICE);
    // No championship race was picked: nothing starts.
    g.currentTrack = 3;
    send("CHAMPRACE3");
    EXPECT_EQ(g.currentTrack, 3);
    EXPECT_EQ(currentScreen, m);
}

TEST_F(MenuEvents, DemoStartResetsThePicks) {
    GameManager& g = gameManager;
    g.level = 4;
    g.activeProfile = 2;
    g.freeShip = g.currentShip = 5;
    g.freeTrack = g.currentTrack = 9;
    send("STARTDEMO");
    EXPECT_EQ(g.level, 1);
    EXPECT_EQ(g.activeProfile, 0);
    EXPECT_EQ(g.currentShip, 1);
    EXPECT_EQ(g.currentTrack, 1);
    EXPECT_EQ(g.page, PAGE_DEMO);
    EXPECT_STREQ(currentScreen->name, "Race");
}

TEST_F(MenuEvents, EnteringCapsMoneyAndSavesTheLoginPage) {
    GameManager& g = gameManager;
    const std::string save = folder.path() + "/savegame.zrn";
    std::remove(save.c_str());
    g.activeCareer().money = 12345678;
    g.saveNeeded = 0;
    g.page = PAGE_LOGIN;
    m->leave();
    m->enter(0);
    EXPECT_EQ(g.activeCareer().money, MENU_MONEY_CAP);
    EXPECT_EQ(testzip::readFile(save).size(), static_cast<size_t>(SAVE_GAME_SIZE));
    EXPECT_TRUE(m->isFile("menu\\login.cut"));
}

TEST_F(MenuEvents, EnteringPlaysThePageOfTheNumberAndKind) {
    GameManager& g = gameManager;
    struct Case {
        int32_t page, kind;
        const char* file;
    };
    const Case cases[] = {
        {PAGE_MAIN, GAME_PRACTICE, "menu\\main.cut"},
        {PAGE_RACES, GAME_TIME_TRIAL, "menu\\freetrack.cut"},
        {PAGE_RACES, GAME_CAREER, "menu\\careertrack.cut"},
        {PAGE_SHIPS, GAME_PRACTICE, "menu\\freeship.cut"},
        {PAGE_SHIPS, GAME_CAREER, "menu\\careership.cut"},
        {PAGE_OPTIONS, GAME_PRACTICE, "menu\\options.cut"},
        {PAGE_CREDITS, GAME_PRACTICE, "menu\\credits.cut"},
        {PAGE_LOGIN, GAME_CAREER, "menu\\login.cut"},
    };
    for (const Case& c : cases) {
        m->leave();
        g.page = c.page;
        g.gameKind = c.kind;
        m->enter(0);
        EXPECT_TRUE(m->isFile(c.file)) << c.file << " got " << m->fileName;
        ticks(30);
        EXPECT_EQ(m->pageStarted, 1) << c.file;
    }
}

// A race that asked for a restart gets it straight from the menu, which
// builds nothing on the way and clears the request when it is left.
TEST_F(MenuEvents, ARestartGoesStraightBackToTheRace) {
    GameManager& g = gameManager;
    m->leave();
    g.page = PAGE_RACES;
    g.restartRace = 1;
    m->enter(0);  // as the race's switch back to the menu does
    EXPECT_STREQ(currentScreen->name, "Race");
    EXPECT_EQ(m->layer, nullptr);
    EXPECT_EQ(m->objectCount(), 0);
    EXPECT_EQ(g.restartRace, 0);  // cleared by the menu's leave on the way
}

// The race start fades the music out over 33 steps of 50 ms, only when
// there is sound; the switch happens either way.
TEST_F(FrontendTest, RaceStartFadesTheMusicOnlyWithSound) {
    for (const char* level : {"2", "0"}) {
        SCOPED_TRACE(level);
        folder.put("race/setup.txt", setupWith(0, level));
        startEngine();
        ticks(40);
        MenuScreen* m = menu();
        gameManager.page = PAGE_SHIPS;
        pauses().clear();
        plat::headless::setSleepWatcher(watchSleep);
        copyCutName(m->pendingEvent, "STARTFREERACE");
        m->update();
        plat::headless::setSleepWatcher(nullptr);
        EXPECT_STREQ(currentScreen->name, "Race");
        const bool sound = level[0] != '0';
        int32_t steps = 0;
        for (const Pause& p : pauses()) steps += p.ms == 50;
        EXPECT_EQ(steps, sound ? 33 : 0);
        if (sound) {
            ASSERT_FALSE(pauses().empty());
            EXPECT_EQ(pauses()[32].musicVolume, 0);
        }
        stopEngine();
        plat::sound::close();
        destroyGameManager();
        constructGameManager();
    }
}

TEST(MenuMoney, DigitsGroupInThreesFromTheRight) {
    struct Case {
        int32_t amount;
        const char* text;
    };
    const Case cases[] = {{0, "$_0"},           {999, "$_999"},         {1000, "$_1.000"},
                          {3000, "$_3.000"},    {1000000, "$_1.000.000"}, {9999999, "$_9.999.999"},
                          {-2500, "$_-2.500"},  {INT32_MIN, "$_-2.147.483.648"}};
    for (const Case& c : cases) {
        char out[24];
        formatMoney(out, c.amount);
        EXPECT_STREQ(out, c.text) << c.amount;
    }
}

// The race table from loose race files (written before the start, as the
// file system looks at the folder when it mounts): a missing file ends it,
// the held seasons follow the year, the level is a quarter of the number.
class RaceTable : public FrontendTest {
protected:
    void putRace(int32_t n) {
        char name[32];
        std::snprintf(name, sizeof name, "race/race%02d.txt", static_cast<int>(n));
        folder.put(name, "name \"Race " + std::to_string(n) + "\" values \"" + std::to_string(100 * n) +
                             "\" \"7\" seasons \"1\" \"2\" \"3\" \"4\"\n");
    }
};

TEST_F(RaceTable, AMissingFileKeepsTheRacesFromItOn) {
    for (int32_t n = 1; n <= 4; ++n) putRace(n);
    folder.put("race/race06.txt", "\"Six\" \"1\" \"1\" \"1\" \"1\" \"1\" \"1\"");
    startEngine();
    GameManager& g = gameManager;
    for (int32_t n = 1; n <= 4; ++n) {
        EXPECT_EQ(std::string(g.raceInfo[n - 1].name), "Race " + std::to_string(n));
        EXPECT_EQ(g.raceInfo[n - 1].fileValues[0], 100 * n);
        EXPECT_EQ(g.raceInfo[n - 1].heldThisSeason, 1);  // Spring
    }
    EXPECT_EQ(g.raceInfo[2].level, 0);
    EXPECT_EQ(g.raceInfo[3].level, 1);
    for (int32_t n = 5; n <= RACE_COUNT; ++n) EXPECT_EQ(g.raceInfo[n - 1].name[0], 0) << n;
}

TEST_F(RaceTable, AFileThatEndsEarlyIsNotTakenInPart) {
    putRace(1);
    folder.put("race/race02.txt", "\"Cut short\" \"5\"");
    putRace(3);
    startEngine();
    const GameManager& g = gameManager;
    EXPECT_EQ(std::string(g.raceInfo[0].name), "Race 1");
    EXPECT_EQ(g.raceInfo[1].name[0], 0);
    EXPECT_EQ(g.raceInfo[1].fileValues[0], 0);
    EXPECT_EQ(g.raceInfo[2].name[0], 0);
}

TEST_F(RaceTable, LateRacesRestInEvenOrOddYears) {
    for (int32_t n = 1; n <= RACE_COUNT; ++n) putRace(n);
    startEngine();
    GameManager& g = gameManager;
    struct Case {
        int32_t year, season;
        int32_t heldPlan[4];  // races 17 to 20
    };
    const Case cases[] = {{2032, 2, {0, 0, 3, 3}}, {2031, 3, {4, 4, 0, 0}}};
    for (const Case& c : cases) {
        g.year = c.year;
        g.season = c.season;
        menu()->loadRaceTable();
        for (int32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(g.raceInfo[16 + i].heldThisSeason, c.heldPlan[i]) << c.year << " race " << 17 + i;
            EXPECT_EQ(g.raceSeasonValues[16 + i][c.season], c.heldPlan[i]);
        }
        EXPECT_EQ(g.raceInfo[23].level, 6);
        EXPECT_EQ(g.raceInfo[22].level, 5);
    }
}

}  // namespace
