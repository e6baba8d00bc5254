/*
 * Exercises sprite animation by ticking a sprite and writing down the frame after each tick as a
 * letter, so a whole sequence can be compared as one string. The fixture builds a picture strip
 * and two sprite definitions in a test environment, and the tests then start, queue and finish
 * animations by name. They pin the order of intro, loop and outro, the moment a queued animation
 * takes over, and what stays when playing stops. The rest covers direct frame selection, copying a
 * sprite and changing its definition while it plays.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx2d/image.h"
#include "engine/gfx2d/sprite.h"
#include "engine/gfx2d/sprite_definition.h"
#include "platform/os.h"
#include "tests/gfx2d/gfx2d_env.h"

namespace {

// A strip of four 2 x 4 frames with the test's animations.
class Animation : public ::testing::Test {
protected:
    void SetUp() override {
        bmpwriter::Picture p;
        p.width = 2;
        p.height = 16;
        p.pixels.assign(32, bmpwriter::Colour{});
        env.putPicture("strip.bmp", p);
        // An animation line gives name, hold, intro, loop and outro. The tests refer to animations
        // by their position here, from loop1 as 0 to none as 7, so the order must stay. DefPhase =
        // 3 makes D the start frame.
        env.put("anim.spr",
                "bmp = \"strip.bmp\"\n"
                "Stripes = 4\n"
                "DefPhase = 3\n"
                "Animation = \"loop1\", 1, \"\", \"ABC\", \"\"\n"
                "Animation = \"loop0\", 0, \"\", \"ABC\", \"\"\n"
                "Animation = \"y\", 0, \"\", \"AB\", \"D\"\n"
                "Animation = \"x\", 0, \"C\", \"B\", \"\"\n"
                "Animation = \"outro\", 0, \"\", \"\", \"BA\"\n"
                "Animation = \"full\", 0, \"AB\", \"C\", \"D\"\n"
                "Animation = \"odd\", 0, \"\", \"AbZC\", \"\"\n"
                "Animation = \"none\", 0\n");
        env.put("other.spr",
                "bmp = \"strip.bmp\"\n"
                "Stripes = 4\n"
                "Animation = \"only\", 0, \"\", \"D\", \"\"\n");
        env.start();
        sprite.setDefinition(u"anim.spr");
    }

    // The frames shown after each of n ticks, as letters ('-' for none).
    std::string run(int n) {
        // The tick comes first, so the frame shown before the call is not part of the result.
        std::string out;
        for (int i = 0; i < n; ++i) {
            sprite.tickAnimation();
            out += sprite.frame >= 0 ? static_cast<char>('A' + sprite.frame) : '-';
        }
        return out;
    }

    Gfx2dEnv env;
    Sprite sprite;
};

// With a hold of 1 each letter lasts two ticks. Names match without regard to case, as "LOOP0"
// shows.
TEST_F(Animation, HoldKeepsEachLetterForHoldPlusOneTicks) {
    EXPECT_EQ(sprite.frame, 3);  // the start frame
    sprite.playAnimation("loop1");
    EXPECT_EQ(sprite.frame, 3) << "the first letter shows from the next tick";
    EXPECT_EQ(run(8), "AABBCCAA");
    sprite.playAnimation("LOOP0");  // queued behind the playing loop
    // loop1 finishes its pass at its own pace, then loop0 starts at once.
    EXPECT_EQ(run(5), "BBCAB");
}

TEST_F(Animation, HoldZeroShowsOneLetterPerTick) {
    sprite.playAnimation("loop0");
    EXPECT_EQ(run(7), "ABCABCA");
    EXPECT_EQ(sprite.animation, 1);
}

// A queued animation does not cut into the playing one: the current pass ends, the outro runs, and
// then the new intro begins without an idle tick.
TEST_F(Animation, QueuedAnimationWaitsForTheLoopPassAndTheOutro) {
    sprite.playAnimation("y");
    EXPECT_EQ(run(1), "A");
    sprite.playAnimation("x");
    EXPECT_EQ(sprite.queuedAnimation, 3);
    // Y: B ends the pass, D is its outro; then X's intro C and loop B.
    EXPECT_EQ(run(5), "BDCBB");
    EXPECT_EQ(sprite.animation, 3);
    EXPECT_EQ(sprite.queuedAnimation, -1);
}

// Finishing waits for the end of the pass. The state is -2 for one tick while the animation ends
// and -1 once nothing plays.
TEST_F(Animation, FinishWithoutOutroEndsAfterThePass) {
    sprite.playAnimation("loop0");
    EXPECT_EQ(run(2), "AB");
    sprite.finishAnimation();
    EXPECT_EQ(run(1), "C");
    EXPECT_EQ(sprite.animation, -2);
    EXPECT_EQ(run(1), "C");
    EXPECT_EQ(sprite.animation, -1);
    EXPECT_EQ(run(3), "CCC") << "the last frame stays";
}

TEST_F(Animation, FinishRunsTheOutroFirst) {
    sprite.playAnimation("full");
    EXPECT_EQ(run(4), "ABCC");
    sprite.finishAnimation();
    // The loop has one letter, so the tick after the request is a complete pass of its own; then D
    // plays as the outro and stays.
    EXPECT_EQ(run(3), "CDD");
    EXPECT_EQ(sprite.animation, -1);
}

TEST_F(Animation, IntroLoopOutroInOrder) {
    sprite.playAnimation("full");
    EXPECT_EQ(run(5), "ABCCC");
    sprite.playAnimation("loop0");
    EXPECT_EQ(run(5), "CDABC");
}

TEST_F(Animation, OnlyAnOutroPlaysOnceAndStops) {
    sprite.playAnimation("outro");
    EXPECT_EQ(run(4), "BAAA");
    EXPECT_EQ(sprite.animation, -1);
}

// One tick is enough to find that there is nothing to show; the start frame D is left as it was.
TEST_F(Animation, AnimationWithoutLettersStopsAtOnce) {
    sprite.playAnimation("none");
    EXPECT_EQ(sprite.animation, 7);
    EXPECT_EQ(run(1), "D");
    EXPECT_EQ(sprite.animation, -1);
}

TEST_F(Animation, UnknownNameCancelsOnlyTheQueue) {
    sprite.playAnimation("loop0");
    sprite.playAnimation("x");
    EXPECT_EQ(sprite.queuedAnimation, 3);
    sprite.playAnimation("missing");
    EXPECT_EQ(sprite.queuedAnimation, -1);
    EXPECT_EQ(sprite.animation, 1);
    EXPECT_EQ(run(4), "ABCA");
}

// Z lies past the fourth frame and a small b is not taken for B. Both still use up their tick, so
// A stays for three ticks before C.
TEST_F(Animation, LettersOutsideTheStripKeepTheFrame) {
    sprite.playAnimation("odd");
    EXPECT_EQ(run(5), "AAACA");
}

TEST_F(Animation, FrameRequestsOutsideTheStripChangeNothing) {
    sprite.setFrame(1);
    EXPECT_EQ(sprite.frame, 1);
    // The offset counts pixels: frame number times frame height 4 times width 2.
    EXPECT_EQ(sprite.frameOffset, 1 * 4 * 2);
    sprite.setFrame(4);
    sprite.setFrame(-2);
    EXPECT_EQ(sprite.frame, 1);
    // Asking for frame -1 picks one at random; the fixed seed makes the run repeatable.
    plat::seedRandom(7);
    for (int i = 0; i < 50; ++i) {
        sprite.setFrame(-1);
        ASSERT_GE(sprite.frame, 0);
        ASSERT_LT(sprite.frame, 4);
        EXPECT_EQ(sprite.frameOffset, sprite.frame * 4 * 2);
    }
    // One frame only: nothing to choose from.
    env.put("single.spr", "bmp = \"strip.bmp\"\n");
    Sprite single;
    single.setDefinition(u"single.spr");
    single.setFrame(-1);
    single.setFrame(1);
    EXPECT_EQ(single.frame, 0);
    EXPECT_EQ(single.frameOffset, 0);
}

// The copy shares the definition but not the state: the original has moved on to B, while the copy
// shows start frame 3 at position 0.
TEST_F(Animation, CopyTakesTheStartFrameAndStartsFresh) {
    sprite.setPosition(10, 20, 30);
    sprite.playAnimation("loop0");
    run(2);
    Sprite copy(sprite);
    EXPECT_EQ(copy.definition, sprite.definition);
    EXPECT_EQ(copy.frame, 3);
    EXPECT_EQ(copy.frameOffset, 3 * 4 * 2);
    EXPECT_EQ(copy.x, 0);
    EXPECT_EQ(copy.z, 0u);
    EXPECT_EQ(copy.animation, -1);
}

// The playing animation is remembered by its index, not its name. Index 6 does not exist in
// other.spr, so playing stops and the queue is dropped.
TEST_F(Animation, NewDefinitionWithoutThePlayingAnimationStopsIt) {
    sprite.playAnimation("odd");  // index 6
    sprite.playAnimation("x");
    run(1);
    sprite.setDefinition(u"other.spr");
    EXPECT_EQ(sprite.animation, -1);
    EXPECT_EQ(sprite.queuedAnimation, -1);
    EXPECT_EQ(run(3), "AAA") << "other.spr starts at frame 0 and nothing plays";
    sprite.playAnimation("only");
    EXPECT_EQ(run(2), "DD");

    // An index that still exists keeps playing.
    sprite.setDefinition(u"anim.spr");
    // Index 0 was "only" and now means loop1, whose hold of 1 gives the doubled A.
    EXPECT_EQ(sprite.animation, 0);
    EXPECT_EQ(run(3), "AAB");
}

}  // namespace
