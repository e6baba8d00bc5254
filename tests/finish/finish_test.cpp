// The race's end: finishers ranked by race time with the tie rules, the
// world record and the pilot's best time, the result table growing onto
// the screen, the career payout made once with its message, the ghost
// saved only when it should be, the next menu page and the silence and
// music fade when the race is left; a demo race driven to its finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>

#include "engine/foundation/sound_manager.h"
#include "engine/frame/keys.h"
#include "engine/gfx2d/sprite.h"
#include "engine/foundation/strings.h"
#include "engine/gfx2d/font.h"
#include "game/race/digit_strip.h"
#include "platform/common/mixer.h"
#include "platform/sound.h"
#include "tests/race/race_fixture.h"

using namespace racetest;

namespace {

// The number a strip shows, read back from its digits' frames.
int32_t shown(const DigitStrip* strip) {
    // The lowest digit is at index 0, so the loop starts at the top index and multiplies by ten on
    // the way down. Digits with frames 5 and 2 at indexes 0 and 1 read back as 25.
    int32_t v = 0;
    for (int32_t i = strip->digitCount - 1; i >= 0; --i) v = v * 10 + strip->digits[i]->frame;
    return v;
}

// Minutes, seconds and hundredths shown on a table row's time cells.
void expectRowTime(const RaceScreen* race, int32_t row, int32_t t) {
    // An ASSERT in a helper leaves the helper and not the test, so it keeps the null strip from
    // being read while the caller goes on to its next check.
    ASSERT_NE(race->tableCells[3][row].digits, nullptr) << "row " << row;
    // Race times count 32 ticks to the second, thus 1920 to the minute. A time of 6152 gives 3
    // minutes, 12 seconds and 25 hundredths.
    EXPECT_EQ(shown(race->tableCells[3][row].digits), t / 1920 % 60) << "row " << row;
    EXPECT_EQ(shown(race->tableCells[5][row].digits), t / 32 % 60) << "row " << row;
    // Multiplying before dividing keeps the fraction of the second: 6152 * 100 / 32 is 19225, and
    // the remainder by 100 is 25.
    EXPECT_EQ(shown(race->tableCells[7][row].digits), t * 100 / 32 % 100) << "row " << row;
}

// A file that can't be opened reads as an empty string, just as an empty one does, so callers take
// empty to mean that nothing was saved.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class FinishTest : public RaceTest {
protected:
    void TearDown() override {
        // The race leaves through the sound manager, so the screens go
        // before it.
        gameManager.endAll();
        // Most tests run without startSound. The pointer is cleared after the delete so that
        // nothing later reaches the old manager through it.
        delete gameManager.soundManager;
        gameManager.soundManager = nullptr;
        plat::sound::close();
    }

    // Call this before enterRace, so that the race finds a started sound manager and a loaded
    // sound list when it sets up its engine channels.
    void startSound() {
        GameManager& g = gameManager;
        g.soundLevel = 1;
        g.soundManager = new SoundManager;
        g.soundManager->configure(2, 256, 256);
        g.soundManager->setEffectsVolume(256);
        g.loadSoundList();
        ASSERT_EQ(g.soundManager->started, 1);
    }

    // Every racer finished with the given race times (racer order).
    void finishWith(const std::vector<int32_t>& times) {
        // Racers past the end of the list, or with a time of -1, are marked unfinished and keep
        // whatever raceTime they had. This sets flags and times but ranks nobody; that comes with
        // finishStandings or the finish sequence.
        for (int32_t i = 0; i < race->racerCount; ++i) {
            Ship* r = race->racers[i];
            const bool done = i < static_cast<int32_t>(times.size()) && times[i] >= 0;
            r->finished = done ? 1 : 0;
            if (done) r->raceTime = times[i];
        }
    }

    // Finish-sequence calls, one per race tick.
    void finishCalls(int32_t n) {
        // The tick counter moves before each call, so calls and ticks advance in step while no
        // ship is driven. Tests that need two calls in one tick call runFinishSequence themselves.
        for (int32_t k = 0; k < n; ++k) {
            ++gameManager.tickCounter;
            race->runFinishSequence();
        }
    }

    std::string ghostPath(const char* file) const { return world->folder.path() + "/timetrial/Login_1/" + file; }
};

