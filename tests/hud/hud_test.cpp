// The race HUD: digit strips, the clock, the place digit and progress bar,
// the speed slider and boost gauge, the turn arrow, the track message, the
// bottom layout switch and the flash fade.
#include "engine/render3d/renderer.h"
#include "engine/render3d/scene_view.h"
#include "tests/hud/hud_fixture.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using htest::HudTest;
namespace snd = plat::sound;

// Digits are numbered from the right: digits[0] holds the units and sits furthest right, each next
// one a digit's width plus 3 pixels to its left. The leftmost digit, digits[3], lands on the
// strip's own x of 50. The shown helper reads from the highest index down for the same reason.
TEST_F(HudTest, DigitStripLaysDigitsOutFromTheLeftAndShowsTheLastDigits) {
    buildRace(1);
    SpriteView* view = race->hudView;
    const int32_t before = view->spriteCount();
    DigitStrip strip(u"ui\\num.spr", 4, 50, 60, 3000, view);
    EXPECT_EQ(view->spriteCount(), before + 4);
    const int32_t w = strip.digits[0]->frameWidth;
    ASSERT_GT(w, 0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(strip.digits[i]->x, 50 + (4 - i - 1) * (w + 3)) << i;
        EXPECT_EQ(strip.digits[i]->y, 60);
        EXPECT_EQ(strip.digits[i]->z, 3000u);
        EXPECT_EQ(strip.digits[i]->frame, 0);
    }
    struct Case {
        int32_t value;
        int32_t shows;
    };
    // The strip keeps the raw value but shows the last four digits of its magnitude, so 98765
    // gives 8765 and -42 gives 42. Running 7 after nothing and 10 after 98765 also checks that
    // leading digits go back to frame 0 instead of keeping an old figure.
    for (const Case& c : std::vector<Case>{{7, 7}, {1234, 1234}, {98765, 8765}, {10, 10}, {0, 0}, {-42, 42}}) {
        strip.setValue(c.value);
        EXPECT_EQ(strip.value, c.value);
        EXPECT_EQ(shown(&strip), c.shows) << c.value;
    }
    strip.setAlpha(10);
    for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(strip.digits[i]->alpha, 10);
    EXPECT_EQ(strip.alpha, 10);
    // Removing the sprites must take the same four out of the shared view and null the strip's
    // pointers, so that nothing reaches a sprite through the strip afterwards.
    strip.removeSprites();
    EXPECT_EQ(view->spriteCount(), before);
    for (Sprite* s : strip.digits) EXPECT_EQ(s, nullptr);
}

// Top sprites share one position in both layouts, while the bottom ones move with the view: the
// panel starts at 225 under the small view and at 285 under the large one. The positions are those
// left by buildHud, before updateHud has moved anything, which is why the slider is not yet at its
// resting x of 105.
TEST_F(HudTest, SetUpPlacesTheTopSpritesAndBothLayoutsBottomSprites) {
    struct Layout {
        int32_t small;
        int32_t panelY, gaugeX, gaugeY, sliderX, coverY, buttonY;
    };
    for (const Layout& l : {Layout{1, 225, 11, 230, 80, 230, 260}, Layout{0, 285, 0, 290, 120, 290, 298}}) {
        buildRace(l.small);
        RaceScreen& r = *race;
        EXPECT_EQ(r.topPanel->y, 0);
        EXPECT_TRUE(r.topPanel->flags & TRANS_COLOR);
        EXPECT_EQ(r.bottomPanel->y, l.panelY);
        EXPECT_TRUE(r.bottomPanel->flags & TRANS_COLOR);
        EXPECT_EQ(r.boostGauge->x, l.gaugeX);
        EXPECT_EQ(r.boostGauge->y, l.gaugeY);
        EXPECT_EQ(r.speedSlider->x, l.sliderX);
        EXPECT_EQ(r.speedCover->y, l.coverY);
        EXPECT_EQ(r.boostButton->y, l.buttonY);
        EXPECT_EQ(r.freezeButton->x, 180);
        EXPECT_EQ(r.timeLabel->x, 25);
        EXPECT_EQ(r.posLabel->x, 170);
        // The screen is 240 wide, so x 500 parks the arrow out of sight until updateTurnArrow
        // places it.
        EXPECT_EQ(r.arrowSprite->x, 500);
        // Frames 0 to 9 of a digit sprite are the figures, so the colon and the dot are one-digit
        // strips set to the two frames after them.
        EXPECT_EQ(r.colonDigit->digits[0]->frame, 10);
        EXPECT_EQ(r.dotDigit->digits[0]->frame, 11);
        EXPECT_EQ(r.minutesDigits->digits[1]->x, 75);
        EXPECT_EQ(r.hundredthsDigits->digits[1]->x, 135);
        EXPECT_EQ(r.positionDigit->digits[0]->x, 210);
        // buildRace overwrites the race pointer without freeing what it held, so a test that
        // builds twice has to drop the first race itself.
        dropRace();
    }
}

