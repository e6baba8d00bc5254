// The software mixer behind platform/sound.h. One lock guards the whole
// state: the game's thread takes it for every call, the device thread for
// every buffer it mixes. The device thread only reads and advances what is
// already there; everything it touches is allocated up front, and the
// kit's own memory comes from the C allocator, never from the engine heap.
#include "platform/common/mixer.h"
#include "platform/common/sound_backend.h"
#include "platform/common/wav.h"

#include <xmp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace plat::sound {

struct Sample {
    int16_t* pcm;       // length frames plus one guard frame for interpolation
    uint32_t length;
    uint32_t rate;
    uint32_t loopMode;  // default for channels that start it
    Sample* next;
};

// A song that is started but not playing has run to its end: its player still exists and waits for
// playSong, stopSong or destroySong to end it.
struct Song {
    xmp_context ctx;
    int type;
    int orders;
    int volume;
    int separation;  // percent, -1 while the module's own is kept
    // Order asked for before the player runs; startPlayer applies it once and sets it back to 0.
    int pendingOrder;
    bool looping;
    bool started;    // the player runs (it holds the mixing state)
    bool playing;
    bool finished;   // reached its end unlooped; the player restarts on play
    Song* next;
};

namespace {

// Also the size of the scratch buffers in State, so no pass may mix more frames than this.
constexpr int CHUNK = 512;  // frames mixed per pass
constexpr int MAX_SONGS = 4;
constexpr int MIN_RATE = 8000;
constexpr int MAX_RATE = 48000;
constexpr int MIN_FREQUENCY = 100;
constexpr int MAX_FREQUENCY = 1000000;

struct Channel {
    Sample* sample;
    uint64_t pos;   // 32.32 frames
    uint64_t step;  // 32.32 frames per output frame
    int volume;
    int frequency;
    uint32_t loopMode;
    bool paused;
};

struct State {
    std::mutex lock;
    bool open = false;
    int mixer = MIXER_STEREO_LINEAR;
    int bufferMs = 100;
    int rate = 0;
    int channelCount = 0;
    uint32_t flags = 0;
    bool stereo = true;
    bool linear = true;
    Channel channels[MAX_CHANNELS] = {};
    Song* playing[MAX_SONGS] = {};
    int playingCount = 0;
    Sample* samples = nullptr;  // every loaded sample
    Song* songs = nullptr;      // every loaded song
    // Effects are mixed in mono, one value per frame; music needs two values per frame in stereo,
    // hence the double size below.
    int32_t effects[CHUNK] = {};
    int32_t music[CHUNK * 2] = {};
    int16_t songBuffer[CHUNK * 2] = {};
};

State& state() {
    static State s;
    return s;
}

using Guard = std::lock_guard<std::mutex>;

bool validMixer(int kind) {
    return kind == MIXER_STEREO_NEAREST || kind == MIXER_STEREO_LINEAR || kind == MIXER_MONO_NEAREST ||
           kind == MIXER_MONO_LINEAR;
}

// The caller must hold the lock, and the pointer is good only while it does. Channels from
// channelCount up exist in the array but are refused.
Channel* channelAt(State& s, int index) {
    if (!s.open || index < 0 || index >= s.channelCount) return nullptr;
    return &s.channels[index];
}

// A 22050 Hz sample at a mix rate of 44100 gives 0x80000000, half a source frame per output frame.
// The rate must not be 0, which holds while the mixer is open.
uint64_t stepFor(int frequency, int rate) {
    return (static_cast<uint64_t>(frequency) << 32) / static_cast<uint64_t>(rate);
}

// Song kind from the module's own signature.
int sniffSongType(const uint8_t* p, int32_t n) {
    auto at = [&](int32_t off, const char* tag) {
        int32_t len = static_cast<int32_t>(std::strlen(tag));
        // The length test comes first, so a short file is never read past its end: a four-letter
        // tag at 1080 needs at least 1084 bytes.
        return n >= off + len && std::memcmp(p + off, tag, static_cast<size_t>(len)) == 0;
    };
    if (at(0, "Extended Module:")) return SONG_XM;
    if (at(0, "IMPM")) return SONG_IT;
    if (at(44, "SCRM")) return SONG_S3M;
    if (at(1080, "M.K.") || at(1080, "M!K!") || at(1080, "4CHN") || at(1080, "6CHN") || at(1080, "8CHN") ||
        at(1080, "FLT4"))
        return SONG_MOD;
    return SONG_OTHER;
}

void removePlaying(State& s, Song* song) {
    for (int i = 0; i < s.playingCount; ++i) {
        if (s.playing[i] == song) {
            // The last entry fills the gap, so the order of the list changes and a loop over it
            // must look at the same index again.
            s.playing[i] = s.playing[--s.playingCount];
            s.playing[s.playingCount] = nullptr;
            return;
        }
    }
}

void stopSong(State& s, Song* song) {
    removePlaying(s, song);
    song->playing = false;
    // This also ends the player of a song that finished by itself, since started stays set there.
    if (song->started) {
        xmp_end_player(song->ctx);
        song->started = false;
    }
    song->finished = false;
}

void destroySong(State& s, Song* song) {
    // The player has to end and the song has to leave the playing list before its module and
    // context are released below.
    stopSong(s, song);
    for (Song** p = &s.songs; *p; p = &(*p)->next) {
        if (*p == song) {
            *p = song->next;
            break;
        }
    }
    xmp_release_module(song->ctx);
    xmp_free_context(song->ctx);
    std::free(song);
}

void destroySample(State& s, Sample* sample) {
    // Channels let go of the sample before its memory is freed; otherwise the next mixed buffer
    // would read freed frames.
    for (Channel& c : s.channels)
        if (c.sample == sample) c = Channel{};
    for (Sample** p = &s.samples; *p; p = &(*p)->next) {
        if (*p == sample) {
            *p = sample->next;
            break;
        }
    }
    std::free(sample->pcm);
    std::free(sample);
}

template <bool Linear>
void mixRun(const int16_t* pcm, uint64_t& pos, uint64_t step, int volume, int32_t* out, int n) {
    // Works on a local copy of the position and writes it back at the end. There is no end check
    // here: mixChannel picks n so that each index read lies within the sample, or on the guard
    // frame for idx + 1.
    uint64_t p = pos;
    for (int k = 0; k < n; ++k) {
        uint32_t idx = static_cast<uint32_t>(p >> 32);
        int32_t v = pcm[idx];
        if constexpr (Linear) {
            // The top 15 bits of the fraction: halfway gives 0x4000, so between 100 and 200 the
            // result is 100 + 50. With 15 bits even the widest step between two samples, 65535 *
            // 32767, still fits in 32 bits.
            int32_t frac = static_cast<int32_t>((p >> 17) & 0x7FFF);
            v += ((pcm[idx + 1] - v) * frac) >> 15;
        }
        // Adds to what other channels left in the buffer. Volume counts in 256ths, so 64 gives a
        // quarter of the sample's level.
        out[k] += (v * volume) >> 8;
        p += step;
    }
    pos = p;
}

void mixChannel(Channel& c, int32_t* out, int n, bool linear) {
    const Sample* smp = c.sample;
    const uint64_t end = static_cast<uint64_t>(smp->length) << 32;
    int i = 0;
    while (i < n) {
        if (c.pos >= end) {
            if (c.loopMode == LOOP_NORMAL) {
                // The remainder keeps the fraction past the end, so the loop does not drift in
                // pitch. It also copes with a step longer than the whole sample.
                c.pos %= end;
            } else {
                // Clearing the channel at the end makes it free again for playSample's search.
                c = Channel{};
                return;
            }
        }
        // Output frames until the position reaches the end, rounded up. With 10 frames, position
        // 9.0 and step 0.75 this gives 2: frames are read at 9.0 and 9.75, then the position is
        // 10.5 and a loop goes on at 0.5. The step must not be 0.
        uint64_t run = (end - c.pos + c.step - 1) / c.step;
        int m = static_cast<int>(std::min<uint64_t>(run, static_cast<uint64_t>(n - i)));
        if (linear)
            mixRun<true>(smp->pcm, c.pos, c.step, c.volume, out + i, m);
        else
            mixRun<false>(smp->pcm, c.pos, c.step, c.volume, out + i, m);
        i += m;
    }
}

void mixSongs(State& s, int n) {
    const int width = s.stereo ? 2 : 1;
    std::memset(s.music, 0, sizeof(int32_t) * static_cast<size_t>(n * width));
    // The index moves on only after a song that still plays, because removePlaying puts another
    // song into the slot of one that ended.
    for (int j = 0; j < s.playingCount;) {
        Song* song = s.playing[j];
        // The size is in bytes, two per value. The last argument 0 lets the module repeat without
        // end, while 1 makes the call fail once it has played through.
        int rc = xmp_play_buffer(song->ctx, s.songBuffer, n * width * 2, song->looping ? 0 : 1);
        if (rc != 0) {
            // A song that is not looped ends here. Its player is ended by
            // the game's thread, so the device thread frees nothing.
            removePlaying(s, song);
            song->playing = false;
            song->finished = true;
            continue;
        }
        for (int k = 0; k < n * width; ++k) s.music[k] += (s.songBuffer[k] * song->volume) >> 8;
        ++j;
    }
}

// Sums are kept in 32 bits and limited only here, after effects and music are added, so loud parts
// flatten instead of wrapping round.
int16_t clip(int32_t v) { return static_cast<int16_t>(std::clamp(v, -32768, 32767)); }

void mixChunk(State& s, int16_t* out, int n) {
    std::memset(s.effects, 0, sizeof(int32_t) * static_cast<size_t>(n));
    for (int c = 0; c < s.channelCount; ++c) {
        Channel& ch = s.channels[c];
        if (ch.sample && !ch.paused) mixChannel(ch, s.effects, n, s.linear);
    }
    mixSongs(s, n);
    // The output has two values per frame in either mode; mono writes the same value to both.
    if (s.stereo) {
        for (int k = 0; k < n; ++k) {
            out[2 * k] = clip(s.effects[k] + s.music[2 * k]);
            out[2 * k + 1] = clip(s.effects[k] + s.music[2 * k + 1]);
        }
    } else {
        for (int k = 0; k < n; ++k) out[2 * k] = out[2 * k + 1] = clip(s.effects[k] + s.music[k]);
    }
}

// Mixer settings are given to the player after it starts, as libxmp accepts them only then. A
// separation of -1 is skipped, which leaves the module's own value in force.
bool startPlayer(State& s, Song* song) {
    int format = s.stereo ? 0 : XMP_FORMAT_MONO;
    if (xmp_start_player(song->ctx, s.rate, format) != 0) return false;
    xmp_set_player(song->ctx, XMP_PLAYER_INTERP, s.linear ? XMP_INTERP_LINEAR : XMP_INTERP_NEAREST);
    if (song->separation >= 0) xmp_set_player(song->ctx, XMP_PLAYER_MIX, song->separation);
    if (song->pendingOrder > 0) xmp_set_position(song->ctx, song->pendingOrder);
    song->pendingOrder = 0;
    song->started = true;
    return true;
}

// Needs the lock held. Each destroy call unlinks the list head, which ends the loops. Song and
// sample pointers held by callers are dead afterwards.
void closeLocked(State& s) {
    while (s.songs) destroySong(s, s.songs);
    while (s.samples) destroySample(s, s.samples);
    for (Channel& c : s.channels) c = Channel{};
    s.open = false;
    s.rate = 0;
    s.channelCount = 0;
}

}  // namespace

