// The pilot-slot page played from its real script: names typed on the
// on-screen keyboard by pen and by keys, the name test before a slot is
// chosen, renaming, deleting with its question, and the save file.
#include <fstream>
#include <iterator>

#include "engine/gfx2d/sprite.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/frontend/keyboard_keys.h"

using namespace fetest;

namespace {

constexpr int32_t KEYBOARD_TOP = 180;
constexpr int32_t START_X = 120, START_Y = 262;

class PilotPage : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        startEngine();
        m = menu();
        ticks(40);
        ASSERT_TRUE(m->isFile("menu\\login.cut"));
        ASSERT_EQ(m->pageStarted, 1);
    }
    CareerProfile& slot() { return gameManager.activeCareer(); }
    int32_t frameOf(const char* name) {
        const CutObject* o = m->findObject(name);
        return o && o->sprite ? o->sprite->frame : -1;
    }
    bool runs(const char* section) {
        for (int32_t i = 0; i < m->objectCount(); ++i)
            if (std::strcmp(m->objectAtIndex(i)->section, section) == 0) return true;
        return false;
    }
    void press(int32_t key) {
        m->onKey(INPUT_KEY_DOWN, key, 0);
        m->onKey(INPUT_KEY_UP, key, 0);
    }
    void tapKey(char c) {
        int32_t x = 0, y = 0;
        keyCentre(KEYBOARD_TOP, keyOf(c), &x, &y);
        tap(x, y);
    }
    // The rename button beside the active slot, then the tick that
    // answers its section.
    void openByPen() {
        tap(225, 76 + 30 * gameManager.activeProfile);
        ticks(2);
    }
    std::string saveFile() {
        std::ifstream in(folder.path() + "/savegame.zrn", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    MenuScreen* m = nullptr;
};

TEST_F(PilotPage, PenTypesANameThatIsChosenAndSaved) {
    EXPECT_EQ(std::string(slot().name), "<EMPTY1");
    openByPen();
    ASSERT_EQ(m->keyboardOpen, 1);
    ASSERT_NE(m->keyHighlight, nullptr);
    ASSERT_NE(m->cursorSprite, nullptr);
    EXPECT_EQ(m->keyIndex, 27);  // the '<' key
    EXPECT_EQ(slot().name[0], 0);  // a placeholder name goes when renaming starts
    EXPECT_EQ(m->findObject("KEYBOARD")->alpha.value(), 32);

    for (char c : std::string("ACX")) tapKey(c);
    tapKey('<');
    tapKey('E');
    EXPECT_EQ(std::string(slot().name), "ACE");
    EXPECT_EQ(m->keyIndex, keyOf('E'));
    // The highlight stands on the last key tapped, the cursor after the name.
    EXPECT_EQ(m->keyHighlight->x, 24 * 2 - 2);
    EXPECT_EQ(m->keyHighlight->y, KEYBOARD_TOP - 1);
    const CutObject* button = m->findObject("BUTTON1");
    ASSERT_NE(button->textSprite, nullptr);
    EXPECT_EQ(m->cursorSprite->x, button->textSprite->frameWidth + 76);
    EXPECT_EQ(m->cursorSprite->y, 79);

    tapKey('.');
    EXPECT_EQ(m->keyboardOpen, 0);
    EXPECT_EQ(m->keyIndex, -1);
    EXPECT_EQ(m->keyHighlight, nullptr);
    EXPECT_EQ(m->cursorSprite, nullptr);
    EXPECT_EQ(m->deleteState, 0);
    EXPECT_EQ(gameManager.saveNeeded, 1);
    ASSERT_GE(m->focus, 0);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON1");
    ticks(2);
    EXPECT_EQ(m->findObject("KEYBOARD")->alpha.value(), 16);

    tap(START_X, START_Y);
    ticks(10);
    EXPECT_TRUE(m->isFile("menu\\main.cut"));
    EXPECT_STREQ(gameManager.pilotName, "ACE");
    EXPECT_EQ(gameManager.saveNeeded, 0);
    const std::string saved = saveFile();
    EXPECT_NE(saved.find(std::string("ACE\0", 4)), std::string::npos);
}

TEST_F(PilotPage, PenStopsAddingOnceTheNameIsWiderThanItsLimit) {
    openByPen();
    for (int i = 0; i < 40; ++i) tapKey('W');
    const std::string full = slot().name;
    ASSERT_GT(full.size(), 1u);
    const int32_t width = m->findObject("BUTTON1")->textSprite->frameWidth;
    EXPECT_GT(width, 73);
    // One letter less was still within the limit, so the last one went in.
    m->setObjectText("BUTTON1", full.substr(0, full.size() - 1).c_str(), MENU_WHITE, nullptr);
    EXPECT_LE(m->findObject("BUTTON1")->textSprite->frameWidth, 73);
    // Removing works down to nothing and no further.
    for (size_t i = 0; i < full.size() + 3; ++i) tapKey('<');
    EXPECT_EQ(slot().name[0], 0);
    // Closing with nothing typed gives the slot its placeholder back.
    tap(120, 30);
    EXPECT_EQ(m->keyboardOpen, 0);
    EXPECT_STREQ(slot().name, "<EMPTY>");
}

TEST_F(PilotPage, KeysTypeWithinTheFieldAndNeverOverrunTheName) {
    slot().name[0] = 0;
    m->startScript("ONBUTTONREN");
    ticks(2);
    ASSERT_EQ(m->keyboardOpen, 1);
    // '<' is highlighted; left twice reaches 'M', up row 2's 'J'.
    press(KEY_LEFT);
    press(KEY_LEFT);
    EXPECT_EQ(m->keyIndex, keyOf('M'));
    press(KEY_ACTION);
    press(KEY_UP);
    EXPECT_EQ(m->keyIndex, keyOf('J'));
    press(KEY_ACTION);
    EXPECT_EQ(std::string(slot().name), "MJ");
    // With a field far wider than any name only the name's own room
    // stops the keys: 29 characters, so the save file's 30 bytes end it.
    m->findObject("CHARFIELD")->sprite->frameWidth = 100000;
    for (int i = 0; i < 40; ++i) press(KEY_ACTION);
    EXPECT_EQ(std::strlen(slot().name), static_cast<size_t>(PROFILE_FILE_NAME_BYTES - 1));
    // '.' by keys closes the keyboard.
    for (int i = 0; i < 3; ++i) press(KEY_DOWN);  // J -> row 3 -> row 1 -> row 2
    EXPECT_EQ(m->keyIndex, keyOf('J'));
    press(KEY_RIGHT);
    press(KEY_DOWN);
    press(KEY_RIGHT);
    press(KEY_RIGHT);
    EXPECT_EQ(m->keyIndex, keyOf('.'));
    press(KEY_ACTION);
    EXPECT_EQ(m->keyboardOpen, 0);
}

TEST(KeyboardLayout, DirectionKeysWrapWithinRowsAndCrossBetweenThem) {
    struct Case {
        int32_t from, key, to;
    };
    const Case cases[] = {
        {9, KEY_RIGHT, 0},  {0, KEY_LEFT, 9},   {18, KEY_RIGHT, 10}, {10, KEY_LEFT, 18}, {28, KEY_RIGHT, 19},
        {19, KEY_LEFT, 28}, {5, KEY_UP, 24},    {12, KEY_UP, 2},     {20, KEY_UP, 11},   {28, KEY_UP, 18},
        {3, KEY_DOWN, 13},  {9, KEY_DOWN, 18},  {12, KEY_DOWN, 21},  {25, KEY_DOWN, 6},  {27, KEY_RIGHT, 28},
    };
    for (const Case& c : cases) EXPECT_EQ(MenuScreen::nextKeyIndex(c.from, c.key), c.to) << c.from << " " << c.key;
}

TEST_F(PilotPage, PenFindsTheKeyUnderItRowByRow) {
    struct Case {
        int32_t x, y, key;
    };
    const Case cases[] = {
        {0, KEYBOARD_TOP, 0},        {239, KEYBOARD_TOP + 24, 9},  {12, KEYBOARD_TOP + 25, 10},
        {227, KEYBOARD_TOP + 48, 18}, {11, KEYBOARD_TOP + 30, -1}, {228, KEYBOARD_TOP + 30, -1},
        {0, KEYBOARD_TOP + 49, 19},  {168, KEYBOARD_TOP + 60, 26}, {239, KEYBOARD_TOP + 71, 28},
    };
    for (const Case& c : cases) EXPECT_EQ(m->keyAt(c.x, c.y), c.key) << c.x << "," << c.y;
}

TEST_F(PilotPage, OnlyANamedSlotCanBeChosen) {
    const char* const unnamed[] = {"", " ACE", "<EMPTY>", "<EMPTY3"};
    for (const char* name : unnamed) {
        std::snprintf(slot().name, NAME_SIZE, "%s", name);
        m->stopScript("ONBUTTONREN");
        EXPECT_FALSE(m->confirmSlot(false)) << name;
        EXPECT_EQ(slot().name[0], 0) << name;
        EXPECT_TRUE(runs("ONBUTTONREN")) << name;
        EXPECT_EQ(m->deleteState, 0) << name;
        EXPECT_FALSE(runs("ONBUTTONNEXT")) << name;
    }
    // The start button with the placeholder name sends the pilot to the
    // keyboard instead of the main page.
    m->stopScript("ONBUTTONREN");
    std::snprintf(slot().name, NAME_SIZE, "%s", "<EMPTY1");
    tap(START_X, START_Y);
    ticks(10);
    EXPECT_TRUE(m->isFile("menu\\login.cut"));
    EXPECT_EQ(m->keyboardOpen, 1);
    EXPECT_STRNE(gameManager.pilotName, "<EMPTY1");

    std::snprintf(slot().name, NAME_SIZE, "%s", "ACE");
    m->closeKeyboard();
    press(KEY_ACTION);
    EXPECT_EQ(m->deleteState, 1);
    EXPECT_STREQ(gameManager.pilotName, "ACE");
    EXPECT_TRUE(runs("ONBUTTONNEXT"));
}

TEST_F(PilotPage, OnlyTheExactHiddenNameUnlocksEverything) {
    struct Case {
        const char* name;
        bool unlocks;
    };
    const Case cases[] = {{"VOLPEX", true}, {"VOLPEX ", false}, {"volpex", false}, {"VOLPE", false}};
    for (const Case& c : cases) {
        slot().reset(2031, 0, 3000);
        m->startScript("ONBUTTONREN");
        ticks(2);
        ASSERT_EQ(m->keyboardOpen, 1) << c.name;
        std::snprintf(slot().name, NAME_SIZE, "%s", c.name);
        m->closeKeyboard();
        EXPECT_EQ(slot().money, c.unlocks ? 1000000 : 3000) << c.name;
        int32_t open = 0, owned = 0;
        for (int32_t r : slot().raceOpen) open += r;
        for (int32_t s = 1; s <= SHIP_COUNT; ++s) owned += slot().shipOwned[s];
        EXPECT_EQ(open, c.unlocks ? RACE_COUNT : 4) << c.name;
        EXPECT_EQ(owned, c.unlocks ? SHIP_COUNT : 1) << c.name;
    }
    // The slot's money line shows the new amount.
    EXPECT_NE(m->findObject("PLAYER1MONEY")->textSprite, nullptr);
}

TEST_F(PilotPage, UpAndDownWalkTheSlotsRoundWithTheSideButtons) {
    gameManager.profiles[3].trackListOffset = 12;
    for (int i = 0; i < 3; ++i) press(KEY_DOWN);
    EXPECT_EQ(gameManager.activeProfile, 3);
    EXPECT_EQ(m->listOffset, 12);
    EXPECT_EQ(m->findObject("BUTTONREN")->y.value(), 67 + 90);
    EXPECT_EQ(m->findObject("BUTTONDEL")->y.value(), 86 + 90);
    press(KEY_DOWN);
    EXPECT_EQ(gameManager.activeProfile, 0);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON1");
    EXPECT_EQ(m->slotFocus, m->focus);
    press(KEY_UP);
    EXPECT_EQ(gameManager.activeProfile, 3);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON4");
    EXPECT_EQ(gameManager.saveNeeded, 1);
}

TEST_F(PilotPage, AHeldKeyDoesNotRepeatHere) {
    m->onKey(INPUT_KEY_DOWN, KEY_DOWN, 0);
    ticks(45);
    EXPECT_EQ(gameManager.activeProfile, 1);
    EXPECT_EQ(m->heldKey, -1);
}

TEST_F(PilotPage, DeletingAskedByKeysResetsTheSlotAndSavesIt) {
    GameManager& g = gameManager;
    namePilots();
    CareerProfile& p = slot();
    p.year = 2034, p.season = 2, p.money = 77777, p.trackListOffset = 6;
    for (int32_t& r : p.raceOpen) r = 1;
    g.trackListOffset = 6;
    // Left moves the keys onto the side buttons, down lights delete.
    press(KEY_LEFT);
    EXPECT_EQ(m->deleteState, -1);
    EXPECT_EQ(m->focus, -1);
    EXPECT_EQ(frameOf("BUTTONREN"), 1);
    EXPECT_EQ(m->findObject("BUTTON2")->kind, CUT_KIND_SPRITE);
    press(KEY_DOWN);
    EXPECT_EQ(frameOf("BUTTONREN"), 0);
    EXPECT_EQ(frameOf("BUTTONDEL"), 1);
    EXPECT_EQ(g.activeProfile, 0);  // the slot stays
    press(KEY_ACTION);
    EXPECT_TRUE(runs("ONBUTTONDEL"));
    ticks(4);
    ASSERT_EQ(m->deleteState, -2);
    ASSERT_NE(m->findObject("YES"), nullptr);
    EXPECT_EQ(frameOf("NO"), 1);  // no is the offered answer
    press(KEY_RIGHT);
    EXPECT_EQ(frameOf("YES"), 1);
    EXPECT_EQ(frameOf("NO"), 0);
    press(KEY_ACTION);
    EXPECT_EQ(m->deleteState, 0);
    EXPECT_STREQ(p.name, "<EMPTY");
    EXPECT_EQ(p.year, 2031);
    EXPECT_EQ(p.season, 0);
    EXPECT_EQ(p.money, 3000);
    EXPECT_EQ(g.trackListOffset, 0);
    int32_t open = 0;
    for (int32_t r : p.raceOpen) open += r;
    EXPECT_EQ(open, 4);
    EXPECT_EQ(m->findObject("BUTTON2")->kind, CUT_KIND_BUTTON);
    // The slot shows its reset name and has the keys back, frame and all.
    EXPECT_EQ(m->findObject("BUTTON1")->kind, CUT_KIND_BUTTON);
    ASSERT_GE(m->focus, 0);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON1");
    EXPECT_EQ(m->slotFocus, m->focus);
    EXPECT_NE(m->highlight, nullptr);
    // A second tap where the answer stood (over the keyboard) types nothing.
    tapKey('V');
    EXPECT_STREQ(p.name, "<EMPTY");
    EXPECT_EQ(m->keyboardOpen, 0);
    ticks(4);
    EXPECT_EQ(m->findObject("YES"), nullptr);
    EXPECT_EQ(m->findObject("NO"), nullptr);
    EXPECT_EQ(g.saveNeeded, 0);
    const std::string saved = saveFile();
    EXPECT_NE(saved.find(std::string("<EMPTY\0", 7)), std::string::npos);
    EXPECT_EQ(saved.find("PILOT1"), std::string::npos);
    EXPECT_NE(saved.find("PILOT2"), std::string::npos);
    // The keys reach the side buttons of the emptied slot again.
    press(KEY_LEFT);
    EXPECT_EQ(m->deleteState, -1);
    EXPECT_EQ(frameOf("BUTTONREN"), 1);
}

TEST_F(PilotPage, NoByPenKeepsTheSlotAndAnEmptySlotIsNotAsked) {
    namePilots();
    m->startScript("ONBUTTONDEL");
    ticks(4);
    ASSERT_EQ(m->deleteState, -2);
    // While the question is up, a tap elsewhere does nothing.
    tap(START_X, START_Y);
    ticks(2);
    EXPECT_EQ(m->deleteState, -2);
    const CutObject* no = m->findObject("NO");
    ASSERT_NE(no, nullptr);
    tap(no->sprite->x + 5, no->sprite->y + 5);
    EXPECT_EQ(m->deleteState, 0);
    EXPECT_STREQ(slot().name, "PILOT1");
    ticks(4);
    EXPECT_EQ(m->findObject("NO"), nullptr);

    std::snprintf(slot().name, NAME_SIZE, "%s", "<EMPTY1");
    m->startScript("ONBUTTONDEL");
    ticks(4);
    EXPECT_EQ(m->deleteState, 0);
    EXPECT_EQ(m->findObject("YES"), nullptr);
}

TEST_F(PilotPage, ASlotNumberOutOfRangeChangesNoName) {
    GameManager& g = gameManager;
    namePilots();
    for (int32_t bad : {-1, 4, 1000}) {
        g.activeProfile = bad;
        m->startScript("ONBUTTONREN");
        ticks(2);
        tapKey('Q');
        m->closeKeyboard();
        m->confirmDelete();
        EXPECT_FALSE(m->confirmSlot(false));
        for (int32_t n = 0; n < PROFILE_COUNT; ++n)
            EXPECT_EQ(std::string(g.profiles[n].name), "PILOT" + std::to_string(n + 1)) << bad;
    }
}


TEST_F(PilotPage, TheKeysLeaveTheSideButtonsByRightPenOrThePauseKey) {
    namePilots();
    press(KEY_LEFT);
    ASSERT_EQ(m->deleteState, -1);
    press(KEY_RIGHT);
    EXPECT_EQ(m->deleteState, 0);
    EXPECT_EQ(frameOf("BUTTONREN"), 0);
    ASSERT_GE(m->focus, 0);
    EXPECT_STREQ(m->objectAtIndex(m->focus)->name, "BUTTON1");
    EXPECT_EQ(m->findObject("BUTTON3")->kind, CUT_KIND_BUTTON);

    // A tap on a slot brings the keys back to the list as well.
    press(KEY_LEFT);
    ASSERT_EQ(m->findObject("BUTTON3")->kind, CUT_KIND_SPRITE);
    const CutObject* third = m->findObject("BUTTON3");
    tap(third->sprite->x + 20, third->sprite->y + 10);
    EXPECT_EQ(m->deleteState, 0);
    EXPECT_EQ(m->findObject("BUTTON3")->kind, CUT_KIND_BUTTON);
    EXPECT_EQ(frameOf("BUTTONREN"), 0);
    EXPECT_EQ(frameOf("BUTTONDEL"), 0);

    // The lit rename button opens the keyboard; the pause key, with the
    // pilot's pause binding unset, chooses the named slot once it is closed.
    press(KEY_LEFT);
    press(KEY_ACTION);
    ticks(2);
    EXPECT_EQ(m->keyboardOpen, 1);
    m->keyIndex = keyOf('.');
    press(KEY_ACTION);
    ASSERT_EQ(m->keyboardOpen, 0);
    gameManager.activeCareer().keys[5] = -1;
    press(KEY_APP4);
    EXPECT_EQ(m->deleteState, 1);
    EXPECT_TRUE(runs("ONBUTTONNEXT"));
}

}  // namespace