TEST_F(FinishTest, FinishersAreRankedByTimeWithTheTieRulesAndTheRecordTaken) {
    GameManager& gm = gameManager;
    struct Case {
        const char* what;
        std::vector<int32_t> times;  // -1: not finished
        int32_t record;
        // The place counts from 1 and the order from 0: in the first case the player's 300 is
        // behind 200 and 250, which gives order 2 and place 3. secondTime is -1 when there is a
        // single finisher.
        int32_t place, order, playerFirst, firstTime, secondTime;
        // recordPlace is the place, counted from 1, of the racer who took the record, or 0 when
        // nobody did. In the tie at the top, racer 1 is ranked second with a time equal to the
        // record and takes it, hence 2.
        int32_t recordPlace, recordTime, holder;  // holder: racer index, -1 unchanged
    };
    const Case cases[] = {
        {"third", {300, 200, 400, 250, 500}, 250, 3, 2, 0, 200, 250, 1, 200, 1},
        {"winner alone", {300, -1, -1, -1, -1}, 200, 1, 0, 1, 300, -1, 0, 200, -1},
        // Equal times at the top with the player second: the player is
        // placed first, yet not counted first.
        {"tie at the top", {200, 200, 300, 400, 500}, 200, 1, 0, 0, 200, 200, 2, 200, 1},
        {"record equalled", {250, 300, 200, 400, 500}, 200, 2, 1, 0, 200, 250, 1, 200, 2},
        {"last", {900, 200, 300, 400, 500}, 100, 5, 4, 0, 200, 300, 0, 100, -1},
    };
    enterRace();
    startRace();
    ASSERT_EQ(race->racerCount, 5);
    // All cases run in the same race, so finishStandings has to work out every result afresh. The
    // record fields and the save flag are reset here because it changes them only when the record
    // is taken.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gm.recordTime[0] = c.record;
        copyName(gm.recordHolder[0], NAME_SIZE, "Nobody");
        gm.recordShip[0] = 0;
        gm.saveNeeded = 0;
        // Distinct names let the holder check tell which racer took the record, even when two have
        // the same time.
        for (int32_t i = 0; i < 5; ++i) std::snprintf(race->racers[i]->name, 32, "Racer%d", i);
        finishWith(c.times);
        race->finishStandings();
        const Ship* p = player();
        EXPECT_EQ(p->racePosition, c.place);
        EXPECT_EQ(p->finishOrder, c.order);
        EXPECT_EQ(race->playerFirst, c.playerFirst);
        EXPECT_EQ(race->firstTime, c.firstTime);
        EXPECT_EQ(race->secondTime, c.secondTime);
        EXPECT_EQ(race->recordPlace, c.recordPlace);
        EXPECT_EQ(gm.recordTime[0], c.recordTime);
        if (c.holder >= 0) {
            EXPECT_STREQ(gm.recordHolder[0], race->racers[c.holder]->name);
            EXPECT_EQ(gm.recordShip[0], race->racers[c.holder]->model);
            EXPECT_EQ(gm.saveNeeded, 1);
        } else {
            EXPECT_STREQ(gm.recordHolder[0], "Nobody");
            EXPECT_EQ(gm.saveNeeded, 0);
        }
        // Finish orders are a ranking of the finishers by time.
        int32_t seen = 0;
        for (int32_t i = 0; i < 5; ++i) {
            const Ship* r = race->racers[i];
            if (!r->finished) continue;
            // Each finisher sets the bit of its order. A repeated or skipped order would leave a
            // gap in the mask, so comparing it with the lowest bits proves the orders run from 0
            // without holes: one finisher gives 1, five give 31.
            seen |= 1 << r->finishOrder;
            for (int32_t k = 0; k < 5; ++k) {
                if (race->racers[k]->finished && race->racers[k]->finishOrder < r->finishOrder) {
                    // Equal times are allowed here, since tied racers still get different orders.
                    EXPECT_LE(race->racers[k]->raceTime, r->raceTime) << k << " ahead of " << i;
                }
            }
        }
        int32_t finishers = 0;
        for (int32_t t : c.times) finishers += t >= 0;
        EXPECT_EQ(seen, (1 << finishers) - 1);
    }
}

TEST_F(FinishTest, UnsetWorldRecordIsTakenByTheFirstFinish) {
    GameManager& gm = gameManager;
    // A first start knows no records; neither does a save file holding 0.
    for (int32_t r = 0; r < RACE_COUNT; ++r) EXPECT_EQ(gm.recordTime[r], UNSET_RECORD_TIME) << r;
    // Race 0 is saved with a zero and must come back as the unset time, while the 2500 of race 1
    // shows that a real record passes through unchanged.
    gm.recordTime[0] = 0;
    gm.recordTime[1] = 2500;
    uint8_t bytes[SAVE_GAME_SIZE];
    gm.encodeSave(bytes);
    // Both values are overwritten between encoding and decoding, so the results below can come
    // only from the saved bytes.
    gm.recordTime[0] = gm.recordTime[1] = 1;
    gm.decodeSave(bytes, SAVE_GAME_SIZE);
    EXPECT_EQ(gm.recordTime[0], UNSET_RECORD_TIME);
    EXPECT_EQ(gm.recordTime[1], 2500);

    enterRace();
    startRace();
    copyName(player()->name, NAME_SIZE, "Pilot");
    const int32_t t = 1920 * 3 + 32 * 12 + 8;  // 3:12.25, well inside the unset 5:00.00
    finishWith({t, -1, -1, -1, -1});
    // The texts and times of the racers' rows appear on the 25th call, so 30 calls are enough for
    // the whole table to be up.
    finishCalls(30);
    EXPECT_EQ(gm.recordTime[0], t);
    EXPECT_STREQ(gm.recordHolder[0], "Pilot");
    EXPECT_EQ(gm.recordShip[0], player()->model);
    EXPECT_EQ(race->recordPlace, 1);
    EXPECT_EQ(gm.saveNeeded, 1);
    expectRowTime(race, 5, t);  // the result table's WR row
    race->endRace();
    leaveRace();
}