// The choice takes effect at the next open, where the stereo and linear flags are derived from it;
// a running mixer keeps its format.
bool selectMixer(int kind) {
    State& s = state();
    Guard g(s.lock);
    if (!validMixer(kind)) return false;
    s.mixer = kind;
    return true;
}

bool setBufferLength(int ms) {
    State& s = state();
    Guard g(s.lock);
    // Used only when the device is opened, so a change does not touch a buffer already in use.
    s.bufferMs = std::clamp(ms, 10, 1000);
    return true;
}

bool open(int mixRate, int channels, uint32_t flags) {
    // Closing comes before the argument check, so even a refused call ends the old session and
    // frees its songs and samples.
    close();
    if (mixRate < MIN_RATE || mixRate > MAX_RATE || channels < 1 || channels > MAX_CHANNELS) return false;
    State& s = state();
    int bufferFrames;
    {
        Guard g(s.lock);
        s.rate = mixRate;
        s.channelCount = channels;
        s.flags = flags;
        s.stereo = s.mixer == MIXER_STEREO_NEAREST || s.mixer == MIXER_STEREO_LINEAR;
        s.linear = s.mixer == MIXER_STEREO_LINEAR || s.mixer == MIXER_MONO_LINEAR;
        s.open = true;
        // For example, 44100 Hz and 100 ms give 4410 frames.
        bufferFrames = mixRate * s.bufferMs / 1000;
    }
    // The device is opened with the lock released, because render takes the same lock and would
    // have to wait. If it fails, the state set above is undone.
    if (backend::openDevice(mixRate, bufferFrames)) return true;
    Guard g(s.lock);
    closeLocked(s);
    return false;
}

