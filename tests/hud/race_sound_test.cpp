// Race sounds through the headless kit: engine loops whose volume and
// pitch follow speed, camera distance and relative motion; the wind loop;
// silencing; the announcer's queued line and the lap call.
#include "engine/foundation/strings.h"
#include "engine/render3d/renderer.h"
#include "tests/hud/hud_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/headless_sound.h"

namespace {

namespace snd = plat::sound;

// The loudest sample of the next frames of the mix.
int peak(int frames) {
    // The buffer holds two samples for each frame, left and right, while pull counts in frames.
    std::vector<int16_t> buf(static_cast<size_t>(frames) * 2);
    snd::headless::pull(buf.data(), frames);
    int m = 0;
    // Both signs count, and widening to int first lets a sample of -32768 count as 32768, which an
    // int16_t cannot hold.
    for (int16_t x : buf) m = std::max(m, std::abs(static_cast<int>(x)));
    return m;
}

// Puts a race with sound and a camera at the world origin under each test, so that a racer's z is
// its distance from the camera. Tests add their racers first, then call startLoops, then set
// speeds and call updateEngineSound, and read the result back from the channels. The commentary
// tests skip the loops and drive updateCommentary by moving the tick counter.
class RaceSoundTest : public htest::HudTest {
protected:
    void SetUp() override {
        startSound();
        buildRace(1);
        race->renderer = new Renderer(45, 225, 0, 240, 240, 16);
        race->renderer->position = {0, 0, 0};
        // Ship 1 keeps the usual volume cap of 100; ship 6 has a lower one.
        gameManager.currentShip = 1;
    }
    void TearDown() override {
        // SetUp allocated this renderer, so the fixture frees it, and clearing the pointer keeps
        // later tear-down from finding a dead object.
        delete race->renderer;
        race->renderer = nullptr;
    }
    // The engine and wind loops as the race set-up starts them.
    void startLoops() {
        // Racers take consecutive channels in their own order and the wind takes the one after the
        // last. Racers must therefore be added before this call: one added later would share its
        // channel with the wind.
        for (int32_t i = 0; i < race->racerCount; ++i) gameManager.playSound(24, 40, RACE_ENGINE_CHANNEL + i, 1);
        gameManager.playSound(36, 100, RACE_ENGINE_CHANNEL + race->racerCount, 1);
    }
    // Index racerCount reaches the wind, so with two racers engine(2) is the wind loop.
    static snd::detail::ChannelView engine(int32_t i) { return snd::detail::channel(RACE_ENGINE_CHANNEL + i); }
    // Gives the sample object behind a sound number, so that a test can tell by pointer which
    // sound a channel plays. The sound manager looks samples up by wide path, hence the
    // conversion.
    const snd::Sample* sampleOf(int32_t sound) const {
        char16_t wide[PATH_SIZE + 1];
        narrowToWide(wide, gameManager.soundFiles[sound]);
        return gameManager.soundManager->findOrLoadSample(wide)->sample;
    }
};

TEST_F(RaceSoundTest, EngineVolumeAndPitchFollowSpeed) {
    // Two units from the camera the distance leaves the volume as it is.
    Ship* p = addRacer(0, 0, 2);
    startLoops();
    struct Case {
        float speed, boost;
        int32_t volume, frequency;
    };
    // v = 40 + 30 r, f = 4000 + 35000 r with r = (speed + boost) / 100.
    for (const Case& c : std::vector<Case>{{0, 0, 40, 4000},
                                            {50, 0, 55, 21500},
                                            {100, 0, 70, 39000},
                                            {100, 100, 100, 74000}}) {  // 100: the cap
        // Boost counts like speed: 100 + 100 gives r = 2, so v = 40 + 60 = 100 and f = 4000 +
        // 70000 = 74000.
        p->speed = c.speed;
        p->boostSpeed = c.boost;
        race->updateEngineSound(0);
        EXPECT_EQ(engine(0).volume, c.volume) << c.speed << "+" << c.boost;
        EXPECT_EQ(engine(0).frequency, c.frequency) << c.speed << "+" << c.boost;
        // The race keeps its own copy of the volume, which has to agree with the channel.
        EXPECT_EQ(race->engineVolumes[0], c.volume);
    }
}

TEST_F(RaceSoundTest, EngineVolumeFallsWithCameraDistance) {
    Ship* p = addRacer();
    p->speed = 100;  // volume 70 at two units
    startLoops();
    struct Case {
        double z;
        int32_t volume;
    };
    // The volume is 70 x 2 / z, cut to a whole number: z = 3 gives 46.67 and so 46, and z = 1
    // gives 140, held at 100. At 7.5 the result of 18 is too quiet and becomes 0. A distance of 0
    // cannot be divided by and leaves the 70 unscaled.
    for (const Case& c : std::vector<Case>{{2, 70}, {4, 35}, {3, 46}, {1, 100}, {7.5, 0}, {0, 70}}) {
        // Positions are 16.16 fixed point, so 7.5 units become 491520.
        p->position = {0, 0, static_cast<int64_t>(c.z * 65536)};
        race->updateEngineSound(0);
        EXPECT_EQ(engine(0).volume, c.volume) << c.z;
    }
    // Ship 6's pilot hears at most 90.
    gameManager.currentShip = 6;
    // One unit away again asks for 140, so it is the cap that shows.
    p->position = {0, 0, 65536};
    race->updateEngineSound(0);
    EXPECT_EQ(engine(0).volume, 90);
}

TEST_F(RaceSoundTest, SilentEngineKeepsItsPitchAndFinishedRacersIdle) {
    Ship* p = addRacer(0, 0, 2);
    Ship* rival = addRacer(0, 0, 20);  // ten times farther: quiet
    startLoops();
    // Read before the first update, this is the pitch the loop was started with.
    const int32_t ownRate = engine(1).frequency;
    p->speed = 50;
    rival->speed = 100;
    race->updateEngineSound(0);
    race->updateEngineSound(1);
    // At twenty units 70 x 2 / 20 is only 7, which is silenced.
    EXPECT_EQ(engine(1).volume, 0);
    EXPECT_EQ(engine(1).frequency, ownRate) << "the pitch is left as it was";
    // A finished racer idles at up to 20, whatever its distance.
    rival->finished = 1;
    // At speed 100 the idle volume is the full 20, which is still played, whereas the 18 of a
    // distant engine is not.
    race->updateEngineSound(1);
    EXPECT_EQ(engine(1).volume, 20);
    rival->speed = 50;
    race->updateEngineSound(1);
    EXPECT_EQ(engine(1).volume, 0);  // 10 is below the threshold
}

TEST_F(RaceSoundTest, OncomingRivalSoundsHigherAndARecedingOneLower) {
    Ship* p = addRacer(0, 0, -1);
    Ship* rival = addRacer(0, 0, 2);
    startLoops();
    p->speed = rival->speed = 50;
    // Both racers move at 50 along the same heading, so only the speed formula acts: 4000 + 35000
    // x 0.5 = 21500.
    race->updateEngineSound(1);
    EXPECT_EQ(engine(1).frequency, 21500) << "same heading: no shift";
    rival->forwardVector = {0, 0, -0x10000};  // coming at the camera
    // The two now close at 50 + 50 = 100, which raises the pitch by 6000.
    race->updateEngineSound(1);
    EXPECT_EQ(engine(1).frequency, 27500);
    p->forwardVector = {0, 0, -0x10000};
    rival->forwardVector = {0, 0, 0x10000};  // moving away
    // With both headings reversed they part at the same 100, so the same 6000 is taken off.
    race->updateEngineSound(1);
    EXPECT_EQ(engine(1).frequency, 15500);
    // The pitch never drops below 4000.
    rival->speed = 0;
    // At rest the rival's pitch starts from 4000, and the player still moves away from it, so any
    // downward shift must be stopped by the floor.
    race->updateEngineSound(1);
    EXPECT_EQ(engine(1).frequency, 4000);
}

TEST_F(RaceSoundTest, DopplerOptionLeavesRivalsAloneAndThePlayerUnshifted) {
    gameManager.dopplerOption = 1;
    Ship* p = addRacer(0, 0, 2);
    Ship* rival = addRacer(0, 0, 2);
    startLoops();
    const int32_t ownRate = engine(1).frequency;
    p->speed = rival->speed = 100;
    // The headings now differ, so a shift taken from relative motion would have something to act
    // on.
    p->forwardVector = {0x10000, 0, 0};
    race->updateEngineSound(1);
    // This is the 40 that startLoops set, not the 70 that speed 100 at two units would give: the
    // update skipped the rival's channel.
    EXPECT_EQ(engine(1).volume, 40);
    EXPECT_EQ(engine(1).frequency, ownRate) << "untouched";
    race->updateEngineSound(0);
    EXPECT_EQ(engine(0).volume, 70);
    EXPECT_EQ(engine(0).frequency, 39000);
}

TEST_F(RaceSoundTest, WindFollowsSpeedAndWallScrape) {
    Ship* p = addRacer(0, 0, 2);
    addRacer(0, 0, 2);
    startLoops();
    // The two racers hold offsets 0 and 1, which puts the wind at 2.
    const auto wind = [] { return snd::detail::channel(RACE_ENGINE_CHANNEL + 2); };
    struct Case {
        float speed, wallRatio;
        int32_t volume;
    };
    // (int(150 w + 30)) / 100 x speed, at most 180.
    for (const Case& c : std::vector<Case>{{0, 0, 0}, {50, 0, 15}, {100, 0.2f, 60}, {100, 1, 180}, {200, 1, 180}}) {
        p->speed = c.speed;
        p->wallRatio = c.wallRatio;
        // Racer 0 is the player, and its update sets the wind as well. With w = 0.2 the factor is
        // 60 / 100, so speed 100 gives 60; with w = 1 speed 200 would give 360 and is held at 180.
        // The 15 in the second case stays, so the wind has no silent threshold like the engines.
        race->updateEngineSound(0);
        EXPECT_EQ(wind().volume, c.volume) << c.speed << " " << c.wallRatio;
    }
    p->speed = 100;
    race->updateEngineSound(0);
    // The wind's pitch lies midway between the player's engine pitch and 4000. The wall ratio is
    // still 1 from the last case and has no part in it.
    EXPECT_EQ(wind().frequency, (39000 + 4000) / 2);
}

TEST_F(RaceSoundTest, PauseAndTheEndOfTheRaceSilenceTheLoops) {
    Ship* p = addRacer(0, 0, 2);
    addRacer(0, 0, 2);
    startLoops();
    p->speed = 100;
    race->updateEngineSound(0);
    race->updateEngineSound(1);
    ASSERT_GT(engine(0).volume, 0);
    EXPECT_GT(peak(2205), 100) << "the loops are heard";
    // Setting the flag silences nothing by itself. Each channel goes quiet at its own racer's next
    // update, so the rival is still heard after the player's.
    race->paused = 1;
    race->updateEngineSound(0);
    EXPECT_EQ(engine(0).volume, 0);
    EXPECT_EQ(engine(2).volume, 0);  // the wind
    EXPECT_GT(engine(1).volume, 0);
    race->updateEngineSound(1);
    EXPECT_EQ(engine(1).volume, 0);

    race->paused = 0;
    race->updateEngineSound(0);
    race->updateEngineSound(1);
    // One call silences both engines and the wind, with no update needed.
    race->silenceEngines();
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(engine(i).volume, 0) << i;
    EXPECT_EQ(peak(2205), 0);
    // With the Doppler option only the player's engine and the wind.
    race->updateEngineSound(0);
    // The volume of 33 is a marker: with the option on, silenceEngines must leave the rival's
    // channel alone, so the marker has to survive.
    gameManager.soundManager->setChannelVolume(RACE_ENGINE_CHANNEL + 1, 33);
    gameManager.dopplerOption = 1;
    race->silenceEngines();
    EXPECT_EQ(engine(0).volume, 0);
    EXPECT_EQ(engine(1).volume, 33);
    EXPECT_EQ(engine(2).volume, 0);
}

TEST_F(RaceSoundTest, QueuedLineWaitsTwentyTicksAndPriorityLinesReplaceIt) {
    gameManager.commentaryOn = 1;
    Ship* p = addRacer();
    // Equal places mean there is no change of place to announce, so only the lines queued by hand
    // are in play.
    p->racePosition = p->lastRacePosition = 3;
    p->segment = nullptr;
    race->onGrid = 0;
    race->lapCount = 3;
    // A reference to the game's own counter: assigning t moves the clock that the race reads.
    int32_t& t = gameManager.tickCounter;
    t = 1000;
    p->lapTick = 0;
    race->lastHitTick = race->positionChangeTick = 990;
    race->queueCue(72, 0);
    EXPECT_EQ(race->pendingCue, 72);
    // The pending line is 89 ticks old here, one short of the wait.
    t = 1089;
    race->queueCue(71, 0);
    EXPECT_EQ(race->pendingCue, 72) << "a line without priority waits 90 ticks";
    race->queueCue(71, 1);
    EXPECT_EQ(race->pendingCue, 71);
    // Replacing the line restarts its clock, and the delays below count from 1089.
    EXPECT_EQ(race->cueTick, 1089);
    // Said 20 ticks after it was queued, on the commentary channel.
    for (t = 1090; t < 1109; ++t) race->updateCommentary();
    EXPECT_FALSE(snd::detail::channel(39).active);
    race->updateCommentary();  // t 1109
    const auto line = snd::detail::channel(39);
    EXPECT_TRUE(line.active);
    EXPECT_EQ(line.volume, 256);
    EXPECT_EQ(line.loopMode, snd::LOOP_OFF);
    EXPECT_EQ(line.sample, sampleOf(71));
    // The cue stays pending after it is spoken, which holds back lines without priority until 61
    // ticks have passed.
    for (t = 1110; t < 1150; ++t) race->updateCommentary();
    EXPECT_EQ(race->pendingCue, 71);
    race->updateCommentary();  // t 1150 = cue + 61
    EXPECT_EQ(race->pendingCue, 0);
    // Once the line has gone any line may be queued at once.
    race->queueCue(72, 0);
    EXPECT_EQ(race->pendingCue, 72);
    // After the player's finish nothing is queued.
    race->pendingCue = 0;
    p->finished = 1;
    // Even priority does not get past the finish.
    race->queueCue(72, 1);
    EXPECT_EQ(race->pendingCue, 0);
}

TEST_F(RaceSoundTest, CommentaryOffQueuesButSaysNothing) {
    gameManager.commentaryOn = 0;
    Ship* p = addRacer();
    p->racePosition = p->lastRacePosition = 3;
    race->onGrid = 0;
    int32_t& t = gameManager.tickCounter;
    t = 500;
    race->lastHitTick = race->positionChangeTick = 490;
    race->queueCue(72, 0);
    // The updates run past tick 520, where the line would be spoken with commentary on.
    for (; t <= 530; ++t) race->updateCommentary();
    EXPECT_FALSE(snd::detail::channel(39).active);
}

TEST_F(RaceSoundTest, LapCallFromTheSecondLapThirtyTicksIn) {
    Ship* p = addRacer();
    p->racePosition = p->lastRacePosition = 2;
    race->onGrid = 0;
    race->lapCount = 2;
    int32_t& t = gameManager.tickCounter;
    struct Case {
        int32_t lap;
        int32_t offset;
        bool called;
    };
    // The call comes last: nothing else plays on the channel before it.
    for (const Case& c : std::vector<Case>{{1, 30, false}, {2, 29, false}, {2, 31, false}, {3, 30, false},
                                            {2, 30, true}}) {
        p->lap = c.lap;
        p->lapTick = 400;
        // Only an offset of exactly 30 calls: 29 and 31 stay quiet, and so does lap 3 of a race of
        // 2.
        t = 400 + c.offset;
        race->lastHitTick = race->positionChangeTick = t;
        race->updateCommentary();
        // The lap call has its own channel, apart from the 39 of the queued lines, and sounds in
        // the same update without their wait.
        const auto call = snd::detail::channel(37);
        EXPECT_EQ(call.active, c.called) << "lap " << c.lap << " +" << c.offset;
        if (c.called) {
            EXPECT_EQ(call.volume, 256);
            const snd::Sample* s = call.sample;
            EXPECT_TRUE(s == sampleOf(74) || s == sampleOf(75) || s == sampleOf(76));
        }
    }
}

TEST_F(RaceSoundTest, LastStretchIsCalledOnceOnTheLastLap) {
    Ship* p = addRacer();
    p->racePosition = p->lastRacePosition = 2;
    race->onGrid = 0;
    race->lapCount = 2;
    p->laps = 2;
    // The test owns this segment and moves the player along the track by changing its index alone.
    TubeSegment seg;
    p->segment = &seg;
    race->closingSegmentIndex = 40;
    int32_t& t = gameManager.tickCounter;
    t = 5000;
    // The lap is 4900 ticks old, far past the tick of the lap call.
    p->lapTick = 100;
    race->lastHitTick = race->positionChangeTick = t;
    // Not on the first lap, not outside 30 to 35.
    p->lap = 1;
    // Index 32 is within the range, so it is the lap alone that keeps the line back.
    seg.index = 32;
    race->updateCommentary();
    EXPECT_EQ(race->pendingCue, 0);
    p->lap = 2;
    seg.index = 29;
    race->updateCommentary();
    seg.index = 36;
    race->updateCommentary();
    EXPECT_EQ(race->pendingCue, 0);
    seg.index = 35;
    race->updateCommentary();
    EXPECT_EQ(race->pendingCue, 72);
    // The index is cleared when the line is queued, and that is what stops a second call at 32
    // below.
    EXPECT_EQ(race->closingSegmentIndex, 0);
    race->pendingCue = 0;
    seg.index = 32;
    race->updateCommentary();
    EXPECT_EQ(race->pendingCue, 0) << "said once";
}

TEST_F(RaceSoundTest, PlaceChangesAndLongCleanRunsInTheCup) {
    gameManager.currentTrack = 24;
    Ship* p = addRacer();
    race->onGrid = 0;
    TubeSegment seg;
    p->segment = &seg;
    p->lap = 2;
    int32_t& t = gameManager.tickCounter;
    t = 3000;
    // The clocks start at different ages at t = 3000: the last change of place is 1000 ticks old
    // and the last hit 100.
    p->lapTick = 1000;
    race->positionChangeTick = 2000;
    race->lastHitTick = 2900;
    // A change of place restarts the place clock.
    p->lastRacePosition = 3;
    p->racePosition = 2;
    race->updateCommentary();
    EXPECT_EQ(race->positionChangeTick, 3000);
    EXPECT_EQ(race->pendingCue, 0);
    // Taking the lead on a marked piece: one of the two lead calls.
    p->racePosition = 1;
    p->lastRacePosition = 2;
    race->positionChangeTick = 2800;
    seg.routeMark = 1;
    race->updateCommentary();
    // Either lead line may be picked, so both are accepted.
    EXPECT_TRUE(race->pendingCue == 63 || race->pendingCue == 64) << race->pendingCue;
    EXPECT_EQ(race->positionChangeTick, 2800) << "the step ended with the line";
    // 900 ticks without a hit while leading.
    race->pendingCue = 0;
    p->lastRacePosition = 1;
    // The place clock still reads 2800, a lead of only 200 ticks, so the line for a long lead
    // cannot come instead.
    race->lastHitTick = t - 900;
    race->updateCommentary();
    EXPECT_EQ(race->pendingCue, 61);
    // 1800 ticks in the lead.
    race->pendingCue = 0;
    // A hit 100 ticks ago rules out the clean-run line, leaving the length of the lead as the only
    // reason to speak.
    race->lastHitTick = t - 100;
    race->positionChangeTick = t - 1800;
    race->updateCommentary();
    EXPECT_EQ(race->pendingCue, 62);
    // Outside the cup none of these is said.
    gameManager.currentTrack = 3;
    race->pendingCue = 0;
    // This update sees the long lead and the one below also the clean run, so both conditions are
    // met outside the cup.
    race->updateCommentary();
    race->lastHitTick = t - 900;
    race->updateCommentary();
    EXPECT_EQ(race->pendingCue, 0);
}

TEST_F(RaceSoundTest, OldHitsAreForgottenAfterAMinute) {
    addRacer();
    race->onGrid = 1;
    gameManager.tickCounter = 2000;
    race->lastHitTick = 100;
    race->updateCommentary();
    // The hit was 1900 ticks old and is moved up to 600 ticks before now, 2000 - 600 = 1400. An
    // age of 600 is not moved again, so the second update changes nothing. This happens on the
    // grid too.
    EXPECT_EQ(race->lastHitTick, 1400);
    race->updateCommentary();
    EXPECT_EQ(race->lastHitTick, 1400);
}

}  // namespace
