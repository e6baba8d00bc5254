// A career through the program's own window, played with pen taps and key
// presses only: a new pilot pays the entry fee of the season's first race
// and the rent of a ship, flies it at the arrow keys to the finish and is
// paid exactly by place, finds the next season's race offered, buys a ship
// on the purchase page and leaves.
// A second start finds the money, the season, the bought ship and the
// race's records as they were.
#include "game/core/cut_object.h"
#include "engine/gfx2d/sprite.h"
#include "tests/game/game_player.h"

using namespace fetest;
using namespace gametest;

namespace {

// The handheld's pause and first hardware button.
constexpr uint32_t VK_PAUSE = 0x34, VK_BOOST = 0x31;

const char PILOT_NAME[] = "CAREER";

enum class Step {
    SignIn,
    Career,
    ToTheGrid,
    Grid,
    Racing,
    Paused,
    Results,
    NextSeason,
    Cups,
    Shop,
    Offer,
    Bought,
    BackOut,
    Leave,
    Done
};

// The player reads the game's money and season as the pages and the race
// stand at each step, and picks what to tap by what the pages show.
struct Player : GamePlayer {
    Player() : GamePlayer(PILOT_NAME) {}
    Step step = Step::SignIn;
    // What the game showed along the way.
    int32_t moneyAtStart = -1, moneyAfterFee = -1, paid = -1, moneyAfterRace = -1, moneyAfterPurchase = -1;
    int32_t seasonAfterRace = -1, raceOffered = -1, boughtShip = -1, recordTime = -1, bestTime = -1;
    int32_t place = -1;  // the player's place in the result table
    int32_t boughtPrice = -1;
    int32_t shipsLooked = 0;
    // Leave the race through the pause instead of flying it to the end.
    bool leaveEarly = false;
    uint32_t racingSince = 0;

    void next(Step s, const char* what) {
        step = s;
        note(what);
    }