// Race time counts 32 ticks a second. Hundredths are the ticks left over in the second, times 100,
// divided by 32 and cut down: 2000 ticks are 62 seconds and 16 ticks, so 1:02 and 1600 / 32 = 50.
// Minutes are taken modulo 60.
TEST_F(HudTest, ClockShowsMinutesSecondsAndHundredthsOfRaceTicks) {
    buildRace(1);
    Ship* p = addRacer();
    race->started = 1;
    struct Case {
        int32_t ticks, minutes, seconds, hundredths;
    };
    const std::vector<Case> cases = {
        {0, 0, 0, 0},
        {1, 0, 0, 3},         // 100 / 32 = 3
        {31, 0, 0, 96},       // 3100 / 32
        {32, 0, 1, 0},
        {1919, 0, 59, 96},
        {1920, 1, 0, 0},
        {2000, 1, 2, 50},     // 200000 / 32 = 6250
        {115199, 59, 59, 96},
        {115200, 0, 0, 0},    // an hour wraps the minutes
        {115200 + 1920 * 3 + 32 * 7 + 16, 3, 7, 50},
        {30000017, 25, 0, 53}, // t x 100 past 32 bits
    };
    // The clock is worked out afresh from raceTime on each update, so the cases can jump about
    // freely. In the last one, 30000017 x 100 is 3000001700, more than a signed 32-bit number
    // holds; the ticks are 937500 seconds and 17 over, which gives 15625 minutes, shown as 25, and
    // 1700 / 32 = 53.
    for (const Case& c : cases) {
        p->raceTime = c.ticks;
        race->updateHud();
        EXPECT_EQ(shown(race->minutesDigits), c.minutes) << c.ticks;
        EXPECT_EQ(shown(race->secondsDigits), c.seconds) << c.ticks;
        EXPECT_EQ(shown(race->hundredthsDigits), c.hundredths) << c.ticks;
    }
}

// The started flag is left unset here, so the 2000 ticks on the racer, which would read 1:02.50,
// must not reach the digits.
TEST_F(HudTest, ClockStandsStillBeforeTheStart) {
    buildRace(1);
    Ship* p = addRacer();
    p->raceTime = 2000;
    race->updateHud();
    EXPECT_EQ(shown(race->minutesDigits), 0);
    EXPECT_EQ(shown(race->secondsDigits), 0);
    EXPECT_EQ(shown(race->hundredthsDigits), 0);
}

// Speed and boost speed are added before scaling by the top speed of 100 that addRacer gives. With
// 100 and 50, k is -67.5, cut to -67, and -67 / 4 is -16, so x is 105 + 64 = 169. The x range is
// the same in both layouts; the slider's y alone differs.
TEST_F(HudTest, SpeedSliderMovesInStepsOfFourAndTheGaugeShowsTheFuel) {
    for (int32_t small : {1, 0}) {
        buildRace(small);
        Ship* p = addRacer();
        struct Case {
            float speed, boost;
            int32_t x;
        };
        // k = (speed / 100) x -45, x = 105 - (k / 4) x 4 with k / 4 toward 0.
        for (const Case& c : std::vector<Case>{{0, 0, 105},
                                                {10, 0, 109},   // k -4
                                                {100, 0, 149},  // k -45 -> -11
                                                {100, 50, 169}, // k -67 -> -16
                                                {-20, 0, 97}}) {  // k 9
            p->speed = c.speed;
            p->boostSpeed = c.boost;
            race->updateHud();
            EXPECT_EQ(race->speedSlider->x, c.x) << c.speed << " " << c.boost;
        }
        EXPECT_EQ(race->speedSlider->y, small ? 232 : 292);
        // The fuel count is used directly as the gauge's frame number, with no scaling.
        for (int32_t fuel : {0, 3, 7}) {
            p->fuel = fuel;
            race->updateHud();
            EXPECT_EQ(race->boostGauge->frame, fuel);
        }
        dropRace();
    }
}

