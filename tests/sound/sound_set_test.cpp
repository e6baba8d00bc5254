// The demo sound set in the build's data.zip, read through the game's own
// lists: every file the lists (and the game's fixed names) point at loads
// in the sound kit, every occasion the game tells apart has a file of its
// own, and nothing is silent or clips.
#include "platform/common/mixer.h"
#include "platform/common/wav.h"
#include "platform/headless_sound.h"
#include "tests/gamecore/game_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>

namespace {

namespace snd = plat::sound;

constexpr uint32_t SAMPLE_MODE = snd::FROM_MEMORY | snd::SAMPLE_SIGNED | snd::SAMPLE_MONO | snd::SAMPLE_16BIT;
constexpr uint32_t SONG_MODE = snd::FROM_MEMORY | snd::LOOP_NORMAL;

// What the game plays each sound-list entry for. Entries of one occasion
// (the game picks one of them at random, or plays the same entry for
// both) may share a file; entries without an occasion are never played.
const std::map<int, std::string>& soundOccasions() {
    static const std::map<int, std::string> m = [] {
        std::map<int, std::string> o = {
            {0, "page in"}, {1, "page out"}, {2, "click"}, {3, "confirmation"}, {10, "lap line"},
            {11, "track message"}, {22, "record"}, {30, "hit"}, {32, "start signal and speed bar"},
            {33, "slug bar"}, {34, "fuel pickup"}, {35, "boost"}, {36, "wind and scrape"},
            {37, "checkpoint signal"}, {38, "turn arrow"}, {43, "cup opening"}, {44, "cup opening"},
            {71, "cup opening"}, {60, "cup clean second"}, {61, "cup clean lead"}, {62, "cup long lead"},
            {68, "close finish, second"}, {69, "close finish"}, {70, "cup front runner"},
            {72, "last stretch"}, {82, "finish, first"}, {83, "finish, other place"}, {84, "result table"},
        };
        auto range = [&](int from, int to, const std::string& what) {
            for (int i = from; i <= to; ++i) o[i] = what;
        };
        range(4, 6, "countdown voice");
        range(7, 9, "start voice");
        range(12, 14, "checkpoint voice");
        range(15, 16, "finish voice");
        range(17, 19, "winner line");
        range(20, 21, "last place line");
        range(41, 42, "cup record");
        range(63, 64, "cup takes the lead");
        range(74, 76, "lap call");
        for (int ship = 1; ship <= 6; ++ship) o[23 + ship] = "engine of ship " + std::to_string(ship);
        return o;
    }();
    return m;
}

// Files the game plays by name rather than through the lists.
const std::vector<std::pair<std::string, std::string>>& namedEffects() {
    static const std::vector<std::pair<std::string, std::string>> v = {
        {"sounds\\_speedup2.wav", "start lamps"},
        {"sounds\\welcome2.wav", "cup race welcome"},
        {"sounds\\congrats.wav", "cup won"},
        {"sounds\\congrats2.wav", "cup won"},
    };
    return v;
}

std::u16string widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

class SoundSet : public GameTest {
protected:
    void SetUp() override {
        GameTest::SetUp();
        useDemoData();
        fillGameState();
        ASSERT_NE(gameManager.soundManager, nullptr);
        ASSERT_TRUE(snd::isOpen());
    }

    std::vector<uint8_t> read(const std::string& name) const {
        uint8_t* data = nullptr;
        uint32_t size = 0;
        std::vector<uint8_t> out;
        if (fileSystem->readAll(widen(name).c_str(), &data, &size) == 0) {
            out.assign(data, data + size);
            std::free(data);
        }
        return out;
    }

    // Every effect the game can play, with the occasion it is played for
    // ("" for list entries the game never plays).
    std::vector<std::pair<std::string, std::string>> effects() const {
        const GameManager& g = gameManager;
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < g.soundCount; ++i) {
            auto it = soundOccasions().find(i);
            out.push_back({g.soundFiles[i], it == soundOccasions().end() ? "" : it->second});
        }
        for (int ship = 0; ship < 6; ++ship)
            out.push_back({g.engineSoundFiles[ship], "engine of ship " + std::to_string(ship + 1)});
        for (int race = 0; race < RACE_COUNT; ++race)
            out.push_back({g.raceSoundFiles[race], "name of race " + std::to_string(race + 1)});
        for (const auto& named : namedEffects()) out.push_back(named);
        return out;
    }

