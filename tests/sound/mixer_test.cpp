// The sound kit's mixer, heard through the headless output: every check
// reads the mixed stream that a device would have played.
#include "platform/common/mixer.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"
#include "tools/common/sound_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <thread>
#include <vector>

namespace {

namespace snd = plat::sound;
using snd::detail::channel;

// Both the mix rate and the default rate of loaded samples, so one source frame becomes one output
// frame and a test can find a source frame in the output by its index.
constexpr int RATE = 22050;
constexpr uint32_t SAMPLE_MODE = snd::FROM_MEMORY | snd::SAMPLE_SIGNED | snd::SAMPLE_MONO | snd::SAMPLE_16BIT;

struct Stereo {
    std::vector<int16_t> left, right;
};

// Mixes the next frames and splits the interleaved buffer, left value first. Pulls continue one
// stream: what one call consumed is gone for the next, so the number of frames pulled is also how
// far the playing channels move on.
Stereo pull(int frames) {
    std::vector<int16_t> buf(static_cast<size_t>(frames) * 2);
    snd::headless::pull(buf.data(), frames);
    Stereo s;
    for (int i = 0; i < frames; ++i) {
        s.left.push_back(buf[2 * static_cast<size_t>(i)]);
        s.right.push_back(buf[2 * static_cast<size_t>(i) + 1]);
    }
    return s;
}

// Loudest absolute value in the half-open range, with the end cut to the vector's size; an empty
// range gives 0.
int peak(const std::vector<int16_t>& v, size_t from = 0, size_t to = SIZE_MAX) {
    int m = 0;
    for (size_t i = from; i < std::min(to, v.size()); ++i) m = std::max(m, std::abs(static_cast<int>(v[i])));
    return m;
}

// Zero counts as positive, so a sine gives two changes a cycle even when a point lands exactly on
// zero.
int signChanges(const std::vector<int16_t>& v) {
    int n = 0;
    for (size_t i = 1; i < v.size(); ++i)
        if ((v[i - 1] < 0) != (v[i] < 0)) ++n;
    return n;
}

// A flat signal makes the output level depend on volume and mixing alone, not on which frame is
// read.
std::vector<int16_t> constant(size_t frames, int16_t value) { return std::vector<int16_t>(frames, value); }

std::vector<int16_t> sine(size_t frames, double hz, double rate, double amp = 12000) {
    std::vector<int16_t> v(frames);
    for (size_t i = 0; i < frames; ++i)
        v[i] = static_cast<int16_t>(std::lround(amp * std::sin(2 * M_PI * hz * static_cast<double>(i) / rate)));
    return v;
}

// The wav image dies when this returns, so the sample must not depend on it afterwards. The result
// is null when the kit is not open.
snd::Sample* load(const std::vector<int16_t>& pcm, uint32_t rate = RATE) {
    std::vector<uint8_t> wav = soundwriter::wavFile(pcm, rate);
    return snd::loadSample(wav.data(), static_cast<int32_t>(wav.size()), SAMPLE_MODE);
}

// Opens 48 channels afresh for each test. The tests leave their samples to the close in TearDown,
// which frees whatever is still loaded.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        snd::headless::failOpens(0);
        snd::headless::resetCounters();
        // Chosen before open, and mono, so both sides carry the same value and most checks can
        // read the left one alone.
        ASSERT_TRUE(snd::selectMixer(snd::MIXER_MONO_LINEAR));
        ASSERT_TRUE(snd::open(RATE, 48, 2));
    }
    void TearDown() override { snd::close(); }
};

