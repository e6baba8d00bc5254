/*
 * Plays one song and cached sound effects through plat::sound. The flag started governs the rest:
 * while it is 0, play requests start nothing, and applyVolumes opens the output when either volume
 * is above zero and closes it when both are zero. Closing frees the song, the waiting song and the
 * samples, but musicName and musicBaseVolume stay, so startOutput can play the same song again. A
 * preloaded song waits in a single slot until playMusic takes it by name.
 */
#include "engine/foundation/sound_manager.h"

#include "engine/foundation/file_system.h"
#include "engine/foundation/heap.h"
#include "engine/foundation/strings.h"
#include "engine/frame/globals.h"
#include "platform/os.h"
#include "platform/sound.h"

namespace snd = plat::sound;

namespace {

struct OutputRow {
    int mixer;
    int rate;
};
// Rising cost and quality.
constexpr OutputRow OUTPUT_TABLE[SoundManager::OUTPUT_SETTINGS] = {
    {snd::MIXER_MONO_NEAREST, 11025},  {snd::MIXER_MONO_NEAREST, 22050}, {snd::MIXER_MONO_LINEAR, 22050},
    {snd::MIXER_STEREO_NEAREST, 22050}, {snd::MIXER_STEREO_LINEAR, 44100},
};

constexpr int MIX_BUFFER_MS = 75;
constexpr int CHANNELS = 48;
constexpr uint32_t OUTPUT_FLAGS = 2;
constexpr int START_ATTEMPTS = 20;
constexpr uint32_t START_RETRY_MS = 100;
constexpr uint32_t SONG_MODE = snd::FROM_MEMORY | snd::LOOP_NORMAL;
constexpr uint32_t SAMPLE_MODE = snd::FROM_MEMORY | snd::SAMPLE_SIGNED | snd::SAMPLE_MONO | snd::SAMPLE_16BIT;
constexpr float TRACKER_PAN_SEPARATION = 0.85f;

void releaseSoundSample(void* element) {
    auto* s = static_cast<SoundSample*>(element);
    heapFree(s->name);
    if (s->sample) snd::freeSample(s->sample);
    heapFree(s);
}

bool sameName(const char16_t* a, const char16_t* b) { return a && b && plat::wideCompare(a, b) == 0; }

// The whole file, or null when no source has it.
uint8_t* readWhole(const char16_t* name, uint32_t& size) {
    uint8_t* data = nullptr;
    size = 0;
    if (!fileSystem || fileSystem->readAll(name, &data, &size) != FILE_FOUND) return nullptr;
    return data;
}

}  // namespace

// 256 is full volume: 128 scaled by 128 gives 64, and 300 scaled by 256 is held at 256. Small
// products fall to 0, as 1 scaled by 255 does.
int32_t scaleVolume(int32_t volume, int32_t scale) {
    int32_t v = volume * scale / 256;
    return v > 256 ? 256 : v;
}

SoundManager::SoundManager() : samples(4, 1, releaseSoundSample) {}

SoundManager::~SoundManager() {
    heapFree(musicName);
    musicName = nullptr;
    stopOutput();
}

void SoundManager::configure(int32_t setting, int32_t music, int32_t effects) {
    if (started) {
        if (setting != outputSetting) {
            stopOutput();
            outputSetting = setting;
            startOutput();
        }
        setMusicVolume(music);
        effectsVolume_ = effects;
        applyVolumes();
    } else {
        // All three values are stored before applyVolumes runs, so the output opens with the new
        // setting and both new volumes.
        outputSetting = setting;
        musicVolume_ = music;
        effectsVolume_ = effects;
    }
    applyVolumes();
}

void SoundManager::setOutput(int32_t setting) {
    if (setting == outputSetting) return;
    if (started) {
        stopOutput();
        outputSetting = setting;
        startOutput();
    } else {
        outputSetting = setting;
    }
}

void SoundManager::setEffectsVolume(int32_t volume) {
    effectsVolume_ = volume;
    applyVolumes();
}

void SoundManager::setMusicVolume(int32_t volume) {
    musicVolume_ = volume;
    applyVolumes();
    if (volume != 0 && started) {
        // applyVolumes may have opened the output just above and started the song already; then
        // only its volume is set here.
        if (!song && musicName) playMusic(musicName, musicBaseVolume);
        else if (song) snd::setSongVolume(song, scaleVolume(musicBaseVolume, volume));
    }
    if (volume == 0 && song) freeSong();  // the name stays for a later replay
}

void SoundManager::applyVolumes() {
    if (started && musicVolume_ == 0 && effectsVolume_ == 0) stopOutput();
    else if (!started && (musicVolume_ > 0 || effectsVolume_ > 0)) startOutput();
}

void SoundManager::startOutput() {
    // A setting outside the table falls back to the game's default row.
    const OutputRow& row = OUTPUT_TABLE[outputSetting >= 0 && outputSetting < OUTPUT_SETTINGS ? outputSetting : 2];
    snd::selectMixer(row.mixer);
    snd::setBufferLength(MIX_BUFFER_MS);
    // The sleep falls between attempts only, so a device that never opens costs 19 waits of 100
    // ms, 1.9 seconds of sleep.
    for (int attempt = 1; attempt <= START_ATTEMPTS; ++attempt) {
        if (snd::open(row.rate, CHANNELS, OUTPUT_FLAGS)) break;
        if (attempt < START_ATTEMPTS) plat::sleepMs(START_RETRY_MS);
    }
    // Started even when the device never opened: the game then runs
    // silently, every kit call failing quietly.
    started = 1;
    // Resumes the remembered song after the output was closed. started has to be 1 by now, since
    // playMusic starts nothing otherwise.
    if (!song && musicName && musicVolume_ != 0) playMusic(musicName, musicBaseVolume);
}

