// Any byte string as a sound effect: loaded into the kit, played on a
// channel at a raised rate and mixed, then freed, so that the decoder and
// the mixer's reads stay inside the sample.
#include <cstddef>
#include <cstdint>

#include "platform/common/mixer.h"
#include "platform/headless_sound.h"
#include "platform/sound.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace snd = plat::sound;
    static const bool opened = snd::selectMixer(snd::MIXER_STEREO_LINEAR) && snd::open(22050, 4, 2);
    if (!opened || size > (1u << 24)) return 0;
    snd::Sample* s = snd::loadSample(data, static_cast<int32_t>(size),
                                     snd::FROM_MEMORY | snd::SAMPLE_SIGNED | snd::SAMPLE_MONO | snd::SAMPLE_16BIT);
    if (s) {
        int channel = snd::playSample(snd::ANY_CHANNEL, s, false);
        snd::setLoopMode(channel, (size & 1) ? snd::LOOP_NORMAL : snd::LOOP_OFF);
        snd::setFrequency(channel, 7 * snd::detail::sampleRate(s) / 3);
        int16_t out[2 * 700];
        snd::headless::pull(out, 700);
        snd::freeSample(s);
    }
    return 0;
}