TEST(MixerOutput, OpenRecordsSetUpAndCloseIsSafe) {
    snd::close();  // nothing open yet
    EXPECT_FALSE(snd::isOpen());
    // An unknown mixer number is refused, and the valid choice after it still takes effect.
    EXPECT_FALSE(snd::selectMixer(7));
    ASSERT_TRUE(snd::selectMixer(snd::MIXER_STEREO_LINEAR));
    ASSERT_TRUE(snd::setBufferLength(75));
    ASSERT_TRUE(snd::open(44100, 48, 2));
    // What was set before open, the mixer and the 75 ms buffer, must appear here beside open's own
    // three arguments.
    auto out = snd::detail::output();
    EXPECT_TRUE(out.open);
    EXPECT_EQ(out.mixer, snd::MIXER_STEREO_LINEAR);
    EXPECT_EQ(out.bufferMs, 75);
    EXPECT_EQ(out.rate, 44100);
    EXPECT_EQ(out.channels, 48);
    EXPECT_EQ(out.flags, 2u);
    EXPECT_TRUE(snd::headless::deviceOpen());
    snd::close();
    EXPECT_FALSE(snd::isOpen());
    EXPECT_FALSE(snd::headless::deviceOpen());
    snd::close();
}

TEST(MixerOutput, FailedOpenLeavesEveryCallQuiet) {
    // Makes just the next open fail; with the kit closed, loading gives null, setters give false
    // and playing gives -1.
    snd::headless::failOpens(1);
    EXPECT_FALSE(snd::open(RATE, 48, 2));
    EXPECT_FALSE(snd::isOpen());
    std::vector<uint8_t> wav = soundwriter::wavFile(constant(100, 1000), RATE);
    EXPECT_EQ(snd::loadSample(wav.data(), static_cast<int32_t>(wav.size()), SAMPLE_MODE), nullptr);
    EXPECT_FALSE(snd::setVolume(0, 100));
    EXPECT_EQ(snd::playSample(snd::ANY_CHANNEL, nullptr, false), -1);
    Stereo s = pull(256);
    EXPECT_EQ(peak(s.left), 0);
    // The failure was one-off: the next attempt opens.
    EXPECT_TRUE(snd::open(RATE, 48, 2));
    snd::close();
}

// Rate, too few channels and too many channels are each wrong in turn while the other arguments
// stay valid, so each refusal has one cause.
TEST(MixerOutput, RefusesBadSetUp) {
    EXPECT_FALSE(snd::open(4000, 48, 2));
    EXPECT_FALSE(snd::open(RATE, 0, 2));
    EXPECT_FALSE(snd::open(RATE, snd::MAX_CHANNELS + 1, 2));
    EXPECT_FALSE(snd::isOpen());
}

TEST_F(Mixer, VolumeScalesTheSample) {
    struct Case {
        int volume;
        int expected;
    } cases[] = {{256, 16000}, {128, 8000}, {64, 4000}, {0, 0}, {300, 16000}, {-5, 0}};
    snd::Sample* s = load(constant(4000, 16000));
    ASSERT_NE(s, nullptr);
    for (const Case& c : cases) {
        // Started paused so that the volume is in place before the first frame is mixed. Each case
        // restarts channel 3, replacing the previous play.
        ASSERT_EQ(snd::playSample(3, s, true), 3);
        ASSERT_TRUE(snd::setVolume(3, c.volume));
        ASSERT_TRUE(snd::setPaused(3, false));
        Stereo out = pull(64);
        EXPECT_EQ(out.left[10], c.expected) << "volume " << c.volume;
        EXPECT_EQ(out.right[10], c.expected) << "volume " << c.volume;
        EXPECT_EQ(channel(3).volume, std::clamp(c.volume, 0, 256));
    }
}

TEST_F(Mixer, ChannelsAddUpAndClip) {
    snd::Sample* s = load(constant(4000, 12000));
    ASSERT_EQ(snd::playSample(0, s, false), 0);
    ASSERT_EQ(snd::playSample(1, s, false), 1);
    EXPECT_EQ(pull(32).left[5], 24000);
    ASSERT_EQ(snd::playSample(2, s, false), 2);
    // Three times 12000 is 36000, past the 16-bit limit. The sum must stop at 32767; wrapping
    // round would give -29536.
    EXPECT_EQ(pull(32).left[5], 32767);
}

