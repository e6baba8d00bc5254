// The race tick: steering from the pilot's keys, the grid, the countdown
// and the start, racers driven round the demo ring until they finish,
// contacts between ships, places, and the fuel pickup rules.
#include <gtest/gtest.h>

#include "engine/frame/fade_object.h"
#include "engine/gfx2d/sprite.h"
#include "game/world/game_scene.h"
#include "tests/race/race_fixture.h"

using namespace racetest;

TEST_F(RaceTest, SteeringMaskComesFromHeldOrBoundKeys) {
    enterRace();
    struct Case {
        int32_t binding;       // of every direction: -1 default, else a bound key
        int32_t invert;
        uint32_t held;         // the frame's held keys
        int32_t bound;         // the bound-key mask
        int32_t expected;
    };
    const uint32_t L = 1u << KEY_LEFT, R = 1u << KEY_RIGHT, U = 1u << KEY_UP, D = 1u << KEY_DOWN;
    const Case cases[] = {
        {-1, 0, L, 0, 1},
        {-1, 0, R | U, 0, 2 | 4},
        {-1, 0, D | (1u << KEY_SPACE), 0, 8},
        {-1, 1, U, 0, 8},
        {-1, 1, D, 0, 4},
        {-1, 0, 0, 0xF, 0},      // bound keys count only for bound directions
        {20, 0, L | R, 0, 0},    // and held keys only for default ones
        {20, 0, 0, 1 | 8, 1 | 8},
        {20, 1, 0, 0x3F, 1 | 2 | 4 | 8},
    };
    for (const Case& c : cases) {
        for (int32_t& k : gameManager.activeCareer().keys) k = c.binding;
        gameManager.invertKeysA = c.invert;
        race->heldKeys = c.held;
        race->boundKeyMask = c.bound;
        race->steerTicks = 0;
        // While racing, so the grid does not clear the mask.
        race->onGrid = 0;
        race->update();
        EXPECT_EQ(race->steerMask, c.expected) << c.binding << " " << c.invert << " " << c.held << " " << c.bound;
        EXPECT_EQ(race->boundKeyMask, c.bound & 0xF);
        EXPECT_EQ(race->steerTicks, c.expected ? 1 : 0);
    }
}

TEST_F(RaceTest, GridHoldsTheRacersUntilTheCountdownEnds) {
    enterRace();
    // Before the first grid tick no input counts.
    race->startCountdown();
    EXPECT_EQ(race->countdownStart, 0);
    EXPECT_EQ(race->inputEnabled, 0);

    const Vec3L start = player()->position;
    ticks(20);
    EXPECT_EQ(race->inputEnabled, 1);
    EXPECT_EQ(race->steerMask, 0);
    EXPECT_EQ(player()->position.z, start.z);
    EXPECT_EQ(race->raceState(), RACE_GRID);
    EXPECT_EQ(gameManager.tickCounter, 20);

    const float rivalAcceleration = race->racers[1]->acceleration;
    gameManager.activeCareer().difficulty = 2.0f;
    race->startCountdown();
    race->startCountdown();  // a second press changes nothing
    EXPECT_EQ(race->countdownStart, 20);
    EXPECT_FLOAT_EQ(race->racers[1]->acceleration, rivalAcceleration * 2.0f);
    EXPECT_FLOAT_EQ(player()->acceleration, race->cockpitShip->acceleration);
    ASSERT_NE(race->countdownSprite, nullptr);
    EXPECT_EQ(race->countdownSprite->frame, 0);
    EXPECT_EQ(race->raceState(), RACE_COUNTDOWN);

    ticks(31);
    EXPECT_EQ(race->countdownSprite->frame, 0);
    ticks(1);
    EXPECT_EQ(race->countdownSprite->frame, 1);
    ticks(31);
    EXPECT_EQ(race->onGrid, 1);
    EXPECT_EQ(player()->position.z, start.z);
    ticks(1);  // 64 ticks after the countdown began
    EXPECT_EQ(race->onGrid, 0);
    EXPECT_EQ(race->started, 1);
    EXPECT_EQ(race->countdownSprite, nullptr);
    EXPECT_EQ(race->countdownStart, 0);
    EXPECT_EQ(gameManager.tickCounter, 0);
    EXPECT_EQ(player()->raceTime, 0);  // the clock shows 0 at the start tick
    EXPECT_EQ(player()->isAi, 0);
    EXPECT_EQ(player()->throttle, 1);
    EXPECT_EQ(player()->recordingGhost, 1);
    EXPECT_EQ(race->raceState(), RACE_RUNNING);

    ticks(10);
    EXPECT_EQ(gameManager.tickCounter, 10);
    EXPECT_EQ(player()->raceTime, 10);
    EXPECT_GT(player()->position.z, start.z);  // under way
    // Once racing, input cannot start a second countdown.
    race->startCountdown();
    EXPECT_EQ(race->countdownStart, 0);
}

