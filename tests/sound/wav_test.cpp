// WAV images as the kit reads them: the formats it plays, and damaged or
// foreign files that must leave the effect absent without harm.
#include "platform/common/mixer.h"
#include "platform/common/wav.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"
#include "tools/common/sound_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace snd = plat::sound;
using soundwriter::WavFormat;
using soundwriter::wavFile;

// The format bits stay the same for each load below, even where the image is 8-bit, stereo or
// unreadable, so the outcome depends on the image and not on a matching mode.
constexpr uint32_t SAMPLE_MODE = snd::FROM_MEMORY | snd::SAMPLE_SIGNED | snd::SAMPLE_MONO | snd::SAMPLE_16BIT;

// Overwrites four bytes in place, lowest byte first as RIFF fields are stored. There is no bounds
// check, so at + 3 must lie inside the vector.
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Offsets in the files wavFile writes.
constexpr size_t RIFF_SIZE = 4, FMT_SIZE = 16, FORMAT = 20, DATA_SIZE = 40;

// Sample values as little-endian 16-bit PCM: -2 is 0xFFFE and becomes FE FF. The cast to unsigned
// before the shift keeps sign bits out of the high byte.
std::vector<uint8_t> bytes16(std::initializer_list<int16_t> v) {
    std::vector<uint8_t> b;
    for (int16_t x : v) {
        b.push_back(static_cast<uint8_t>(x));
        b.push_back(static_cast<uint8_t>(static_cast<uint16_t>(x) >> 8));
    }
    return b;
}

WavFormat fmt(uint16_t channels, uint16_t bits, uint32_t rate = 22050) {
    WavFormat f;
    f.channels = channels;
    f.bits = bits;
    f.rate = rate;
    return f;
}

// Parses first because info.frames sizes the buffer that decodeWav fills through a bare pointer,
// one value per frame even for stereo. A refused image gives an empty vector, which matches none
// of the expected lists below, so a refusal shows up as a mismatch.
std::vector<int16_t> decode(const std::vector<uint8_t>& image, snd::detail::WavInfo& info) {
    if (!snd::detail::parseWav(image.data(), image.size(), info)) return {};
    std::vector<int16_t> out(info.frames);
    snd::detail::decodeWav(info, out.data());
    return out;
}

TEST(WavDecode, PlayableFormats) {
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
        uint32_t rate;
        std::vector<int16_t> expected;
    };
    // An extra chunk of odd size (with its pad byte) before the data.
    std::vector<uint8_t> withList = wavFile(fmt(1, 16), bytes16({5, -5}));
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is where the data chunk starts: 12 bytes of RIFF header, 8 of chunk header and 16
    // of format fields. The odd chunk size of 3 makes the reader skip 4 bytes to find the next
    // chunk.
    withList.insert(withList.begin() + 36, list.begin(), list.end());
    // The sub-format form of the header, as newer writers produce it.
    std::vector<uint8_t> extensible = wavFile(fmt(1, 16), bytes16({100, 200}));
    // The format chunk grows from 16 to 40 bytes, which must agree with the 24 bytes inserted
    // below, or the reader would look for the data chunk in the wrong place.
    put32(extensible, FMT_SIZE, 40);
    put16(extensible, FORMAT, 0xFFFE);
    std::vector<uint8_t> ext(24, 0);
    ext[0] = 22;                  // extension size
    ext[2] = 16;                  // valid bits
    ext[8] = 1;                   // sub-format: PCM
    extensible.insert(extensible.begin() + 36, ext.begin(), ext.end());
    // Streaming writers leave the RIFF size at its maximum.
    std::vector<uint8_t> riffLies = wavFile(fmt(1, 16), bytes16({7}));
    put32(riffLies, RIFF_SIZE, 0xFFFFFFFF);

    // 8-bit samples are unsigned around 128 and scaled by 256: 255 gives 127 * 256 = 32512. Stereo
    // is averaged into one value, rounding toward zero: (-1000 - 3001) / 2 gives -2000. In 8-bit
    // stereo, 0 and 255 become -32768 and 32512, whose mean is -128. With an odd data size of 3,
    // one whole 16-bit frame is kept and the last byte is dropped.
    Case cases[] = {
        {"16-bit mono", wavFile(fmt(1, 16), bytes16({0, 32767, -32768, -2})), 22050, {0, 32767, -32768, -2}},
        {"8-bit mono", wavFile(fmt(1, 8), {0, 128, 255, 138}), 22050, {-32768, 0, 32512, 2560}},
        {"16-bit stereo", wavFile(fmt(2, 16, 44100), bytes16({1000, 3000, -1000, -3001})), 44100, {2000, -2000}},
        {"8-bit stereo", wavFile(fmt(2, 8, 11025), {138, 158, 0, 255}), 11025, {5120, -128}},
        {"extra chunk", withList, 22050, {5, -5}},
        {"extensible", extensible, 22050, {100, 200}},
        {"riff size lies", riffLies, 22050, {7}},
        {"odd data size", wavFile(fmt(1, 16), {1, 0, 9}), 22050, {1}},
    };
    for (const Case& c : cases) {
        snd::detail::WavInfo info;
        EXPECT_EQ(decode(c.image, info), c.expected) << c.what;
        // Read after decode has run, as the parse inside it is what fills info.
        EXPECT_EQ(info.rate, c.rate) << c.what;
    }
}