TEST_F(FinishTest, AFinishEqualToTheRecordTakesItAndASlowerOneDoesNot) {
    GameManager& gm = gameManager;
    const int32_t t = 3000;
    struct Case {
        const char* what;
        int32_t record;
        bool taken;
    };
    // A time equal to the record is enough to take it. With a finish of 3000, records of 3001 and
    // 3000 fall and one of 2999 stands.
    const Case cases[] = {{"beaten", t + 1, true}, {"tied", t, true}, {"not beaten", t - 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gm.recordTime[0] = c.record;
        copyName(gm.recordHolder[0], NAME_SIZE, "Holder");
        // The holder's name and ship 6 are markers: the time, the name and the ship must change
        // together or stay together.
        gm.recordShip[0] = 6;
        enterRace();
        startRace();
        copyName(player()->name, NAME_SIZE, "Pilot");
        gm.saveNeeded = 0;
        finishWith({t, -1, -1, -1, -1});
        finishCalls(30);
        EXPECT_EQ(gm.recordTime[0], c.taken ? t : c.record);
        EXPECT_STREQ(gm.recordHolder[0], c.taken ? "Pilot" : "Holder");
        EXPECT_EQ(gm.recordShip[0], c.taken ? player()->model : 6);
        EXPECT_EQ(race->recordPlace, c.taken ? 1 : 0);
        // The record row shows the record as it stands after this finish, so a beaten record
        // appears with the new time and an unbeaten one with the old.
        expectRowTime(race, 5, gm.recordTime[0]);
        race->endRace();
        leaveRace();
    }
}

TEST_F(FinishTest, SponsorLineGoesWithTheGridTableWhenTheCountdownStarts) {
    GameManager& gm = gameManager;
    // The header in panel 0 is expected because this is a career race, so the kind has to be set
    // before the race is entered.
    gm.gameKind = GAME_CAREER;
    enterRace();
    ticks(1);
    ASSERT_NE(race->panelSprites[1], nullptr) << "the sponsor line on the grid";
    ASSERT_NE(race->panelSprites[0], nullptr) << "the career header on the grid";
    ASSERT_NE(race->panelSprites[6], nullptr);
    race->onKey(INPUT_KEY_UP, KEY_UP, 0);  // the player's first key starts the countdown
    EXPECT_NE(race->countdownSprite, nullptr);
    // The panels must be gone as soon as the key is handled, before any further update runs. Panel
    // 6 matters beyond the grid, as the result table grows in the same slot after the finish.
    for (int32_t k : {0, 1, 6}) EXPECT_EQ(race->panelSprites[k], nullptr) << k;
    while (race->onGrid) race->update();
    // The panels are checked again well into the race, in case something on the way from grid to
    // start builds them anew.
    ticks(100);
    for (int32_t k : {0, 1, 6}) EXPECT_EQ(race->panelSprites[k], nullptr) << k;
    leaveRace();
    expectNothingHeld();
}

TEST_F(FinishTest, ResultTableGrowsRowByRowAndTheBestTimeOnlyImproves) {
    GameManager& gm = gameManager;
    // 2:07.50 for the player, the rivals slower.
    const int32_t t = 1920 * 2 + 32 * 7 + 16;
    struct Case {
        int32_t best, expected, save;
    };
    // The player's time is 4080. An equal best time is stored again and asks for a save, so the
    // middle case expects 1 although the number stays the same; a best of 4079 is kept and asks
    // for none.
    const Case cases[] = {{UNSET_BEST_TIME, t, 1}, {t, t, 1}, {t - 1, t - 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.best);
        enterRace();
        startRace();
        // With a record of one tick no finisher can set the save flag by taking it, so the flag
        // checked below speaks for the best time alone. The record row then shows 0:00.03.
        gm.recordTime[0] = 1;  // nobody takes it
        gm.activeCareer().bestTime[0] = c.best;
        finishWith({t, t + 10, t + 20, t + 30, t + 40});
        finishCalls(1);
        ASSERT_NE(race->panelSprites[6], nullptr);
        EXPECT_EQ(race->panelSprites[6]->zoom, 1);
        EXPECT_EQ(race->resultTicks, 1);
        EXPECT_EQ(race->cockpitView, 0);
        EXPECT_EQ(player()->ghostTime, t);
        EXPECT_EQ(player()->recordingGhost, 0);
        // The table's panel starts at zoom 1 on the first call and has reached 1024, its full
        // size, by the ninth.
        finishCalls(8);
        EXPECT_EQ(race->panelSprites[6]->zoom, 1024);
        EXPECT_EQ(race->tableCells[0][0].sprite, nullptr) << "no rows before the 16th call";
        // Cleared after nine calls, the flag can be raised again only by calls 10 to 16, in which
        // the best time is stored.
        gm.saveNeeded = 0;
        finishCalls(7);
        // On the 16th call the five racer rows have their stripes but no names yet, while the
        // record row already has its text.
        for (int32_t j = 0; j < 5; ++j) {
            ASSERT_NE(race->tableCells[0][j].sprite, nullptr) << j;
            EXPECT_EQ(race->tableCells[1][j].sprite, nullptr) << j;
        }
        EXPECT_NE(race->tableCells[1][5].sprite, nullptr) << "the record row";
        EXPECT_EQ(gm.activeCareer().bestTime[0], c.expected);
        EXPECT_EQ(gm.saveNeeded, c.save);
        // The stripes need eight more calls to reach full zoom. Names, logos and times follow on
        // the 25th call, one after that.
        finishCalls(8);
        EXPECT_EQ(race->tableCells[0][0].sprite->zoom, 1024);
        EXPECT_EQ(race->tableCells[1][0].sprite, nullptr) << "texts wait for the stripe";
        finishCalls(1);
        for (int32_t j = 0; j < 5; ++j) {
            EXPECT_NE(race->tableCells[1][j].sprite, nullptr) << j;
            ASSERT_NE(race->tableCells[2][j].sprite, nullptr) << j;
            // Ship models count from 1 and the logo's frames from 0. Row and racer index agree
            // here because the times rise with the index.
            EXPECT_EQ(race->tableCells[2][j].sprite->frame, race->racers[j]->model - 1) << j;
            expectRowTime(race, j, t + 10 * j);
        }
        expectRowTime(race, 5, 1);
        race->endRace();
        leaveRace();
        expectNothingHeld();
    }
}

TEST_F(FinishTest, CareerPaysOnceByPlaceAndShowsItsMessage) {
    GameManager& gm = gameManager;
    struct Case {
        int32_t place, race, ship;
        // First place earns the prize, second the entry fee plus the ship's rent, third half of
        // that sum, and the others nothing. With ship 1 that is 5000, 1300, 650 and 0; with ship 2
        // second place gives 1301.
        int32_t paid;
        bool line2, line3, line4;
        int32_t page;  // after leaving
    };
    // Prize 5000, entry fee 1000, rent 300 (ship 1) or 301 (ship 2).
    const Case cases[] = {
        {1, 1, 1, 5000, true, true, true, PAGE_RACES},
        {2, 1, 1, 1300, false, true, false, PAGE_RACES},
        {2, 3, 2, 1301, true, true, true, PAGE_RACES},
        {3, 5, 1, 650, true, true, true, PAGE_RACES},
        {3, 2, 1, 650, false, true, false, PAGE_RACES},
        {4, 1, 1, 0, false, true, false, PAGE_RACES},
        {5, 9, 1, 0, false, true, false, PAGE_RACES},
        {1, 24, 1, 5000, true, true, false, PAGE_CUP_WON},
        {2, 24, 1, 1300, true, true, true, PAGE_RACES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "place " << c.place << " race " << c.race << " ship " << c.ship);
        gm.gameKind = GAME_CAREER;
        gm.currentTrack = 1;
        gm.currentShip = 1;
        for (RaceCost& cost : gm.careerCosts) cost = {1000, 5000};
        // The costs are indexed from 0 and ships are numbered from 1, so ship 1 has the rent of
        // entry 0, which is 300. Different rents show whether the payout reads the right entry.
        for (int32_t s = 0; s < SHIP_COUNT; ++s) gm.shipCosts[s].rent = 300 + s;
        enterRace();
        startRace();
        ASSERT_EQ(race->racerCount, 5);
        // The race's number and ship as the payout reads them.
        gm.currentTrack = c.race;
        gm.currentShip = c.ship;
        const int32_t money = gm.activeCareer().money;
        std::vector<int32_t> times = {100, 200, 300, 400, 500};
        // The swap gives the player the time that belongs to the wanted place: for place 3 the
        // list becomes 300, 200, 100, 400, 500. For place 1 it changes nothing.
        std::swap(times[0], times[c.place - 1]);
        finishWith(times);
        // The money has already moved by call 149, one call before the message. The 200 calls
        // after it go well past the message and would show a second payment.
        finishCalls(149);
        EXPECT_EQ(gm.activeCareer().money, money + c.paid);
        EXPECT_EQ(race->careerAmount, c.paid);
        EXPECT_EQ(race->panelSprites[3], nullptr) << "the message waits 150 ticks";
        finishCalls(200);
        EXPECT_EQ(gm.activeCareer().money, money + c.paid) << "paid once";
        EXPECT_EQ(race->careerAmount, c.paid);
        EXPECT_EQ(race->panelSprites[2] != nullptr, c.line2);
        EXPECT_EQ(race->panelSprites[3] != nullptr, c.line3);
        EXPECT_EQ(race->panelSprites[4] != nullptr, c.line4);
        // The table faded away meanwhile.
        EXPECT_EQ(race->tableCells[3][0].digits, nullptr);
        // Leaving a career race sets both the current and the career track to the season plus one,
        // so season 2 gives 3 whatever race number was used for the payout.
        gm.activeCareer().season = 2;
        race->endRace();
        EXPECT_EQ(gm.page, c.page);
        EXPECT_EQ(gm.currentTrack, 3);
        EXPECT_EQ(gm.careerTrack, 3);
        gm.currentTrack = 1;
        leaveRace();
    }
}

TEST_F(FinishTest, OutsideCareerNoMoneyMoves) {
    GameManager& gm = gameManager;
    // Real costs are set so that a payout made by mistake would show in the money.
    for (RaceCost& cost : gm.careerCosts) cost = {1000, 5000};
    enterRace();
    startRace();
    const int32_t money = gm.activeCareer().money;
    finishWith({100, 200, 300, 400, 500});
    finishCalls(300);
    EXPECT_EQ(gm.activeCareer().money, money);
    EXPECT_EQ(race->careerAmount, 0);
    EXPECT_EQ(race->panelSprites[3], nullptr);
    // The message is also asked for directly, to show that showCareerResult checks the game kind
    // itself and doesn't rely on the finish sequence to hold it back.
    race->showCareerResult(1);
    EXPECT_EQ(race->careerAmount, 0);
    EXPECT_EQ(race->panelSprites[3], nullptr);
}

TEST_F(FinishTest, GhostIsSavedOnlyForAWinOrWhenNoRecordingExisted) {
    GameManager& gm = gameManager;
    // This puts the pilot's folder in place, so a ghost can be written there in the cases that
    // start without a recording.
    put("timetrial/Login_1/.keep", "");
    // A recorded run of ship 4 finishing in 400 ticks.
    Ship recorded;
    recorded.model = 4;
    recorded.allocGhost();
    recorded.recordingGhost = 1;
    for (int32_t i = 0; i < 5; ++i) {
        recorded.position = {0, UNIT, (10 + i) * UNIT};
        recorded.recordGhostSample();
    }
    recorded.ghostTime = 400;
    // The buffer is sized after the samples are recorded and filled before freeGhost drops them.
    // The copy in stored then serves as the recording and as the text to compare with.
    std::vector<uint8_t> bytes(static_cast<size_t>(recorded.ghostFileSize()));
    char pilotName[NAME_SIZE] = "Recorder";
    recorded.encodeGhost(bytes.data(), pilotName);
    recorded.freeGhost();
    const std::string stored(bytes.begin(), bytes.end());

    struct Case {
        bool recording;
        int32_t playerTime;
        bool written;
    };
    // The recorded ghost needs 400 ticks. A run of 300 beats it and replaces the file, a run of
    // 500 leaves it alone, and without a recording either run is saved.
    const Case cases[] = {{true, 300, true}, {true, 500, false}, {false, 500, true}, {false, 300, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.recording << " " << c.playerTime);
        // An earlier case may have left its own ghost here, which would make the next race start
        // with a recording.
        std::remove(ghostPath("race01.zrn").c_str());
        if (c.recording) put("timetrial/Login_1/race01.zrn", stored);
        gm.gameKind = GAME_TIME_TRIAL;
        gm.activeProfile = 0;
        enterRace();
        ASSERT_EQ(race->racerCount, 2);
        EXPECT_EQ(race->racers[1]->isGhost, c.recording ? 1 : 0);
        startRace();
        Ship* p = player();
        // The ships are put past their last lap and not flagged as finished, so the race has to
        // notice the finish itself. The result is expected straight after updateCamera.
        p->lap = race->lapCount + 1;
        p->raceTime = c.playerTime;
        Ship* other = race->racers[1];
        other->lap = race->lapCount + 1;
        other->raceTime = 400;  // a ghost takes its recorded time itself
        race->updateCamera(p);
        EXPECT_EQ(race->playerFirst, c.playerTime < 400 ? 1 : 0);
        race->endRace();
        const std::string now = readAll(ghostPath("race01.zrn"));
        if (c.written) {
            // A written file must hold something and differ from the old recording; a missing file
            // reads as empty and fails too.
            EXPECT_FALSE(now.empty() || now == stored);
        } else if (c.recording) {
            EXPECT_EQ(now, stored);
        }
        leaveRace();
    }
}

TEST_F(FinishTest, LeavingChoosesTheNextMenuPage) {
    GameManager& gm = gameManager;
    struct Case {
        int32_t kind, race, playerFirst, page;
    };
    // The cup page needs all three conditions: a career, race 24 and the player first. Each other
    // case breaks one of them.
    const Case cases[] = {
        {GAME_CAREER, 24, 1, PAGE_CUP_WON},
        {GAME_CAREER, 24, 0, PAGE_RACES},
        {GAME_CAREER, 23, 1, PAGE_RACES},
        {GAME_PRACTICE, 24, 1, PAGE_RACES},
        {GAME_TIME_TRIAL, 24, 1, PAGE_RACES},
    };
    enterRace();
    startRace();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << c.race << " " << c.playerFirst);
        gm.gameKind = c.kind;
        gm.currentTrack = c.race;
        // The 7 is a marker. A career race replaces it with season plus one, here 2, and the other
        // kinds must leave it and the current track alone.
        gm.careerTrack = 7;
        gm.activeCareer().season = 1;
        gm.page = PAGE_MAIN;
        race->playerFirst = c.playerFirst;
        race->endRace();
        EXPECT_EQ(gm.page, c.page);
        EXPECT_EQ(gm.currentTrack, c.kind == GAME_CAREER ? 2 : c.race);
        EXPECT_EQ(gm.careerTrack, c.kind == GAME_CAREER ? 2 : 7);
    }
    // The race is still open when the test ends and is closed in TearDown, so the kind and track
    // are put back to ordinary values first.
    gm.gameKind = GAME_PRACTICE;
    gm.currentTrack = 1;
}

