// The game's music and sound effects: one song at a time (an XM module
// read whole and handed to the sound kit from memory), a cache of effect
// samples found by file name, the music and effects volumes (0..256) and
// the output quality. The kit's output runs only while at least one volume
// is above 0.
#pragma once

#include "engine/foundation/ptr_vector.h"

#include <cstdint>

namespace plat::sound {
struct Song;
struct Sample;
}  // namespace plat::sound

struct SoundSample {
    char16_t* name;              // owned copy of the file name
    plat::sound::Sample* sample;  // null when the file was missing or unreadable
};

class SoundManager {
public:
    // Output-quality rows: 0..4.
    static constexpr int32_t OUTPUT_SETTINGS = 5;

    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void configure(int32_t outputSetting, int32_t musicVolume, int32_t effectsVolume);
    void setOutput(int32_t setting);
    void setEffectsVolume(int32_t volume);
    void setMusicVolume(int32_t volume);
    int32_t musicVolume() const { return musicVolume_; }
    int32_t effectsVolume() const { return effectsVolume_; }

    void playMusic(const char16_t* name, int32_t baseVolume);
    // Reads and decodes a song now without playing it, so that a later
    // playMusic of the same name starts it without stopping for the load.
    // One song waits at a time, while others play, until it is started,
    // another is preloaded, it is dropped or the output stops.
    void preloadMusic(const char16_t* name);
    void dropPreloadedMusic() { freeWaitingSong(); }
    void stopMusic();
    void setMusicOrder(int32_t order);

    // Returns the channel asked for (-1 when the kit chose it), or -1 when
    // nothing can play.
    int32_t playEffect(const char16_t* name, int32_t volume, int32_t channel, int32_t loop);
    int32_t setChannelVolume(int32_t channel, int32_t volume);
    void setChannelFrequency(int32_t channel, int32_t hz);
    void preloadSample(const char16_t* name);
    // Returns the number of samples there were.
    int32_t clearSamples();

    void startOutput();
    void stopOutput();
    void applyVolumes();
    SoundSample* findOrLoadSample(const char16_t* name);

    plat::sound::Song* song = nullptr;
    PtrVector samples;  // of SoundSample, owning, in load order
    int32_t started = 0;
    int32_t outputSetting = 0;
    char16_t* musicName = nullptr;  // kept while the music is silent, for a replay
    int32_t musicBaseVolume = 0;

private:
    void freeSong();
    void freeWaitingSong();
    // The waiting song when it has this name (it then plays), else null.
    plat::sound::Song* takeWaitingSong(const char16_t* name);
    plat::sound::Song* loadSongFile(const char16_t* name);

    plat::sound::Song* waitingSong_ = nullptr;
    char16_t* waitingName_ = nullptr;

    int32_t effectsVolume_ = 256;
    int32_t musicVolume_ = 256;
};

// min(v x s / 256, 256), the division truncating toward zero.
int32_t scaleVolume(int32_t volume, int32_t scale);
