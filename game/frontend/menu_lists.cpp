// The race and ship lists: their rows, paging and the pen rules that
// pick and confirm a row.
#include <cstdio>
#include <cstring>

#include "engine/foundation/sound_manager.h"
#include "engine/foundation/strings.h"
#include "engine/frame/keys.h"
#include "engine/gfx2d/font.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_view.h"
#include "game/core/game_manager.h"
#include "game/core/ghost_file.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/menu_screen.h"
#include "platform/os.h"

using namespace menu;

// Fills the rows of the ship and race lists and turns pen presses into picks. A press on a row
// sets the current race or ship and moves the focus there; a confirming press then goes through
// confirmedRow to startRow, which plays the row's sound and starts its script section. Rows count
// from 1, like the BUTTON names. Outside the career the race of row k is listOffset + k, and in
// the career it is read from careerRaceList, so both must be set before the rows are filled.
void MenuScreen::showShipRow(int32_t k) {
    GameManager& g = gameManager;
    const CareerProfile& profile = g.activeCareer();
    // In the career the money has to cover the rent and the entry fee together. Outside it
    // ownership decides; shipOwned is indexed by the ship number itself, while shipData starts at
    // 0 and needs k - 1.
    const bool usable = g.gameKind == GAME_CAREER ? g.money >= shipRent(k) + entryFee(g.currentTrack)
                                                  : profile.shipOwned[k] != 0;
    char name[16];
    numbered(name, sizeof name, "BUTTON", k, "");
    setObjectText(name, g.shipData[k - 1].name, usable ? MENU_WHITE : lockedColour, nullptr);
    numbered(name, sizeof name, "LOGO", k, "");
    if (CutObject* logo = findObject(name))
        if (logo->sprite) logo->sprite->setFrame(k - 1);
}

// A row without a race is emptied and takes no focus; one with a race is
// a button again.
void MenuScreen::showTrackRow(int32_t k) {
    GameManager& g = gameManager;
    char name[16];
    numbered(name, sizeof name, "BUTTON", k, "");
    const bool career = g.gameKind == GAME_CAREER;
    // With listOffset 6, row 1 shows race 7 and row 2 race 8; career rows are not consecutive
    // races.
    const int32_t race = career ? careerRaceList[k - 1] : listOffset + k;
    CutObject* row = findObject(name);
    // The early return keeps a race number that does not exist from indexing raceInfo and raceOpen
    // below.
    if (!raceExists(race)) {
        setObjectText(name, "", MENU_WHITE, nullptr);
        if (row) {
            row->kind = CUT_KIND_SPRITE;
            showRow(*row, false);
        }
        return;
    }
    // This only picks the colour. A locked race is still a button that can be picked;
    // onRaceListPress decides whether it starts.
    const bool open = career ? g.money >= entryFee(race) : g.activeCareer().raceOpen[race - 1] != 0;
    setObjectText(name, g.raceInfo[race - 1].name, open ? MENU_WHITE : lockedColour, nullptr);
    if (row) {
        row->kind = CUT_KIND_BUTTON2;
        showRow(*row, true);
    }
}

void MenuScreen::fillTrackList() {
    for (int32_t k = 1; k <= MENU_CAREER_ROWS; ++k) showTrackRow(k);
}

void MenuScreen::showListArrows() {
    if (CutObject* up = findObject("BUTTONUP")) up->alpha.init(listOffset < 1 ? 0 : 16);
    // The race tested is the first one of the next page: at offset 6, with six rows to a page,
    // that is race 13.
    if (CutObject* down = findObject("BUTTONDOWN"))
        down->alpha.init(listOffset > 17 || !raceExists(listOffset + RACE_LIST_PAGE + 1) ? 0 : 16);
}

// The race list pages by six, never onto a page without a race; the
// arrows fade out at either end.
void MenuScreen::pageRaceList(int32_t offset, int32_t firstRace) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    // Race offset + 1 is the top row of the new page. If it is missing, neither the offset nor the
    // current race changes.
    if (!raceExists(offset + 1)) return;
    // The three copies of the offset are set together, and before fillTrackList, which reads
    // listOffset.
    listOffset = profile.trackListOffset = g.trackListOffset = offset;
    g.currentTrack = g.freeTrack = firstRace;
    fillTrackList();
    selectedRow = profile.freeRaceRow;
    showListArrows();
}

