// Tube segments shown and hidden by the race camera: the render settings
// refreshed on every show, the item's blink and bar motion only when a
// segment turns visible, the arrow textures, and the direction and piece
// tables.
#include <gtest/gtest.h>

#include <vector>

#include "engine/render3d/texture.h"
#include "game/core/game_manager.h"
#include "game/world/game_scene.h"
#include "game/world/tube_track.h"
#include "tests/render3d/render_test_util.h"

namespace {

// Heights, speeds and two of the display values are 16.16 fixed point, so 20 * ONE + ONE / 2
// stands for 20.5.
constexpr int32_t ONE = 0x10000;

class TubeSegmentTest : public ::testing::Test {
protected:
    // Segments read their settings from the global gameManager, so the old values are saved first
    // and replaced with known ones.
    TubeSegmentTest() {
        rtest::ensureTables();
        saved[0] = gameManager.tubeDisplayValues[0];
        saved[1] = gameManager.tubeDisplayValues[1];
        saved[2] = gameManager.tubeDisplayValues[2];
        saved[3] = gameManager.tubeDisplayValues[3];
        savedFill = gameManager.modelFillFlags;
        savedTick = gameManager.tickCounter;
        savedArrows[0] = gameManager.raceArrowMaterials[0];
        savedArrows[1] = gameManager.raceArrowMaterials[1];
        // Four different values, so that one copied into the wrong word of the model is noticed.
        const int32_t values[4] = {20 * ONE + ONE / 2, -20 * ONE, 1, 7};
        for (int i = 0; i < 4; ++i) gameManager.tubeDisplayValues[i] = values[i];
        gameManager.modelFillFlags = 3;
        gameManager.tickCounter = 0;
        gameManager.raceArrowMaterials[0] = &arrowOn;
        gameManager.raceArrowMaterials[1] = &arrowOff;
        // Away from the origin on purpose: a bar's reach is measured from its piece, and a piece
        // at zero would hide a mix-up with world height.
        model.position = {5 * ONE, -3 * ONE, 40 * ONE};
        segment.model = &model;
    }
    // The arrow entries point at textures inside this fixture and would dangle after the test if
    // they were not put back.
    ~TubeSegmentTest() override {
        for (int i = 0; i < 4; ++i) gameManager.tubeDisplayValues[i] = saved[i];
        gameManager.modelFillFlags = savedFill;
        gameManager.tickCounter = savedTick;
        gameManager.raceArrowMaterials[0] = savedArrows[0];
        gameManager.raceArrowMaterials[1] = savedArrows[1];
    }
    // A bar on the segment: slug bars carry a red tint that blinks.
    void withBar(int32_t type, int32_t yOffset, int32_t vy, int32_t spin = 0) {
        // This mask and colour pair is one that the tint blink reacts to. The helper reuses the
        // same bar on each call and leaves its blink counter and orientation as they are.
        bar.setTint(0x07FF, 0xF800);
        bar.position = model.position;
        bar.position.y += yOffset;
        bar.velocity = {0, vy, 0};
        bar.spin = spin;
        segment.item = &bar;
        segment.itemType = type;
    }

    int32_t saved[4];
    int32_t savedFill, savedTick;
    Texture* savedArrows[2];
    Texture arrowOn{}, arrowOff{};
    StaticModel model, bar;
    TubeSegment segment;
};

}  // namespace

// show() does two jobs. Writing the settings into the model happens on each call; moving, turning
// and blinking the item happens only when shown goes from 0 to 1, which is also when it returns 1.
TEST_F(TubeSegmentTest, ShowingTwiceMovesAndBlinksTheItemOnceButRefreshesBothTimes) {
    withBar(ITEM_SLUG_BAR, 0, 0x1980, 64);
    EXPECT_EQ(segment.show(), 1);
    EXPECT_EQ(segment.shown, 1);
    // Words 1 to 4 hold the third, first, second and fourth display value.
    EXPECT_EQ(model.userWords[0], 1);
    EXPECT_EQ(model.userWords[1], 20 * ONE + ONE / 2);
    EXPECT_EQ(model.userWords[2], -20 * ONE);
    EXPECT_EQ(model.userWords[3], 7);
    EXPECT_EQ(model.forcedLod, 1);
    EXPECT_EQ(model.fill, fillRoutines[3]);
    EXPECT_EQ(bar.position.y, model.position.y + 0x1980);
    EXPECT_EQ(bar.blinkCounter, 1);
    Mat3 turned;
    // One show turns the bar by its spin once, so its orientation must equal a single rotation
    // about z by 64.
    rotZ(turned, 64);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bar.orientation.m[i], turned.m[i]);

    // The second show puts back what others changed, and nothing more.
    model.userWords[0] = model.userWords[3] = 99;
    model.forcedLod = -1;
    model.setFill(4);
    // Changed between the shows to prove that the fill setting is read again each time: routine 6
    // is expected below, neither the earlier 3 nor the 4 set by hand.
    gameManager.modelFillFlags = 6;
    EXPECT_EQ(segment.show(), 0);
    EXPECT_EQ(model.userWords[0], 1);
    EXPECT_EQ(model.userWords[3], 7);
    EXPECT_EQ(model.forcedLod, 1);
    EXPECT_EQ(model.fill, fillRoutines[6]);
    EXPECT_EQ(bar.position.y, model.position.y + 0x1980);
    EXPECT_EQ(bar.blinkCounter, 1);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(bar.orientation.m[i], turned.m[i]);

    // After a hide the next show moves it again.
    EXPECT_EQ(segment.hide(), 1);
    EXPECT_EQ(segment.show(), 1);
    EXPECT_EQ(bar.position.y, model.position.y + 2 * 0x1980);
    EXPECT_EQ(bar.blinkCounter, 2);
}

