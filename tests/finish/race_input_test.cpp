// The race's pen and keys on a demo race: taps steering by the view's
// triangles, the countdown started once, boost and pause with their keys
// and buttons, leaving and restarting after the finish, and the options
// overlay's check boxes and sliders.
#include <gtest/gtest.h>

#include <functional>

#include "engine/frame/keys.h"
#include "engine/gfx2d/sprite.h"
#include "tests/race/race_fixture.h"

using namespace racetest;

namespace {

class RaceInputTest : public RaceTest {
protected:
    void press(int32_t x, int32_t y) {
        race->onPointer(INPUT_POINTER_DOWN, x, y);
    }
    // The press itself can take the race off the screen, as a tap after the finish does, so the
    // release goes out only while the race is still the current screen.
    void tap(int32_t x, int32_t y) {
        press(x, y);
        if (currentScreen == race) race->onPointer(INPUT_POINTER_UP, x, y);
    }
    void key(int32_t kind, int32_t engineKey, int32_t virtualKey = 0) { race->onKey(kind, engineKey, virtualKey); }
};

TEST_F(RaceInputTest, TapsSteerByTheViewsTrianglesAndButtonsDoNot) {
    struct Case {
        int32_t smallView, x, y, steering, paused;
    };
    // Steering is one bit for each triangle: 1 left, 2 right, 4 below, 8 above. The large view is
    // cut as if from (120, 165): (200, 250) is 80 across and 85 down, so down wins and gives 4,
    // while (220, 265) is 100 both ways and belongs to no triangle.
    const Case cases[] = {
        {0, 200, 250, 4, 0},   // below the centre of the large view
        {0, 200, 298, 0, 1},   // the freeze button, no steering
        {0, 220, 265, 0, 0},   // on a diagonal
        {0, 40, 165, 1, 0},
        {0, 120, 60, 8, 0},
        {0, 240, 165, 0, 0},   // on the view's side edge
        {1, 200, 135, 2, 0},
        {1, 120, 200, 4, 0},
        {1, 120, 230, 0, 0},   // below the small view, between the buttons
    };
    enterRace();
    startRace();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.smallView << " (" << c.x << ", " << c.y << ")");
        race->smallView = c.smallView;
        // One race serves every case, and the freeze button case leaves it paused, so the state is
        // set back before each press.
        race->paused = 0;
        race->penSteering = 0;
        race->steerTicks = 7;
        press(c.x, c.y);
        EXPECT_EQ(race->penSteering, c.steering);
        EXPECT_EQ(race->paused, c.paused);
        EXPECT_EQ(race->penState, 1);
        race->onPointer(INPUT_POINTER_UP, c.x, c.y);
        EXPECT_EQ(race->penSteering, 0);
        EXPECT_EQ(race->penState, 0);
    }
}

TEST_F(RaceInputTest, PenPadOffsetsOnlyForAPressThatBeganOnThePad) {
    gameManager.penPadOption = 1;
    enterRace();
    startRace();
    race->smallView = 1;
    press(130, 280);
    // The centre is the pad's own and not the press point at 130. A pen 20 to the right of it
    // gives an offset of 18, so the offset is not the plain distance.
    EXPECT_EQ(race->penPadCentreX, 120);
    race->onPointer(INPUT_POINTER_MOVE, 140, 290);
    EXPECT_EQ(race->penPadX, 18);
    EXPECT_EQ(race->penPadY, 15);
    race->onPointer(INPUT_POINTER_UP, 140, 290);
    EXPECT_EQ(race->penPadCentreX, 0);
    EXPECT_EQ(race->penPadX, 0);
    // This press begins in the view and then moves to the same point as before. The offsets stay 0
    // because the start of the press decides, not where the pen is now.
    press(120, 100);
    race->onPointer(INPUT_POINTER_MOVE, 140, 290);
    EXPECT_EQ(race->penPadX, 0);
    EXPECT_EQ(race->penPadY, 0);
}