    // Music the game plays: the list's entries, and the cup page's module.
    std::vector<std::pair<std::string, std::string>> music() const {
        const GameManager& g = gameManager;
        static const char* const occasion[] = {"menu", "races 1, 5, ...", "races 2, 6, ...", "races 3, 7, ...",
                                               "races 4, 8, ...", "", "cup race", "results"};
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < g.musicCount; ++i) out.push_back({g.musicFiles[i], i < 8 ? occasion[i] : ""});
        out.push_back({"music\\terrafying.xm", "cup page"});
        return out;
    }

    static std::vector<int16_t> decode(const std::vector<uint8_t>& image) {
        snd::detail::WavInfo info;
        if (!snd::detail::parseWav(image.data(), image.size(), info)) return {};
        std::vector<int16_t> pcm(info.frames);
        snd::detail::decodeWav(info, pcm.data());
        return pcm;
    }

    // Mixed output with nothing but the given song playing, one side.
    static std::vector<int16_t> listen(snd::Song* song, int frames) {
        std::vector<int16_t> buf(static_cast<size_t>(frames) * 2);
        snd::playSong(song);
        snd::headless::pull(buf.data(), frames);
        snd::stopAllSongs();
        std::vector<int16_t> left;
        for (int i = 0; i < frames; ++i) left.push_back(buf[2 * static_cast<size_t>(i)]);
        return left;
    }
};

int peakOf(const std::vector<int16_t>& v) {
    int m = 0;
    for (int16_t x : v) m = std::max(m, std::abs(static_cast<int>(x)));
    return m;
}
double rmsOf(const std::vector<int16_t>& v, size_t from = 0, size_t to = SIZE_MAX) {
    to = std::min(to, v.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) sum += static_cast<double>(v[i]) * v[i];
    return to > from ? std::sqrt(sum / static_cast<double>(to - from)) : 0.0;
}

TEST_F(SoundSet, EveryFileTheGamePlaysLoadsThroughTheKit) {
    const GameManager& g = gameManager;
    EXPECT_EQ(g.soundCount, 85);
    EXPECT_EQ(g.musicCount, 8);
    for (const auto& [name, occasion] : effects()) {
        const std::vector<uint8_t> image = read(name);
        ASSERT_FALSE(image.empty()) << name << " is not in data.zip";
        snd::Sample* s = snd::loadSample(image.data(), static_cast<int32_t>(image.size()), SAMPLE_MODE);
        EXPECT_NE(s, nullptr) << name;
        snd::freeSample(s);
    }
    for (const auto& [name, occasion] : music()) {
        const std::vector<uint8_t> image = read(name);
        ASSERT_FALSE(image.empty()) << name << " is not in data.zip";
        snd::Song* song = snd::loadSong(image.data(), static_cast<int32_t>(image.size()), SONG_MODE);
        EXPECT_NE(song, nullptr) << name;
        snd::freeSong(song);
    }
}

TEST_F(SoundSet, OccasionsTheGameTellsApartHaveFilesOfTheirOwn) {
    for (const auto& list : {effects(), music()}) {
        // Occasion by file name, and file name by content.
        std::map<std::string, std::string> occasionOf;
        std::map<std::vector<uint8_t>, std::string> fileOf;
        for (const auto& [name, occasion] : list) {
            if (occasion.empty()) continue;
            auto [it, added] = occasionOf.emplace(name, occasion);
            EXPECT_EQ(it->second, occasion) << name << " serves two occasions";
            if (!added) continue;
            auto [same, fresh] = fileOf.emplace(read(name), name);
            EXPECT_TRUE(fresh) << name << " (" << occasion << ") holds the very sound of " << same->second << " ("
                               << occasionOf[same->second] << ")";
        }
    }
    // Variants of one line are still different takes.
    const GameManager& g = gameManager;
    for (int first : {4, 7, 12, 15, 17, 20, 41, 63, 74})
        EXPECT_STRNE(g.soundFiles[first], g.soundFiles[first + 1]) << first;
    // The engine list and the race's engine entries name the same sounds.
    for (int ship = 0; ship < 6; ++ship) EXPECT_STREQ(g.engineSoundFiles[ship], g.soundFiles[24 + ship]);
}

TEST_F(SoundSet, NoEffectClipsAndNoneIsSilent) {
    std::set<std::string> seen;
    for (const auto& [name, occasion] : effects()) {
        if (!seen.insert(name).second) continue;
        const std::vector<int16_t> pcm = decode(read(name));
        ASSERT_GT(pcm.size(), 200u) << name;
        const int peak = peakOf(pcm);
        EXPECT_LT(peak, 32767) << name << " reaches full scale";
        EXPECT_GT(peak, 8000) << name << " is too quiet";
        EXPECT_GT(rmsOf(pcm), 1500) << name << " is too quiet";
    }
}

// The countdown lasts 64 ticks of 32 ms and the start voice follows it: each
// countdown voice says its numbers on thirds of it and is done before the start.
TEST_F(SoundSet, CountdownVoicesKeepTheBeatOfTheCountdown) {
    const GameManager& g = gameManager;
    const double countdown = 64 * 0.032, beat = countdown / 3;
    for (int entry = 4; entry <= 6; ++entry) {
        const std::vector<int16_t> pcm = decode(read(g.soundFiles[entry]));
        ASSERT_FALSE(pcm.empty());
        EXPECT_LT(static_cast<double>(pcm.size()) / 22050, countdown) << entry;
        auto at = [](double seconds) { return static_cast<size_t>(seconds * 22050); };
        for (int number = 1; number <= 2; ++number) {
            const double t = number * beat;
            const double before = rmsOf(pcm, at(t - 0.06), at(t - 0.01)), after = rmsOf(pcm, at(t), at(t + 0.15));
            EXPECT_LT(before * 4, after) << "entry " << entry << ", number " << number + 1 << " is off the beat";
        }
    }
}