TEST_F(RaceTest, PausedAndOptionsFreezeTheRace) {
    enterRace();
    startRace();
    ticks(5);
    for (int32_t which = 0; which < 2; ++which) {
        (which ? race->optionsOpen : race->paused) = 1;
        const Vec3L p = player()->position;
        const int32_t t = gameManager.tickCounter;
        ticks(10);
        EXPECT_EQ(player()->position.z, p.z);
        EXPECT_EQ(gameManager.tickCounter, t);
        EXPECT_EQ(race->raceState(), which ? RACE_OPTIONS : RACE_PAUSED);
        (which ? race->optionsOpen : race->paused) = 0;
    }
}

TEST_F(RaceTest, RacersLapTheDemoRingAndFinish) {
    enterRace();
    startRace();
    // The player at the keys, following the tube.
    int32_t lastSegment[MAX_RACERS] = {};
    int32_t advanced[MAX_RACERS] = {};
    int32_t lapSeen = 1;
    int32_t t = 0;
    for (; t < 6000 && race->finishedCount < race->racerCount; ++t) {
        pilotTick();
        for (int32_t i = 0; i < race->racerCount; ++i) {
            const TubeSegment* s = race->racers[i]->segment;
            ASSERT_NE(s, nullptr);
            if (s->index != lastSegment[i]) ++advanced[i];
            lastSegment[i] = s->index;
        }
        if (player()->lap > lapSeen) {
            EXPECT_EQ(player()->lap, lapSeen + 1) << "one lap at a time";
            EXPECT_EQ(player()->lapTick, gameManager.tickCounter);
            lapSeen = player()->lap;
        }
    }
    keys.releaseAll();
    ASSERT_EQ(race->finishedCount, race->racerCount) << "after " << t << " ticks";
    EXPECT_EQ(player()->isAi, 0);
    EXPECT_GT(keys.presses(), 0);
    EXPECT_EQ(lapSeen, race->lapCount + 1);
    for (int32_t i = 0; i < race->racerCount; ++i) {
        const Ship* s = race->racers[i];
        EXPECT_EQ(s->finished, 1) << i;
        EXPECT_EQ(s->lap, race->lapCount + 1) << i;
        // Every piece of three laps passed.
        EXPECT_GE(advanced[i], race->segmentCount * race->lapCount) << i;
        // The clock stopped at the finish.
        EXPECT_GT(s->raceTime, 0) << i;
        EXPECT_LT(s->raceTime, t) << i;
    }
    EXPECT_EQ(race->raceState(), RACE_FINISHED);
    // Places froze with the player's finish.
    int32_t places = 0;
    for (int32_t i = 0; i < race->racerCount; ++i) places |= 1 << race->racers[i]->racePosition;
    EXPECT_EQ(places, 0x3E);
    const int32_t before = player()->racePosition;
    const int32_t phase = race->wobblePhase;
    ticks(50);
    EXPECT_EQ(player()->racePosition, before);
    // After the finish the chase view orbits the ship slowly.
    EXPECT_EQ(race->cockpitView, 0);
    EXPECT_NE(race->wobblePhase, phase);
    EXPECT_EQ((race->wobblePhase - phase) % 4, 0);
    leaveRace();
    expectNothingHeld();
}

TEST_F(RaceTest, ShipsInContactArePushedApartOnExchangedSides) {
    enterRace();
    struct Case {
        double gap;
        bool pushed;
    };
    for (const Case c : {Case{0.2, true}, Case{0.0, true}, Case{0.45, true}, Case{0.5, false}, Case{2.0, false}}) {
        for (int32_t i = 0; i < race->racerCount; ++i) race->racers[i]->position = {static_cast<int64_t>(i) * 100 * UNIT, 0, 0};
        Ship* a = race->racers[0];
        Ship* b = race->racers[1];
        a->position = {static_cast<int64_t>(c.gap * UNIT), UNIT, 10 * UNIT};
        b->position = {0, UNIT, 10 * UNIT};
        const int32_t j = race->collideShips(0);
        SCOPED_TRACE(c.gap);
        if (!c.pushed) {
            EXPECT_EQ(j, -1);
            EXPECT_EQ(a->position.x, static_cast<int64_t>(c.gap * UNIT));
            EXPECT_EQ(b->position.x, 0);
            continue;
        }
        EXPECT_EQ(j, 1);
        const double after = static_cast<double>(a->position.x - b->position.x) / UNIT;
        if (c.gap > 0) {
            EXPECT_NEAR(after, -(1.0 - 2 * c.gap), 0.001);  // sides exchanged
        } else {
            EXPECT_EQ(after, 0.0);  // no direction to push along
        }
        EXPECT_EQ(a->position.y, UNIT);
        EXPECT_EQ(a->position.z, 10 * UNIT);
    }
}

