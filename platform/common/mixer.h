// Read-only views of the mixer's state, for tests and tools.
#pragma once

#include "platform/sound.h"

#include <cstdint>

namespace plat::sound::detail {

struct ChannelView {
    bool active = false;  // holds a sample (playing or paused)
    bool paused = false;
    int volume = 0;
    int frequency = 0;
    uint32_t loopMode = 0;
    const Sample* sample = nullptr;
};

struct OutputView {
    bool open = false;
    int mixer = 0;
    int bufferMs = 0;
    int rate = 0;
    int channels = 0;
    uint32_t flags = 0;
};

OutputView output();
ChannelView channel(int index);
int liveSamples();
int liveSongs();
int sampleFrames(const Sample* sample);
int sampleRate(const Sample* sample);
bool songPlaying(const Song* song);
int songVolume(const Song* song);
int songOrderCount(const Song* song);
// The order position the song plays now (-1 when it is not playing).
int songPosition(const Song* song);

}  // namespace plat::sound::detail