bool MenuScreen::onRaceListPress(int32_t x, int32_t y, bool confirming) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    // Paging up picks the last race of the new page, paging down the first: from offset 12, up
    // gives offset 6 and race 12, down gives offset 18 and race 19.
    if (hitTest("BUTTONUP", x, y) && listOffset > 0) pageRaceList(listOffset - RACE_LIST_PAGE, listOffset);
    if (hitTest("BUTTONDOWN", x, y) && listOffset < RACE_COUNT - RACE_LIST_PAGE)
        pageRaceList(listOffset + RACE_LIST_PAGE, listOffset + RACE_LIST_PAGE + 1);
    char name[16];
    for (int32_t k = 1; k <= MENU_CAREER_ROWS; ++k) {
        numbered(name, sizeof name, "BUTTON", k, "");
        if (!hitTest(name, x, y) || !raceExists(career ? careerRaceList[k - 1] : listOffset + k)) continue;
        if (career) {
            g.currentTrack = g.careerTrack = profile.careerTrack = careerRaceList[k - 1];
            // The fee and prize lines follow the pick.
            showCareerData();
        } else {
            g.currentTrack = g.freeTrack = profile.freeTrack = listOffset + k;
        }
        // A confirming press leaves selectedRow as it was; -1 below stands for the settings
        // button.
        if (!confirming) selectedRow = k;
        focusByName(name);
        showGhostButton();
    }
    if (hitTest("BUTTONSETTINGS", x, y)) selectedRow = -1;
    if (!confirming || focus < 0) return false;
    int32_t k = 0;
    if (!confirmedRow(MENU_CAREER_ROWS, &k)) return false;
    // The bound keeps the raceOpen index below RACE_COUNT. A row that is not open starts nothing,
    // yet the press still counts as handled.
    if (k > 0 && listOffset + k <= RACE_COUNT) {
        const bool open = careerFreePicks != 0 || (career ? profile.money >= entryFee(g.currentTrack)
                                                          : profile.raceOpen[listOffset + k - 1] != 0);
        if (open) startRow(k, raceInRange(g.currentTrack) ? g.raceSoundFiles[g.currentTrack - 1] : nullptr);
    }
    return true;
}

// What a confirming press confirms: true with *row the list row 1..rows,
// or 0 for the settings button (whose section starts here); false for any
// other button of the page (the back button, the page's own buttons), whose
// press goes on to its own section.
bool MenuScreen::confirmedRow(int32_t rows, int32_t* row) {
    // The focus must be a valid object index here; both callers return earlier when it is
    // negative.
    const CutObject* focused = objectAtIndex(focus);
    *row = 0;
    if (isOneOf(focused, "BUTTON", rows, row)) return true;
    if (std::strcmp(focused->name, "BUTTONSETTINGS") != 0) return false;
    startScript("ONBUTTONSETTINGS");
    return true;
}

// The row's sound (a file of the sound lists) and its section.
void MenuScreen::startRow(int32_t k, const char* soundFile) {
    GameManager& g = gameManager;
    // Without a sound manager or a file the row is silent, but its section still starts.
    if (g.soundManager && soundFile) {
        char16_t wide[PATH_SIZE + 1];
        narrowToWide(wide, soundFile);
        g.soundManager->playEffect(wide, 256, -1, 0);
    }
    char name[24];
    numbered(name, sizeof name, "ONBUTTON", k, "");
    startScript(name);
}

// Works in the same two steps as onRaceListPress: the loop picks the ship under the pen, then a
// confirming press is judged by the focused row.
bool MenuScreen::onShipListPress(int32_t x, int32_t y, bool confirming) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    const bool career = g.gameKind == GAME_CAREER;
    char name[16];
    for (int32_t k = 1; k <= SHIP_COUNT; ++k) {
        numbered(name, sizeof name, "BUTTON", k, "");
        if (!hitTest(name, x, y)) continue;
        if (!confirming) selectedRow = k;
        (career ? g.careerShip : g.freeShip) = k;
        g.currentShip = k;
        focusByName(name);
    }
    if (hitTest("BUTTONSETTINGS", x, y)) selectedRow = -1;
    if (!confirming || focus < 0) return false;
    int32_t k = 0;
    if (!confirmedRow(SHIP_COUNT, &k)) return false;
    if (k > 0) {
        // Nonzero careerFreePicks skips both the money and the ownership test. A ship number out
        // of range reads entry 0, which belongs to no row of the list.
        const bool usable = careerFreePicks != 0 ||
                            (career ? profile.money >= shipRent(g.currentShip) + entryFee(g.currentTrack)
                                    : profile.shipOwned[shipInRange(g.currentShip) ? g.currentShip : 0] != 0);
        if (usable) {
            // The career's first ship goes on without the page's header.
            if (career && k == 1) showHeader(-1);
            startRow(k, shipInRange(g.currentShip) ? g.engineSoundFiles[g.currentShip - 1] : nullptr);
        }
    }
    return true;
}

void MenuScreen::showGhostButton() {
    GameManager& g = gameManager;
    if (g.page != PAGE_RACES) return;
    // The section is stopped on each call on the race page and started again only when a ghost can
    // be deleted, so the button follows the latest pick.
    stopScript("BUTTONDELGHOST");
    if (g.gameKind == GAME_TIME_TRIAL && ghostFileExists()) startScript("BUTTONDELGHOST");
}

void MenuScreen::fillCareerRaceList() {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    // Each row is four races after the one above: season 2 gives races 3, 7, 11 and so on.
    for (int32_t i = 0; i < MENU_CAREER_ROWS; ++i) careerRaceList[i] = profile.season + 1 + 4 * i;
    const int32_t row = profile.careerRaceRow;
    // A saved row outside the list leaves the saved careerTrack in force.
    if (row >= 1 && row <= MENU_CAREER_ROWS) profile.careerTrack = careerRaceList[row - 1];
    g.careerTrack = g.currentTrack = profile.careerTrack;
}
