// Texts the menu writes into its pages: race times, the pilot's name and
// money line, the page header with its title and calendar, the one-line
// description under a list, and the race and ship fields of the list pages.
#include <cstdio>
#include <cstring>

#include "engine/foundation/strings.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/menu_screen.h"
#include "game/world/ship.h"

using namespace menu;

namespace {

// Indexed by a season number counted from 0; the callers check that number first and print an
// empty name when it is out of range.
const char* const SEASONS[SEASON_COUNT] = {"Spring", "Summer", "Autumn", "Winter"};

const char* const MAIN_DESCRIPTIONS[7] = {
    "Improve your skills \non the unlocked tracks.",
    "Compete against\nyour best time.",
    "Manage yourself \nand become a world champion.",
    "Take a look at the best times \nin QZA database.",
    "Learn about the rules of Zarn\nand about using the menus.",
    "About the developers of this \nsimulation",
    "Graphics and audio settings.",
};

const char16_t* const TITLES[3] = {u"menu\\tit_practice.spr", u"menu\\tit_ttrial.spr", u"menu\\tit_career.spr"};

constexpr int32_t LINE_SIZE = NAME_SIZE + 40;

bool raceIndexInRange(int32_t i) { return i >= 0 && i < RACE_COUNT; }

// The pointer is taken by reference and cleared even when there is no view, so the same field can
// be dropped twice and a null field means no line is up.
void dropSprite(SpriteView* view, Sprite*& s) {
    if (s && view) view->removeSprite(s);
    s = nullptr;
}

}  // namespace

// 32 ticks make a second and 1920 a minute: 3000 ticks give 1 minute, 33 seconds and 75
// hundredths, written 01:33:75. Minutes wrap at 60, so a full hour reads 00:00:00 again. The
// buffer must hold RACE_TIME_TEXT_SIZE characters.
void formatRaceTime(int32_t ticks, char* out) {
    // A time read from a damaged file may be negative; it shows as none.
    const int64_t t = ticks < 0 ? 0 : ticks;
    const int32_t minutes = static_cast<int32_t>((t / 1920) % 60);
    const int32_t seconds = static_cast<int32_t>((t / 32) % 60);
    // The multiplication comes before the division to keep the fraction, and needs the 64-bit t: a
    // 32-bit product would overflow above 21474836 ticks.
    const int32_t hundredths = static_cast<int32_t>((t * 100 / 32) % 100);
    std::snprintf(out, RACE_TIME_TEXT_SIZE, "%02d:%02d:%02d", static_cast<int>(minutes), static_cast<int>(seconds),
                  static_cast<int>(hundredths));
}

void MenuScreen::setTimeField(const char* objectName, int32_t ticks, Font* givenFont) {
    char text[RACE_TIME_TEXT_SIZE];
    formatRaceTime(ticks, text);
    setObjectText(objectName, text, MENU_WHITE, givenFont);
}

void MenuScreen::setDateField(const char* objectName, int32_t year, int32_t season, Font* givenFont) {
    char text[32];
    std::snprintf(text, sizeof text, "%d %s", static_cast<int>(year),
                  season >= 0 && season < SEASON_COUNT ? SEASONS[season] : "");
    setObjectText(objectName, text, -1, givenFont);
}