void close() {
    State& s = state();
    {
        Guard g(s.lock);
        if (!s.open) return;
        s.open = false;  // the device thread mixes silence from here on
    }
    // The lock is free during this call, so a render still under way on the device thread can
    // finish. Only after it are the songs and samples freed.
    backend::closeDevice();
    Guard g(s.lock);
    closeLocked(s);
}

bool isOpen() {
    State& s = state();
    Guard g(s.lock);
    return s.open;
}

Song* loadSong(const void* data, int32_t length, uint32_t mode) {
    State& s = state();
    Guard g(s.lock);
    if (!s.open || !data || length <= 0 || !(mode & FROM_MEMORY)) return nullptr;
    xmp_context ctx = xmp_create_context();
    if (!ctx) return nullptr;
    if (xmp_load_module_from_memory(ctx, data, length) != 0) {
        xmp_free_context(ctx);
        return nullptr;
    }
    // Zeroed memory means not started, not playing, not finished and no pending order; only the
    // other fields are filled in below. Each failure path gives back what was taken so far.
    auto* song = static_cast<Song*>(std::calloc(1, sizeof(Song)));
    if (!song) {
        xmp_release_module(ctx);
        xmp_free_context(ctx);
        return nullptr;
    }
    xmp_module_info info;
    xmp_get_module_info(ctx, &info);
    song->ctx = ctx;
    song->type = sniffSongType(static_cast<const uint8_t*>(data), length);
    song->orders = info.mod ? info.mod->len : 0;
    song->volume = MAX_VOLUME;
    song->separation = -1;
    song->looping = (mode & LOOP_NORMAL) != 0;
    song->next = s.songs;
    s.songs = song;
    return song;
}