TEST_F(RaceInputTest, FirstReleaseStartsTheCountdownOnce) {
    gameManager.activeCareer().difficulty = 0.5f;
    enterRace();
    key(INPUT_KEY_UP, KEY_SPACE);  // before input is enabled: ignored
    ticks(1);
    ASSERT_EQ(race->inputEnabled, 1);
    ASSERT_NE(race->tableCells[0][0].sprite, nullptr) << "the grid table is up";
    const float acceleration = race->racers[1]->acceleration;
    key(INPUT_KEY_DOWN, KEY_SPACE);
    EXPECT_NE(race->tableCells[0][0].sprite, nullptr) << "a press does not start it";
    key(INPUT_KEY_UP, KEY_SPACE);
    EXPECT_EQ(race->tableCells[0][0].sprite, nullptr) << "the countdown took the grid table down";
    EXPECT_FLOAT_EQ(race->racers[1]->acceleration, acceleration * 0.5f);
    // Three ticks later the countdown is still running, as started is 0. Another release and a tap
    // must not begin it again: a second scaling by 0.5 would leave a quarter of the first
    // acceleration.
    ticks(3);
    key(INPUT_KEY_UP, KEY_SPACE);
    press(120, 100);
    EXPECT_FLOAT_EQ(race->racers[1]->acceleration, acceleration * 0.5f) << "scaled once";
    EXPECT_EQ(race->started, 0);
}

TEST_F(RaceInputTest, BoostUsesFuelAndPauseFreezesWithDefaultOrBoundKeys) {
    enterRace();
    startRace();
    Ship* p = player();
    p->fuel = 0;
    p->boostTicks = 0;
    // With no fuel the boost key must neither start a boost nor take the fuel below 0. One unit
    // buys 96 ticks.
    key(INPUT_KEY_DOWN, KEY_APP1);
    EXPECT_EQ(p->boostTicks, 0);
    EXPECT_EQ(p->fuel, 0);
    p->fuel = 1;
    key(INPUT_KEY_DOWN, KEY_APP1);
    EXPECT_EQ(p->fuel, 0);
    EXPECT_EQ(p->boostTicks, 96);
    EXPECT_EQ(race->boostButton->frame, 1);

    key(INPUT_KEY_DOWN, KEY_APP4);
    EXPECT_EQ(race->paused, 1);
    EXPECT_EQ(race->freezeButton->frame, 1);
    EXPECT_EQ(race->raceState(), RACE_PAUSED);
    key(INPUT_KEY_DOWN, KEY_APP4);
    EXPECT_EQ(race->paused, 0);
    EXPECT_EQ(race->freezeButton->frame, 0);
    EXPECT_EQ(race->boostButton->frame, 0);

    // A bound pause key: its device code counts, the default key no more.
    gameManager.activeCareer().keys[5] = 0x50;
    // With a binding set, the device code is what counts: 0x31 on the default key does nothing,
    // and 0x50 pauses even though it comes with KEY_R.
    key(INPUT_KEY_DOWN, KEY_APP4, 0x31);
    EXPECT_EQ(race->paused, 0);
    key(INPUT_KEY_DOWN, KEY_R, 0x50);
    EXPECT_EQ(race->paused, 1);
    // Bound direction keys feed the bound mask.
    gameManager.activeCareer().keys[1] = 0x41;
    // The race is still paused here, yet the mask follows the key: the press of keys[1] makes it 1
    // and the release makes it 0.
    key(INPUT_KEY_DOWN, KEY_R, 0x41);
    EXPECT_EQ(race->boundKeyMask, 1);
    key(INPUT_KEY_UP, KEY_R, 0x41);
    EXPECT_EQ(race->boundKeyMask, 0);
}

TEST_F(RaceInputTest, AfterTheFinishBoostLeavesAndFreezeRestartsOutsideCareer) {
    struct Case {
        int32_t kind;
        int32_t x, y;  // the tap
        bool left;
        int32_t restart;
    };
    const Case cases[] = {
        {GAME_PRACTICE, 20, 300, true, 0},   // boost button
        {GAME_PRACTICE, 120, 100, true, 0},  // a tap in the view
        {GAME_PRACTICE, 200, 300, true, 1},  // freeze button: restart
        {GAME_CAREER, 200, 300, false, 0},   // does nothing in career
        {GAME_CAREER, 20, 300, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " (" << c.x << ", " << c.y << ")");
        gameManager.gameKind = c.kind;
        gameManager.restartRace = 0;
        gameManager.page = PAGE_MAIN;
        enterRace();
        startRace();
        race->smallView = 0;
        // A lap one past the lap count puts the player over the line, but it takes a tick for the
        // race to mark the ship finished.
        player()->lap = race->lapCount + 1;
        player()->raceTime = 500;
        ticks(1);
        ASSERT_EQ(player()->finished, 1);
        tap(c.x, c.y);
        EXPECT_EQ(currentScreen != race, c.left);
        EXPECT_EQ(gameManager.restartRace, c.restart);
        if (c.left) {
            EXPECT_EQ(gameManager.page, PAGE_RACES);
        }
        // Freeze in career leaves the race on screen, so it is left by hand before the next case
        // enters a new one.
        if (currentScreen == race) leaveRace();
    }
}

