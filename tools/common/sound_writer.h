// Writes the sound files of the demo data: RIFF WAV effects and XM music
// modules, every header field one by one, little-endian. Also names the
// synthesised demo set itself (sound_effects.cpp, music_modules.cpp), so
// that the tests and the benchmark use the very bytes that the generator
// puts into data.zip.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace soundwriter {

// A WAV file around raw sample bytes. format 1 is PCM; blockAlign 0 means
// channels x bits / 8. Nothing is checked, so tests can build bad files.
struct WavFormat {
    uint16_t format = 1;
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint16_t blockAlign = 0;
};
std::vector<uint8_t> wavFile(const WavFormat& format, const std::vector<uint8_t>& sampleBytes);
// 16-bit signed mono at rate.
std::vector<uint8_t> wavFile(const std::vector<int16_t>& mono, uint32_t rate);

// XM modules: one sample per instrument, no envelopes.
struct XmInstrument {
    std::string name;
    std::vector<int16_t> pcm;  // 16-bit sample points
    bool loop = false;         // forward loop over the whole sample
    uint8_t volume = 64;       // 0..64
    uint8_t panning = 128;
    int8_t relativeNote = 0;   // semitones added to the played note
    int8_t finetune = 0;       // 1/128 semitone
};
struct XmCell {
    uint8_t note = 0;        // 1..96 (49 = C-4), 97 key off, 0 none
    uint8_t instrument = 0;  // 1-based, 0 none
    uint8_t volume = 0;      // volume column: 0x10..0x50 set volume 0..64, 0 none
    uint8_t effect = 0;
    uint8_t param = 0;
};
struct XmPattern {
    int rows = 64;
    std::vector<XmCell> cells;  // rows x channels, row by row
};
struct XmSong {
    std::string name;
    int channels = 4;  // even, 2..32
    int restart = 0;   // order the song loops back to
    int tempo = 6;     // ticks per row
    int bpm = 125;
    std::vector<uint8_t> orders;
    std::vector<XmPattern> patterns;
    std::vector<XmInstrument> instruments;
};
std::vector<uint8_t> xmFile(const XmSong& song);

// Relative note and finetune that make a sample recorded at rate play at
// its own pitch for note C-4.
void tuneForRate(XmInstrument& instrument, double rate);

// The demo set, by relative game name ("sounds\click.wav", ...): the
// synthesised effects and the music modules (the spoken lines are made
// apart, by the speech synthesiser; see speech.h).
struct NamedFile {
    std::string name;
    std::vector<uint8_t> bytes;
};
std::vector<NamedFile> demoEffects();
std::vector<NamedFile> demoMusic();
// The menu theme, the first of demoMusic.
XmSong demoTheme();

}  // namespace soundwriter