void freeSong(Song* song) {
    if (!song) return;
    State& s = state();
    Guard g(s.lock);
    destroySong(s, song);
}

bool playSong(Song* song) {
    State& s = state();
    Guard g(s.lock);
    if (!s.open || !song) return false;
    // A song that already plays goes on from where it is and does not restart.
    if (song->playing) return true;
    if (s.playingCount == MAX_SONGS) return false;
    // The device thread only marked the end; the old player is closed here, on the caller's
    // thread, and a new one starts below.
    if (song->finished) {
        xmp_end_player(song->ctx);
        song->started = false;
        song->finished = false;
    }
    if (!song->started && !startPlayer(s, song)) return false;
    song->playing = true;
    s.playing[s.playingCount++] = song;
    return true;
}

bool stopAllSongs() {
    State& s = state();
    Guard g(s.lock);
    if (!s.open) return false;
    while (s.playingCount) stopSong(s, s.playing[0]);
    return true;
}

bool setSongVolume(Song* song, int volume) {
    State& s = state();
    Guard g(s.lock);
    if (!s.open || !song) return false;
    song->volume = std::clamp(volume, 0, MAX_VOLUME);
    return true;
}

bool setSongPanSeparation(Song* song, float separation) {
    State& s = state();
    Guard g(s.lock);
    if (!s.open || !song) return false;
    // Rounded to a whole percent: 0.5 gives 50. The value is kept in the song, so startPlayer can
    // apply it if no player runs yet.
    song->separation = static_cast<int>(std::clamp(separation, 0.0f, 1.0f) * 100.0f + 0.5f);
    if (song->started) xmp_set_player(song->ctx, XMP_PLAYER_MIX, song->separation);
    return true;
}