TEST_F(Mixer, DoublingTheFrequencyDoublesThePitch) {
    // 210 Hz at the mix rate (105 points a cycle), looped over whole cycles.
    snd::Sample* s = load(sine(105 * 20, 210, RATE));
    ASSERT_EQ(snd::playSample(5, s, false), 5);
    ASSERT_TRUE(snd::setLoopMode(5, snd::LOOP_NORMAL));
    EXPECT_EQ(channel(5).frequency, RATE);
    // Half a second is 11025 frames, or 105 cycles of 105 frames with two sign changes each: 210.
    // The loop holds 20 whole cycles, so its seam adds no changes.
    int before = signChanges(pull(RATE / 2).left);
    // The frequency is the number of source frames read per second; at twice the mix rate the same
    // half second covers 210 cycles and gives about 420 changes.
    ASSERT_TRUE(snd::setFrequency(5, 2 * RATE));
    EXPECT_EQ(channel(5).frequency, 2 * RATE);
    int after = signChanges(pull(RATE / 2).left);
    EXPECT_NEAR(before, 210, 2);  // 210 Hz: 420 sign changes a second
    EXPECT_NEAR(after, 2 * before, 4);
}

TEST_F(Mixer, SampleRateIsResampledToTheMixRate) {
    // 100 Hz recorded at 11025 Hz still sounds at 100 Hz at 22050 Hz.
    snd::Sample* s = load(sine(11025, 100, 11025), 11025);
    ASSERT_EQ(snd::detail::sampleRate(s), 11025);
    ASSERT_EQ(snd::playSample(0, s, false), 0);
    // Half a second holds 50 cycles, so 100 changes. Reading one source frame per output frame
    // would use up the whole recording and give about 200.
    EXPECT_NEAR(signChanges(pull(RATE / 2).left), 100, 2);
}

TEST_F(Mixer, OneShotEndsAndLoopRepeats) {
    snd::Sample* s = load(constant(100, 10000));
    ASSERT_EQ(snd::playSample(0, s, false), 0);
    // Held until its loop mode and volume are set, so that both channels start on the same output
    // frame.
    ASSERT_EQ(snd::playSample(1, s, true), 1);
    ASSERT_TRUE(snd::setLoopMode(1, snd::LOOP_NORMAL));
    ASSERT_TRUE(snd::setVolume(1, 128));
    ASSERT_TRUE(snd::setPaused(1, false));
    Stereo out = pull(1000);
    // Frame 50 lies inside the 100-frame sample: 10000 from the one-shot plus 5000 from the loop.
    // From frame 100 on only the loop is left.
    EXPECT_EQ(out.left[50], 15000);   // both
    EXPECT_EQ(out.left[500], 5000);   // only the loop, at half volume
    EXPECT_EQ(out.left[999], 5000);
    EXPECT_FALSE(channel(0).active);  // the one-shot let its channel go
    EXPECT_TRUE(channel(1).active);
    EXPECT_EQ(channel(1).loopMode, snd::LOOP_NORMAL);
    // The freed channel is the lowest free one again.
    EXPECT_EQ(snd::playSample(snd::ANY_CHANNEL, s, true), 0);
}

TEST_F(Mixer, PauseHoldsThePosition) {
    std::vector<int16_t> ramp(2000);
    // Each value is ten times its frame index, so an output value tells the play position. The
    // last is 19990, which still fits 16 bits.
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i * 10);
    snd::Sample* s = load(ramp);
    ASSERT_EQ(snd::playSample(0, s, true), 0);
    EXPECT_TRUE(channel(0).paused);
    // These paused frames must not use up the sample: the next pull has to begin at frame 0 and
    // end at frame 99, value 990.
    EXPECT_EQ(peak(pull(100).left), 0);
    ASSERT_TRUE(snd::setPaused(0, false));
    Stereo first = pull(100);
    EXPECT_EQ(first.left[0], 0);
    EXPECT_EQ(first.left[99], 990);
    ASSERT_TRUE(snd::setPaused(0, true));
    EXPECT_EQ(peak(pull(500).left), 0);
    ASSERT_TRUE(snd::setPaused(0, false));
    // Frame 100 follows frame 99. Had the position run on through the 500 paused frames, this
    // would read 6000.
    EXPECT_EQ(pull(1).left[0], 1000);  // carries on where it stopped
}

