// Sound output through the SDL audio device. SDL converts our stereo
// 16-bit frames to whatever the device wants; the callback runs on SDL's
// audio thread and only mixes.
#include "platform/common/sound_backend.h"

#include <SDL.h>

#include <cstdio>

namespace plat::sound::backend {

namespace {
SDL_AudioDeviceID device = 0;
bool subsystemStarted = false;

void SDLCALL pull(void*, Uint8* stream, int bytes) {
    detail::render(reinterpret_cast<int16_t*>(stream), bytes / 4);
}

// SDL drivers like power-of-two buffers; take the nearest one.
Uint16 bufferSamples(int frames) {
    int n = 256;
    while (n < 8192 && n * 3 / 2 < frames) n *= 2;
    return static_cast<Uint16>(n);
}
}  // namespace

bool openDevice(int rate, int bufferFrames) {
    if (!subsystemStarted) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "sound: %s\n", SDL_GetError());
            return false;
        }
        subsystemStarted = true;
    }
    SDL_AudioSpec want{};
    want.freq = rate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = bufferSamples(bufferFrames);
    want.callback = pull;
    SDL_AudioSpec have{};
    device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device == 0) {
        std::fprintf(stderr, "sound: %s\n", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
        return false;
    }
    SDL_PauseAudioDevice(device, 0);
    return true;
}

void closeDevice() {
    if (device != 0) {
        SDL_CloseAudioDevice(device);  // waits for a running callback
        device = 0;
    }
    if (subsystemStarted) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        subsystemStarted = false;
    }
}

}  // namespace plat::sound::backend
