#include "tools/common/sound_writer.h"

#include <algorithm>
#include <cmath>

namespace soundwriter {

namespace {

constexpr double PI = 3.14159265358979323846;

struct Bytes {
    std::vector<uint8_t> b;
    void u8(uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
    void u16(uint32_t v) {
        u8(v & 0xFF);
        u8((v >> 8) & 0xFF);
    }
    void u32(uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    }
    void tag(const char* t) {
        for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(t[i]));
    }
    void text(const std::string& s, size_t width) {
        for (size_t i = 0; i < width; ++i) u8(i < s.size() ? static_cast<uint8_t>(s[i]) : 0);
    }
    void zeros(size_t n) { b.insert(b.end(), n, 0); }
};

int16_t toPcm(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

// Deterministic noise in -1..1.
struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }
    // Differenced noise: keeps the hiss, drops the body.
    double last = 0;
    double high() {
        double x = next();
        double d = (x - last) * 0.5;
        last = x;
        return d;
    }
};

}  // namespace

std::vector<uint8_t> wavFile(const WavFormat& f, const std::vector<uint8_t>& data) {
    Bytes out;
    uint32_t align = f.blockAlign ? f.blockAlign : static_cast<uint32_t>(f.channels * (f.bits / 8));
    out.tag("RIFF");
    out.u32(static_cast<uint32_t>(4 + 8 + 16 + 8 + data.size() + (data.size() & 1)));
    out.tag("WAVE");
    out.tag("fmt ");
    out.u32(16);
    out.u16(f.format);
    out.u16(f.channels);
    out.u32(f.rate);
    out.u32(f.rate * align);
    out.u16(align);
    out.u16(f.bits);
    out.tag("data");
    out.u32(static_cast<uint32_t>(data.size()));
    out.b.insert(out.b.end(), data.begin(), data.end());
    if (data.size() & 1) out.u8(0);
    return out.b;
}

std::vector<uint8_t> wavFile(const std::vector<int16_t>& mono, uint32_t rate) {
    Bytes data;
    for (int16_t v : mono) data.u16(static_cast<uint16_t>(v));
    WavFormat f;
    f.rate = rate;
    return wavFile(f, data.b);
}

std::vector<uint8_t> xmFile(const XmSong& song) {
    Bytes out;
    const char* id = "Extended Module: ";
    for (const char* p = id; *p; ++p) out.u8(static_cast<uint8_t>(*p));
    out.text(song.name, 20);
    out.u8(0x1A);
    out.text("Quillon gen_sounds", 20);
    out.u16(0x0104);
    out.u32(276);  // header size from this field on: 20 bytes + order table
    out.u16(static_cast<uint32_t>(song.orders.size()));
    out.u16(static_cast<uint32_t>(song.restart));
    out.u16(static_cast<uint32_t>(song.channels));
    out.u16(static_cast<uint32_t>(song.patterns.size()));
    out.u16(static_cast<uint32_t>(song.instruments.size()));
    out.u16(1);  // linear frequency table
    out.u16(static_cast<uint32_t>(song.tempo));
    out.u16(static_cast<uint32_t>(song.bpm));
    for (size_t i = 0; i < 256; ++i) out.u8(i < song.orders.size() ? song.orders[i] : 0);

    for (const XmPattern& p : song.patterns) {
        Bytes data;
        for (int i = 0; i < p.rows * song.channels; ++i) {
            XmCell c = static_cast<size_t>(i) < p.cells.size() ? p.cells[static_cast<size_t>(i)] : XmCell{};
            // Packed form: a mask byte naming the fields that follow.
            uint8_t mask = 0x80;
            if (c.note) mask |= 1;
            if (c.instrument) mask |= 2;
            if (c.volume) mask |= 4;
            if (c.effect) mask |= 8;
            if (c.param) mask |= 16;
            data.u8(mask);
            if (c.note) data.u8(c.note);
            if (c.instrument) data.u8(c.instrument);
            if (c.volume) data.u8(c.volume);
            if (c.effect) data.u8(c.effect);
            if (c.param) data.u8(c.param);
        }
        out.u32(9);
        out.u8(0);
        out.u16(static_cast<uint32_t>(p.rows));
        out.u16(static_cast<uint32_t>(data.b.size()));
        out.b.insert(out.b.end(), data.b.begin(), data.b.end());
    }

    for (const XmInstrument& in : song.instruments) {
        size_t start = out.b.size();
        out.u32(263);
        out.text(in.name, 22);
        out.u8(0);
        out.u16(1);   // one sample
        out.u32(40);  // sample header size
        out.zeros(96 + 48 + 48);  // note-to-sample map, both envelopes
        out.zeros(2 + 6 + 2);     // envelope point counts, sustain and loop points, types
        out.zeros(4);             // vibrato
        out.u16(0x400);           // fade-out after key off
        out.zeros(263 - (out.b.size() - start));
        uint32_t bytes = static_cast<uint32_t>(in.pcm.size() * 2);
        out.u32(bytes);
        out.u32(0);
        out.u32(in.loop ? bytes : 0);
        out.u8(in.volume);
        out.u8(static_cast<uint8_t>(in.finetune));
        out.u8((in.loop ? 1u : 0u) | 0x10u);  // 16-bit
        out.u8(in.panning);
        out.u8(static_cast<uint8_t>(in.relativeNote));
        out.u8(0);
        out.text(in.name, 22);
        // Sample points are stored as differences from the previous one.
        int16_t prev = 0;
        for (int16_t v : in.pcm) {
            out.u16(static_cast<uint16_t>(static_cast<uint16_t>(v) - static_cast<uint16_t>(prev)));
            prev = v;
        }
    }
    return out.b;
}