// The bar maps the whole race onto the 240 pixel screen width. Checkpoint marks take the first
// slots of progressMarks and lap marks start at MAX_CHECKPOINTS, so a slot without a checkpoint,
// such as 2 here, stays null.
TEST_F(HudTest, ProgressBarPlacesMarksAndSpotsAlongTheLaps) {
    buildRace(1);
    // Three laps of 120 units with checkpoints at 30 and 90 of each.
    race->lapsTabled = 3;
    // Lap distances are running totals from the start, not lengths of single laps; the last entry
    // is the length of the race that the scale divides by.
    race->lapDistances[0] = 120;
    race->lapDistances[1] = 240;
    race->lapDistances[2] = 360;
    race->checkpointCount = 2;
    race->checkpointDistances[0] = 30;
    race->checkpointDistances[1] = 90;
    TubeSegment seg;
    seg.length = 20;
    seg.distance = 60;  // the piece runs from 40 to 60
    Ship* racer[3];
    // The racers share one piece, so differences between their spots come from lap and progress
    // alone. They are added before the bar is built, as is the lap table.
    for (Ship*& s : racer) {
        s = addRacer();
        s->segment = &seg;
    }
    race->buildProgressBar();
    // b = 240 / 360 pixels a unit.
    EXPECT_EQ(race->progressMarks[MAX_CHECKPOINTS + 0]->x, 79);   // 120 b - 1
    EXPECT_EQ(race->progressMarks[MAX_CHECKPOINTS + 2]->x, 239);
    EXPECT_EQ(race->progressMarks[0]->x, 19);                     // 30 b - 1
    EXPECT_EQ(race->progressMarks[1]->x, 59);
    EXPECT_EQ(race->progressMarks[2], nullptr);
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(race->progressSpots[i]->y, 32 + 2 * i);
        EXPECT_EQ(race->progressSpots[i]->z, 4005u);
    }
    racer[0]->lap = 1;
    racer[0]->progress = 0.5f;
    racer[1]->lap = 2;
    racer[1]->progress = 0.0f;
    racer[2]->lap = 3;
    racer[2]->progress = 1.0f;
    race->updateHudStatus();
    // (lap - 1) x 80 + 40 x b + 20 x progress x b, truncated per term.
    EXPECT_EQ(race->progressSpots[0]->x, 26 + 6);   // 26.67 -> 26, + 6.67 -> 32
    EXPECT_EQ(race->progressSpots[1]->x, 106);      // 80 + 26
    EXPECT_EQ(race->progressSpots[2]->x, 199);      // 160 + 26 + 13.3
    // Past the last lap it stops at the right end; a finished racer stays.
    racer[2]->lap = 5;
    // Lap 3 would move this racer's spot to 160 + 26 = 186, so finding it still at 106 shows that
    // a finished racer is skipped.
    racer[1]->finished = 1;
    racer[1]->lap = 3;
    race->updateHudStatus();
    // Lap 5 works out at 320 + 26 + 13 = 359, well off the screen, and is held at 238.
    EXPECT_EQ(race->progressSpots[2]->x, 238);
    EXPECT_EQ(race->progressSpots[1]->x, 106);
    // Before its first lap a racer stays at the left end.
    racer[0]->lap = 0;
    race->updateHudStatus();
    EXPECT_EQ(race->progressSpots[0]->x, 0);
}

// Without a lap table there is no race length to scale by. The racer is on lap 2 and partway along
// the track, so a spot at 0 comes from the missing table and not from its position.
TEST_F(HudTest, ProgressBarWithoutALapTableKeepsSpotsAtTheLeft) {
    buildRace(1);
    TubeSegment seg;
    seg.length = 20;
    seg.distance = 60;
    Ship* p = addRacer();
    p->segment = &seg;
    p->lap = 2;
    race->buildProgressBar();
    race->updateHudStatus();
    EXPECT_EQ(race->progressSpots[0]->x, 0);
    EXPECT_EQ(race->progressMarks[MAX_CHECKPOINTS], nullptr);
}

