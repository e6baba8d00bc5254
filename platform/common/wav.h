// RIFF WAV reading for the sound kit: uncompressed PCM, 8-bit unsigned or
// 16-bit signed, mono or stereo, any rate. Anything else, and any chunk
// that claims more bytes than the image holds, is refused.
#pragma once

#include <cstddef>
#include <cstdint>

namespace plat::sound::detail {

struct WavInfo {
    uint32_t rate = 0;
    uint16_t channels = 0;
    uint16_t bits = 0;
    uint32_t frames = 0;
    const uint8_t* data = nullptr;  // first sample byte inside the image
};

// Fills info and returns true when the image is a WAV we can play.
bool parseWav(const uint8_t* image, size_t size, WavInfo& info);

// Writes info.frames signed 16-bit mono samples (stereo is averaged).
void decodeWav(const WavInfo& info, int16_t* out);

}  // namespace plat::sound::detail