TEST_F(FinishTest, LeavingSilencesTheEnginesAndGivesTheMusicItsVolumeBack) {
    startSound();
    GameManager& gm = gameManager;
    gm.musicVolume = 192;
    enterRace();
    startRace();
    ticks(3);
    ASSERT_EQ(race->racerCount, 5);
    // The loop includes racerCount itself, as the race uses one engine channel more than it has
    // racers: six for five.
    for (int32_t i = 0; i <= race->racerCount; ++i) {
        ASSERT_TRUE(plat::sound::detail::channel(RACE_ENGINE_CHANNEL + i).active) << i;
        // Each channel is made audible first, so the zero found after endRace must come from
        // leaving the race.
        gm.soundManager->setChannelVolume(RACE_ENGINE_CHANNEL + i, 77);
        ASSERT_GT(plat::sound::detail::channel(RACE_ENGINE_CHANNEL + i).volume, 0) << i;
    }
    // The playing volume now differs from the 192 in gm.musicVolume. The check after endRace
    // expects this 160, not the stored setting.
    gm.soundManager->setMusicVolume(160);
    race->endRace();
    for (int32_t i = 0; i <= race->racerCount; ++i)
        EXPECT_EQ(plat::sound::detail::channel(RACE_ENGINE_CHANNEL + i).volume, 0) << i;
    EXPECT_EQ(gm.soundManager->musicVolume(), 160);
    EXPECT_EQ(gm.page, PAGE_RACES);
}