// The header's lines are pictures of their own in the header view.
Sprite* MenuScreen::headerLine(Font* lineFont, const char* text, int32_t x, int32_t y, uint32_t z, bool dim) {
    // A null result means no line was made, so callers test it before they add flags.
    if (!lineFont || !headerView) return nullptr;
    char16_t wide[LINE_SIZE];
    narrowToWide(wide, text);
    Sprite* s = lineFont->renderText(wide, TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
    if (!s) return nullptr;
    if (dim) {
        s->addFlags(ALPHA_LAYER);
        s->setAlpha(16);
    }
    headerView->addSprite(s, x, y, z, 0, 0, 0);
    return s;
}

// With a buffer, the text goes there and the page's own field is left alone; the buffer must hold
// LINE_SIZE characters. Without one, the text goes to the CAREERNAME field. Either way a name line
// already standing in the header is redrawn to match.
void MenuScreen::showCareerName(char16_t* out) {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    int32_t money = profile.money;
    // On the career's ship page the entry fee of the chosen race is taken off the amount shown,
    // not off the profile: 5000 with a fee of 800 reads $_4.200. The shown amount may go below
    // zero.
    if (g.gameKind == GAME_CAREER && g.page == PAGE_SHIPS && g.currentTrack >= 1 && g.currentTrack <= RACE_COUNT)
        money -= g.careerCosts[g.currentTrack - 1].entryFee;
    char amount[24], text[LINE_SIZE];
    formatMoney(amount, money);
    std::snprintf(text, sizeof text, "%s (%s)", profile.name, amount);
    if (out) narrowToWide(out, text);
    else setObjectText("CAREERNAME", text, g.page == PAGE_MAIN ? -1 : 0xFF, font2);
    // This only replaces a line that is there. showHeader has dropped its line before it calls, so
    // the block is skipped then and the line is not drawn twice.
    if (headerNameLine) {
        dropSprite(headerView, headerNameLine);
        headerNameLine = headerLine(font2, text, 120, 309, 3000, g.page != PAGE_MAIN);
        if (headerNameLine) headerNameLine->addFlags(GRAB_CENTER);
    }
}

void MenuScreen::showHeader(int32_t kind) {
    GameManager& g = gameManager;
    dropSprite(headerView, headerBackground);
    dropSprite(headerView, headerTitle);
    dropSprite(headerView, headerNameLine);
    dropSprite(headerView, headerDateLine);
    // The old sprites are dropped before this test, so a kind outside 0 to 2 clears the header and
    // draws nothing new.
    if (kind < 0 || kind > 2 || !headerView) return;
    headerBackground = headerView->createSprite(u"menu\\back2.spr", 0, 0, 0, 0, 0, 0);
    headerTitle = headerView->createSprite(TITLES[kind], 10, 10, 0, 0, 0, 0);
    char16_t wide[LINE_SIZE];
    // Passing a buffer gets the finished text without touching the CAREERNAME field; it is
    // narrowed again below because headerLine takes narrow text.
    showCareerName(wide);
    char text[LINE_SIZE];
    wideToNarrow(wide, text);
    headerNameLine = headerLine(font2, text, 120, 309, 3000, true);
    if (headerNameLine) headerNameLine->addFlags(GRAB_CENTER);
    if (kind == GAME_CAREER) {
        const CareerProfile& profile = g.activeCareer();
        std::snprintf(text, sizeof text, "%d %s", static_cast<int>(profile.year),
                      profile.season >= 0 && profile.season < SEASON_COUNT ? SEASONS[profile.season] : "");
        headerDateLine = headerLine(font, text, 20, 34, 10, false);
    }
}

// Items count from 1 on the main and ship pages but from 0 on the race page, hence the different
// index into each table. An item that fits no table still removes the old description.
void MenuScreen::describeItem(int32_t item) {
    GameManager& g = gameManager;
    dropSprite(view, descriptionSprite);
    char16_t wide[DESCRIPTION_SIZE];
    const char* text = nullptr;
    if (g.page == PAGE_MAIN && item >= 1 && item <= 7) text = MAIN_DESCRIPTIONS[item - 1];
    else if (g.page == PAGE_RACES && raceIndexInRange(item)) text = g.raceDescriptions[item];
    else if (g.page == PAGE_SHIPS && item >= 1 && item <= SHIP_COUNT) text = g.shipDescriptions[item - 1];
    // The rent line follows the ship the pilot looks at.
    if (g.page == PAGE_SHIPS && g.gameKind == GAME_CAREER && item >= 1 && item <= SHIP_COUNT) showRentLine(item);
    // The rent line is already updated by now, so a missing description does not hold it back.
    if (!text) return;
    // The tables are filled from files: a description that lost its end
    // is cut at the table's size.
    char bounded[DESCRIPTION_SIZE];
    // The precision limits how much of the source is read, not just what is written, so a text
    // without a terminator is not followed past its table entry.
    std::snprintf(bounded, sizeof bounded, "%.*s", DESCRIPTION_SIZE - 1, text);
    narrowToWide(wide, bounded);
    showDescription(wide);
}

void MenuScreen::showDescription(const char16_t* text) {
    GameManager& g = gameManager;
    dropSprite(view, descriptionSprite);
    // A null text therefore just clears the description.
    if (!smallFont || !view || !text) return;
    descriptionSprite = smallFont->renderText(text, TEXT_NO_WRAP, 0, 0xFFFFFFFFu, TEXT_OUTLINE_NONE, TEXT_ALIGN_CENTRE, 0, 0);
    if (!descriptionSprite) return;
    descriptionSprite->addFlags(GRAB_CENTER);
    // The career's ship page, which also carries the rent line, places the description 15 lower.
    const int32_t y = g.page == PAGE_SHIPS && g.gameKind == GAME_CAREER ? 280 : 265;
    view->addSprite(descriptionSprite, 120, y, 9, 0, 0, 0);
}

void MenuScreen::showRaceName() {
    GameManager& g = gameManager;
    // Stored before the range check, because showCareerName reads currentTrack to pick the entry
    // fee. Out of range, the name and time fields keep their old contents.
    g.currentTrack = g.gameKind == GAME_CAREER ? g.careerTrack : g.freeTrack;
    const int32_t i = g.currentTrack - 1;
    if (!raceIndexInRange(i)) return;
    setObjectText("RACENAME", g.raceInfo[i].name, MENU_WHITE, nullptr);
    setTimeField("RACETIME", g.recordTime[i], nullptr);
}

// The sliders follow the ship being looked at, while the rent follows the career's own ship. With
// no ship loaded for the shown number the sliders keep their last values.
void MenuScreen::showShipSliders() {
    GameManager& g = gameManager;
    // The loaded ship of the shown number: pages without the inset step
    // the number alone.
    if (const Ship* ship = shipInRange(shownShipNumber) ? ships[shownShipNumber - 1] : nullptr) {
        setWidgetValue("SLIDERSPEED", ship->speedRating);
        setWidgetValue("SLIDERACC", ship->accelRating);
        setWidgetValue("SLIDERCONT", ship->controlRating);
    }
    showRentLine(g.careerShip);
}

// Groups the digits in threes: 1234567 becomes $_1.234.567 and -1234 becomes $_-1.234. The buffer
// needs at least 17 characters, the terminator included.
void formatMoney(char* out, int32_t amount) {
    char digits[16];
    // Widened first, since the lowest 32-bit amount has no positive counterpart in 32 bits.
    const int64_t wide = amount;
    std::snprintf(digits, sizeof digits, "%lld", static_cast<long long>(wide < 0 ? -wide : wide));
    const int32_t n = static_cast<int32_t>(std::strlen(digits));
    int32_t o = 0;
    out[o++] = '$';
    out[o++] = '_';
    if (wide < 0) out[o++] = '-';
    for (int32_t i = 0; i < n; ++i) {
        out[o++] = digits[i];
        // Counts the digits still to come: in 12345 three are left after the 2, so the dot goes
        // there, and none are left after the 5, so no dot ends the number.
        const int32_t behind = n - 1 - i;
        if (behind > 0 && behind % 3 == 0) out[o++] = '.';
    }
    out[o] = 0;
}

void MenuScreen::showCareerData() {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    // Must run before the flag is added below, which goes onto the text sprite the field holds at
    // that moment.
    showCareerName();
    if (CutObject* name = findObject("CAREERNAME"))
        if (name->textSprite) name->textSprite->addFlags(GRAB_CENTER);
    setDateField("CAREERDATE", profile.year, profile.season, font);
    showEntryAndPrize();
    showRentLine(g.careerShip);
}

void MenuScreen::showEntryAndPrize() {
    const GameManager& g = gameManager;
    char money[24], text[48];
    formatMoney(money, entryFee(g.careerTrack));
    std::snprintf(text, sizeof text, "Entry: %s", money);
    setObjectText("CAREERENTRY", text, -1, font2);
    // The buffer is free again because the entry text is already written. A track out of range
    // shows a prize of 0.
    formatMoney(money, raceInRange(g.careerTrack) ? g.careerCosts[g.careerTrack - 1].prize : 0);
    // The last race shows the cup in place of its money.
    std::snprintf(text, sizeof text, "Prize: %s", g.careerTrack == RACE_COUNT ? "Zarn Cup" : money);
    setObjectText("CAREERPRIZE", text, -1, font2);
}

void MenuScreen::showRentLine(int32_t ship) {
    char money[24], text[48];
    formatMoney(money, shipRent(ship));
    std::snprintf(text, sizeof text, "Rent: %s", money);
    setObjectText("CAREERRENT", text, -1, font2);
}

void MenuScreen::setMoneyField(const char* objectName, int32_t amount) {
    char text[24];
    formatMoney(text, amount);
    setObjectText(objectName, text, -1, fieldFont);
}

void MenuScreen::setCountField(const char* objectName, int32_t year, int32_t season, Font* givenFont) {
    char text[32];
    // Seasons are stored from 0 and shown from 1, so year 3 with season 0 reads 3_/_1.
    std::snprintf(text, sizeof text, "%d_/_%d", static_cast<int>(year), static_cast<int>(season + 1));
    setObjectText(objectName, text, -1, givenFont);
}
