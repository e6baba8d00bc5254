// A race heard as the player hears it: the mixer's output is recorded tick
// by tick while the race runs on the demo data, and the announcer's and the
// signals' sounds are found in it by their own waveforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>

#include "engine/foundation/sound_manager.h"
#include "platform/common/wav.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"
#include "tests/race/race_fixture.h"

using namespace racetest;

namespace {

// The race's mix rate (the demo set-up's sound quality) over one 32 ms tick.
constexpr double FRAMES_PER_TICK = 22050 * 0.032;
constexpr int32_t VK_ARROW_UP = 0x26;

class RaceMix : public RaceTest {
protected:
    RaceMix() { gameManager.initSound(); }
    ~RaceMix() override {
        delete gameManager.soundManager;
        gameManager.soundManager = nullptr;
        plat::sound::close();
    }

    // The player presses and lets go of the up arrow, as on the start grid.
    void tapUpArrow() {
        race->onKey(INPUT_KEY_DOWN, KEY_UP, VK_ARROW_UP);
        race->onKey(INPUT_KEY_UP, KEY_UP, VK_ARROW_UP);
    }

    // One race tick, then the mix of that tick's 32 ms.
    void tick() {
        starts.push_back(heard.size());
        race->update();
        const size_t until = static_cast<size_t>(static_cast<double>(starts.size()) * FRAMES_PER_TICK);
        const size_t frames = until - heard.size();
        std::vector<int16_t> buf(frames * 2);
        plat::sound::headless::pull(buf.data(), static_cast<int>(frames));
        for (size_t i = 0; i < frames; ++i) heard.push_back(buf[2 * i]);
    }

    // The sound-list entry as the kit would play it.
    std::vector<int16_t> entry(int32_t index) const {
        std::u16string name;
        for (const char* p = gameManager.soundFiles[index]; *p; ++p) name += static_cast<char16_t>(*p);
        uint8_t* data = nullptr;
        uint32_t size = 0;
        std::vector<int16_t> pcm;
        if (fileSystem->readAll(name.c_str(), &data, &size) != 0) return pcm;
        plat::sound::detail::WavInfo info;
        if (plat::sound::detail::parseWav(data, size, info)) {
            pcm.resize(info.frames);
            plat::sound::detail::decodeWav(info, pcm.data());
        }
        std::free(data);
        return pcm;
    }

    // The recorded ticks in which one of the given entries begins. The mix
    // holds music, engines and other sounds besides, so an entry counts as
    // begun where the recording, from the start of the tick's mix on,
    // follows its waveform (normalised correlation over its first 0.4 s)
    // clearly: well above chance, and near the best match of the recording.
    std::set<size_t> onsets(std::initializer_list<int32_t> entries) const {
        std::set<size_t> found;
        for (int32_t e : entries) {
            const std::vector<int16_t> s = entry(e);
            EXPECT_FALSE(s.empty()) << "entry " << e;
            const size_t w = std::min<size_t>(s.size(), 8820);
            double ss = 0;
            for (size_t i = 0; i < w; ++i) ss += static_cast<double>(s[i]) * s[i];
            std::vector<double> match(starts.size(), 0.0);
            for (size_t k = 0; k < starts.size(); ++k) {
                const size_t at = starts[k];
                if (at + w > heard.size() || ss == 0) break;
                double rs = 0, rr = 0;
                for (size_t i = 0; i < w; ++i) {
                    rs += static_cast<double>(heard[at + i]) * s[i];
                    rr += static_cast<double>(heard[at + i]) * heard[at + i];
                }
                if (rr > 0) match[k] = rs / std::sqrt(rr * ss);
            }
            // A tone matches itself again a whole number of its periods
            // later, less well: only the best match within half a second counts.
            const double best = *std::max_element(match.begin(), match.end());
            for (size_t k = 0; k < match.size(); ++k) {
                const size_t from = k > 16 ? k - 16 : 0, to = std::min(match.size(), k + 17);
                const bool peak = std::all_of(match.begin() + from, match.begin() + to, [&](double m) { return m <= match[k]; });
                if (peak && match[k] > 0.3 && match[k] > 0.6 * best) found.insert(k);
            }
        }
        return found;
    }

    std::vector<int16_t> heard;
    std::vector<size_t> starts;  // first recorded frame of each tick
};

constexpr int32_t COUNTDOWN_VOICES = 4, START_VOICES = 7, START_SIGNAL = 32, LAP_LINE = 10, LAP_CALLS = 74;
constexpr size_t LAP_CALL_DELAY = 30;

TEST_F(RaceMix, CountdownVoiceAndStartSignalAreHeardOnTheirTicks) {
    ASSERT_NE(gameManager.soundManager, nullptr);
    enterRace();
    // On the grid a while, then the player taps a key.
    for (int32_t i = 0; i < 10; ++i) tick();
    tapUpArrow();
    const size_t press = starts.size();  // the next tick is the first one heard after it
    ASSERT_EQ(race->countdownStart, gameManager.tickCounter);
    for (int32_t i = 0; i < 160; ++i) tick();

    // The countdown voice begins with the tick after the release, the start
    // signal and its voice 64 ticks after the countdown began.
    const size_t go = press + 63;
    EXPECT_EQ(onsets({COUNTDOWN_VOICES, COUNTDOWN_VOICES + 1, COUNTDOWN_VOICES + 2}), std::set<size_t>{press});
    EXPECT_EQ(onsets({START_VOICES, START_VOICES + 1, START_VOICES + 2}), std::set<size_t>{go});
    const std::set<size_t> signal = onsets({START_SIGNAL});
    ASSERT_FALSE(signal.empty());
    EXPECT_EQ(*signal.begin(), go);
}

// The player lets the ship fly on by itself (the demo set-up's throttle
// needs no key) round every lap of the demo ring.
TEST_F(RaceMix, LapLineAndLapCallAreHeardForEveryNewLap) {
    ASSERT_NE(gameManager.soundManager, nullptr);
    enterRace();
    for (int32_t i = 0; i < 10; ++i) tick();
    tapUpArrow();
    std::set<size_t> lapStarts;
    int32_t lap = 1;
    // Round to the finish, which comes long after the last lap's call.
    while (lap <= race->lapCount && starts.size() < 4000) {
        tick();
        if (player()->lap == lap) continue;
        lap = player()->lap;
        // Laps 2 up to the last one are called; the finish has cues of its own.
        if (lap <= race->lapCount) lapStarts.insert(starts.size() - 1);
    }
    ASSERT_EQ(static_cast<int32_t>(lapStarts.size()), race->lapCount - 1) << "the player did not get round";

    // The line's sound on the tick of the crossing, the call 30 ticks later.
    std::set<size_t> calls;
    for (size_t k : lapStarts) calls.insert(k + LAP_CALL_DELAY);
    EXPECT_EQ(onsets({LAP_LINE}), lapStarts);
    EXPECT_EQ(onsets({LAP_CALLS, LAP_CALLS + 1, LAP_CALLS + 2}), calls);
}

}  // namespace