// The first racer added stands for the player, and updateHudStatus copies its place into the
// digit.
TEST_F(HudTest, PlaceDigitFollowsThePlayersPlace) {
    buildRace(1);
    Ship* p = addRacer();
    for (int32_t place : {5, 3, 1}) {
        p->racePosition = place;
        race->updateHudStatus();
        EXPECT_EQ(shown(race->positionDigit), place);
    }
}

// Each updateHudStatus call advances blinkCounter by one. From the checked values, counters 8 to
// 15 are bright at alpha 32 and 16 to 23 dim at 10, so a full blink lasts sixteen calls. The two
// strips must change on the same call.
TEST_F(HudTest, GridTimesBlinkEverySixteenTicks) {
    buildRace(1);
    addRacer();
    DigitStrip* minutes = new DigitStrip(u"ui\\num.spr", 2, 140, 60, 400, race->hudView);
    DigitStrip* seconds = new DigitStrip(u"ui\\num.spr", 2, 160, 60, 400, race->hudView);
    race->tableCells[3][2].digits = minutes;
    race->tableCells[5][4].digits = seconds;
    race->blinkCounter = 0;
    std::vector<int32_t> alphas;
    // The loop starts at 1 because the counter goes up before the alpha is chosen, so alphas[i]
    // belongs to counter i + 1.
    for (int32_t tick = 1; tick <= 24; ++tick) {
        race->updateHudStatus();
        alphas.push_back(minutes->alpha);
        EXPECT_EQ(seconds->alpha, minutes->alpha);
    }
    EXPECT_EQ(alphas[7], 32);   // counter 8
    EXPECT_EQ(alphas[15], 10);  // counter 16
    EXPECT_EQ(alphas[22], 10);
    EXPECT_EQ(alphas[23], 32);  // counter 24
    EXPECT_EQ(race->blinkCounter, 24);
    // The table is freed with the HUD.
}

// The logo appears only when both conditions hold: a career game and track number 24. The other
// two cases break one condition each.
TEST_F(HudTest, CupRaceOfACareerShowsTheBroadcastLogo) {
    struct Case {
        int32_t kind, race;
        bool logo;
    };
    for (const Case& c : {Case{GAME_CAREER, 24, true}, Case{GAME_PRACTICE, 24, false}, Case{GAME_CAREER, 23, false}}) {
        // Game kind and track are set before buildRace, since the logo is added while the HUD is
        // being built.
        gameManager.gameKind = c.kind;
        gameManager.currentTrack = c.race;
        buildRace(1);
        bool found = false;
        for (int32_t i = 0; i < race->hudView->spriteCount(); ++i) {
            const Sprite* s = race->hudView->spriteAt(i);
            // The logo is looked for among the view's sprites by its position and depth.
            if (s->x == 215 && s->y == 65 && s->z == 6000) {
                found = true;
                EXPECT_EQ(s->alpha, 28);
            }
        }
        EXPECT_EQ(found, c.logo) << c.kind << " " << c.race;
        dropRace();
    }
}

// The winning time blinks when the player has finished first (finishOrder counts from 0), has a
// record place, and no message sprite fills panel slot 3. The first case meets all three and each
// other case breaks exactly one.
TEST_F(HudTest, WinnersRecordTimeBlinksAfterTheFinish) {
    buildRace(1);
    Ship* p = addRacer();
    p->finished = 1;
    DigitStrip* winner = new DigitStrip(u"ui\\num.spr", 2, 140, 60, 400, race->hudView);
    DigitStrip* second = new DigitStrip(u"ui\\num.spr", 2, 140, 80, 400, race->hudView);
    race->tableCells[7][0].digits = winner;
    race->tableCells[7][1].digits = second;
    struct Case {
        int32_t recordPlace, finishOrder;
        bool careerMessage;
        bool blinks;
    };
    for (const Case& c : std::vector<Case>{{1, 0, false, true}, {0, 0, false, false}, {1, 1, false, false},
                                            {1, 0, true, false}}) {
        race->recordPlace = c.recordPlace;
        p->finishOrder = c.finishOrder;
        Sprite message;
        race->panelSprites[3] = c.careerMessage ? &message : nullptr;
        winner->setAlpha(32);
        // Starting at 15 puts the next call on counter 16, the first dim one, and eight more calls
        // reach 24, the first bright one again.
        race->blinkCounter = 15;
        race->updateHudStatus();  // counter 16: dim
        EXPECT_EQ(winner->alpha, c.blinks ? 10 : 32) << c.recordPlace << c.finishOrder << c.careerMessage;
        EXPECT_EQ(second->alpha, 32) << "only the winner's row";
        for (int32_t i = 0; i < 8; ++i) race->updateHudStatus();  // counter 24: bright
        EXPECT_EQ(winner->alpha, 32);
        // The message sprite lives on the stack for one case, so the slot is cleared before it
        // goes out of scope; otherwise the HUD would be left holding a pointer to it.
        race->panelSprites[3] = nullptr;
    }
}