TEST_F(FinishTest, PassingListNamesEachRacerOnceAndClearsAfterSixRows) {
    enterRace();
    startRace();
    ASSERT_EQ(race->racerCount, 5);
    for (int32_t a : {2, 0, 2, 4}) {
        // The caller counts the pass before adding it, and the name goes into the row one below
        // the count. The second pass of racer 2 uses up row 2 but leaves it empty, so racer 4
        // lands in row 3. Logos go by racer index instead.
        ++race->passingRows;
        race->addPassingRow(a);
    }
    EXPECT_NE(race->tableCells[1][0].sprite, nullptr);
    EXPECT_NE(race->tableCells[1][1].sprite, nullptr);
    EXPECT_EQ(race->tableCells[1][2].sprite, nullptr) << "racer 2 is listed already";
    EXPECT_NE(race->tableCells[1][3].sprite, nullptr);
    for (int32_t a : {0, 2, 4}) {
        EXPECT_EQ(race->racers[a]->inPassingList, 1) << a;
        ASSERT_NE(race->tableCells[2][a].sprite, nullptr) << "logo in the racer's row " << a;
        EXPECT_EQ(race->tableCells[2][a].sprite->frame, race->racers[a]->model - 1);
    }
    EXPECT_EQ(race->racers[1]->inPassingList, 0);
    // A sixth pass makes room: everything goes and counting starts again.
    race->passingRows = 6;
    // Racer 1, whose pass causes the clearing, isn't listed either: its flag is still 0 afterwards
    // and the count is back at 0.
    race->addPassingRow(1);
    EXPECT_EQ(race->passingRows, 0);
    for (int32_t row = 0; row < 5; ++row) {
        EXPECT_EQ(race->tableCells[1][row].sprite, nullptr) << row;
        EXPECT_EQ(race->tableCells[2][row].sprite, nullptr) << row;
        EXPECT_EQ(race->racers[row]->inPassingList, 0) << row;
    }
    // After the player's finish nothing is listed.
    player()->finished = 1;
    // The count goes from 0 to 1, so row 0 is where the name would appear if the player's finish
    // didn't stop it.
    ++race->passingRows;
    race->addPassingRow(3);
    EXPECT_EQ(race->tableCells[1][0].sprite, nullptr);
}