TEST_F(RaceTest, PlacesFollowFinishLapPieceAndHeading) {
    enterRace();
    ASSERT_EQ(race->racerCount, 5);
    TubeSegment* first = race->firstSegment;
    ASSERT_NE(first->next, nullptr);
    for (int32_t i = 0; i < 5; ++i) {
        Ship* s = race->racers[i];
        s->lap = 1;
        s->segment = first;
        s->finished = 0;
        s->forwardVector = {0, 0, 0x10000};
        s->position = {0, UNIT, 10 * UNIT};
    }
    race->racers[2]->lap = 2;                       // a lap ahead
    race->racers[4]->segment = first->next;         // a piece ahead
    race->racers[1]->position.z += UNIT / 2;        // half a unit ahead on the same piece
    race->racers[3]->position.z -= UNIT;            // behind
    race->rankRacers();
    EXPECT_EQ(race->racers[2]->racePosition, 1);
    EXPECT_EQ(race->racers[4]->racePosition, 2);
    EXPECT_EQ(race->racers[1]->racePosition, 3);
    EXPECT_EQ(race->racers[3]->racePosition, 5);
    EXPECT_EQ(race->leader, race->racers[2]);

    // Finishers rank by time ahead of everyone still racing.
    for (int32_t i : {1, 3}) {
        race->racers[i]->finished = 1;
        race->racers[i]->lap = race->lapCount + 1;
    }
    race->racers[3]->raceTime = 900;
    race->racers[1]->raceTime = 800;
    race->rankRacers();
    EXPECT_EQ(race->racers[1]->racePosition, 1);
    EXPECT_EQ(race->racers[3]->racePosition, 2);
    EXPECT_EQ(race->racers[2]->racePosition, 3);
    EXPECT_EQ(race->racers[3]->lastRacePosition, 5);
}

TEST_F(RaceTest, FuelPickupAddsOneBoostAtMostEveryThirtyTwoTicks) {
    enterRace();
    TubeSegment* pickupSegment = nullptr;
    for (int32_t i = 0; i < race->segmentCount && !pickupSegment; ++i)
        if (race->segments[i]->itemType == ITEM_FUEL) pickupSegment = race->segments[i];
    ASSERT_NE(pickupSegment, nullptr) << "the demo ring carries a fuel pickup";
    GameObject* pickup = pickupSegment->item;
    ASSERT_NE(pickup, nullptr);
    Ship* ship = player();
    ship->segment = pickupSegment;
    struct Case {
        int32_t fuel, hold, lastTaken, tick;
        bool adds;
    };
    const Case cases[] = {
        {0, 0, 0, 100, true},
        {6, 0, 0, 100, true},
        {7, 0, 0, 100, false},   // a full store takes nothing
        {0, 5, 0, 100, false},   // the pickup is still gone
        {0, 0, 80, 112, false},  // taken again within 32 ticks
        {0, 0, 80, 113, true},
    };
    for (const Case& c : cases) {
        ship->fuel = c.fuel;
        pickup->holdTicks = c.hold;
        pickupSegment->pickupTakenTick = c.lastTaken;
        ship->hit = HIT_FUEL;
        race->playerHit(ship, c.tick);
        EXPECT_EQ(ship->fuel, c.fuel + (c.adds ? 1 : 0)) << c.fuel << " " << c.hold << " " << c.tick;
        EXPECT_EQ(pickup->holdTicks, c.adds ? 100 : c.hold);
        EXPECT_EQ(pickupSegment->pickupTakenTick, c.adds ? c.tick : c.lastTaken);
    }
}

TEST_F(RaceTest, HitsOnThePlayerCountWallsAndLatchTheBarSound) {
    enterRace();
    Ship* ship = player();
    ship->hit = HIT_WALL;
    race->playerHit(ship, 40);
    EXPECT_EQ(ship->wallHits, 1);
    EXPECT_EQ(race->lastHitTick, 40);
    ship->hit = HIT_SPEED_BAR;
    race->playerHit(ship, 50);
    EXPECT_EQ(race->barSoundLatch, 1);
    EXPECT_EQ(race->lastHitTick, 40);  // a speed bar is no hit
    ship->hit = HIT_SLUG_BAR;
    race->playerHit(ship, 60);
    EXPECT_EQ(race->lastHitTick, 60);
    EXPECT_EQ(ship->wallHits, 1);
}