// The bar moves first and is then tested, and only a distance strictly above two units negates its
// velocity. From 131072 - 6528 a step of 6528 lands on exactly 131072 and the bar keeps going;
// starting at 131072 it reaches 137600 and turns back.
TEST_F(TubeSegmentTest, BarsTurnBackOnlyOnceBeyondTwoUnitsFromThePiece) {
    constexpr int32_t V = 0x1980, REACH = 2 * ONE;
    struct Case {
        int32_t start, velocity, endVelocity;
    };
    const Case cases[] = {
        {REACH - V, V, V},         // reaches +2.0 exactly: keeps going
        {REACH, V, -V},            // one step above: turns back
        {-REACH + V, -V, -V},      // reaches -2.0 exactly
        {-REACH, -V, V},           // one step below
        {0, V, V},
        {3 * REACH, -V, V},        // the turn goes by the position alone
        {-3 * REACH, -V, V},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.start);
        withBar(ITEM_SPEED_BAR, k.start, k.velocity);
        segment.moveBar();
        // The step uses the velocity from before the test, so a reversal has its effect on the
        // next move.
        EXPECT_EQ(bar.position.y, model.position.y + k.start + k.velocity);
        EXPECT_EQ(bar.velocity.y, k.endVelocity);
    }
}

TEST_F(TubeSegmentTest, OnlyBarsMoveWhenTheSegmentIsShown) {
    struct Case {
        int32_t type;
        bool moves;
    };
    const Case cases[] = {{ITEM_SLUG_BAR, true},  {ITEM_SPEED_BAR, true}, {ITEM_OBSTACLE, false},
                          {ITEM_FUEL, false},     {ITEM_SIGN, false},     {ITEM_DECORATION, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        // Clears the flag directly, so that each item type gets a show that counts as turning
        // visible.
        segment.shown = 0;
        withBar(k.type, 0, 0x1000, 32);
        // The bar is shared by all the cases, so its count would otherwise carry over from the one
        // before.
        bar.blinkCounter = 0;
        EXPECT_EQ(segment.show(), 1);
        EXPECT_EQ(bar.position.y, model.position.y + (k.moves ? 0x1000 : 0));
        // Every item blinks.
        EXPECT_EQ(bar.blinkCounter, 1);
    }
}

TEST_F(TubeSegmentTest, ArrowItemsSwitchTexturesEveryEightTicks) {
    withBar(ITEM_DECORATION, 0, 0);
    struct Case {
        int32_t tick;
        Texture* expected;
    };
    // The texture follows bit 3 of the tick: an even tick / 8 gives the first texture and an odd
    // one the second. 1000 / 8 is 125, so the second is expected.
    const Case cases[] = {{0, &arrowOn},   {7, &arrowOn},   {8, &arrowOff}, {15, &arrowOff},
                          {16, &arrowOn},  {23, &arrowOn},  {24, &arrowOff}, {1000, &arrowOff}};
    for (int32_t kind : {1, 2}) {
        segment.arrowKind = kind;
        for (const Case& k : cases) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " tick " << k.tick);
            gameManager.tickCounter = k.tick;
            // Emptied before each show, so that a texture left from the previous case cannot pass
            // for a new one.
            bar.overrideTexture = nullptr;
            segment.show();  // shown or not, the arrow follows the clock
            EXPECT_EQ(bar.overrideTexture, k.expected);
        }
    }
    // Pieces without arrows leave their item's texture alone.
    segment.arrowKind = 0;
    bar.overrideTexture = nullptr;
    // Tick 9 would choose the second texture if the piece had arrows, so a null result shows that
    // nothing was assigned.
    gameManager.tickCounter = 9;
    segment.show();
    EXPECT_EQ(bar.overrideTexture, nullptr);
}