TEST_F(SoundSet, NoModuleClipsAndNoneIsSilentWhereTheGameStartsIt) {
    const GameManager& g = gameManager;
    // The race starts music 3 at order 16 and the results at order 10.
    std::map<std::string, int> startOrder = {{g.musicFiles[3], 16}, {g.musicFiles[7], 10}};
    std::set<std::string> seen;
    for (const auto& [name, occasion] : music()) {
        if (!seen.insert(name).second) continue;
        const std::vector<uint8_t> image = read(name);
        snd::Song* song = snd::loadSong(image.data(), static_cast<int32_t>(image.size()), SONG_MODE);
        ASSERT_NE(song, nullptr) << name;
        ASSERT_TRUE(snd::setSongVolume(song, 256));
        const int order = startOrder.count(name) ? startOrder[name] : 0;
        EXPECT_GT(snd::detail::songOrderCount(song), order) << name;
        snd::setSongOrder(song, order);
        const std::vector<int16_t> heard = listen(song, 20 * 22050);
        EXPECT_LT(peakOf(heard), 32767) << name << " clips";
        EXPECT_GT(rmsOf(heard), 800) << name << " is too quiet";
        // Sound all the way through, not only at the start.
        for (int second = 0; second < 20; second += 4)
            EXPECT_GT(rmsOf(heard, second * 22050u, (second + 1) * 22050u), 300) << name << " at " << second << " s";
        snd::freeSong(song);
    }
}

TEST_F(SoundSet, LoopsRunOnWithoutAClick) {
    const GameManager& g = gameManager;
    std::vector<std::string> loops(g.engineSoundFiles, g.engineSoundFiles + 6);
    loops.push_back(g.soundFiles[36]);  // the wind
    for (const std::string& name : loops) {
        const std::vector<int16_t> pcm = decode(read(name));
        ASSERT_GT(pcm.size(), 4410u) << name;
        double meanStep = 0;
        for (size_t i = 1; i < pcm.size(); ++i) meanStep += std::abs(pcm[i] - pcm[i - 1]);
        meanStep /= static_cast<double>(pcm.size() - 1);
        const int seam = std::abs(pcm.front() - pcm.back());
        EXPECT_LT(seam, 4 * meanStep) << name << " jumps where it starts over";
        // No swell or drop at the seam: the last and first 10 ms match.
        const double tail = rmsOf(pcm, pcm.size() - 220), head = rmsOf(pcm, 0, 220);
        EXPECT_LT(std::max(tail, head) / std::min(tail, head), 2.0) << name;
    }
}

// The race drives each engine between 4000 Hz at rest and 39000 Hz at top
// speed, at volumes from 20 up. Each must stay audible at rest and at the
// quietest volume, and its pitch must follow the rate.
TEST_F(SoundSet, EnginesFollowTheRaceRatesAudibly) {
    const GameManager& g = gameManager;
    for (int ship = 0; ship < 6; ++ship) {
        const std::vector<uint8_t> image = read(g.engineSoundFiles[ship]);
        snd::Sample* s = snd::loadSample(image.data(), static_cast<int32_t>(image.size()), SAMPLE_MODE);
        ASSERT_NE(s, nullptr);
        int crossings[2] = {};
        double loudness[2] = {};
        const int rates[2] = {4000, 39000};
        for (int k = 0; k < 2; ++k) {
            ASSERT_EQ(snd::playSample(40, s, true), 40);
            snd::setLoopMode(40, snd::LOOP_NORMAL);
            snd::setVolume(40, 20);
            snd::setFrequency(40, rates[k]);
            snd::setPaused(40, false);
            std::vector<int16_t> buf(2 * 22050);
            snd::headless::pull(buf.data(), 22050);
            std::vector<int16_t> left;
            for (size_t i = 0; i < buf.size(); i += 2) left.push_back(buf[i]);
            for (size_t i = 1; i < left.size(); ++i) crossings[k] += (left[i - 1] < 0) != (left[i] < 0);
            loudness[k] = rmsOf(left);
        }
        snd::freeSample(s);
        EXPECT_GT(loudness[0], 250) << "engine " << ship + 1 << " at rest";
        EXPECT_GT(crossings[1], 4 * crossings[0]) << "engine " << ship + 1;
        EXPECT_GT(crossings[0], 50) << "engine " << ship + 1 << " hums below hearing at rest";
    }
}

}  // namespace
