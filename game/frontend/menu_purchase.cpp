// The career's own pages beside the lists: the championship with its cup
// races, the quick race that picks a race and a ship on one page, and the
// ship purchase.
#include <cstdio>
#include <cstring>

#include "game/core/game_manager.h"
#include "game/frontend/menu_helpers.h"
#include "game/frontend/menu_screen.h"
#include "game/world/ship.h"
#include "platform/os.h"

using namespace menu;

namespace {

// Races of the quick race: the first twenty, as the cups keep the last
// four for the career.
constexpr int32_t QUICK_RACE_LAST = 20;

// The next race of the quick race that the data holds, cycling; the race
// itself when no other one exists.
int32_t stepQuickRace(int32_t race, int32_t by) {
    int32_t r = race >= 1 && race <= QUICK_RACE_LAST ? race : 1;
    for (int32_t i = 0; i < QUICK_RACE_LAST; ++i) {
        r += by;
        if (r > QUICK_RACE_LAST) r = 1;
        if (r < 1) r = QUICK_RACE_LAST;
        if (raceExists(r)) return r;
    }
    return race;
}

// What the pilot can spend on a ship: the money and half the price of a
// showroom ship traded in.
int32_t funds() {
    GameManager& g = gameManager;
    const Ship* traded = g.showroomShip;
    return g.activeCareer().money + (traded ? traded->price / 2 : 0);
}

}  // namespace

// --- The purchase

Ship* MenuScreen::offeredShip() {
    // The menu's own ship of that number: the one the inset shows.
    return shipInRange(shownShipNumber) ? ships[shownShipNumber - 1] : nullptr;
}

void MenuScreen::showShipOffer() {
    const Ship* ship = offeredShip();
    if (!ship) return;
    setObjectText("SHIpIconNAME", ship->name, MENU_WHITE, nullptr);
    setMoneyField("SHIPPRICE", ship->price);
    setObjectNumber("SHIPSPEED", static_cast<int32_t>(ship->maxSpeed * 90.0), nullptr);
    setObjectText("BUTTONBUY", funds() >= ship->price ? "BUY" : "", MENU_WHITE, nullptr);
}

// --- The championship

void MenuScreen::fillChampionship() {
    GameManager& g = gameManager;
    // Nothing in the data says which races make a cup: the first five the
    // data holds.
    int32_t n = 0;
    for (int32_t& pick : championshipPicks) pick = -1;
    for (int32_t i = 0; i < RACE_COUNT && n < MENU_CHAMPIONSHIP_PICKS; ++i)
        if (raceExists(i + 1)) championshipPicks[n++] = i;
    char name[16];
    for (int32_t k = 1; k <= MENU_CHAMPIONSHIP_PICKS; ++k) {
        numbered(name, sizeof name, "BUTTON", k, "");
        CutObject* row = findObject(name);
        if (!row) continue;
        const int32_t pick = championshipPicks[k - 1];
        if (pick < 0) {
            setObjectText(name, "", MENU_WHITE, nullptr);
            row->kind = CUT_KIND_SPRITE;
            showRow(*row, false);
            continue;
        }
        const RaceInfo& race = g.raceInfo[pick];
        const bool open = g.activeCareer().money >= race.fileValues[0] && (k < 5 || race.heldThisSeason == 1);
        setObjectText(name, race.name, open ? MENU_WHITE : lockedColour, nullptr);
        row->kind = CUT_KIND_BUTTON;
    }
}

// --- Pen rules

bool MenuScreen::onOwnPagePress(int32_t x, int32_t y) {
    GameManager& g = gameManager;
    CareerProfile& profile = g.activeCareer();
    char name[16];
    if (g.page == PAGE_CHAMPIONSHIP) {
        for (int32_t k = 1; k <= MENU_CHAMPIONSHIP_PICKS; ++k) {
            numbered(name, sizeof name, "BUTTON", k, "");
            if (!hitTest(name, x, y)) continue;
            const int32_t pick = championshipPicks[k - 1];
            if (pick < 0 || pick >= RACE_COUNT) continue;
            const RaceInfo& race = g.raceInfo[pick];
            if (profile.money < race.fileValues[0] || (k == 5 && race.heldThisSeason != 1)) continue;
            numbered(name, sizeof name, "ONBUTTON", k, "");
            startScript(name);
        }
        return false;
    }
    const int32_t step = hitTest("SHIP+", x, y) ? 1 : hitTest("SHIP-", x, y) ? -1 : 0;
    if (g.page == PAGE_FREE_RACE) {
        if (step) {
            replaceShownShip(step);
            g.currentShip = g.freeShip = profile.freeShip = shownShipNumber;
            insetTilt = 0;
            insetTurn = plat::random();
            insetTiltSpeed = 0;
            insetTurnSpeed = 8;
            showShipSliders();
        }
        const int32_t raceStep = hitTest("RACE+", x, y) ? 1 : hitTest("RACE-", x, y) ? -1 : 0;
        if (raceStep) {
            g.currentTrack = g.freeTrack = profile.freeTrack = stepQuickRace(g.currentTrack, raceStep);
            showRaceName();
        }
        return false;
    }
    if (g.page != PAGE_BUY) return false;
    if (step) {
        replaceShownShip(step);
        insetWobblePhase += 877;
        showShipOffer();
    }
    const Ship* offer = offeredShip();
    if (hitTest("BUTTONBUY", x, y) && offer && funds() >= offer->price) {
        g.currentShip = g.careerShip = profile.careerShip = shownShipNumber;
        // The working copy and the pilot's own money both pay: the save
        // keeps the pilot's.
        g.money = profile.money = funds() - offer->price;
        if (g.showroomShip) g.showroomShip->load(g.currentShip, 0, 1);
        g.saveNeeded = 1;
        profile.shipOwned[g.currentShip] = 1;
        startScript("ONBUTTONBUY");
    }
    return false;
}
