// The whole game under seeded streams of random pen and key input, a few
// minutes of game time each: no message holds the loop too long, every
// place reached is left again, and between them the walks get to the
// pilot slots, the menus and races with their overlays.
// QUILLON_RANDOM_PLAY_SEED runs one other seed by hand.
#include "tests/frontend/frontend_fixture.h"
#include "tests/support/random_play.h"

#include <cstdlib>

using namespace fetest;

namespace {

class RandomPlay : public FrontendTest {
protected:
    randomplay::Result walk(uint32_t seed, uint32_t minutes) {
        randomplay::SeededChoices choices(seed);
        randomplay::Limits limits;
        limits.playMs = minutes * 60 * 1000;
        const randomplay::Result result = randomplay::Player(choices, limits).play();
        std::string places;
        for (const std::string& p : result.places)
            places += " " + p + " (" + std::to_string(result.longestStay.count(p) ? result.longestStay.at(p) / 1000 : 0) +
                      " s)";
        std::printf("seed %u: %llu messages, %u inputs, %u starts, longest message %u ms of game time, %u ms of "
                    "machine time\nplaces:%s\n",
                    seed, static_cast<unsigned long long>(result.messages), result.inputs, result.starts,
                    result.longestVirtualMs, result.longestWallMs, places.c_str());
        EXPECT_EQ(result.problem, "") << "seed " << seed;
        return result;
    }
};

TEST_F(RandomPlay, SeededWalksLeaveEveryPlaceTheyReach) {
    if (const char* seedText = std::getenv("QUILLON_RANDOM_PLAY_SEED")) {
        walk(static_cast<uint32_t>(std::strtoul(seedText, nullptr, 10)), 20);
        return;
    }
    // Walk after walk until between them they have been everywhere that
    // matters (or the walks run out): the pilot slots, the main page, the
    // race and ship lists, and a race that was paused or had its options open.
    const char* const wanted[] = {"Menu/page0", "Menu/page1", "Menu/page2", "Menu/page3", "Race/waiting"};
    std::set<std::string> reached;
    // A place or one of its own sub-places ("Menu/page1" is not "Menu/page10").
    const auto seen = [&](const char* place) {
        const std::string whole = place, below = whole + "/";
        for (const std::string& p : reached)
            if (p == whole || p.rfind(below, 0) == 0) return true;
        return false;
    };
    const auto everywhere = [&] {
        for (const char* p : wanted)
            if (!seen(p)) return false;
        return seen("Race/paused") || seen("Race/options");
    };
    for (uint32_t walkNumber = 0; walkNumber < 6 && !everywhere(); ++walkNumber) {
        const randomplay::Result result = walk(20261219u + 7919u * walkNumber, 5);
        reached.insert(result.places.begin(), result.places.end());
        EXPECT_GT(result.starts, 0u);
        EXPECT_GT(result.inputs, 50u);
    }
    for (const char* p : wanted) EXPECT_TRUE(seen(p)) << p << " was never reached";
    EXPECT_TRUE(seen("Race/paused") || seen("Race/options")) << "no race was paused or had its options open";
}

}  // namespace
