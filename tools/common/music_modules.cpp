// The demo music: tracker modules built note by note. The menu theme is
// written out by hand; the race, cup and result pieces come from one small
// composer that takes a chord plan, a groove and a sound character per
// piece, so each occasion gets a module of its own.
#include "tools/common/sound_synth.h"
#include "tools/common/sound_writer.h"

#include <functional>

namespace soundwriter {

namespace {

using synth::Noise;
using synth::PI;
using synth::toPcm;

constexpr uint32_t DRUM_RATE = synth::RATE;
constexpr int CYCLE = 64;                         // points per wave cycle
constexpr double TONE_RATE = 261.6255653 * CYCLE;  // one cycle is middle C

enum Instrument { KICK = 1, SNARE, HAT, BASS, LEAD, PLUCK, PAD };
// Channels of the theme, and of the composed pieces (which give the snare
// a channel of its own and add a pad).
enum Channel { CH_DRUM, CH_HAT, CH_BASS, CH_LEAD, CH_ARP, CH_ECHO, THEME_CHANNELS };
enum PieceChannel { P_KICK, P_SNARE, P_HAT, P_BASS, P_LEAD, P_ARP, P_ECHO, P_PAD, PIECE_CHANNELS };
constexpr uint8_t KEY_OFF = 97;

uint8_t vol(int v) { return static_cast<uint8_t>(0x10 + v); }

XmInstrument waveInstrument(const char* name, const std::function<double(double)>& wave, bool loop, double seconds,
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
    size_t n = static_cast<size_t>(seconds * DRUM_RATE);
    for (size_t i = 0; i < n; ++i) in.pcm.push_back(toPcm(f(static_cast<double>(i) / DRUM_RATE, noise)));
    tuneForRate(in, DRUM_RATE);
    return in;
}

void addDrums(XmSong& song) {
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

XmCell& cellAt(XmPattern& p, int channels, int row, int ch) {
    return p.cells[static_cast<size_t>(row * channels + ch)];
}

void placeLead(XmPattern& p, int channels, int ch, const std::vector<Note>& lead, int volume) {
    for (const Note& note : lead) {
        cellAt(p, channels, note.row, ch) = {note.note, LEAD, vol(volume), 0, 0};
        int off = note.row + note.length;
        if (off < p.rows && cellAt(p, channels, off, ch).note == 0) cellAt(p, channels, off, ch).note = KEY_OFF;
    }
}

XmPattern themePattern(const Chord (&chords)[4], const std::vector<Note>& lead, bool drums) {
    XmPattern p;
    p.rows = 64;
    p.cells.resize(static_cast<size_t>(p.rows * THEME_CHANNELS));
    auto cell = [&](int row, int ch) -> XmCell& { return cellAt(p, THEME_CHANNELS, row, ch); };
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
    placeLead(p, THEME_CHANNELS, CH_LEAD, lead, 40);
    return p;
}

// ---- the composer ----

// Which of the 16 rows of a bar group a drum falls on (bit r = row r).
struct Groove {
    uint16_t kick, snare, hat, ghost;  // ghost: quieter snare hits
    int bassEvery;                     // rows between bass notes
    uint16_t bassOctave;               // rows whose bass note jumps an octave
    int arpEvery;                      // rows between arpeggio notes, 0 none
};

// The sound of a piece: wave shapes of its lead, bass and pads.
enum Character { SOFT, SQUARE, SAW, HOLLOW };

double leadWave(Character c, double ph) {
    switch (c) {
    case SOFT: return std::sin(ph) + 0.3 * std::sin(3 * ph) + 0.15 * std::sin(5 * ph);
    case SQUARE: return std::sin(ph) + std::sin(3 * ph) / 3 + std::sin(5 * ph) / 5 + std::sin(7 * ph) / 7;
    case SAW: {
        double v = 0;
        for (int k = 1; k <= 9; ++k) v += std::sin(k * ph) / k;
        return v;
    }
    case HOLLOW: return std::sin(ph) + 0.5 * std::sin(3 * ph) + 0.25 * std::sin(5 * ph) + 0.4 * std::sin(2 * ph);
    }
    return std::sin(ph);
}

// A section: four chords of 16 rows, whether the lead and drums play, and
// how busy the lead is (0 long notes .. 2 running eighths).
struct Section {
    Chord chords[4];
    bool lead, drums;
    int busy;
};

struct Plan {
    std::string name;
    int bpm, tempo;
    Character character;
    Groove groove;
    std::vector<Section> sections;  // one pattern each
    std::vector<uint8_t> orders;
    int restart;
    uint32_t seed;  // for the melody
};

// Lead lines drawn from the chord tones, stepping mostly to a near tone so
// they sing rather than jump. Rhythms by busyness.
std::vector<Note> melody(const Section& s, uint32_t seed) {
    static const std::vector<std::vector<std::pair<int, int>>> rhythms = {
        {{0, 8}, {8, 6}, {14, 2}},
        {{0, 4}, {4, 2}, {6, 2}, {8, 6}, {14, 2}},
        {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 3}, {11, 1}, {12, 2}, {14, 2}},
    };
    Noise pick(seed);
    std::vector<Note> out;
    int last = -1;
    for (int bar = 0; bar < 4; ++bar) {
        const Chord& chord = s.chords[bar];
        // Candidate notes: the chord tones two octaves up, and one more above.
        std::vector<int> tones;
        for (uint8_t t : chord.tones) tones.push_back(t + 12);
        tones.push_back(chord.tones[0] + 24);
        const auto& rhythm = rhythms[static_cast<size_t>(std::clamp(s.busy + (bar == 3 ? -1 : 0), 0, 2))];
        for (size_t k = 0; k < rhythm.size(); ++k) {
            int note;
            if (last < 0) {
                note = tones[static_cast<size_t>((pick.next() + 1) * 2) % tones.size()];
            } else {
                // Prefer the nearest tones; now and then a wider leap.
                std::vector<int> sorted = tones;
                std::sort(sorted.begin(), sorted.end(),
                          [&](int a, int b) { return std::abs(a - last) < std::abs(b - last); });
                const double r = (pick.next() + 1) / 2;
                note = sorted[r < 0.55 ? 0 : r < 0.85 ? 1 : 2];
                // Passing notes between chord tones on the short steps.
                if (rhythm[k].second <= 2 && std::abs(note - last) >= 3 && r > 0.3) note = last + (note > last ? 2 : -2);
            }
            while (note > n(6, C)) note -= 12;
            while (note < n(4, G)) note += 12;
            out.push_back({bar * 16 + rhythm[k].first, static_cast<uint8_t>(note), rhythm[k].second});
            last = note;
        }
    }
    return out;
}

XmPattern composedPattern(const Plan& plan, const Section& s, uint32_t seed) {
    XmPattern p;
    p.rows = 64;
    p.cells.resize(static_cast<size_t>(p.rows * PIECE_CHANNELS));
    auto cell = [&](int row, int ch) -> XmCell& { return cellAt(p, PIECE_CHANNELS, row, ch); };
    const Groove& g = plan.groove;
    for (int row = 0; row < 64; ++row) {
        const Chord& chord = s.chords[row / 16];
        const int r = row % 16;
        const uint16_t bit = static_cast<uint16_t>(1u << r);
        if (s.drums) {
            if (g.kick & bit) cell(row, P_KICK) = {n(4, C), KICK, vol(64), 0, 0};
            if (g.snare & bit) cell(row, P_SNARE) = {n(4, C), SNARE, vol(50), 0, 0};
            else if (g.ghost & bit) cell(row, P_SNARE) = {n(4, C), SNARE, vol(20), 0, 0};
        }
        if (g.hat & bit) cell(row, P_HAT) = {n(4, C), HAT, vol(r % 4 == 0 ? 40 : 24), 0, 0};
        if (row % g.bassEvery == 0) {
            const uint8_t bass = (g.bassOctave & bit) ? static_cast<uint8_t>(chord.root + 12) : chord.root;
            cell(row, P_BASS) = {bass, BASS, vol(r == 0 ? 58 : 46), 0, 0};
        }
        if (g.arpEvery > 0 && row % g.arpEvery == 0) {
            static const int arpOrder[4] = {0, 1, 2, 1};
            const uint8_t tone = chord.tones[arpOrder[(row / g.arpEvery) % 4]];
            cell(row, P_ARP) = {tone, PLUCK, vol(28), 0, 0};
            if (row + 3 < 64) cell(row + 3, P_ECHO) = {static_cast<uint8_t>(tone + 12), PLUCK, vol(12), 0, 0};
        }
        // The pad holds the chord's third for the whole chord.
        if (r == 0) cell(row, P_PAD) = {chord.tones[1], PAD, vol(22), 0, 0};
    }
    if (s.lead) placeLead(p, PIECE_CHANNELS, P_LEAD, melody(s, seed), 40);
    return p;
}

XmSong compose(const Plan& plan) {
    XmSong song;
    song.name = plan.name;
    song.channels = PIECE_CHANNELS;
    song.tempo = plan.tempo;
    song.bpm = plan.bpm;
    song.restart = plan.restart;
    song.orders = plan.orders;
    addDrums(song);
    const Character c = plan.character;
    song.instruments.push_back(waveInstrument("bass", [c](double ph) {
        return c == SOFT ? std::sin(ph) + 0.3 * std::sin(2 * ph)
                         : std::sin(ph) + 0.5 * std::sin(2 * ph) + 0.3 * std::sin(3 * ph) + 0.15 * std::sin(4 * ph);
    }, true, 0, 0));
    song.instruments.push_back(waveInstrument("lead", [c](double ph) { return leadWave(c, ph); }, true, 0, 0));
    song.instruments.back().volume = c == SAW ? 44 : 52;
    song.instruments.push_back(waveInstrument("pluck", [c](double ph) {
        return std::sin(ph) + 0.4 * std::sin(2 * ph) + (c == SQUARE ? 0.3 * std::sin(3 * ph) : 0.0);
    }, false, 0.5, 7));
    song.instruments.back().panning = 168;
    song.instruments.push_back(waveInstrument("pad", [](double ph) {
        return std::sin(ph) + 0.2 * std::sin(2 * ph) + 0.1 * std::sin(3 * ph);
    }, true, 0, 0));
    song.instruments.back().panning = 80;
    for (size_t i = 0; i < plan.sections.size(); ++i)
        song.patterns.push_back(composedPattern(plan, plan.sections[i], plan.seed + 97 * static_cast<uint32_t>(i)));
    // The pieces play under engines, wind and the announcer: every note at
    // half its volume keeps their peaks near a quarter of full scale.
    for (XmPattern& p : song.patterns)
        for (XmCell& c : p.cells)
            if (c.volume >= 0x10 && c.volume <= 0x50) c.volume = static_cast<uint8_t>(0x10 + (c.volume - 0x10) / 2);
    return song;
}

// Chords: the root in octave 2 (or 3 high up), tones in octaves 3 and 4.
constexpr Chord chord(int root, int third, int fifth) {
    const int r = n(2, root);
    const int base = n(3, root);
    return {static_cast<uint8_t>(r), {static_cast<uint8_t>(base), static_cast<uint8_t>(base + third),
                                      static_cast<uint8_t>(base + fifth)}};
}
constexpr Chord major(int root) { return chord(root, 4, 7); }
constexpr Chord minor(int root) { return chord(root, 3, 7); }
constexpr int Bb = 10, Eb = 3, Ab = 8;

// Grooves, as rows of each group of 16 (bit r = row r, four rows a beat).
// Straight drive: kick on every beat, snare on two and four, running hats.
constexpr Groove DRIVE{0x1111, 0x1010, 0x5555, 0x8080, 2, 0x4444, 2};
constexpr Groove FOUR_ON_FLOOR{0x1111, 0x1010, 0x4444, 0x0000, 2, 0x0000, 4};
// Syncopated kick, off-beat bass jumps.
constexpr Groove BROKEN{0x0121, 0x1010, 0x5555, 0x0404, 2, 0x2020, 4};
// A galloping double kick under sixteenth hats.
constexpr Groove GALLOP{0x0909, 0x1010, 0xFFFF, 0x4040, 1, 0x0A0A, 2};
// Half time: one kick and one snare a bar, long bass notes.
constexpr Groove HALF_TIME{0x0001, 0x0100, 0x1111, 0x0000, 4, 0x0000, 4};
constexpr Groove MARCH{0x1111, 0x1010, 0x5555, 0x2222, 4, 0x0000, 0};

Section sec(std::initializer_list<Chord> c, bool lead, bool drums, int busy) {
    Section s{};
    int i = 0;
    for (const Chord& x : c) s.chords[i++] = x;
    s.lead = lead;
    s.drums = drums;
    s.busy = busy;
    return s;
}

Plan raceOne() {
    Plan p{"Tube Rush", 140, 6, SQUARE, DRIVE, {}, {}, 1, 101};
    p.groove.kick = 0x0505;  // a kick on one and the "and" of two
    p.sections = {sec({minor(A), minor(A), major(F), major(G)}, false, true, 0),
                  sec({minor(A), major(F), major(C), major(G)}, true, true, 1),
                  sec({minor(D), major(F), minor(A), major(E)}, true, true, 2),
                  sec({major(F), major(G), minor(A), minor(A)}, true, false, 0)};
    p.orders = {0, 1, 2, 1, 2, 3};
    return p;
}

Plan raceTwo() {
    Plan p{"Neon Knot", 132, 6, SAW, BROKEN, {}, {}, 1, 202};
    p.sections = {sec({minor(E), minor(E), major(C), major(D)}, false, true, 0),
                  sec({minor(E), major(C), major(G), major(D)}, true, true, 1),
                  sec({minor(A), minor(E), major(C), major(B)}, true, true, 1),
                  sec({major(C), major(D), minor(E), minor(E)}, true, true, 2)};
    p.orders = {0, 1, 2, 1, 3, 2};
    return p;
}

// Starts late in its order list: the race jumps to order 16 as the
// countdown begins, so the first sixteen orders are a long, quiet build
// that only a straight play-through hears, and the heat begins at 16.
Plan raceThree() {
    Plan p{"Twist Drive", 145, 6, HOLLOW, GALLOP, {}, {}, 16, 303};
    p.sections = {sec({minor(D), minor(D), major(Bb), major(Bb)}, false, false, 0),
                  sec({minor(D), major(Bb), major(F), major(C)}, true, false, 0),
                  sec({minor(D), major(Bb), major(F), major(C)}, true, true, 2),
                  sec({minor(G), minor(D), major(A), major(A)}, true, true, 2),
                  sec({major(Bb), major(C), minor(D), minor(D)}, false, true, 1)};
    p.orders = {0, 0, 1, 1, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 4, 2, 3, 2, 4};
    return p;
}

Plan raceFour() {
    Plan p{"Arena Lights", 128, 6, SOFT, FOUR_ON_FLOOR, {}, {}, 1, 404};
    p.sections = {sec({major(G), major(G), minor(E), major(C)}, false, true, 0),
                  sec({major(G), major(D), minor(E), major(C)}, true, true, 1),
                  sec({major(C), major(D), minor(B), minor(E)}, true, true, 2),
                  sec({minor(A), major(C), major(D), major(D)}, true, true, 0)};
    p.orders = {0, 1, 2, 1, 3, 2};
    return p;
}

Plan cupRace() {
    Plan p{"Cup Final", 152, 6, SAW, GALLOP, {}, {}, 1, 606};
    p.sections = {sec({minor(C), minor(C), major(Ab), major(Bb)}, false, true, 0),
                  sec({minor(C), major(Ab), major(Eb), major(Bb)}, true, true, 2),
                  sec({minor(F), minor(C), major(G), major(G)}, true, true, 2),
                  sec({major(Ab), major(Bb), minor(C), minor(C)}, true, true, 1)};
    p.orders = {0, 1, 2, 1, 3, 2, 3};
    return p;
}

// The results play from order 10 (the race jumps there once the table is
// up); before it lies a slow wind-down for a play from the start.
Plan results() {
    Plan p{"Results", 100, 6, SOFT, HALF_TIME, {}, {}, 10, 707};
    p.sections = {sec({major(F), major(F), minor(D), minor(D)}, false, false, 0),
                  sec({major(F), major(C), minor(D), major(Bb)}, true, false, 0),
                  sec({major(F), major(C), minor(D), major(Bb)}, true, true, 1),
                  sec({minor(G), major(C), major(F), major(F)}, true, true, 0)};
    p.orders = {0, 0, 1, 0, 1, 0, 0, 1, 0, 0, 2, 3, 2, 3};
    return p;
}

// The cup page: a stately march for the champion.
Plan cupWon() {
    Plan p{"Champion", 112, 6, SQUARE, MARCH, {}, {}, 0, 808};
    p.sections = {sec({major(C), major(F), major(G), major(C)}, true, true, 0),
                  sec({major(C), minor(A), major(F), major(G)}, true, true, 1),
                  sec({major(F), major(G), minor(E), minor(A)}, true, true, 1),
                  sec({major(F), major(G), major(C), major(C)}, true, true, 0)};
    p.orders = {0, 1, 2, 3};
    return p;
}

}  // namespace

XmSong demoTheme() {
    XmSong song;
    song.name = "Quillon theme";
    song.channels = THEME_CHANNELS;
    song.tempo = 6;
    song.bpm = 125;

    addDrums(song);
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

    song.patterns.push_back(themePattern(intro, {}, true));
    song.patterns.push_back(themePattern(intro, melodyA, true));
    song.patterns.push_back(themePattern(bridge, melodyB, true));
    song.patterns.push_back(themePattern(turn, melodyC, false));
    song.orders = {0, 1, 2, 1, 3};
    song.restart = 1;  // the intro plays once
    return song;
}

std::vector<NamedFile> demoMusic() {
    std::vector<NamedFile> files;
    files.push_back({"music\\theme.xm", xmFile(demoTheme())});
    const std::pair<const char*, Plan> pieces[] = {
        {"music\\race1.xm", raceOne()}, {"music\\race2.xm", raceTwo()},   {"music\\race3.xm", raceThree()},
        {"music\\race4.xm", raceFour()}, {"music\\cup.xm", cupRace()},    {"music\\results.xm", results()},
        {"music\\terrafying.xm", cupWon()},
    };
    for (const auto& [name, plan] : pieces) files.push_back({name, xmFile(compose(plan))});
    return files;
}

}  // namespace soundwriter