void tuneForRate(XmInstrument& in, double rate) {
    double semis = 12.0 * std::log2(rate / 8363.0);
    long rel = std::lround(semis);
    in.relativeNote = static_cast<int8_t>(rel);
    in.finetune = static_cast<int8_t>(std::clamp<long>(std::lround((semis - static_cast<double>(rel)) * 128.0), -128, 127));
}

// ---- the demo effects ----

namespace {

constexpr uint32_t EFFECT_RATE = 22050;

std::vector<int16_t> render(double seconds, double (*f)(double t, double len, Noise& n)) {
    std::vector<int16_t> out(static_cast<size_t>(seconds * EFFECT_RATE));
    Noise noise;
    for (size_t i = 0; i < out.size(); ++i) out[i] = toPcm(f(static_cast<double>(i) / EFFECT_RATE, seconds, noise));
    return out;
}

// A sweep from f0 to f1 Hz with a soft attack and release.
double sweep(double t, double len, double f0, double f1) {
    double phase = 2 * PI * (f0 * t + (f1 - f0) * t * t / (2 * len));
    double env = std::min(1.0, t / 0.01) * std::min(1.0, (len - t) / 0.05);
    return 0.5 * env * (std::sin(phase) + 0.3 * std::sin(2 * phase));
}

}  // namespace

std::vector<NamedFile> demoEffects() {
    std::vector<NamedFile> files;
    files.push_back({"sounds\\click.wav", wavFile(render(0.03, [](double t, double, Noise& n) {
                         return std::exp(-t * 250) * (0.6 * std::sin(2 * PI * 2200 * t) + 0.3 * n.next());
                     }), EFFECT_RATE)});
    files.push_back({"sounds\\confirm.wav", wavFile(render(0.25, [](double t, double, Noise&) {
                         double f = t < 0.09 ? 880.0 : 1320.0;
                         double local = t < 0.09 ? t : t - 0.09;
                         return 0.5 * std::exp(-local * 18) * std::sin(2 * PI * f * t);
                     }), EFFECT_RATE)});
    files.push_back({"sounds\\pagein.wav", wavFile(render(0.2, [](double t, double len, Noise&) {
                         return sweep(t, len, 300, 900);
                     }), EFFECT_RATE)});
    files.push_back({"sounds\\pageout.wav", wavFile(render(0.2, [](double t, double len, Noise&) {
                         return sweep(t, len, 900, 300);
                     }), EFFECT_RATE)});
    // Half a second of whole cycles (56 Hz and its harmonics, an 8 Hz
    // throb), so that it loops without a click.
    files.push_back({"sounds\\cars\\engine1.wav", wavFile(render(0.5, [](double t, double, Noise&) {
                         double throb = 0.8 + 0.2 * std::sin(2 * PI * 8 * t);
                         return 0.45 * throb *
                                (std::sin(2 * PI * 56 * t) + 0.5 * std::sin(2 * PI * 112 * t) +
                                 0.25 * std::sin(2 * PI * 168 * t + 1.0));
                     }), EFFECT_RATE)});
    return files;
}