    void look(MenuScreen* m, RaceScreen* race) override {
        const CareerProfile& pilot = gameManager.activeCareer();
        switch (step) {
        case Step::SignIn:
            if (signIn(m)) step = Step::Career;
            return;
        case Step::Career:
            if (!tapOn(m, "menu\\main.cut", "BUTTON3", 2)) return;
            moneyAtStart = pilot.money;
            next(Step::ToTheGrid, "career");
            return;
        case Step::ToTheGrid:
            if (tapAlong(m, {{"menu\\careertrack.cut", "BUTTON1", 2, "the season's first race"},
                             {"menu\\careership.cut", "BUTTON2", 2, "ship 2, which has a rent"}}))
                step = Step::Grid;
            return;
        case Step::Grid:
            if (!race || !race->inputEnabled || !race->onGrid) return;
            moneyAfterFee = pilot.money;
            startCountdown(race);
            racingSince = now;
            next(Step::Racing, "countdown");
            return;
        case Step::Racing: {
            const Ship* ship = ownShip(race);
            if (!ship) return;
            if (leaveEarly && !ship->finished && static_cast<int32_t>(now - racingSince) > 6000) {
                keys.releaseAll();
                pressButton(VK_PAUSE);
                next(Step::Paused, "paused");
                return;
            }
            if (!flyToFinish(race)) return;
            busyUntil = now + 4000;
            next(Step::Results, "finished");
            return;
        }
        case Step::Paused:
            if (!race || !race->paused) return;
            // The boost button of a paused race leaves it.
            pressButton(VK_BOOST);
            next(Step::NextSeason, "left the race");
            return;
        case Step::Results:
            if (!race || race->standingsDone == 0) return;
            paid = race->careerAmount;
            place = ownShip(race) ? ownShip(race)->racePosition : -1;
            recordTime = gameManager.recordTime[0];
            bestTime = pilot.bestTime[0];
            leaveResults();
            next(Step::NextSeason, "results left");
            return;
        case Step::NextSeason:
            if (!settled(m, "menu\\careertrack.cut")) return;
            moneyAfterRace = pilot.money;
            seasonAfterRace = pilot.season;
            raceOffered = m->careerRaceList[0];
            if (leaveEarly) {
                if (!tapButton(m, "BUTTONBACK")) return;
                next(Step::Leave, "back");
                return;
            }
            if (!tapButton(m, "BUTTONCUPS")) return;
            next(Step::Cups, "the cups");
            return;
        case Step::Cups:
            if (!tapOn(m, "menu\\championship.cut", "BUTTONSHOP")) return;
            next(Step::Shop, "the ship shop");
            return;
        case Step::Shop:
        case Step::Offer: {
            if (!settled(m, "menu\\buy.cut")) return;
            // The next ship until one with a price reads BUY (an empty text
            // still leaves a sprite a pixel or two wide). With the money of
            // one race that is the rented ship, the six steps round.
            const CutObject* buy = m->findObject("BUTTONBUY");
            const Ship* shown = m->offeredShip();
            const bool offered = buy && buy->textSprite && buy->textSprite->frameWidth > 4 && step == Step::Offer &&
                                 shown && shown->price > 0;
            if (offered) {
                boughtShip = m->shownShipNumber;
                boughtPrice = shown->price;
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
            next(Step::BackOut, "back");
            return;
        case Step::BackOut:
            if (tapAlong(m, {{"menu\\championship.cut", "BUTTONBACK", 1, "back"},
                             {"menu\\careertrack.cut", "BUTTONBACK", 1, "back"},
                             {"menu\\main.cut", "BUTTONEXIT", 1, "exit"}}))
                step = Step::Done;
            return;
        case Step::Leave:
            if (!tapOn(m, "menu\\main.cut", "BUTTONEXIT")) return;
            next(Step::Done, "exit");
            return;
        case Step::Done:
            return;
        }
    }
};

class CareerGame : public GameTest {};

TEST_F(CareerGame, FeeRacePayPurchaseAndASecondStartFindsItAll) {
    Player player;
    seat(player);
    Observed first;
    EXPECT_EQ(first.run(), 0);
    ASSERT_EQ(player.step, Step::Done) << player.joinedLog();

    const GameManager& g = gameManager;
    // Race 1 with the rented ship 2: the fee and the rent are paid before
    // the grid, and the place pays the prize, both back or half of both.
    const int32_t fee = g.careerCosts[0].entryFee, prize = g.careerCosts[0].prize, rent = g.shipCosts[1].rent;
    ASSERT_GT(fee, 0);
    ASSERT_GT(rent, 0);
    EXPECT_EQ(g.profiles[0].careerShip, 2);
    EXPECT_EQ(player.moneyAfterFee, player.moneyAtStart - fee - rent);
    ASSERT_GE(player.place, 1) << player.joinedLog();
    const int32_t byPlace[] = {prize, rent + fee, rent / 2 + fee / 2};
    const int32_t expected = player.place <= 3 ? byPlace[player.place - 1] : 0;
    EXPECT_EQ(player.paid, expected) << "place " << player.place;
    EXPECT_EQ(player.moneyAfterRace, player.moneyAfterFee + expected) << "place " << player.place;
    // Spring's race is run: the list offers Summer's.
    EXPECT_EQ(player.seasonAfterRace, 1);
    EXPECT_EQ(player.raceOffered, 2);
    ASSERT_GE(player.boughtShip, 2);
    EXPECT_GT(player.boughtPrice, 0);
    EXPECT_EQ(player.moneyAfterPurchase, player.moneyAfterRace - player.boughtPrice);
    ASSERT_GT(player.bestTime, 0);

    // The second start reads it all back from the save file.
    restart();
    CareerProfile back{};
    int32_t record = -1;
    EXPECT_EQ(startAgain([&] {
                  back = gameManager.profiles[0];
                  record = gameManager.recordTime[0];
              }),
              0);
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
    seat(player);
    Observed first;
    EXPECT_EQ(first.run(), 0);
    ASSERT_EQ(player.step, Step::Done) << player.joinedLog();
    const int32_t fee = gameManager.careerCosts[0].entryFee, rent = gameManager.shipCosts[1].rent;
    EXPECT_EQ(player.moneyAfterFee, player.moneyAtStart - fee - rent);
    EXPECT_EQ(player.moneyAfterRace, player.moneyAfterFee);
    EXPECT_EQ(player.seasonAfterRace, 1);
    EXPECT_EQ(player.raceOffered, 2);

    restart();
    CareerProfile back{};
    EXPECT_EQ(startAgain([&] { back = gameManager.profiles[0]; }), 0);
    EXPECT_STREQ(back.name, PILOT_NAME);
    EXPECT_EQ(back.money, player.moneyAfterFee);
    EXPECT_EQ(back.season, 1);
}

}  // namespace