// Frees both songs and the samples while the output is still open, then closes it. Samples have to
// be read from their files again after a restart.
void SoundManager::stopOutput() {
    started = 0;
    freeWaitingSong();
    freeSong();
    clearSamples();
    snd::close();
}

void SoundManager::freeSong() {
    if (!song) return;
    snd::stopAllSongs();
    snd::freeSong(song);
    song = nullptr;
}

void SoundManager::freeWaitingSong() {
    snd::freeSong(waitingSong_);
    waitingSong_ = nullptr;
    heapFree(waitingName_);
    waitingName_ = nullptr;
}

snd::Song* SoundManager::takeWaitingSong(const char16_t* name) {
    if (waitingSong_ && sameName(waitingName_, name)) {
        snd::Song* taken = waitingSong_;
        // Taken out of the slot first, so that freeWaitingSong does not free the song being
        // returned.
        waitingSong_ = nullptr;
        freeWaitingSong();
        return taken;
    }
    return nullptr;
}

snd::Song* SoundManager::loadSongFile(const char16_t* name) {
    uint32_t size = 0;
    uint8_t* data = readWhole(name, size);
    if (!data) return nullptr;
    snd::Song* loaded = snd::loadSong(data, static_cast<int32_t>(size), SONG_MODE);
    heapFree(data);
    return loaded;
}

void SoundManager::preloadMusic(const char16_t* name) {
    if (!started || !name) return;
    if (waitingSong_ && sameName(waitingName_, name)) return;
    if (song && sameName(musicName, name)) return;
    freeWaitingSong();
    waitingSong_ = loadSongFile(name);
    if (waitingSong_) waitingName_ = wideStrDup(name);
}

void SoundManager::playMusic(const char16_t* name, int32_t baseVolume) {
    if (!started) {
        song = nullptr;
        return;
    }
    if (!name) return;
    if (song) {
        // The song goes on playing without a restart, and the new baseVolume is ignored.
        if (sameName(musicName, name)) return;
        // Nulled at once: a load that fails below must not leave the freed
        // handle behind.
        freeSong();
    }
    // startOutput and setMusicVolume pass musicName itself; freeing it first would leave nothing
    // to copy.
    if (name != musicName) {
        heapFree(musicName);
        musicName = wideStrDup(name);
    }
    // The name is already recorded, so if the load fails, a later output start or nonzero music
    // volume tries the file again.
    snd::Song* loaded = takeWaitingSong(name);
    if (!loaded) loaded = loadSongFile(name);
    if (!loaded) return;
    musicBaseVolume = baseVolume;
    int type = snd::songType(loaded);
    if (type != snd::SONG_IT) snd::setSongVolume(loaded, scaleVolume(baseVolume, musicVolume_));
    if (type == snd::SONG_MOD || type == snd::SONG_S3M) snd::setSongPanSeparation(loaded, TRACKER_PAN_SEPARATION);
    snd::playSong(loaded);
    song = loaded;
}

void SoundManager::stopMusic() { freeSong(); }

void SoundManager::setMusicOrder(int32_t order) {
    if (song) snd::setSongOrder(song, order);
}

SoundSample* SoundManager::findOrLoadSample(const char16_t* name) {
    if (!name) return nullptr;
    for (int32_t i = 0; i < samples.length; ++i) {
        SoundSample* s = samples.at<SoundSample>(i);
        if (sameName(s->name, name)) return s;
    }
    auto* s = static_cast<SoundSample*>(heapAlloc(sizeof(SoundSample)));
    s->name = wideStrDup(name);
    s->sample = nullptr;
    uint32_t size = 0;
    if (uint8_t* data = readWhole(name, size)) {
        s->sample = snd::loadSample(data, static_cast<int32_t>(size), SAMPLE_MODE);
        heapFree(data);
    }
    // A missing file is cached too, so that it is not looked for again.
    samples.push(s);
    return s;
}

int32_t SoundManager::playEffect(const char16_t* name, int32_t volume, int32_t channel, int32_t loop) {
    if (!started) return -1;
    int32_t v = scaleVolume(volume, effectsVolume_);
    // Tested before the look-up, so an effect that would be silent does not read its file.
    if (v == 0) return -1;
    SoundSample* s = findOrLoadSample(name);
    // Starts paused, so that loop mode and volume are in place before the first sound is heard.
    // The calls below go to the channel the kit returned, which is kept in used.
    int used = snd::playSample(channel, s ? s->sample : nullptr, true);
    if (loop) snd::setLoopMode(used, snd::LOOP_NORMAL);
    snd::setVolume(used, v);
    snd::setPaused(used, false);
    return channel;
}

// Scales by the effects volume of this moment; a later setEffectsVolume does not rescale channels
// already playing. Returns 1 only when the output is started and the kit accepts the volume.
int32_t SoundManager::setChannelVolume(int32_t channel, int32_t volume) {
    if (!started) return 0;
    return snd::setVolume(channel, scaleVolume(volume, effectsVolume_)) ? 1 : 0;
}

void SoundManager::setChannelFrequency(int32_t channel, int32_t hz) {
    if (started) snd::setFrequency(channel, hz);
}

void SoundManager::preloadSample(const char16_t* name) {
    if (started) findOrLoadSample(name);
}

// The count includes names whose file was missing, since those are cached as well.
int32_t SoundManager::clearSamples() {
    int32_t count = samples.length;
    samples.clear();
    return count;
}