TEST_F(Mixer, ChannelChoice) {
    snd::Sample* s = load(constant(10000, 1000));
    ASSERT_EQ(snd::playSample(0, s, true), 0);
    ASSERT_EQ(snd::playSample(2, s, true), 2);
    // A paused channel still counts as taken, so the search fills the gap at 1 and then skips 2 to
    // reach 3.
    EXPECT_EQ(snd::playSample(snd::ANY_CHANNEL, s, true), 1);
    EXPECT_EQ(snd::playSample(snd::ANY_CHANNEL, s, true), 3);
    EXPECT_EQ(snd::playSample(48, s, true), -1);  // beyond the opened channels
    EXPECT_EQ(snd::playSample(-2, s, true), -1);
    EXPECT_EQ(snd::playSample(4, nullptr, true), -1);
    EXPECT_FALSE(snd::setVolume(48, 10));
    // Channel 0 is in use, so it is the unknown loop mode that is refused here.
    EXPECT_FALSE(snd::setLoopMode(0, 7));
    // Starts at 4, which also shows that the refused null sample above did not claim that channel.
    for (int c = 4; c < 48; ++c) ASSERT_EQ(snd::playSample(snd::ANY_CHANNEL, s, true), c);
    EXPECT_EQ(snd::playSample(snd::ANY_CHANNEL, s, true), -1);  // all busy
}

TEST_F(Mixer, FixedChannelReplacesWhatItPlayed) {
    snd::Sample* low = load(constant(10000, 1000));
    snd::Sample* high = load(constant(10000, 3000));
    ASSERT_EQ(snd::playSample(40, low, false), 40);
    ASSERT_TRUE(snd::setVolume(40, 128));
    ASSERT_TRUE(snd::setFrequency(40, 44100));
    // 1000 * 128 / 256 = 500: the changed volume is in force before the channel is reused.
    EXPECT_EQ(pull(8).left[4], 500);
    ASSERT_EQ(snd::playSample(40, high, false), 40);
    EXPECT_EQ(channel(40).sample, high);
    EXPECT_EQ(channel(40).volume, 256);  // a fresh start
    EXPECT_EQ(channel(40).frequency, RATE);
    // With the old volume kept, this would be 1500. A flat sample cannot reveal a stale frequency,
    // hence the separate check above.
    EXPECT_EQ(pull(8).left[4], 3000);
}

TEST_F(Mixer, FreedSampleFallsSilentFirst) {
    snd::Sample* s = load(constant(10000, 2000));
    snd::Sample* other = load(constant(10000, 500));
    ASSERT_EQ(snd::playSample(7, s, false), 7);
    ASSERT_EQ(snd::playSample(8, other, false), 8);
    EXPECT_EQ(snd::detail::liveSamples(), 2);
    snd::freeSample(s);
    EXPECT_EQ(snd::detail::liveSamples(), 1);
    EXPECT_FALSE(channel(7).active);
    // Only the other sample is left; with the freed one still sounding it would be 2500.
    EXPECT_EQ(pull(16).left[8], 500);
    snd::freeSample(nullptr);
}

TEST_F(Mixer, CloseFreesEverythingStillLoaded) {
    // The returned samples are dropped on purpose: close alone has to free them.
    load(constant(100, 1));
    load(constant(100, 2));
    std::vector<uint8_t> xm = soundwriter::xmFile(soundwriter::demoTheme());
    ASSERT_NE(snd::loadSong(xm.data(), static_cast<int32_t>(xm.size()), snd::FROM_MEMORY | snd::LOOP_NORMAL), nullptr);
    EXPECT_EQ(snd::detail::liveSamples(), 2);
    EXPECT_EQ(snd::detail::liveSongs(), 1);
    snd::close();
    EXPECT_EQ(snd::detail::liveSamples(), 0);
    EXPECT_EQ(snd::detail::liveSongs(), 0);
}