bool setSongOrder(Song* song, int order) {
    State& s = state();
    Guard g(s.lock);
    if (!s.open || !song || order < 0 || order >= song->orders) return false;
    // libxmp returns the new position on success, so 0 is a valid result and only negative values
    // are errors.
    if (song->started) return xmp_set_position(song->ctx, order) >= 0;
    song->pendingOrder = order;
    return true;
}

// Read without the lock, since the type does not change after loading.
int songType(const Song* song) { return song ? song->type : SONG_NONE; }

Sample* loadSample(const void* data, int32_t length, uint32_t mode) {
    State& s = state();
    Guard g(s.lock);
    if (!s.open || !data || length <= 0 || !(mode & FROM_MEMORY)) return nullptr;
    detail::WavInfo info;
    if (!detail::parseWav(static_cast<const uint8_t*>(data), static_cast<size_t>(length), info)) return nullptr;
    auto* sample = static_cast<Sample*>(std::calloc(1, sizeof(Sample)));
    auto* pcm = static_cast<int16_t*>(std::malloc((static_cast<size_t>(info.frames) + 1) * sizeof(int16_t)));
    // Either allocation may have failed alone; free accepts the null one.
    if (!sample || !pcm) {
        std::free(sample);
        std::free(pcm);
        return nullptr;
    }
    detail::decodeWav(info, pcm);
    // The guard repeats the last frame, so interpolation beyond it holds the level and reads no
    // foreign memory.
    pcm[info.frames] = pcm[info.frames - 1];
    sample->pcm = pcm;
    sample->length = info.frames;
    sample->rate = info.rate;
    sample->loopMode = (mode & LOOP_NORMAL) ? LOOP_NORMAL : LOOP_OFF;
    sample->next = s.samples;
    s.samples = sample;
    return sample;
}

void freeSample(Sample* sample) {
    if (!sample) return;
    State& s = state();
    Guard g(s.lock);
    destroySample(s, sample);
}

int playSample(int channel, Sample* sample, bool paused) {
    State& s = state();
    Guard g(s.lock);
    if (!s.open || !sample) return -1;
    if (channel == ANY_CHANNEL) {
        for (int i = 0; i < s.channelCount; ++i) {
            // A paused channel still holds its sample and so does not count as free.
            if (!s.channels[i].sample) {
                channel = i;
                break;
            }
        }
    }
    // A channel named by the caller is taken over even while it sounds: the new sample starts at
    // frame 0 with full volume and its own rate and loop mode.
    Channel* c = channelAt(s, channel);
    if (!c) return -1;
    *c = Channel{sample, 0, stepFor(static_cast<int>(sample->rate), s.rate), MAX_VOLUME,
                 static_cast<int>(sample->rate), sample->loopMode, paused};
    return channel;
}

