// The sound kit: a software mixer of numbered sample channels plus tracker
// songs, mixed on an output thread of its own. Every call is made from the
// game's thread; the mixer never calls back into the game.
//
// Calls made before the output is opened (or after it failed to open)
// fail quietly: loads return null, setters return false, playSample -1.
#pragma once

#include <cstdint>

namespace plat::sound {

struct Song;
struct Sample;

// Mixer kinds, chosen before the output is opened. The mono kinds mix one
// signal for both speakers; "linear" kinds interpolate between the sample
// points, "nearest" kinds repeat the nearest one (cheaper, grainier).
constexpr int MIXER_STEREO_NEAREST = 0;
constexpr int MIXER_STEREO_LINEAR = 4;
constexpr int MIXER_MONO_NEAREST = 8;
constexpr int MIXER_MONO_LINEAR = 9;

// Load and channel modes (bits).
constexpr uint32_t LOOP_OFF = 0x0001;
constexpr uint32_t LOOP_NORMAL = 0x0002;
constexpr uint32_t SAMPLE_16BIT = 0x0010;
constexpr uint32_t SAMPLE_MONO = 0x0020;
constexpr uint32_t SAMPLE_SIGNED = 0x0100;
constexpr uint32_t FROM_MEMORY = 0x8000;

// Song kinds reported by songType. Only SONG_IT keeps its own volume: the
// kit leaves its master volume alone.
constexpr int SONG_NONE = 0;
constexpr int SONG_MOD = 1;
constexpr int SONG_S3M = 2;
constexpr int SONG_XM = 3;
constexpr int SONG_IT = 4;
constexpr int SONG_OTHER = 5;

constexpr int ANY_CHANNEL = -1;
constexpr int MAX_CHANNELS = 64;
constexpr int MAX_VOLUME = 256;

// Output set-up. selectMixer and setBufferLength take effect at the next
// open; an unknown mixer kind is refused. The buffer length is clamped to
// 10..1000 ms.
bool selectMixer(int kind);
bool setBufferLength(int ms);
// Opens the output at mixRate Hz (8000..48000) with the given number of
// channels (1..MAX_CHANNELS); flags are kept for the caller's information.
// An output that is open is closed first (see close). False when the
// device cannot be opened; the kit then stays closed.
bool open(int mixRate, int channels, uint32_t flags);
// Stops every channel, frees every song and sample still loaded and
// releases the device. Safe when nothing is open.
void close();
bool isOpen();

// Songs: tracker modules decoded from a memory image (the image may be
// freed after the call). mode must hold FROM_MEMORY; with LOOP_NORMAL the
// song starts over at its end, otherwise it stops there.
Song* loadSong(const void* data, int32_t length, uint32_t mode);
void freeSong(Song* song);  // stops it first; null is ignored
bool playSong(Song* song);  // from its current order position
bool stopAllSongs();
bool setSongVolume(Song* song, int volume);                // 0..256
bool setSongPanSeparation(Song* song, float separation);  // 0..1
bool setSongOrder(Song* song, int order);
int songType(const Song* song);

// Samples: a RIFF WAV image (PCM, 8 or 16 bit, mono or stereo, any rate)
// stored as signed 16-bit mono at its own rate. mode must hold FROM_MEMORY;
// LOOP_NORMAL makes looping the sample's default. Null for anything else.
Sample* loadSample(const void* data, int32_t length, uint32_t mode);
// Channels that play the sample fall silent first; null is ignored.
void freeSample(Sample* sample);

// Starts the sample from its beginning on the channel (ANY_CHANNEL: the
// lowest channel that plays nothing), at its own rate, full volume and its
// default loop mode; a busy fixed channel drops what it played. Returns the
// channel used, or -1.
int playSample(int channel, Sample* sample, bool paused);
bool setLoopMode(int channel, uint32_t mode);  // LOOP_OFF or LOOP_NORMAL
bool setVolume(int channel, int volume);       // clamped to 0..256
bool setFrequency(int channel, int hz);        // 100..1000000 Hz
bool setPaused(int channel, bool paused);

}  // namespace plat::sound