// ---- the demo music ----

namespace {

constexpr int CYCLE = 64;                         // points per wave cycle
constexpr double TONE_RATE = 261.6255653 * CYCLE;  // one cycle is middle C

enum Instrument { KICK = 1, SNARE, HAT, BASS, LEAD, PLUCK };
enum Channel { CH_DRUM, CH_HAT, CH_BASS, CH_LEAD, CH_ARP, CH_ECHO, CHANNELS };
constexpr uint8_t KEY_OFF = 97;

uint8_t vol(int v) { return static_cast<uint8_t>(0x10 + v); }

XmInstrument waveInstrument(const char* name, double (*wave)(double phase), bool loop, double seconds,
                            double decay) {
    XmInstrument in;
    in.name = name;
    size_t n = loop ? CYCLE : static_cast<size_t>(seconds * TONE_RATE);
    for (size_t i = 0; i < n; ++i) {
        double phase = 2 * PI * static_cast<double>(i % CYCLE) / CYCLE;
        double env = loop ? 1.0 : std::exp(-static_cast<double>(i) / TONE_RATE * decay);
        in.pcm.push_back(toPcm(0.45 * env * wave(phase)));
    }
    in.loop = loop;
    tuneForRate(in, TONE_RATE);
    return in;
}

XmInstrument drum(const char* name, double seconds, double (*f)(double t, Noise& n)) {
    XmInstrument in;
    in.name = name;
    Noise noise;
    size_t n = static_cast<size_t>(seconds * EFFECT_RATE);
    for (size_t i = 0; i < n; ++i) in.pcm.push_back(toPcm(f(static_cast<double>(i) / EFFECT_RATE, noise)));
    tuneForRate(in, EFFECT_RATE);
    return in;
}

struct Note {
    int row;
    uint8_t note;
    int length;
};

// Notes: octave x 12 + semitone + 1.
constexpr uint8_t n(int octave, int semitone) { return static_cast<uint8_t>(octave * 12 + semitone + 1); }
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;

struct Chord {
    uint8_t root;      // bass note, octave 2
    uint8_t tones[3];  // arpeggio, octave 3 and 4
};

XmPattern pattern(const Chord (&chords)[4], const std::vector<Note>& lead, bool drums) {
    XmPattern p;
    p.rows = 64;
    p.cells.resize(static_cast<size_t>(p.rows * CHANNELS));
    auto cell = [&](int row, int ch) -> XmCell& { return p.cells[static_cast<size_t>(row * CHANNELS + ch)]; };
    for (int row = 0; row < 64; ++row) {
        const Chord& chord = chords[row / 16];
        int beatRow = row % 16;
        if (drums) {
            if (beatRow % 8 == 0) cell(row, CH_DRUM) = {n(4, C), KICK, vol(64), 0, 0};
            if (beatRow % 8 == 4) cell(row, CH_DRUM) = {n(4, C), SNARE, vol(48), 0, 0};
            if (beatRow == 14 && row == 62) cell(row, CH_DRUM) = {n(4, C), SNARE, vol(36), 0, 0};
        }
        if (row % 2 == 0) cell(row, CH_HAT) = {n(4, C), HAT, vol(row % 4 == 0 ? 40 : 22), 0, 0};
        if (row % 2 == 0) {
            // Eighth-note bass on the root with an octave jump on the off-beats.
            uint8_t bass = (row % 4 == 2 && beatRow > 8) ? static_cast<uint8_t>(chord.root + 12) : chord.root;
            cell(row, CH_BASS) = {bass, BASS, vol(row % 4 == 0 ? 56 : 44), 0, 0};
        }
        static const int arpOrder[4] = {0, 1, 2, 1};
        uint8_t tone = chord.tones[arpOrder[(row / 2) % 4]];
        if (row % 2 == 0) {
            cell(row, CH_ARP) = {tone, PLUCK, vol(30), 0, 0};
            // The same line an octave up and three rows late, quieter.
            if (row + 3 < 64) cell(row + 3, CH_ECHO) = {static_cast<uint8_t>(tone + 12), PLUCK, vol(14), 0, 0};
        }
    }
    for (const Note& note : lead) {
        cell(note.row, CH_LEAD) = {note.note, LEAD, vol(40), 0, 0};
        int off = note.row + note.length;
        if (off < 64 && cell(off, CH_LEAD).note == 0) cell(off, CH_LEAD).note = KEY_OFF;
    }
    return p;
}

}  // namespace

