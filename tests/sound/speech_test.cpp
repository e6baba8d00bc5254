// The spoken lines' path from the speech synthesiser's WAV to the effect
// format: the file forms the synthesiser writes are read whole, brought to
// the effects' rate and mono, and anything else is refused.
#include "tools/common/sound_writer.h"
#include "tools/common/speech.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using soundwriter::WavFormat;
using soundwriter::decodeSpeech;
using soundwriter::wavFile;

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// Offsets in the files wavFile writes.
constexpr size_t RIFF_SIZE = 4, DATA_SIZE = 40;

std::vector<uint8_t> pcm16(const std::vector<int16_t>& points) {
    std::vector<uint8_t> b;
    for (int16_t x : points) {
        b.push_back(static_cast<uint8_t>(x));
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8));
    }
    return b;
}

std::vector<int16_t> ramp(size_t n) {
    std::vector<int16_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<int16_t>(static_cast<int>(i % 200) * 100 - 10000);
    return v;
}

TEST(SpeechDecode, ReadsTheSynthesisersFileForms) {
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        size_t points;  // at 22050 Hz
        double first;   // the first point, -1..1
    };
    std::vector<uint8_t> streamed = wavFile(ramp(1000), 22050);
    // Written to a pipe, the sizes cannot be known: both say "very long".
    put32(streamed, RIFF_SIZE, 0x7FFFF024);
    put32(streamed, DATA_SIZE, 0x7FFFF000);
    WavFormat stereo;
    stereo.channels = 2;
    WavFormat eight;
    eight.bits = 8;
    WavFormat slow;
    slow.rate = 11025;
    const Case cases[] = {
        {"plain", wavFile(ramp(1000), 22050), 1000, -10000 / 32768.0},
        {"streamed", streamed, 1000, -10000 / 32768.0},
        {"stereo, averaged", wavFile(stereo, pcm16({8000, 0, 8000, 0, -4000, -4000})), 3, 4000 / 32768.0},
        {"8-bit", wavFile(eight, {0x80, 0xC0, 0x40, 0x80}), 4, 0.0},
        {"half rate, doubled", wavFile(slow, pcm16(ramp(500))), 1000, -10000 / 32768.0},
    };
    for (const Case& c : cases) {
        std::vector<double> out;
        ASSERT_TRUE(decodeSpeech(c.image, 22050, out)) << c.what;
        EXPECT_EQ(out.size(), c.points) << c.what;
        EXPECT_NEAR(out[0], c.first, 1e-4) << c.what;
    }
    // The resampled ramp climbs halfway between its points.
    std::vector<double> out;
    ASSERT_TRUE(decodeSpeech(wavFile(slow, pcm16({0, 1000, 2000})), 22050, out));
    EXPECT_NEAR(out[1] * 32768.0, 500.0, 0.5);
}

TEST(SpeechDecode, RefusesWhatIsNotPlainSound) {
    WavFormat adpcm;
    adpcm.format = 2;
    WavFormat wide;
    wide.bits = 24;
    const std::vector<uint8_t> text = {'n', 'o', 't', ' ', 'a', ' ', 'w', 'a', 'v', 'e', ' ', 'f', 'i', 'l', 'e'};
    for (const std::vector<uint8_t>& image : {wavFile(adpcm, std::vector<uint8_t>(64, 1)), wavFile(wide, std::vector<uint8_t>(60, 1)),
                                              wavFile(std::vector<int16_t>{}, 22050), text, std::vector<uint8_t>{}}) {
        std::vector<double> out;
        EXPECT_FALSE(decodeSpeech(image, 22050, out));
    }
}

}  // namespace