// A device thread mixes without pause while the game's thread starts,
// retunes and frees samples and songs under it: the sanitizer build turns
// any unguarded access to freed memory into a failure.
TEST_F(Mixer, DeviceThreadMixesWhileTheGameChangesEverything) {
    std::vector<uint8_t> xm = soundwriter::xmFile(soundwriter::demoTheme());
    std::vector<uint8_t> wav = soundwriter::wavFile(sine(2000, 440, RATE), RATE);
    std::atomic<bool> done{false};
    // Counts the mixed buffers, so the main thread can wait until mixing has really begun.
    std::atomic<int> buffers{0};
    std::thread device([&] {
        int16_t out[2 * 256];
        while (!done) {
            snd::headless::pull(out, 256);
            ++buffers;
            // A real device asks every few milliseconds; a spinning puller
            // would starve the game thread of the lock on a loaded machine.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    });
    // On a loaded machine the device thread may start late: make sure it
    // mixes while the game thread works, not only after it.
    while (buffers.load() == 0) std::this_thread::yield();
    for (int round = 0; round < 200; ++round) {
        snd::Sample* s = snd::loadSample(wav.data(), static_cast<int32_t>(wav.size()), SAMPLE_MODE);
        ASSERT_NE(s, nullptr);
        for (int k = 0; k < 4; ++k) {
            // Freeing the sample at the end of the round releases its four channels; without that,
            // 800 plays would soon run out of the 48.
            int c = snd::playSample(snd::ANY_CHANNEL, s, false);
            snd::setLoopMode(c, snd::LOOP_NORMAL);
            snd::setFrequency(c, 8000 + 1000 * k + round);
        }
        // One round in twenty, ten in all, also loads, starts, moves and frees a song while the
        // four samples loop.
        if (round % 20 == 0) {
            snd::Song* song = snd::loadSong(xm.data(), static_cast<int32_t>(xm.size()), snd::FROM_MEMORY | snd::LOOP_NORMAL);
            snd::playSong(song);
            std::this_thread::yield();
            snd::setSongOrder(song, 2);
            snd::freeSong(song);
        }
        std::this_thread::yield();
        // The sample is still looping on its channels here, so the device thread may want it at
        // this very moment.
        snd::freeSample(s);
    }
    // Must come before the join, or the device loop would never end and the join would wait for
    // ever.
    done = true;
    device.join();
    EXPECT_GT(buffers.load(), 0);
    EXPECT_EQ(snd::detail::liveSamples(), 0);
    for (int c = 0; c < 48; ++c) EXPECT_FALSE(channel(c).active) << c;
}

TEST(MixerStereo, MonoMixerSendsOneSignalToBothSides) {
    std::vector<uint8_t> xm = soundwriter::xmFile(soundwriter::demoTheme());
    for (int mixer : {snd::MIXER_MONO_NEAREST, snd::MIXER_STEREO_LINEAR}) {
        ASSERT_TRUE(snd::selectMixer(mixer));
        ASSERT_TRUE(snd::open(RATE, 48, 2));
        snd::Song* song = snd::loadSong(xm.data(), static_cast<int32_t>(xm.size()), snd::FROM_MEMORY | snd::LOOP_NORMAL);
        ASSERT_NE(song, nullptr);
        ASSERT_TRUE(snd::playSong(song));
        Stereo out = pull(RATE);
        // Rules out silence, in which both sides would be equal whatever the mixer.
        EXPECT_GT(peak(out.left), 1000);
        bool same = out.left == out.right;
        EXPECT_EQ(same, mixer == snd::MIXER_MONO_NEAREST) << "mixer " << mixer;
        // Closed in each turn so that the next mixer is chosen before its own open.
        snd::close();
    }
}

}  // namespace