// A straight run of six pieces along +z, chained through next and ending in null. The links point
// into the object's own array, so a copied Track would still lead into the original's pieces.
struct Track {
    TubeSegment s[6];
    Track() {
        for (int32_t i = 0; i < 6; ++i) {
            s[i].travelDir = s[i].entryDir = TUBE_POS_Z;
            s[i].next = i + 1 < 6 ? &s[i + 1] : nullptr;
            s[i].index = i;
        }
    }
    // entryDir stays as it was, so a turned piece is one whose travelDir differs from its
    // entryDir. The pieces after it keep heading along +z.
    void turn(int32_t i, int32_t to) { s[i].travelDir = to; }
};

// The arrow looks at the player's piece and the two after it, so a turn at index 2 shows and one
// at index 3 does not. The code left in arrowHold is 1 for left, 2 for right, 4 for up and 0 for
// no arrow. Angles are degrees in 16.16 fixed point, and -1 in y or angle means that the case does
// not check it.
TEST_F(HudTest, TurnArrowPointsAtTheNextTurnWithinTwoPieces) {
    buildRace(1);
    Ship* p = addRacer();
    race->onGrid = 0;
    gameManager.tickCounter = 4;  // the blink's on half
    struct Case {
        const char* what;
        int32_t turnAt, to, planeKind;
        int32_t code, x, y, angle;
    };
    const std::vector<Case> cases = {
        {"right next", 1, TUBE_POS_X, 0, 2, 220, 135, 0},
        {"left after next", 2, TUBE_NEG_X, 0, 1, 20, 135, 180 << 16},
        {"too far ahead", 3, TUBE_POS_X, 0, 0, 520, -1, -1},
        {"climb next", 1, TUBE_NEG_Y, 0, 4, 120, 65, 90 << 16},
        {"left on this piece", 0, TUBE_NEG_X, 0, 1, 20, 135, 180 << 16},
    };
    for (const Case& c : cases) {
        Track t;
        t.turn(c.turnAt, c.to);
        for (TubeSegment& s : t.s) s.planeKind = c.planeKind;
        p->segment = &t.s[0];
        p->finished = 0;
        race->arrowHold = 0;
        // Moving the sprite to 0 first means that the 520 expected for a hidden arrow has to be
        // written by the call itself.
        race->arrowSprite->x = 0;
        race->updateTurnArrow();
        EXPECT_EQ(race->arrowHold, c.code) << c.what;
        EXPECT_EQ(race->arrowSprite->x, c.x) << c.what;
        if (c.y >= 0) {EXPECT_EQ(race->arrowSprite->y, c.y) << c.what;}
        if (c.angle >= 0) {EXPECT_EQ(race->arrowSprite->angle, c.angle) << c.what;}
    }
}

// Code 8 is the downward arrow. The large view runs from row 45 to 285, so a sideways arrow sits
// on its middle row, (45 + 285) / 2 = 165, where the small view, ending at 225, gives 135.
TEST_F(HudTest, TurnArrowInTheVerticalPlaneAndInTheLargeView) {
    buildRace(0);
    Ship* p = addRacer();
    race->onGrid = 0;
    gameManager.tickCounter = 5;
    // Flying up (-y) and levelling out ahead: the arrow points down.
    Track t;
    // With planeKind 1 the track runs in the vertical plane, so leaving the upward heading for +z
    // counts as a turn downwards, although +z itself is neither up nor down.
    for (TubeSegment& s : t.s) {
        s.planeKind = 1;
        s.travelDir = s.entryDir = TUBE_NEG_Y;
    }
    t.turn(1, TUBE_POS_Z);
    p->segment = &t.s[0];
    race->updateTurnArrow();
    EXPECT_EQ(race->arrowHold, 8);
    EXPECT_EQ(race->arrowSprite->x, 120);
    EXPECT_EQ(race->arrowSprite->y, 265);
    EXPECT_EQ(race->arrowSprite->angle, 270 << 16);
    Track flat;
    flat.turn(1, TUBE_POS_X);
    p->segment = &flat.s[0];
    race->updateTurnArrow();
    EXPECT_EQ(race->arrowSprite->y, 165);
}

