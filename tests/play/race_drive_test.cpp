// Every demo race with every ship, the player at the keys (a pilot who
// follows the tube, and one who holds nothing) against the computer's
// drivers, over several seeds: no racer goes 10 s of race time without
// reaching a new piece, none is moved on by the rule for a stuck computer
// driver, and every racer finishes.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/play/key_pilot.h"
#include "tests/race/race_fixture.h"

using namespace racetest;
using namespace playtest;

namespace {

constexpr int32_t STALL_TICKS = 320;  // 10 s of 32 ms ticks
constexpr uint32_t SEEDS[] = {7, 1234, 40961};

// The races the demo data carries.
std::vector<int32_t> demoRaces() {
    std::vector<int32_t> races;
    for (int32_t r = 1; r <= RACE_COUNT; ++r) {
        char path[256];
        std::snprintf(path, sizeof path, "%s/data/race/race%02d.txt", QUILLON_SOURCE_DIR, static_cast<int>(r));
        struct stat st{};
        if (stat(path, &st) == 0) races.push_back(r);
    }
    return races;
}

struct Drive {
    int32_t race;
    int32_t ship;
    Policy policy;
};

std::string driveName(const ::testing::TestParamInfo<Drive>& info) {
    const Drive& d = info.param;
    return "Race" + std::to_string(d.race) + "Ship" + std::to_string(d.ship) +
           (d.policy == Policy::HandsOff ? "HandsOff" : "FollowingTheTube");
}

std::vector<Drive> everyDrive() {
    std::vector<Drive> drives;
    for (int32_t race : demoRaces())
        for (int32_t ship = 1; ship <= SHIP_COUNT; ++ship)
            for (Policy p : {Policy::FollowTheTube, Policy::HandsOff}) drives.push_back({race, ship, p});
    return drives;
}

// Where a racer got to: the farthest piece it entered going forward (from
// the one before along the track, or through a branch), and when; and
// whether it got there by flying past the exit of the piece before.
struct Progress {
    const TubeSegment* frontier = nullptr;
    int32_t since = 0;
    int32_t worst = 0;
    int32_t worstIndex = -1;
    int32_t pieces = 0;
    int32_t skipped = 0;  // pieces entered without flying past the exit into them

    void see(const TubeSegment* s, int32_t t, const Vec3L& position) {
        if (!frontier) {
            frontier = s;
            since = t;
            return;
        }
        if (s && s != frontier && (frontier->next == s || frontier->branch == s)) {
            const bool viaBranch = frontier->branch == s;
            const Vec3L exit = frontier->points[viaBranch ? 4 : 3];
            const int32_t dir = viaBranch ? frontier->branchDir : frontier->travelDir;
            const Vec3L u = directionUnit(dir);
            const int64_t past = ((position.x - exit.x) * u.x + (position.y - exit.y) * u.y + (position.z - exit.z) * u.z) >> 16;
            // A computer driver stuck in a piece is moved on to the next
            // one after five seconds, wherever it is: that is no progress.
            if (past < -UNIT / 16) ++skipped;
            frontier = s;
            since = t;
            ++pieces;
        }
        if (t - since > worst) {
            worst = t - since;
            worstIndex = frontier ? frontier->index : -1;
        }
    }
};

class RaceDrive : public RaceTest, public ::testing::WithParamInterface<Drive> {};

TEST_P(RaceDrive, EveryRacerKeepsMovingAndFinishes) {
    const Drive d = GetParam();
    for (uint32_t seed : SEEDS) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        plat::seedRandom(seed);
        gameManager.currentTrack = d.race;
        gameManager.currentShip = d.ship;
        enterRace();
        ASSERT_GT(race->segmentCount, 0);
        ASSERT_EQ(race->racerCount, 5);

        ticks(1);
        const int32_t pressesBefore = keys.presses();
        keys.tap(VK_ARROW_UP, KEY_UP);  // the first release starts the countdown
        ASSERT_NE(race->countdownStart, 0);
        while (race->onGrid) race->update();

        Progress progress[MAX_RACERS];
        const int32_t limit = STALL_TICKS * race->segmentCount * race->lapCount;
        int32_t t = 0;
        for (; t < limit && race->finishedCount < race->racerCount; ++t) {
            pilotTick(d.policy);
            for (int32_t i = 0; i < race->racerCount; ++i) {
                const Ship* s = race->racers[i];
                if (!s->finished) progress[i].see(s->segment, t, s->position);
            }
        }
        keys.releaseAll();

        EXPECT_EQ(player()->isAi, 0) << "the player's ship stays at the keys";
        if (d.policy == Policy::FollowTheTube) {
            EXPECT_GT(keys.presses(), pressesBefore);
        }
        for (int32_t i = 0; i < race->racerCount; ++i) {
            const Ship* s = race->racers[i];
            SCOPED_TRACE("racer " + std::to_string(i) + " in ship " + std::to_string(s->model));
            EXPECT_EQ(progress[i].skipped, 0) << "moved on without flying there";
            EXPECT_LE(progress[i].worst, STALL_TICKS) << "stuck past piece " << progress[i].worstIndex;
            EXPECT_EQ(s->finished, 1) << "after " << t << " ticks, lap " << s->lap << " piece "
                                      << (s->segment ? s->segment->index : -1);
            // Every piece of every lap, but the one behind the grid and the
            // one the line lies in.
            EXPECT_GE(progress[i].pieces, race->segmentCount * race->lapCount - 2);
        }
        leaveRace();
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(DemoRaces, RaceDrive, ::testing::ValuesIn(everyDrive()), driveName);

}  // namespace