TEST_F(FinishTest, ResultRowsStayWhileRivalsStillPassCheckpoints) {
    enterRace();
    startRace();
    finishWith({300, 200, -1, -1, -1});
    finishCalls(30);
    for (int32_t row : {0, 1}) {
        ASSERT_NE(race->tableCells[1][row].sprite, nullptr) << row;
        ASSERT_NE(race->tableCells[2][row].sprite, nullptr) << row;
    }
    // The racers behind fly on over their checkpoints, past the six passes
    // that would clear the passing list.
    for (int32_t pass = 0; pass < 8; ++pass) {
        ++race->passingRows;
        // Racers 2, 3 and 4 pass in turn, eight times in all. The passing list and the result
        // table share the name and logo cells, so a clearing of the list would take the finished
        // rows with it.
        race->addPassingRow(2 + pass % 3);
        finishCalls(1);
    }
    for (int32_t row : {0, 1}) {
        EXPECT_NE(race->tableCells[1][row].sprite, nullptr) << "name of row " << row;
        EXPECT_NE(race->tableCells[2][row].sprite, nullptr) << "logo of row " << row;
    }
    race->endRace();
    leaveRace();
    expectNothingHeld();
}

TEST_F(FinishTest, TableTextsOfTheDemoDataFitTheirPlaces) {
    GameManager& gm = gameManager;
    gm.gameKind = GAME_CAREER;
    copyName(gm.raceInfo[0].name, sizeof gm.raceInfo[0].name, "Demo Ring");
    enterRace();
    ticks(1);
    // The career header's two lines end above the first row's stripe.
    const Sprite* header = race->panelSprites[0];
    ASSERT_NE(header, nullptr);
    ASSERT_NE(race->tableCells[0][0].sprite, nullptr);
    EXPECT_LE(header->bounds(0, 0).bottom, race->tableCells[0][0].sprite->bounds(0, 0).top);
    EXPECT_LE(header->bounds(0, 0).right, 230) << "inside the table";
    // Every driver's name and the new pilot's name end before the ship
    // logo, in the grid and result rows and in the passing list.
    const Sprite* logo = race->tableCells[2][0].sprite;
    ASSERT_NE(logo, nullptr);
    const int32_t tableLogoLeft = logo->bounds(0, 0).left;
    // The logo stands 43 further left in the passing list than in the table. These positions, like
    // the text starts 46 and 5 below, are written out here and must follow any change of the
    // layout.
    const int32_t passingLogoLeft = tableLogoLeft - (123 - 80);
    std::vector<std::string> names;
    for (const char* n : gm.driverNames)
        if (n[0]) names.push_back(n);
    EXPECT_GE(names.size(), 5u);
    names.push_back("<EMPTY1");
    for (const std::string& name : names) {
        char16_t wide[NAME_SIZE];
        narrowToWide(wide, name.c_str());
        // The text is drawn with the race's own table font, so the measured width is the one on
        // screen. The sprite belongs to the caller and is deleted in each round.
        Sprite* text = race->tableFont->renderText(wide, TEXT_NO_WRAP, 0, 0, TEXT_OUTLINE_NONE, TEXT_ALIGN_LEFT, -1, 0);
        ASSERT_NE(text, nullptr);
        EXPECT_LT(46 + text->frameWidth, tableLogoLeft) << name;
        EXPECT_LT(5 + text->frameWidth, passingLogoLeft) << name;
        delete text;
    }
    leaveRace();
}