TEST(WavDecode, DamagedAndForeignFilesAreRefused) {
    // Takes the image by value, so each edit damages its own copy and good stays intact for the
    // next case.
    auto with = [](std::vector<uint8_t> b, void (*edit)(std::vector<uint8_t>&)) {
        edit(b);
        return b;
    };
    // Six samples make 12 data bytes, so the declared size of 13 below is the smallest that runs
    // past the end. Cutting 3 bytes leaves 9 where 12 are declared, and cutting at 30 ends inside
    // the format fields.
    const std::vector<uint8_t> good = wavFile(fmt(1, 16), bytes16({1, 2, 3, 4, 5, 6}));
    struct Case {
        const char* what;
        std::vector<uint8_t> image;
    } cases[] = {
        {"empty", {}},
        {"not riff", with(good, [](std::vector<uint8_t>& b) { b[0] = 'X'; })},
        {"not wave", with(good, [](std::vector<uint8_t>& b) { b[8] = 'A'; })},
        {"data size beyond the end", with(good, [](std::vector<uint8_t>& b) { put32(b, DATA_SIZE, 13); })},
        {"data size huge", with(good, [](std::vector<uint8_t>& b) { put32(b, DATA_SIZE, 0xFFFFFFF0u); })},
        {"fmt size beyond the end", with(good, [](std::vector<uint8_t>& b) { put32(b, FMT_SIZE, 0x7FFFFFFF); })},
        {"fmt too short", with(good, [](std::vector<uint8_t>& b) { put32(b, FMT_SIZE, 8); })},
        {"truncated data", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
        {"float samples", with(good, [](std::vector<uint8_t>& b) { put16(b, FORMAT, 3); })},
        {"adpcm", with(good, [](std::vector<uint8_t>& b) { put16(b, FORMAT, 2); })},
        {"24 bit", wavFile(fmt(1, 24), {1, 2, 3, 4, 5, 6})},
        {"4 channels", wavFile(fmt(4, 16), bytes16({1, 2, 3, 4}))},
        {"no channels", with(good, [](std::vector<uint8_t>& b) { put16(b, 22, 0); })},
        {"rate 0", wavFile(fmt(1, 16, 0), bytes16({1}))},
        {"block align lies", with(good, [](std::vector<uint8_t>& b) { put16(b, 32, 7); })},
        {"no data", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
        {"empty data", wavFile(fmt(1, 16), {})},
        {"data before fmt", with(good, [](std::vector<uint8_t>& b) {
             // Bytes 12 to 36 are the whole format chunk. They are copied out before the erase,
             // which removes them, and then appended behind the data chunk.
             std::vector<uint8_t> moved(b.begin() + 12, b.begin() + 36);
             b.erase(b.begin() + 12, b.begin() + 36);
             b.insert(b.end(), moved.begin(), moved.end());
         })},
    };
    // With the device open, a null from loadSample cannot be put down to a closed one.
    ASSERT_TRUE(snd::open(22050, 8, 0));
    for (const Case& c : cases) {
        snd::detail::WavInfo info;
        // Each image goes through the parser and through the public load, so both must refuse it.
        EXPECT_FALSE(snd::detail::parseWav(c.image.data(), c.image.size(), info)) << c.what;
        EXPECT_EQ(snd::loadSample(c.image.data(), static_cast<int32_t>(c.image.size()), SAMPLE_MODE), nullptr)
            << c.what;
    }
    // Counted before close, so that a sample left behind by a refused load would still show.
    EXPECT_EQ(snd::detail::liveSamples(), 0);
    snd::close();
}

// The same image is refused without the memory flag, with length zero and with a null pointer,
// then loads with proper arguments. That last load shows that the arguments caused the refusals,
// not the image.
TEST(WavDecode, LoadNeedsAMemoryImage) {
    ASSERT_TRUE(snd::open(22050, 8, 0));
    std::vector<uint8_t> good = wavFile(fmt(1, 16), bytes16({1, 2}));
    auto n = static_cast<int32_t>(good.size());
    EXPECT_EQ(snd::loadSample(good.data(), n, SAMPLE_MODE & ~snd::FROM_MEMORY), nullptr);
    EXPECT_EQ(snd::loadSample(good.data(), 0, SAMPLE_MODE), nullptr);
    EXPECT_EQ(snd::loadSample(nullptr, n, SAMPLE_MODE), nullptr);
    snd::Sample* s = snd::loadSample(good.data(), n, SAMPLE_MODE);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(snd::detail::sampleFrames(s), 2);
    // A sample loaded with the loop bit loops by default.
    snd::Sample* looped = snd::loadSample(good.data(), n, SAMPLE_MODE | snd::LOOP_NORMAL);
    ASSERT_EQ(snd::playSample(0, looped, true), 0);
    EXPECT_EQ(snd::detail::channel(0).loopMode, snd::LOOP_NORMAL);
    // The control: same image and same play call, but loaded without the loop bit, so the channel
    // must not loop.
    ASSERT_EQ(snd::playSample(1, s, true), 1);
    EXPECT_EQ(snd::detail::channel(1).loopMode, snd::LOOP_OFF);
    snd::close();
}

}  // namespace
