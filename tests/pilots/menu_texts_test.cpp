// The menu's written values: race times, slot calendars, the pilot's
// name and money line, the page header and the description line.
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "engine/foundation/strings.h"
#include "tests/frontend/frontend_fixture.h"

using namespace fetest;

namespace {

TEST(RaceTimeText, MinutesSecondsAndHundredthsOfThirtySecondTicks) {
    struct Case {
        int32_t ticks;
        const char* text;
    };
    // 65 ticks are 2 seconds and 1 tick, and 100 / 32 is cut to 03. 1919 leaves 31 ticks, 96.875
    // cut to 96. Minutes wrap at 60, so the 3600 seconds of 115200 ticks read as zero, and a
    // negative count reads as zero too.
    const Case cases[] = {{9600, "05:00:00"}, {65, "00:02:03"}, {1919, "00:59:96"}, {115200, "00:00:00"},
                          {0, "00:00:00"},   {32, "00:01:00"}, {-40, "00:00:00"},  {INT32_MAX, "21:03:96"}};
    for (const Case& c : cases) {
        char out[RACE_TIME_TEXT_SIZE];
        formatRaceTime(c.ticks, out);
        EXPECT_STREQ(out, c.text) << c.ticks;
    }
}

class MenuTexts : public FrontendTest {
protected:
    void SetUp() override {
        FrontendTest::SetUp();
        m = startMenus();
        // Lets the opening page run for 40 ticks before a test looks at its objects.
        ticks(40);
    }
    // The object's text shows exactly the picture the font makes of text.
    ::testing::AssertionResult shows(const char* object, Font* f, const char* text) {
        const CutObject* o = m->findObject(object);
        // A missing object or one without text becomes a readable failure instead of a null
        // dereference.
        if (!o || !o->textSprite) return ::testing::AssertionFailure() << object << " has no text";
        char16_t wide[128];
        narrowToWide(wide, text);
        // The caller owns the sprite renderText returns, hence the delete below.
        Sprite* expected = f->renderText(wide, TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
        // Sizes come first, so pixels are compared only for sprites of equal size.
        const bool same = expected->frameWidth == o->textSprite->frameWidth &&
                          expected->frameHeight == o->textSprite->frameHeight &&
                          spritePixels(expected) == spritePixels(o->textSprite);
        // Kept because the failure message needs the width after the sprite is gone.
        const int32_t w = expected->frameWidth;
        delete expected;
        if (same) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << object << " is " << o->textSprite->frameWidth << " wide, \"" << text
                                             << "\" " << w;
    }
    void goToMain() {
        tap(120, 262);
        ticks(40);
        // A failed ASSERT leaves only this helper, and the calling test carries on.
        ASSERT_TRUE(m->isFile("menu\\main.cut"));
    }
    MenuScreen* m = nullptr;
};

TEST_F(MenuTexts, SlotsShowMoneyAndTheirCalendar) {
    EXPECT_TRUE(shows("PLAYER1DATE", m->fieldFont, "2031_/_1"));
    EXPECT_TRUE(shows("PLAYER1MONEY", m->fieldFont, "$_3.000"));
    // The opposite check: a single different digit must be enough for shows() to fail.
    EXPECT_FALSE(shows("PLAYER1DATE", m->fieldFont, "2031_/_2"));
    // The last number counts from zero, so 3 is written as 4.
    m->setCountField("PLAYER2DATE", 2033, 3, m->fieldFont);
    EXPECT_TRUE(shows("PLAYER2DATE", m->fieldFont, "2033_/_4"));
    m->setDateField("PLAYER3DATE", 2031, 0, m->font);
    EXPECT_TRUE(shows("PLAYER3DATE", m->font, "2031 Spring"));
    m->setTimeField("PLAYER4DATE", 65, m->fieldFont);
    EXPECT_TRUE(shows("PLAYER4DATE", m->fieldFont, "00:02:03"));
    // A page without the race fields is left as it is.
    gameManager.freeTrack = 3;
    // The race must be taken over even though this page has no RACETIME object to write to.
    m->showRaceName();
    EXPECT_EQ(gameManager.currentTrack, 3);
    EXPECT_EQ(m->findObject("RACETIME"), nullptr);
}

TEST_F(MenuTexts, CareerNameLineCountsTheEntryFeeOnTheShipPage) {
    GameManager& g = gameManager;
    g.activeCareer().money = 5000;
    // Costs are stored from zero and tracks count from one, so entry 4 belongs to track 5. The
    // ship page then shows 5000 - 1200 = 3800.
    g.careerCosts[4].entryFee = 1200;
    g.currentTrack = 5;
    g.gameKind = GAME_CAREER;
    struct Case {
        int32_t page;
        const char16_t* line;
    };
    // The ship page comes first on purpose of order: the full 5000 on the race page afterwards
    // shows that the fee was only left out of the text, not taken from the career's money.
    const Case cases[] = {{PAGE_SHIPS, u"PILOT1 ($_3.800)"}, {PAGE_RACES, u"PILOT1 ($_5.000)"}};
    for (const Case& c : cases) {
        g.page = c.page;
        char16_t line[NAME_SIZE + 40];
        m->showCareerName(line);
        EXPECT_EQ(std::u16string(line), std::u16string(c.line)) << c.page;
    }
}

TEST_F(MenuTexts, HeaderOfEachKindAndItsRemoval) {
    GameManager& g = gameManager;
    g.page = PAGE_RACES;
    // The header is not removed between kinds, so the counts below also show that each call
    // replaces the sprites of the one before. Career must stay last, because the checks after the
    // loop need its date line.
    for (int32_t kind : {GAME_PRACTICE, GAME_TIME_TRIAL, GAME_CAREER}) {
        g.gameKind = kind;
        m->showHeader(kind);
        ASSERT_NE(m->headerBackground, nullptr) << kind;
        ASSERT_NE(m->headerTitle, nullptr) << kind;
        ASSERT_NE(m->headerNameLine, nullptr) << kind;
        EXPECT_EQ(m->headerTitle->x, 10);
        EXPECT_EQ(m->headerNameLine->alpha, 16);
        // Background, title and name line make three, and the career's date line is the fourth.
        EXPECT_EQ(m->headerView->spriteCount(), kind == GAME_CAREER ? 4 : 3) << kind;
        EXPECT_EQ(m->headerDateLine != nullptr, kind == GAME_CAREER) << kind;
    }
    // The career calendar line is "2031 Spring" in the first font.
    char16_t wide[16];
    narrowToWide(wide, "2031 Spring");
    Sprite* expected = m->font->renderText(wide, TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
    EXPECT_EQ(spritePixels(expected), spritePixels(m->headerDateLine));
    delete expected;
    // A new money amount makes the name line again.
    const int32_t before = m->headerNameLine->frameWidth;
    // The old width was saved as a number because showCareerName may replace the sprite, so its
    // pointer must be read again after the call.
    g.activeCareer().money = 1234567;
    m->showCareerName();
    ASSERT_NE(m->headerNameLine, nullptr);
    EXPECT_GT(m->headerNameLine->frameWidth, before);
    // Still four: the new name line took the old one's place in the view instead of joining it.
    EXPECT_EQ(m->headerView->spriteCount(), 4);
    // Kind -1 stands for no header: the view empties and the pointers go back to null.
    m->showHeader(-1);
    EXPECT_EQ(m->headerView->spriteCount(), 0);
    EXPECT_EQ(m->headerBackground, nullptr);
    EXPECT_EQ(m->headerNameLine, nullptr);
}

TEST_F(MenuTexts, MainPageDescribesItsSevenItemsOnly) {
    goToMain();
    ASSERT_NE(m->descriptionSprite, nullptr);  // the first item's, from the start
    // Indexed by item number, so entry 0 stays unused. The loop runs one step past both ends, and
    // the described test keeps item 8 from writing outside the array.
    int32_t widths[8] = {};
    for (int32_t item = 0; item <= 8; ++item) {
        m->describeItem(item);
        const bool described = item >= 1 && item <= 7;
        EXPECT_EQ(m->descriptionSprite != nullptr, described) << item;
        if (described) {
            EXPECT_EQ(m->descriptionSprite->y, 265);
            EXPECT_TRUE(m->descriptionSprite->flags & GRAB_CENTER);
            widths[item] = m->descriptionSprite->frameWidth;
        }
    }
    // Each item has its own line, and only one is shown at a time.
    EXPECT_NE(widths[1], widths[2]);
    // Widths stand in for the texts here: two different widths prove two different pictures.
    EXPECT_NE(widths[6], widths[7]);
    int32_t shown = 0;
    m->describeItem(3);
    m->describeItem(4);
    for (int32_t i = 0; i < m->view->spriteCount(); ++i) shown += m->view->spriteAt(i) == m->descriptionSprite;
    EXPECT_EQ(shown, 1);
    // A key moving the focus describes the item it reaches.
    m->describeItem(-1);
    // The first argument is the event and the second the key, so these two calls press and release
    // the down key. The description was cleared just before, so a sprite found afterwards comes
    // from the key.
    m->onKey(INPUT_KEY_DOWN, KEY_DOWN, 0);
    m->onKey(INPUT_KEY_UP, KEY_DOWN, 0);
    EXPECT_NE(m->descriptionSprite, nullptr);
}

TEST_F(MenuTexts, RaceAndShipDescriptionsComeFromTheirTables) {
    GameManager& g = gameManager;
    std::snprintf(g.raceDescriptions[23], DESCRIPTION_SIZE, "%s", "The last race.");
    std::snprintf(g.shipDescriptions[0], DESCRIPTION_SIZE, "%s", "The first ship.");
    g.page = PAGE_RACES;
    // Race items index their table from zero, so 23 reads entry 23 and 24 is already past the last
    // race.
    m->describeItem(23);
    EXPECT_NE(m->descriptionSprite, nullptr);
    m->describeItem(24);
    EXPECT_EQ(m->descriptionSprite, nullptr);
    g.page = PAGE_SHIPS;
    g.gameKind = GAME_CAREER;
    // Ship items count from one: item 1 reads shipDescriptions[0].
    m->describeItem(1);
    ASSERT_NE(m->descriptionSprite, nullptr);
    // Ship descriptions sit lower than the main page's, which are at 265.
    EXPECT_EQ(m->descriptionSprite->y, 280);
    m->describeItem(7);  // the settings button has none
    EXPECT_EQ(m->descriptionSprite, nullptr);
}

}  // namespace