TEST_F(FinishTest, DemoRaceDrivenToTheFinishIsRankedRecordedAndLeft) {
    GameManager& gm = gameManager;
    // A record far slower than the unset best time makes sure that the fastest finisher takes it,
    // even after a slow drive.
    gm.recordTime[0] = UNSET_BEST_TIME * 10;
    enterRace();
    startRace();
    // The player at the keys, following the tube.
    for (int32_t t = 0; t < 6000 && race->finishedCount < race->racerCount; ++t) pilotTick();
    // The drive ends when all have finished or after 6000 rounds, and the assertion below tells
    // the two apart. The keys are let go so that none stays held in the ticks that follow.
    keys.releaseAll();
    EXPECT_EQ(player()->isAi, 0);
    ASSERT_EQ(race->finishedCount, race->racerCount);
    // These ticks give the finish sequence time to build the rows and store the best time.
    ticks(60);
    int32_t fastest = 0;
    for (int32_t i = 0; i < race->racerCount; ++i)
        if (race->racers[i]->raceTime < race->racers[fastest]->raceTime) fastest = i;
    EXPECT_EQ(gm.recordTime[0], race->racers[fastest]->raceTime);
    EXPECT_EQ(race->firstTime, race->racers[fastest]->raceTime);
    // The best time starts unset and only improves, so a drive slower than the unset value leaves
    // it as it was.
    EXPECT_EQ(gm.activeCareer().bestTime[0],
              std::min(UNSET_BEST_TIME, player()->raceTime));
    EXPECT_EQ(race->playerFirst, player()->finishOrder == 0 ? 1 : 0);
    EXPECT_GT(race->standingsDone, 0);
    // Rows in finishing order, each with its racer's time.
    for (int32_t i = 0; i < race->racerCount; ++i) {
        const Ship* r = race->racers[i];
        // Here the finishing order isn't known beforehand, so each racer's row is found through
        // its finishOrder and not its index.
        expectRowTime(race, r->finishOrder, r->raceTime);
    }
    race->endRace();
    EXPECT_EQ(gm.page, PAGE_RACES);
    leaveRace();
    expectNothingHeld();
}