// Runs change on the channel under the lock; false when there is no such
// channel (or nothing open).
template <class Change>
bool changeChannel(int index, Change change) {
    // The change must not call another locking function of the mixer, because the mutex is not
    // recursive and the thread would block on itself.
    State& s = state();
    Guard g(s.lock);
    Channel* c = channelAt(s, index);
    if (!c) return false;
    change(*c, s);
    return true;
}

// Changes this channel only, not the sample's default, and counts when the position next reaches
// the end.
bool setLoopMode(int channel, uint32_t mode) {
    if (mode != LOOP_OFF && mode != LOOP_NORMAL) return false;
    return changeChannel(channel, [&](Channel& c, State&) { c.loopMode = mode; });
}

bool setVolume(int channel, int volume) {
    return changeChannel(channel, [&](Channel& c, State&) { c.volume = std::clamp(volume, 0, MAX_VOLUME); });
}

bool setFrequency(int channel, int hz) {
    return changeChannel(channel, [&](Channel& c, State& s) {
        // The lower limit also keeps the step above 0, which mixChannel divides by.
        c.frequency = std::clamp(hz, MIN_FREQUENCY, MAX_FREQUENCY);
        c.step = stepFor(c.frequency, s.rate);
    });
}

// A paused channel is skipped in mixing, so its position stays and it resumes there.
bool setPaused(int channel, bool paused) {
    return changeChannel(channel, [&](Channel& c, State&) { c.paused = paused; });
}

namespace detail {

void render(int16_t* out, int frames) {
    State& s = state();
    Guard g(s.lock);
    if (!s.open) {
        std::memset(out, 0, sizeof(int16_t) * 2 * static_cast<size_t>(std::max(frames, 0)));
        return;
    }
    // A request for 1200 frames is mixed as 512, 512 and 176. The lock is held throughout, so
    // changes from the game's thread fall between whole buffers.
    while (frames > 0) {
        int n = std::min(frames, CHUNK);
        mixChunk(s, out, n);
        out += 2 * n;
        frames -= n;
    }
}

OutputView output() {
    State& s = state();
    Guard g(s.lock);
    return {s.open, s.mixer, s.bufferMs, s.rate, s.channelCount, s.flags};
}

ChannelView channel(int index) {
    State& s = state();
    Guard g(s.lock);
    const Channel* c = channelAt(s, index);
    if (!c || !c->sample) return {};
    return {true, c->paused, c->volume, c->frequency, c->loopMode, c->sample};
}

// Takes the list as a member pointer, so one walk serves both samples and songs.
template <class Node>
int countList(Node* State::*list) {
    State& s = state();
    Guard g(s.lock);
    int n = 0;
    for (const Node* p = s.*list; p; p = p->next) ++n;
    return n;
}

int liveSamples() { return countList(&State::samples); }
int liveSongs() { return countList(&State::songs); }

int sampleFrames(const Sample* sample) { return sample ? static_cast<int>(sample->length) : 0; }
int sampleRate(const Sample* sample) { return sample ? static_cast<int>(sample->rate) : 0; }

// Needs the lock, as the device thread clears the flag when a song ends.
bool songPlaying(const Song* song) {
    State& s = state();
    Guard g(s.lock);
    return song && song->playing;
}

int songVolume(const Song* song) {
    State& s = state();
    Guard g(s.lock);
    return song ? song->volume : 0;
}

int songOrderCount(const Song* song) { return song ? song->orders : 0; }

int songPosition(const Song* song) {
    State& s = state();
    Guard g(s.lock);
    if (!song || !song->playing) return -1;
    xmp_frame_info fi;
    xmp_get_frame_info(song->ctx, &fi);
    return fi.pos;
}

}  // namespace detail
}  // namespace plat::sound