TEST_F(RaceTest, CoarseLengthIsCloseForLongVectorsAndExactForShortOnes) {
    struct Case {
        Vec3L v;
        double length;
        double tolerance;
    };
    const Case cases[] = {
        {{3 * UNIT, 4 * UNIT, 0}, 5.0, 0.0001},
        {{100 * UNIT, 0, 0}, 100.0, 1.0},
        {{-60 * UNIT, 80 * UNIT, 0}, 100.0, 1.0},
        {{0, 0, 0}, 0.0, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(static_cast<double>(coarseLength(c.v)) / UNIT, c.length, c.tolerance) << c.length;
}

TEST_F(RaceTest, ARaceWithoutATrackRunsWithoutMoving) {
    gameManager.currentTrack = 20;  // no race file
    enterRace();
    EXPECT_EQ(race->segmentCount, 0);
    ASSERT_EQ(race->racerCount, 5);
    startRace();
    ticks(50);
    for (int32_t i = 0; i < race->racerCount; ++i) EXPECT_EQ(race->racers[i]->segment, nullptr);
    leaveRace();
    expectNothingHeld();
}

TEST_F(RaceTest, HeldArrowKeysSteerThePlayerThatWay) {
    // The same race twice, the first with the left key held through the
    // frame's key handling, the second with the right one.
    double x[2] = {};
    const int32_t keys[2] = {KEY_LEFT, KEY_RIGHT};
    for (int32_t run = 0; run < 2; ++run) {
        plat::seedRandom(99);
        enterRace();
        startRace();
        race->setKeyHeld(INPUT_KEY_DOWN, keys[run]);
        ticks(12);
        EXPECT_EQ(race->steerMask, run == 0 ? 1 : 2);
        EXPECT_EQ(race->steerTicks, 12);
        race->setKeyHeld(INPUT_KEY_UP, keys[run]);
        ticks(1);
        EXPECT_EQ(race->steerMask, 0);
        EXPECT_EQ(race->steerTicks, 0);
        x[run] = static_cast<double>(player()->position.x) / UNIT;
        leaveRace();
    }
    // Yaw grows toward +x: left leads to smaller x than right.
    EXPECT_LT(x[0], -0.01);
    EXPECT_GT(x[1], 0.01);
}

TEST_F(RaceTest, BarsOnTheTrackChangeTheSpeedAtEveryTickOfContact) {
    struct Case {
        char bar;
        int32_t hit;
        double factor;  // on the speed the driving step left
        uint16_t flash;
    };
    const Case cases[] = {{'z', HIT_SPEED_BAR, 1.25, 0x001F}, {'x', HIT_SLUG_BAR, 0.8, 0xF800}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bar);
        // A closed rectangle of pieces with the bar across the second one,
        // just ahead of the grid.
        const std::string layout = std::string("0000s3s3") + c.bar + "1s3g0g1s1s1s1g2g3";
        put("race/race01.txt", quoted({"Bar Test", "0", "0", "1", "1", "1", "1", "1", "0", "1", "0", "1", "1", layout,
                                       "0", "0", "0"}));
        enterRace();
        startRace();
        int32_t contacts = 0, latchedTicks = 0;
        float before = player()->speed;
        for (int32_t t = 0; t < 200; ++t) {
            race->update();
            if (player()->hit == c.hit) {
                ++contacts;
                if (before > 1.0f) {
                    // The driving step itself changes the speed by less
                    // than a unit a tick.
                    EXPECT_GE(player()->speed, (before - 1.0) * c.factor) << "tick " << t;
                    EXPECT_LE(player()->speed, (before + 1.0) * c.factor) << "tick " << t;
                }
                EXPECT_EQ(race->flashOverlay->colour, c.flash);
                EXPECT_EQ(race->barSoundLatch, 1);
                if (c.hit == HIT_SLUG_BAR) {
                    EXPECT_EQ(race->lastHitTick, gameManager.tickCounter);
                }
            }
            latchedTicks += race->barSoundLatch;
            before = player()->speed;
        }
        EXPECT_GT(contacts, 0);
        // The latch lasts for the contact and ends with it.
        EXPECT_GE(latchedTicks, contacts);
        EXPECT_EQ(race->barSoundLatch, 0);
        leaveRace();
    }
}