// Each case keeps the same left turn under the player and changes one reason to hide the arrow.
// Hidden means code 0 and x 520. The blink follows the tick's bit of value 4: 4 and 15 have it
// set, 3 and 8 do not.
TEST_F(HudTest, TurnArrowHidesNearJunctionsFarFromATurnWhileBlinkingAndAfterTheFinish) {
    buildRace(1);
    Ship* p = addRacer();
    race->onGrid = 0;
    struct Case {
        const char* what;
        int32_t branchAt;     // -1 none
        int32_t tick;
        double playerZ;       // distance from the turning piece's origin
        int32_t finished;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"shown", -1, 4, 0, 0, 1},
        {"branch here", 0, 4, 0, 0, 0},
        {"branch next", 1, 4, 0, 0, 0},
        {"branch after next", 2, 4, 0, 0, 0},
        {"branch further on", 3, 4, 0, 0, 1},
        {"blink off", -1, 3, 0, 0, 0},
        {"blink off at 8", -1, 8, 0, 0, 0},
        {"blink on at 15", -1, 15, 0, 0, 1},
        {"near the turn", -1, 4, 2.9, 0, 1},
        {"far from the turn", -1, 4, 3.1, 0, 0},
        {"finished", -1, 4, 0, 1, 0},
    };
    TubeSegment junction;
    for (const Case& c : cases) {
        Track t;
        t.turn(0, TUBE_NEG_X);  // the player is on a left turn
        // A piece counts as a junction once its branch is not null. Branches hide the arrow over
        // the same reach as turns show it, so one at index 3 has no effect.
        if (c.branchAt >= 0) t.s[c.branchAt].branch = &junction;
        p->segment = &t.s[0];
        // Positions are 16.16 fixed point, so 65536 is one unit. The 2.9 and 3.1 cases sit either
        // side of a limit of about three units.
        p->position = {0, 0, static_cast<int64_t>(c.playerZ * 65536)};
        p->finished = c.finished;
        gameManager.tickCounter = c.tick;
        race->arrowHold = 0;
        race->updateTurnArrow();
        EXPECT_EQ(race->arrowHold, c.code) << c.what;
        if (c.code == 0) {EXPECT_EQ(race->arrowSprite->x, 520) << c.what;}
    }
    // On the grid nothing moves.
    race->onGrid = 1;
    // The value 77 is neither a shown nor the hidden position, so any write to x would be noticed.
    // The tick is in the blink's on half and the player is unfinished, which leaves onGrid as the
    // one reason for standing still.
    race->arrowSprite->x = 77;
    gameManager.tickCounter = 4;
    p->finished = 0;
    race->updateTurnArrow();
    EXPECT_EQ(race->arrowSprite->x, 77);
}

// The beep belongs to the change from hidden to shown, not to each tick the arrow is visible. Nine
// ticks therefore give two beeps, at 4 and at 12.
TEST_F(HudTest, TurnArrowBeepsWhenItBlinksOn) {
    startSound();
    buildRace(1);
    Ship* p = addRacer();
    race->onGrid = 0;
    Track t;
    t.turn(1, TUBE_POS_X);
    p->segment = &t.s[0];
    // Ticks 4 to 7 on, 8 to 11 off, 12 on again.
    std::vector<int32_t> beeps;
    for (int32_t tick = 4; tick <= 12; ++tick) {
        gameManager.tickCounter = tick;
        // arrowHold is read before the update, as the step from 0 to a code within one call is
        // what marks the arrow coming on.
        const int32_t before = race->arrowHold;
        race->updateTurnArrow();
        if (before == 0 && race->arrowHold != 0) beeps.push_back(tick);
    }
    EXPECT_EQ(beeps, (std::vector<int32_t>{4, 12}));
    // Two beeps: two channels picked up the arrow's beep at volume 100.
    const auto a = snd::detail::channel(0);
    const auto b = snd::detail::channel(1);
    EXPECT_TRUE(a.active);
    EXPECT_TRUE(b.active);
    EXPECT_EQ(a.volume, 100);
    // An idle third channel shows that ticks 5 to 7 did not start the sound again.
    EXPECT_FALSE(snd::detail::channel(2).active);
    EXPECT_EQ(a.sample, gameManager.soundManager->findOrLoadSample(u"sounds\\arrow.wav")->sample);
}

