// A career through the program's own window, played with pen taps and key
// presses only: a new pilot pays the entry fee of the season's first race,
// flies it at the arrow keys to the finish and is paid by place, finds the
// next season's race offered, buys a ship on the purchase page and leaves.
// A second start finds the money, the season, the bought ship and the
// race's records as they were. The player reads the pages to choose the
// next tap, as a person would, and never writes into the game.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "game/core/cut_object.h"
#include "game/race/race_screen.h"
#include "tests/frontend/frontend_fixture.h"
#include "tests/play/key_pilot.h"

using namespace fetest;
using plat::headless::Pen;

namespace {

// The handheld's pause and first hardware button.
constexpr uint32_t VK_PAUSE = 0x34, VK_BOOST = 0x31;
// A point in the race's 3D view.
constexpr int32_t VIEW_X = 120, VIEW_Y = 130;
constexpr uint32_t TAP_MS = 40;
// A person's pause between reading a page and tapping on it.
constexpr uint32_t LOOK_MS = 300;

const char PILOT_NAME[] = "CAREER";

// Where a page shows a named button: the centre of its picture.
bool centreOf(const MenuScreen* m, const char* name, int32_t* x, int32_t* y) {
    const CutObject* o = m ? m->findObject(name) : nullptr;
    if (!o || !o->sprite) return false;
    const Sprite* s = o->sprite;
    *x = s->flags & GRAB_HCENTER ? s->x : s->x + s->frameWidth / 2;
    *y = s->flags & GRAB_VCENTER ? s->y : s->y + s->frameHeight / 2;
    return true;
}

// The centre of key i of the on-screen keyboard: rows of 10, 9 and 10
// keys 24 pixels apart, the middle row set in by half a key.
void keyCentre(const MenuScreen* m, int32_t i, int32_t* x, int32_t* y) {
    int32_t left = 0, top = 0;
    centreOf(m, "KEYBOARD", &left, &top);
    top -= 36;
    if (i < 10) *x = 24 * i + 12, *y = top + 12;
    else if (i < 19) *x = 12 + 24 * (i - 10) + 12, *y = top + 36;
    else *x = 24 * (i - 19) + 12, *y = top + 60;
}

int32_t keyOf(char c) {
    for (int32_t i = 0; i < KEYBOARD_KEY_COUNT; ++i)
        if (keyboardKeys[i] == c) return i;
    return -1;
}

enum class Step {
    NamePilot,
    TypeName,
    Start,
    Career,
    PickRace,
    PickShip,
    Grid,
    Racing,
    Paused,
    Results,
    NextSeason,
    Cups,
    Shop,
    Offer,
    Bought,
    BackToCups,
    BackToRaces,
    BackToMain,
    Leave,
    Done
};

// The text a page shows on a named object, from the pilot's own view:
// which page object is there and what it reads is all a person sees, so
// the player reads the game's money and names through the texts only.
struct Player {
    Step step = Step::NamePilot;
    uint32_t busyUntil = 0;
    int32_t typed = 0;
    std::vector<std::string> log;
    playtest::KeyHands keys{[this](uint32_t vk, int32_t, bool down) {
        plat::headless::scriptKey(now, vk, down);
    }};
    uint32_t now = 0;
    // What the game showed along the way.
    int32_t moneyAtStart = -1, moneyAfterFee = -1, paid = -1, moneyAfterRace = -1, moneyAfterPurchase = -1;
    int32_t seasonAfterRace = -1, raceOffered = -1, boughtShip = -1, recordTime = -1, bestTime = -1;
    int32_t shipsLooked = 0;
    // Leave the race through the pause instead of flying it to the end.
    bool leaveEarly = false;
    uint32_t racingSince = 0;