// hide() writes the first word and the forced detail level on each call, but clears the item's
// hold only when the segment was really shown. That way the item is no longer held when the
// segment next turns visible.
TEST_F(TubeSegmentTest, HidingClearsTheItemsHoldAndRestoresTheFirstWord) {
    withBar(ITEM_FUEL, 0, 0);
    // Hidden from the start: nothing to report, but the piece is still set.
    model.userWords[0] = 42;
    model.forcedLod = 0;
    EXPECT_EQ(segment.hide(), 0);
    EXPECT_EQ(model.userWords[0], 1);
    EXPECT_EQ(model.forcedLod, 1);

    EXPECT_EQ(segment.show(), 1);
    bar.holdTicks = 100;  // a collected pickup
    model.userWords[0] = 42;
    model.userWords[3] = 42;
    EXPECT_EQ(segment.hide(), 1);
    EXPECT_EQ(segment.shown, 0);
    EXPECT_EQ(bar.holdTicks, 0);
    EXPECT_EQ(model.userWords[0], 1);
    EXPECT_EQ(model.userWords[3], 42);  // only the first word comes back
    // The segment is hidden already, so this hold must survive the second hide.
    bar.holdTicks = 5;
    EXPECT_EQ(segment.hide(), 0);
    EXPECT_EQ(bar.holdTicks, 5);
}

TEST_F(TubeSegmentTest, SegmentsWithoutItemOrModelShowAndHide) {
    EXPECT_EQ(segment.show(), 1);
    EXPECT_EQ(model.forcedLod, 1);
    EXPECT_EQ(segment.hide(), 1);
    // Arrow and bar settings without an item: both paths have to check the item pointer before
    // they use it.
    segment.arrowKind = 2;
    segment.itemType = ITEM_SLUG_BAR;
    EXPECT_EQ(segment.show(), 1);
    segment.moveBar();
    EXPECT_EQ(segment.hide(), 1);

    TubeSegment bare;
    EXPECT_EQ(bare.show(), 1);
    EXPECT_EQ(bare.show(), 0);
    EXPECT_EQ(bare.hide(), 1);
    EXPECT_EQ(bare.hide(), 0);
    // A bar without a piece still moves and turns.
    withBar(ITEM_SLUG_BAR, 10 * ONE, 0x100, 16);
    // The bar starts 10 units up, well beyond the reach, yet keeps its velocity, because without a
    // model there is no height to measure from.
    bare.item = &bar;
    bare.itemType = ITEM_SLUG_BAR;
    const int64_t y = bar.position.y;
    bare.moveBar();
    EXPECT_EQ(bar.position.y, y + 0x100);
    EXPECT_EQ(bar.velocity.y, 0x100);
}

// Values outside the six directions, here -1 and 6, give -1 as their opposite and do not count as
// horizontal. Lower case letters map to 0 to 25 and upper case to 26 to 51.
TEST(TubeTables, DirectionsAndPieceLetters) {
    struct Case {
        int32_t direction, opposite;
        bool horizontal;
    };
    const Case cases[] = {{TUBE_POS_X, TUBE_NEG_X, true},  {TUBE_NEG_Z, TUBE_POS_Z, true},
                          {TUBE_NEG_X, TUBE_POS_X, true},  {TUBE_POS_Z, TUBE_NEG_Z, true},
                          {TUBE_NEG_Y, TUBE_POS_Y, false}, {TUBE_POS_Y, TUBE_NEG_Y, false},
                          {-1, -1, false},                 {6, -1, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.direction);
        EXPECT_EQ(oppositeDirection(k.direction), k.opposite);
        EXPECT_EQ(isHorizontalDirection(k.direction), k.horizontal);
    }
    EXPECT_EQ(tubePieceIndex('a'), 0);
    EXPECT_EQ(tubePieceIndex('z'), 25);
    EXPECT_EQ(tubePieceIndex('A'), 26);
    EXPECT_EQ(tubePieceIndex('Z'), 51);
    // '@', '[', '`' and '{' are the direct neighbours of the two letter ranges in ASCII, so a
    // bound that is off by one would be caught.
    for (char c : {'0', '@', '[', '`', '{', '$', ' '}) EXPECT_EQ(tubePieceIndex(c), -1) << c;
}
