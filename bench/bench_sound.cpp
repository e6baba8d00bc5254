// One second of sound at 44100 Hz: 48 looping effect channels at assorted
// pitches plus the theme module, through the stereo interpolating mixer.
// The counter "x_realtime" is how many such seconds are mixed per second.
#include "platform/headless_sound.h"
#include "platform/sound.h"
#include "tools/common/sound_writer.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

namespace snd = plat::sound;

// Sets up a fixed load of looping samples and a looping song, then times pulling mixed output one
// second at a time. The mixer is chosen before the output is opened, and samples and song are
// loaded once it is open. Nothing is restarted between passes, so each pull carries on where the
// last one stopped.
void BM_Mix48Channels(benchmark::State& state) {
    constexpr int RATE = 44100;
    snd::selectMixer(snd::MIXER_STEREO_LINEAR);
    if (!snd::open(RATE, 48, 2)) {
        state.SkipWithError("sound output did not open");
        return;
    }
    std::vector<snd::Sample*> samples;
    for (int i = 0; i < 8; ++i) {
        // Lengths run from 4,000 to 8,900 values, so the samples do not all loop at the same
        // moment.
        std::vector<int16_t> pcm(4000 + 700 * static_cast<size_t>(i));
        for (size_t k = 0; k < pcm.size(); ++k)
            pcm[k] = static_cast<int16_t>(600 * std::sin(0.01 * static_cast<double>((i + 1) * k)));
        std::vector<uint8_t> wav = soundwriter::wavFile(pcm, 22050);
        samples.push_back(snd::loadSample(wav.data(), static_cast<int32_t>(wav.size()),
                                          snd::FROM_MEMORY | snd::SAMPLE_SIGNED | snd::SAMPLE_MONO | snd::SAMPLE_16BIT));
    }
    for (int c = 0; c < 48; ++c) {
        // Eight samples serve 48 channels, six channels each; volumes run from 64 to 252 and
        // frequencies from 11025 to 57884.
        snd::playSample(c, samples[static_cast<size_t>(c) % samples.size()], false);
        snd::setLoopMode(c, snd::LOOP_NORMAL);
        snd::setVolume(c, 64 + 4 * c);
        snd::setFrequency(c, 11025 + 997 * c);
    }
    std::vector<uint8_t> xm = soundwriter::xmFile(soundwriter::demoTheme());
    snd::Song* song = snd::loadSong(xm.data(), static_cast<int32_t>(xm.size()), snd::FROM_MEMORY | snd::LOOP_NORMAL);
    snd::playSong(song);

    // Two values per frame, one for each stereo side, for RATE frames.
    std::vector<int16_t> out(2 * RATE);
    for (auto _ : state) {
        snd::headless::pull(out.data(), RATE);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Counts 1 for each pass and divides by the time: passes of 5 ms give 200.
    state.counters["x_realtime"] = benchmark::Counter(1.0, benchmark::Counter::kIsIterationInvariantRate);
    snd::close();
}
BENCHMARK(BM_Mix48Channels)->Unit(benchmark::kMillisecond);

}  // namespace