TEST_F(FinishTest, FinishSequenceCountsCallsAndGivesItsLastCueOnce) {
    GameManager& gm = gameManager;
    enterRace();
    startRace();
    ASSERT_EQ(race->cuePending, 1);
    finishWith({300, 200, 400, 250, 500});
    // A known starting tick makes finishTick predictable. It is set by the first call and must
    // stay at 700 through the later ones.
    gm.tickCounter = 700;
    race->runFinishSequence();
    EXPECT_EQ(race->standingsDone, 1);
    EXPECT_EQ(race->finishTick, 700);
    // Two calls in one tick (rivals still driven) count twice.
    race->runFinishSequence();
    EXPECT_EQ(race->resultTicks, 2);
    EXPECT_EQ(race->finishTick, 700);
    for (int32_t k = 0; k < 3; ++k) {
        finishCalls(1);
        EXPECT_GE(race->cueVariant, 0);
        // The player is third with 300, so the variant has to stay at 0 or 1.
        EXPECT_LT(race->cueVariant, 2) << "the player is not first";
    }
    // The last cue goes by ticks since the finish and not by calls. At tick 789 it is still
    // pending after six calls; the next call comes at tick 790, 90 after the finish, and clears
    // it.
    gm.tickCounter = 700 + 89;
    race->runFinishSequence();
    EXPECT_EQ(race->cuePending, 1);
    finishCalls(1);
    EXPECT_EQ(race->cuePending, 0);
    // Outside career no message comes, however long the table stays.
    finishCalls(200);
    EXPECT_EQ(race->prizeTick, 0);
    EXPECT_EQ(race->panelSprites[3], nullptr);
}

TEST_F(FinishTest, LeavingACareerRaceEarlyShowsTheMessagesEndState) {
    GameManager& gm = gameManager;
    gm.gameKind = GAME_CAREER;
    for (RaceCost& cost : gm.careerCosts) cost = {1000, 5000};
    enterRace();
    startRace();
    finishWith({100, 200, 300, 400, 500});
    // After 30 calls the table is complete, but the message, due at 150, is still far off. Leaving
    // now has to bring about the end state at once.
    finishCalls(30);
    ASSERT_NE(race->tableCells[3][0].digits, nullptr);
    EXPECT_EQ(race->panelSprites[3], nullptr);
    race->endRace();
    ASSERT_NE(race->panelSprites[3], nullptr);
    EXPECT_NE(race->panelSprites[2], nullptr);
    EXPECT_EQ(race->careerAmount, 5000);
    // The cells still exist but are fully transparent, unlike after the full sequence, where the
    // time digits are gone altogether. Columns 0 to 2 hold sprites and column 3 a digit strip,
    // hence the separate check.
    for (int32_t col : {0, 1, 2}) {
        ASSERT_NE(race->tableCells[col][0].sprite, nullptr) << col;
        EXPECT_EQ(race->tableCells[col][0].sprite->alpha, 0) << col;
    }
    EXPECT_EQ(race->tableCells[3][0].digits->alpha, 0);
    EXPECT_EQ(race->panelSprites[1], nullptr) << "the sponsor line is gone";
    EXPECT_EQ(gm.page, PAGE_RACES);
    leaveRace();
    expectNothingHeld();
}

}  // namespace