XmSong demoTheme() {
    XmSong song;
    song.name = "Quillon theme";
    song.channels = CHANNELS;
    song.tempo = 6;
    song.bpm = 125;

    song.instruments.push_back(drum("kick", 0.3, [](double t, Noise&) {
        // A sine falling from 155 Hz to 45 Hz (the phase is the integral).
        double phase = 2 * PI * (45 * t + 110 * (1 - std::exp(-t * 30)) / 30);
        return 0.9 * std::exp(-t * 9) * std::sin(phase);
    }));
    song.instruments.push_back(drum("snare", 0.2, [](double t, Noise& n) {
        return std::exp(-t * 22) * (0.55 * n.next() + 0.35 * std::sin(2 * PI * 185 * t));
    }));
    song.instruments.push_back(drum("hat", 0.06, [](double t, Noise& n) {
        return 0.35 * std::exp(-t * 70) * n.high();
    }));
    song.instruments.back().panning = 96;
    song.instruments.push_back(waveInstrument("bass", [](double ph) {
        return std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.25 * std::sin(3 * ph);
    }, true, 0, 0));
    song.instruments.push_back(waveInstrument("lead", [](double ph) {
        return std::sin(ph) + 0.3 * std::sin(3 * ph) + 0.15 * std::sin(5 * ph);
    }, true, 0, 0));
    song.instruments.push_back(waveInstrument("pluck", [](double ph) {
        return std::sin(ph) + 0.4 * std::sin(2 * ph);
    }, false, 0.5, 7));
    song.instruments.back().panning = 168;

    const Chord am{n(2, A), {n(3, A), n(4, C), n(4, E)}};
    const Chord f{n(2, F), {n(3, F), n(3, A), n(4, C)}};
    const Chord c{n(3, C), {n(4, C), n(4, E), n(4, G)}};
    const Chord g{n(2, G), {n(3, G), n(3, B), n(4, D)}};
    const Chord em{n(2, E), {n(3, E), n(3, G), n(3, B)}};
    const Chord dm{n(2, D), {n(3, D), n(3, F), n(3, A)}};

    const Chord intro[4] = {am, f, c, g};
    const Chord bridge[4] = {f, g, em, am};
    const Chord turn[4] = {dm, f, g, g};

    std::vector<Note> melodyA = {
        {0, n(5, E), 4},  {4, n(5, D), 2},  {6, n(5, C), 2},  {8, n(5, E), 6},
        {16, n(5, C), 4}, {20, n(4, A), 4}, {24, n(5, C), 2}, {26, n(5, D), 2}, {28, n(5, C), 4},
        {32, n(4, G), 4}, {36, n(5, C), 4}, {40, n(5, E), 4}, {44, n(5, D), 4},
        {48, n(5, D), 6}, {54, n(4, B), 2}, {56, n(4, G), 8},
    };
    std::vector<Note> melodyB = {
        {0, n(4, A), 4},  {4, n(5, C), 4},  {8, n(5, F), 6},
        {16, n(5, G), 4}, {20, n(5, F), 2}, {22, n(5, E), 2}, {24, n(5, D), 8},
        {32, n(5, E), 4}, {36, n(5, G), 4}, {40, n(5, E), 4}, {44, n(5, D), 4},
        {48, n(5, C), 6}, {54, n(4, B), 2}, {56, n(4, A), 8},
    };
    std::vector<Note> melodyC = {
        {0, n(5, D), 8},  {8, n(5, F), 8},  {16, n(5, A), 8}, {24, n(5, G), 4},
        {28, n(5, F), 4}, {32, n(5, G), 12}, {48, n(4, B), 4}, {52, n(5, D), 12},
    };

    song.patterns.push_back(pattern(intro, {}, true));
    song.patterns.push_back(pattern(intro, melodyA, true));
    song.patterns.push_back(pattern(bridge, melodyB, true));
    song.patterns.push_back(pattern(turn, melodyC, false));
    song.orders = {0, 1, 2, 1, 3};
    song.restart = 1;  // the intro plays once
    return song;
}

}  // namespace soundwriter