TEST_F(RaceInputTest, OptionsOverlayChangesOptionsWhileTheRaceIsFrozen) {
    GameManager& gm = gameManager;
    enterRace();
    startRace();
    ticks(2);
    gm.modelFillFlags = 0;
    gm.musicVolume = 128;
    gm.saveNeeded = 0;
    tap(220, 300);
    ASSERT_EQ(race->optionsOpen, 1);
    for (Sprite* s : race->optionSprites) ASSERT_NE(s, nullptr);
    EXPECT_EQ(race->optionSprites[8]->frame, 2);
    EXPECT_EQ(race->raceState(), RACE_OPTIONS);
    // The tick counter stands still while the overlay is open, and it moves on again after the
    // second tap on the same button closes it.
    const int32_t t = gm.tickCounter;
    ticks(5);
    EXPECT_EQ(gm.tickCounter, t);

    // The fill check box at (50, 170).
    tap(55, 175);
    EXPECT_EQ(gm.modelFillFlags, 1);
    EXPECT_EQ(race->optionSprites[3]->frame, 1);
    EXPECT_EQ(gm.saveNeeded, 1);
    tap(55, 175);
    EXPECT_EQ(gm.modelFillFlags, 0);
    // The music slider at (80, 60): its far edge is the last step.
    const int32_t right = 80 + race->optionSprites[8]->frameWidth;
    struct Slide {
        int32_t x, volume;
    };
    // The volume follows the place across the slider: the left edge is 0, the middle 128 and the
    // last column 256. The point just past it must also give 256, not a step above the top.
    for (const Slide& s : {Slide{80, 0}, Slide{right - 1, 256}, Slide{right, 256}, Slide{80 + (right - 80) / 2, 128}}) {
        tap(s.x, 65);
        EXPECT_EQ(gm.musicVolume, s.volume) << s.x;
        EXPECT_LE(gm.musicVolume, 256);
    }
    // A null sprite counts as a miss. A miss is 0 for a check box but -1 for a slider, as at x 79,
    // one column left of the edge.
    EXPECT_EQ(race->hitCheckBox(nullptr, 0, 0), 0);
    EXPECT_EQ(race->hitSlider(nullptr, 0, 0), -1);
    EXPECT_EQ(race->hitSlider(race->optionSprites[8], 79, 65), -1);

    tap(220, 300);
    EXPECT_EQ(race->optionsOpen, 0);
    for (Sprite* s : race->optionSprites) EXPECT_EQ(s, nullptr);
    ticks(1);
    EXPECT_GT(gm.tickCounter, t);
    leaveRace();
    expectNothingHeld();
}

TEST_F(RaceInputTest, EachCheckBoxSetsItsOption) {
    GameManager& gm = gameManager;
    gm.trailsOption = 0;
    gm.smallView = 0;
    gm.textureOption = 0;
    gm.invertKeysA = gm.invertKeysB = 0;
    gm.activeCareer().cockpitView = 0;
    enterRace();
    startRace();
    race->openOptions();
    struct Case {
        int32_t box;
        int32_t y;
        std::function<int32_t()> option;
        int32_t before, after;
    };
    // Where an option has two places, the tens hold one and the units the other, so 11 proves that
    // both changed, as with the career's cockpitView and the race's own. Box 7 turns on
    // invertKeysB alone, while box 6 turns on both key options.
    const Case cases[] = {
        {1, 140, [&] { return gm.activeCareer().cockpitView * 10 + race->cockpitView; }, 0, 11},
        {2, 155, [&] { return gm.smallView * 10 + race->smallView; }, 0, 11},
        {4, 185, [&] { return gm.textureOption; }, 0, 1},
        {5, 200, [&] { return gm.trailsOption * 10 + player()->flamesOn; }, 0, 11},
        {7, 230, [&] { return gm.invertKeysB; }, 0, 1},
        {6, 215, [&] { return gm.invertKeysA * 10 + gm.invertKeysB; }, 0, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        // Box 7 has just set invertKeysB, so it is cleared again; otherwise box 6 would start from
        // 1 and could not show that it sets both.
        if (c.box == 6) gm.invertKeysB = 0;
        EXPECT_EQ(c.option(), c.before);
        gm.saveNeeded = 0;
        tap(52, c.y + 2);
        EXPECT_EQ(c.option(), c.after);
        EXPECT_EQ(gm.saveNeeded, 1);
        EXPECT_EQ(race->optionsOpen, 1) << "still open";
    }
    race->closeOptions();
    EXPECT_EQ(race->optionsOpen, 0);
}

}  // namespace