    void tap(int32_t x, int32_t y, int32_t times = 1) {
        uint32_t at = now;
        for (int32_t i = 0; i < times; ++i) {
            plat::headless::scriptPen(at, Pen::Down, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            plat::headless::scriptPen(at + TAP_MS, Pen::Up, static_cast<uint32_t>(x), static_cast<uint32_t>(y));
            at += 2 * TAP_MS;
        }
        busyUntil = at + LOOK_MS;
    }
    bool tapButton(const MenuScreen* m, const char* name, int32_t times = 1) {
        int32_t x = 0, y = 0;
        if (!centreOf(m, name, &x, &y)) return false;
        tap(x, y, times);
        return true;
    }
    void next(Step s, const char* note) {
        step = s;
        log.push_back(note);
    }
    static bool settled(const MenuScreen* m, const char* file) { return m && m->isFile(file) && m->pageStarted; }

    void look(uint32_t t) {
        now = t;
        if (static_cast<int32_t>(now - busyUntil) < 0 || !currentScreen) return;
        const bool inRace = std::string(currentScreen->name) == "Race";
        auto* m = inRace ? nullptr : static_cast<MenuScreen*>(currentScreen);
        auto* race = inRace ? static_cast<RaceScreen*>(currentScreen) : nullptr;
        const CareerProfile& pilot = gameManager.activeCareer();
        switch (step) {
        case Step::NamePilot:
            if (!settled(m, "menu\\login.cut") || !tapButton(m, "BUTTONREN")) return;
            next(Step::TypeName, "rename the first slot");
            return;
        case Step::TypeName: {
            if (!m || !m->keyboardOpen) return;
            const char c = PILOT_NAME[typed] ? PILOT_NAME[typed] : '.';
            int32_t x = 0, y = 0;
            keyCentre(m, keyOf(c), &x, &y);
            tap(x, y);
            if (PILOT_NAME[typed++] == 0) next(Step::Start, "name typed");
            return;
        }
        case Step::Start:
            if (!m || m->keyboardOpen || !tapButton(m, "BUTTONNEXT")) return;
            next(Step::Career, "start");
            return;
        case Step::Career:
            if (!settled(m, "menu\\main.cut") || !tapButton(m, "BUTTON3", 2)) return;
            moneyAtStart = pilot.money;
            next(Step::PickRace, "career");
            return;
        case Step::PickRace:
            if (!settled(m, "menu\\careertrack.cut") || !tapButton(m, "BUTTON1", 2)) return;
            next(Step::PickShip, "the season's first race");
            return;
        case Step::PickShip:
            if (!settled(m, "menu\\careership.cut") || !tapButton(m, "BUTTON1", 2)) return;
            next(Step::Grid, "the first ship");
            return;
        case Step::Grid:
            if (!race || !race->inputEnabled || !race->onGrid) return;
            moneyAfterFee = pilot.money;
            keys.tap(playtest::VK_ARROW_UP, KEY_UP);
            busyUntil = now + LOOK_MS;
            racingSince = now;
            next(Step::Racing, "countdown");
            return;
        case Step::Racing: {
            if (!race) return;
            const Ship* ship = race->racerCount > 0 ? race->racers[0] : nullptr;
            if (!ship) return;
            if (leaveEarly && !ship->finished && static_cast<int32_t>(now - racingSince) > 6000) {
                keys.releaseAll();
                plat::headless::scriptKey(now, VK_PAUSE, true);
                plat::headless::scriptKey(now + TAP_MS, VK_PAUSE, false);
                busyUntil = now + LOOK_MS;
                next(Step::Paused, "paused");
                return;
            }
            if (!ship->finished) {
                if (!race->onGrid) keys.hold(playtest::chooseArrows(*ship, playtest::Policy::FollowTheTube));
                return;
            }
            keys.releaseAll();
            busyUntil = now + 4000;
            next(Step::Results, "finished");
            return;
        }
        case Step::Paused:
            if (!race || !race->paused) return;
            // The boost button of a paused race leaves it.
            plat::headless::scriptKey(now, VK_BOOST, true);
            plat::headless::scriptKey(now + TAP_MS, VK_BOOST, false);
            busyUntil = now + LOOK_MS;
            next(Step::NextSeason, "left the race");
            return;
        case Step::Results:
            if (!race || race->standingsDone == 0) return;
            paid = race->careerAmount;
            recordTime = gameManager.recordTime[0];
            bestTime = pilot.bestTime[0];
            tap(VIEW_X, VIEW_Y);
            next(Step::NextSeason, "results left");
            return;
        case Step::NextSeason:
            if (!settled(m, "menu\\careertrack.cut")) return;
            moneyAfterRace = pilot.money;
            seasonAfterRace = pilot.season;
            raceOffered = m->careerRaceList[0];
            if (leaveEarly) {
                if (!tapButton(m, "BUTTONBACK")) return;
                next(Step::BackToMain, "back");
                return;
            }
            if (!tapButton(m, "BUTTONCUPS")) return;
            next(Step::Cups, "the cups");
            return;
        case Step::Cups:
            if (!settled(m, "menu\\championship.cut") || !tapButton(m, "BUTTONSHOP")) return;
            next(Step::Shop, "the ship shop");
            return;
        case Step::Shop:
        case Step::Offer: {
            if (!settled(m, "menu\\buy.cut")) return;
            // The next ship until one reads BUY.
            const CutObject* buy = m->findObject("BUTTONBUY");
            const bool offered = buy && buy->textSprite && buy->textSprite->frameWidth > 0 && step == Step::Offer;
            if (offered) {
                boughtShip = m->shownShipNumber;
                tapButton(m, "BUTTONBUY");
                next(Step::Bought, "bought");
                return;
            }
            if (++shipsLooked > SHIP_COUNT || !tapButton(m, "SHIP+")) return;
            step = Step::Offer;
            return;
        }
        case Step::Bought:
            moneyAfterPurchase = pilot.money;
            if (!tapButton(m, "BUTTONBACK")) return;
            next(Step::BackToCups, "back");
            return;
        case Step::BackToCups:
            if (!settled(m, "menu\\championship.cut") || !tapButton(m, "BUTTONBACK")) return;
            next(Step::BackToRaces, "back");
            return;
        case Step::BackToRaces:
            if (!settled(m, "menu\\careertrack.cut") || !tapButton(m, "BUTTONBACK")) return;
            next(Step::BackToMain, "back");
            return;
        case Step::BackToMain:
        case Step::Leave:
            if (!settled(m, "menu\\main.cut") || !tapButton(m, "BUTTONEXIT")) return;
            next(Step::Done, "exit");
            return;
        case Step::Done:
            return;
        }
    }

    static Player*& active() {
        static Player* p = nullptr;
        return p;
    }
    static void onIdle(uint32_t t) {
        if (active()) active()->look(t);
    }
};

std::string joined(const std::vector<std::string>& log) {
    std::string s;
    for (const std::string& l : log) s += l + "; ";
    return s;
}

class CareerGame : public FrontendTest {
protected:
    void TearDown() override {
        Player::active() = nullptr;
        plat::headless::setIdleWatcher(nullptr);
        FrontendTest::TearDown();
    }
};

TEST_F(CareerGame, FeeRacePayPurchaseAndASecondStartFindsItAll) {
    Player player;
    Player::active() = &player;
    plat::headless::setIdleWatcher(Player::onIdle);
    plat::headless::scriptClose(T0 + 600000);
    Observed first;
    EXPECT_EQ(first.run(), 0);
    ASSERT_EQ(player.step, Step::Done) << joined(player.log);

    const GameManager& g = gameManager;
    const int32_t fee = g.careerCosts[0].entryFee;
    EXPECT_GT(fee, 0);
    EXPECT_EQ(player.moneyAfterFee, player.moneyAtStart - fee - g.shipCosts[0].rent);
    EXPECT_GE(player.paid, 0);
    EXPECT_EQ(player.moneyAfterRace, player.moneyAfterFee + player.paid);
    // Spring's race is run: the list offers Summer's.
    EXPECT_EQ(player.seasonAfterRace, 1);
    EXPECT_EQ(player.raceOffered, 2);
    ASSERT_GE(player.boughtShip, 2);
    EXPECT_LT(player.moneyAfterPurchase, player.moneyAfterRace);
    ASSERT_GT(player.bestTime, 0);

    // The second start reads it all back from the save file.
    Player::active() = nullptr;
    plat::headless::resetWindows();
    destroyGameManager();
    constructGameManager();
    CareerProfile back{};
    int32_t record = -1;
    Observed second;
    second.afterStart = [&] {
        back = gameManager.profiles[0];
        record = gameManager.recordTime[0];
    };
    plat::headless::scriptClose(plat::tickCount() + 3000);
    EXPECT_EQ(second.run(), 0);
    EXPECT_STREQ(back.name, PILOT_NAME);
    EXPECT_EQ(back.money, player.moneyAfterPurchase);
    EXPECT_EQ(back.season, player.seasonAfterRace);
    EXPECT_EQ(back.careerShip, player.boughtShip);
    EXPECT_EQ(back.shipOwned[player.boughtShip], 1);
    EXPECT_EQ(back.raceOpen[0], 1);
    EXPECT_EQ(back.bestTime[0], player.bestTime);
    EXPECT_EQ(record, player.recordTime);
}

// The pilot pays, starts and leaves the race through its pause: what the
// race took and the season it moved on are in the save all the same.
TEST_F(CareerGame, ARaceLeftThroughThePauseKeepsTheFeeAndTheSeason) {
    Player player;
    player.leaveEarly = true;
    Player::active() = &player;
    plat::headless::setIdleWatcher(Player::onIdle);
    plat::headless::scriptClose(T0 + 600000);
    Observed first;
    EXPECT_EQ(first.run(), 0);
    ASSERT_EQ(player.step, Step::Done) << joined(player.log);
    const int32_t fee = gameManager.careerCosts[0].entryFee;
    EXPECT_EQ(player.moneyAfterFee, player.moneyAtStart - fee);
    EXPECT_EQ(player.moneyAfterRace, player.moneyAfterFee);
    EXPECT_EQ(player.seasonAfterRace, 1);
    EXPECT_EQ(player.raceOffered, 2);

    Player::active() = nullptr;
    plat::headless::resetWindows();
    destroyGameManager();
    constructGameManager();
    CareerProfile back{};
    Observed second;
    second.afterStart = [&] { back = gameManager.profiles[0]; };
    plat::headless::scriptClose(plat::tickCount() + 3000);
    EXPECT_EQ(second.run(), 0);
    EXPECT_STREQ(back.name, PILOT_NAME);
    EXPECT_EQ(back.money, player.moneyAfterFee);
    EXPECT_EQ(back.season, 1);
}

}  // namespace