// showTrackMessage puts a newly rendered sprite in the slot it is given and takes the old one out
// of the view, so the count stays level.
TEST_F(HudTest, TrackMessageReplacesTheSlotSprite) {
    buildRace(1);
    SpriteView* view = race->hudView;
    const int32_t count = view->spriteCount();
    Sprite* old = race->messageSprite;
    ASSERT_NE(old, nullptr);
    // The width is read before the call, because the old sprite must not be touched once it has
    // been replaced.
    const int32_t blankWidth = old->frameWidth;
    race->showTrackMessage(race->messageSprite, "", "BOOST ZONE", 240, 170);
    ASSERT_NE(race->messageSprite, nullptr);
    EXPECT_EQ(view->spriteCount(), count);
    EXPECT_EQ(race->messageSprite->x, 240);
    EXPECT_EQ(race->messageSprite->y, 170);
    EXPECT_EQ(race->messageSprite->z, 2000u);
    EXPECT_GT(race->messageSprite->frameWidth, blankWidth);
    // Text and suffix are joined; a longer text renders wider.
    const int32_t oneWidth = race->messageSprite->frameWidth;
    race->showTrackMessage(race->messageSprite, "BOOST ZONE", " AHEAD", 240, 210);
    EXPECT_GT(race->messageSprite->frameWidth, oneWidth);
    EXPECT_EQ(race->messageSprite->y, 210);
    EXPECT_EQ(view->spriteCount(), count);
}

// Times are counted from the tick the message first appears, 100 here. It moves left by a
// sixteenth of (half + 120) a tick, the distance from the right edge to the centre. With a half
// width of 40 that is 10 pixels a tick: x is 160 after 8 ticks and rests at 90 from tick 15.
TEST_F(HudTest, TrackMessageSlidesInStaysAndLeavesOnTime) {
    buildRace(1);
    Ship* p = addRacer();
    std::strcpy(race->trackMessages[2].line1, "TUNNEL");
    TubeSegment seg;
    seg.messageNumber = 2;
    p->segment = &seg;
    race->trackMessageStep(p, 100);
    Sprite* m = race->messageSprite;
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(race->lastMessage, 2);
    EXPECT_EQ(m->x, 240);  // just off the right edge
    EXPECT_EQ(m->y, 170);
    const int32_t half = m->frameWidth / 2;
    ASSERT_GT(half, 10);
    std::vector<int32_t> xs;
    for (int32_t t = 101; t <= 110; ++t) {
        race->trackMessageStep(p, t);
        xs.push_back(m->x);
    }
    EXPECT_EQ(xs[7], static_cast<int32_t>(240 - (half + 120) * 8 * 0.0625));  // t 108
    for (int32_t t = 111; t <= 180; ++t) race->trackMessageStep(p, t);
    // Near the centre from tick 15 until tick 80.
    EXPECT_EQ(m->x, static_cast<int32_t>(240 - (half + 120) * 15 * 0.0625));
    // The message rests one step short of the exact centre, so the gap is (half + 120) / 16, or 10
    // pixels for a half width of 40.
    EXPECT_LT(std::abs(m->x + half - 120), 20);
    EXPECT_EQ(race->messageSprite, m) << "the same message is not shown again";
    race->trackMessageStep(p, 190);
    // After tick 80 the slide goes on from the exact centre at the same pace, here ten steps on.
    // Sixteen steps would bring x to minus the full width, just off the left edge.
    EXPECT_EQ(m->x, static_cast<int32_t>((120 - half) - 10 * (half + 120) * 0.0625));
    for (int32_t t = 191; t <= 199; ++t) race->trackMessageStep(p, t);
    EXPECT_LE(m->x + m->frameWidth, 0) << "gone off the left by tick 99";
    // Past the race's laps no message is shown.
    seg.messageNumber = 3;
    std::strcpy(race->trackMessages[3].line1, "GATE");
    // addRacer sets three laps, so lap 4 is past the end. Message 3 has text and differs from the
    // last one shown, so the lap is what holds it back.
    p->lap = 4;
    race->trackMessageStep(p, 300);
    EXPECT_EQ(race->lastMessage, 2);
}

// gameManager.smallView is the wanted layout, and layoutHud brings the race's own copy into line
// with it. The bottom sprites are replaced one for one, so the count holds, and the renderer's
// lower edge and centre follow the new view. The flash overlay keeps the 180 rows it was built
// with.
TEST_F(HudTest, LayoutSwitchRebuildsTheBottomAndTheViewportButNotTheFlash) {
    buildRace(1);
    race->renderer = new Renderer(45, 225, 0, 240, 240, 16);
    race->sceneView = nullptr;
    race->backdropView = nullptr;
    const int32_t count = race->hudView->spriteCount();
    gameManager.smallView = 0;
    race->layoutHud();
    EXPECT_EQ(race->smallView, 0);
    EXPECT_EQ(race->hudView->spriteCount(), count);
    EXPECT_EQ(race->bottomPanel->y, 285);
    EXPECT_EQ(race->boostButton->y, 298);
    EXPECT_EQ(race->renderer->viewBottom, 285);
    EXPECT_EQ(race->renderer->centreY, (285 + 45) >> 1);
    EXPECT_EQ(race->flashOverlay->height, 180);
    gameManager.smallView = 1;
    race->layoutHud();
    EXPECT_EQ(race->bottomPanel->y, 225);
    EXPECT_EQ(race->renderer->viewBottom, 225);
    // The test made this renderer, so it frees it and clears the pointer before the fixture takes
    // the race down.
    delete race->renderer;
    race->renderer = nullptr;
}

// Both phases scale with the step count. With 96 steps, 16 to 8 takes 24 calls, three a level, and
// the other 42 calls take about six a level. With 32 steps it is one a level, then two.
TEST_F(HudTest, FlashFadesFastFromSixteenToEightThenAtHalfSpeed) {
    buildRace(1);
    struct Case {
        int32_t steps;
        int32_t callsToEight;  // the overlay shows 8 after this many fades
        int32_t callsToZero;   // and 0 from this call on
    };
    for (const Case& c : std::vector<Case>{{96, 24, 66}, {64, 16, 44}, {32, 8, 22}}) {
        race->startFlash(0x07E0, c.steps);
        EXPECT_EQ(race->flashOverlay->level, 16);
        EXPECT_EQ(race->flashOverlay->colour, 0x07E0);
        int32_t last = 16;
        // Three calls past the end check that the level stays at 0 and does not run below it.
        for (int32_t call = 1; call <= c.callsToZero + 3; ++call) {
            race->fadeFlash();
            const int32_t level = race->flashOverlay->level;
            EXPECT_LE(level, last) << c.steps << " call " << call;
            last = level;
            if (call == c.callsToEight) {EXPECT_EQ(level, 8) << c.steps;}
            if (call == c.callsToEight + 1) {EXPECT_EQ(level, 7) << c.steps;}
            if (call == c.callsToZero - 1) {EXPECT_EQ(level, 1) << c.steps;}
            if (call >= c.callsToZero) {EXPECT_EQ(level, 0) << c.steps << " call " << call;}
        }
    }
}

TEST_F(HudTest, FlashFadeRedrawsOnlyTheViewAndOnlyWhileItChanges) {
    buildRace(1);
    race->layer->resetDirty();
    EXPECT_EQ(race->flashOverlay->level, 0);
    race->fadeFlash();
    EXPECT_EQ(race->layer->grid.dirtyArea(), 0) << "no flash, nothing to draw again";

    race->startFlash(0xFFFF, 8);
    // The dirty area is cleared after startFlash, so that what is measured comes from the fade
    // step alone.
    race->layer->resetDirty();
    race->fadeFlash();
    ASSERT_GT(race->flashOverlay->level, 0);
    const int32_t view = race->flashOverlay->width * race->flashOverlay->height;
    // The view is 240 x 180 = 43200 pixels and the screen 76800. The dirty area has to cover the
    // first and stay under the second, which leaves room for it to be somewhat larger than the
    // view.
    EXPECT_GE(race->layer->grid.dirtyArea(), view);
    EXPECT_LT(race->layer->grid.dirtyArea(), 240 * 320) << "the panels outside the view stay as they are";
}

}  // namespace
