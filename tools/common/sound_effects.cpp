// The synthesised effects of the demo set: menu clicks, race signals and
// pickups, hits, the result jingles, the six engine loops and the wind loop.
#include "tools/common/sound_synth.h"
#include "tools/common/sound_writer.h"

#include <functional>

namespace soundwriter {

namespace {

using namespace synth;

using Signal = std::vector<double>;

// seconds of signal from f(t, noise).
Signal render(double seconds, uint32_t seed, const std::function<double(double t, Noise& n)>& f) {
    Signal out(points(seconds));
    Noise noise(seed);
    for (size_t i = 0; i < out.size(); ++i) out[i] = f(static_cast<double>(i) / RATE, noise);
    return out;
}

double attackRelease(double t, double len, double attack, double release) {
    return std::min(1.0, t / attack) * std::clamp((len - t) / release, 0.0, 1.0);
}

// A sweep from f0 to f1 Hz with a soft attack and release.
double sweep(double t, double len, double f0, double f1) {
    double phase = 2 * PI * (f0 * t + (f1 - f0) * t * t / (2 * len));
    return attackRelease(t, len, 0.01, 0.05) * (std::sin(phase) + 0.3 * std::sin(2 * phase));
}

// A struck bell-like tone: a few partials, the higher ones dying sooner.
double bell(double t, double hz, double decay) {
    static const double ratio[] = {1.0, 2.0, 2.76, 4.07};
    static const double gain[] = {1.0, 0.5, 0.35, 0.2};
    double v = 0;
    for (int k = 0; k < 4; ++k) v += gain[k] * std::exp(-t * decay * (1 + k)) * std::sin(2 * PI * hz * ratio[k] * t);
    return v * std::min(1.0, t / 0.002);
}

// A bright, brassy note: the first partials of a saw.
double brass(double t, double hz, double len) {
    double v = 0;
    for (int k = 1; k <= 8; ++k) v += std::sin(2 * PI * hz * k * t) / k * (k > 3 ? 0.6 : 1.0);
    return v * attackRelease(t, len, 0.02, 0.08) * (1.0 - 0.25 * std::min(1.0, t / len));
}

// Notes placed one after another: (start, length, Hz).
struct Placed {
    double start, length, hz;
};
double sequence(double t, const std::vector<Placed>& notes, double (*voice)(double t, double hz, double len)) {
    double v = 0;
    for (const Placed& p : notes)
        if (t >= p.start && t < p.start + p.length) v += voice(t - p.start, p.hz, p.length);
    return v;
}

double squareish(double t, double hz, double len) {
    double ph = 2 * PI * hz * t;
    return (std::sin(ph) + std::sin(3 * ph) / 3 + std::sin(5 * ph) / 5) * attackRelease(t, len, 0.003, 0.02);
}

double chime(double t, double hz, double len) { return bell(t, hz, 6.0) * attackRelease(t, len, 0.001, 0.03); }

// ---- engines ----

// One engine's recipe: a harmonic body at `base` Hz (as stored; the race
// plays it between about 0.18 and 1.8 times that: 4000 Hz at rest and
// 39000 Hz at top speed for a file of 22050 Hz), its firing throb, a
// turbine whine, a breathy noise band and a low sub-tone.
struct EngineRecipe {
    double base;
    int harmonics;
    double rolloff;     // amplitude of harmonic k: 1 / k^rolloff
    double oddBias;     // extra weight of the odd harmonics (0 none)
    double throbHz;     // whole Hz, so the loop stays seamless
    double throbDepth;
    double whineHz, whineGain;
    double noiseGain, noiseCentre;
    double subGain;      // a tone an octave below the body
    double beatHz;       // a second body detuned by this much (0 none)
};

Signal engine(const EngineRecipe& r, uint32_t seed) {
    // One second: every partial is a whole number of Hz, so one second holds
    // whole cycles of all of them; the noise is blended across the seam.
    const size_t length = RATE, fade = RATE / 8;
    Signal raw(length + fade);
    Noise noise(seed);
    BandPass band;
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        double body = 0;
        for (int k = 1; k <= r.harmonics && k * r.base < 5500; ++k) {
            double a = 1.0 / std::pow(k, r.rolloff) * ((k % 2) ? 1.0 + r.oddBias : 1.0);
            body += a * std::sin(2 * PI * r.base * k * t + 0.7 * k);
            if (r.beatHz > 0) body += 0.6 * a * std::sin(2 * PI * (r.base + r.beatHz) * k * t + 1.3 * k);
        }
        const double throb = 1.0 - r.throbDepth * 0.5 * (1 + std::sin(2 * PI * r.throbHz * t));
        const double whine = r.whineGain * std::sin(2 * PI * r.whineHz * t) *
                             (0.8 + 0.2 * std::sin(2 * PI * 3 * t));
        const double breath = r.noiseGain * band.step(noise.next(), r.noiseCentre, 2.0);
        const double sub = r.subGain * std::sin(PI * r.base * t);
        raw[i] = body * throb + whine + breath + sub;
    }
    return loopSeam(raw, length, fade);
}

const EngineRecipe ENGINES[6] = {
    // 1: a round, easy-going hum.
    {150, 14, 1.15, 0.6, 9, 0.35, 0, 0, 0.25, 600, 0.4, 0},
    // 2: a buzzy twin whose two bodies beat against each other.
    {170, 16, 1.0, 0.0, 6, 0.2, 0, 0, 0.2, 900, 0.0, 3},
    // 3: a turbine: low rumble under a high whine and a rush of air.
    {90, 8, 1.6, 0.0, 4, 0.15, 1800, 0.35, 0.8, 2200, 0.2, 0},
    // 4: a pulsing jet, hollow and square.
    {190, 15, 1.1, 1.2, 14, 0.55, 0, 0, 0.45, 1400, 0.0, 0},
    // 5: a smooth electric drive with a light singing whine.
    {240, 6, 2.0, 0.0, 2, 0.08, 2400, 0.25, 0.08, 3000, 0.0, 1},
    // 6: the racer: a rich snarl with a growl an octave down.
    {160, 30, 0.9, 0.3, 20, 0.45, 0, 0, 0.35, 1800, 0.6, 2},
};

// ---- the wind and scrape loop ----

Signal wind() {
    // Two seconds; its swells repeat every two seconds too.
    const size_t length = 2 * RATE, fade = RATE / 4;
    Signal raw(length + fade);
    Noise noise(777), grit(4242);
    BandPass gust, whistle;
    LowPass rumble;
    for (size_t i = 0; i < raw.size(); ++i) {
        const double t = static_cast<double>(i) / RATE;
        const double swell = 0.6 + 0.4 * std::sin(2 * PI * 0.5 * t) * std::sin(2 * PI * 1.5 * t + 0.4);
        const double centre = 700 + 400 * std::sin(2 * PI * 0.5 * t + 1.0);
        const double air = gust.step(noise.next(), centre, 1.5) * swell;
        const double tone = 0.25 * whistle.step(noise.next(), 1900 + 150 * std::sin(2 * PI * 1.0 * t), 12.0);
        const double low = 0.8 * rumble.step(noise.next(), 120);
        // A fine grit that the scrape of a wall brings up.
        const double scrape = 0.12 * grit.high() * (0.5 + 0.5 * std::sin(2 * PI * 7 * t));
        raw[i] = air + tone + low + scrape;
    }
    return loopSeam(raw, length, fade);
}

// ---- the one-shot effects ----

Signal crash() {
    LowPass thump;
    BandPass metal;
    return render(0.7, 31, [&](double t, Noise& n) {
        const double burst = n.next() * std::exp(-t * 9);
        const double low = 2.5 * thump.step(burst, 250) + 0.8 * std::sin(2 * PI * (60 + 80 * std::exp(-t * 20)) * t) *
                                                              std::exp(-t * 7);
        double ring = 0;
        static const double partials[] = {523, 811, 1187, 1630, 2243};
        for (int k = 0; k < 5; ++k) ring += std::sin(2 * PI * partials[k] * t + k) * std::exp(-t * (5 + 2 * k));
        return low + 0.35 * ring + 0.5 * metal.step(burst, 3000, 3.0);
    });
}

Signal surge() {
    // A rising charge: the speed bar and the start signal.
    BandPass rush;
    return render(0.55, 32, [&](double t, Noise& n) {
        const double len = 0.55;
        const double hz = 220 * std::pow(8.0, t / len);
        const double ph = 2 * PI * 220 * len / std::log(8.0) * (std::pow(8.0, t / len) - 1);
        double saw = 0;
        for (int k = 1; k <= 6; ++k) saw += std::sin(k * ph) / k;
        return attackRelease(t, len, 0.01, 0.12) * (0.7 * saw + 0.6 * rush.step(n.next(), hz * 2, 4.0));
    });
}

Signal slug() {
    // A sagging, muddy drag: the slug bar.
    LowPass mud;
    return render(0.5, 33, [&](double t, Noise& n) {
        const double len = 0.5;
        const double ph = 2 * PI * (380 * t - 300 * t * t / (2 * len));
        double buzz = 0;
        for (int k = 1; k <= 9; ++k) buzz += std::sin(k * ph) / k;
        const double wobble = 1.0 - 0.4 * (0.5 + 0.5 * std::sin(2 * PI * 18 * t));
        return attackRelease(t, len, 0.005, 0.1) * (0.8 * buzz * wobble + 1.5 * mud.step(n.next(), 300));
    });
}

Signal fuel() {
    return render(0.36, 34, [](double t, Noise&) {
        return sequence(t, {{0.0, 0.09, 1046.5}, {0.07, 0.09, 1318.5}, {0.14, 0.22, 1568.0}}, squareish) +
               0.4 * bell(t, 2093, 8.0);
    });
}

Signal boost() {
    // A jet lighting up: a roaring rush rising in pitch over a low boom.
    BandPass roar;
    LowPass boom;
    return render(1.1, 35, [&](double t, Noise& n) {
        const double len = 1.1;
        const double centre = 400 + 2200 * std::min(1.0, t / 0.6);
        const double rushing = roar.step(n.next(), centre, 1.2) * attackRelease(t, len, 0.08, 0.5);
        const double low = 2.0 * boom.step(n.next(), 90) * std::exp(-t * 3);
        return rushing + low + 0.3 * std::sin(2 * PI * 55 * t) * std::exp(-t * 4);
    });
}

Signal checkpointBeep() {
    return render(0.24, 37, [](double t, Noise&) {
        return sequence(t, {{0.0, 0.08, 1244.5}, {0.11, 0.12, 1661.2}}, squareish);
    });
}

Signal arrowBeep() {
    return render(0.09, 38, [](double t, Noise&) {
        const double ph = 2 * PI * 740 * t;
        return (std::sin(ph) > 0 ? 0.6 : -0.6) * attackRelease(t, 0.09, 0.002, 0.02);
    });
}

Signal lapChime() {
    return render(1.0, 10, [](double t, Noise&) {
        return bell(t, 784, 3.0) + (t > 0.12 ? bell(t - 0.12, 1175, 3.0) : 0.0);
    });
}

Signal messagePop() {
    return render(0.42, 11, [](double t, Noise&) {
        return sequence(t, {{0.0, 0.2, 880}, {0.15, 0.27, 659.3}}, chime);
    });
}

Signal countdownTone() {
    // The start lamps' tone, heard as the countdown begins and at its
    // middle: short and plain, so the countdown voice stays clear over it.
    return render(0.16, 62, [](double t, Noise&) {
        const double len = 0.16;
        return (std::sin(2 * PI * 880 * t) + 0.2 * std::sin(2 * PI * 1760 * t)) * attackRelease(t, len, 0.004, 0.06);
    });
}

Signal winFanfare() {
    return render(1.5, 82, [](double t, Noise&) {
        return sequence(t, {{0.0, 0.16, 523.3}, {0.16, 0.16, 659.3}, {0.32, 0.16, 784.0}, {0.48, 1.0, 1046.5}},
                        brass) +
               sequence(t, {{0.48, 1.0, 659.3}}, brass) * 0.6;
    });
}

Signal finishJingle() {
    return render(1.2, 83, [](double t, Noise&) {
        return sequence(t, {{0.0, 0.3, 440.0}, {0.3, 0.3, 392.0}, {0.6, 0.6, 329.6}}, brass) +
               sequence(t, {{0.6, 0.6, 261.6}}, brass) * 0.5;
    });
}

Signal payout() {
    // A till: a bright ding and a spill of coins.
    return render(0.8, 84, [](double t, Noise& n) {
        double v = bell(t, 1975.5, 4.0);
        for (int k = 0; k < 6; ++k) {
            const double at = 0.12 + 0.07 * k;
            if (t > at) v += 0.45 * bell(t - at, 2600 + 330 * (k % 3), 18.0);
        }
        return v + 0.05 * n.high() * std::exp(-t * 20);
    });
}

Signal spare() {
    return render(0.15, 99, [](double t, Noise&) { return chime(t, 523.3, 0.15) * 0.5; });
}

void add(std::vector<NamedFile>& files, const char* name, const Signal& s, double peak) {
    files.push_back({name, wavFile(normalise(s, peak), RATE)});
}

}  // namespace

std::vector<NamedFile> demoEffects() {
    std::vector<NamedFile> files;
    // Below full scale: every effect keeps about 1 dB of headroom.
    constexpr double PEAK = 0.89;
    add(files, "sounds\\click.wav", render(0.03, 2, [](double t, Noise& n) {
            return std::exp(-t * 250) * (0.6 * std::sin(2 * PI * 2200 * t) + 0.3 * n.next());
        }), PEAK);
    add(files, "sounds\\confirm.wav", render(0.25, 3, [](double t, Noise&) {
            double f = t < 0.09 ? 880.0 : 1320.0;
            double local = t < 0.09 ? t : t - 0.09;
            return std::exp(-local * 18) * std::sin(2 * PI * f * t);
        }), PEAK);
    add(files, "sounds\\pagein.wav", render(0.2, 0, [](double t, Noise&) { return sweep(t, 0.2, 300, 900); }), PEAK);
    add(files, "sounds\\pageout.wav", render(0.2, 1, [](double t, Noise&) { return sweep(t, 0.2, 900, 300); }), PEAK);
    add(files, "sounds\\lapline.wav", lapChime(), PEAK);
    add(files, "sounds\\message.wav", messagePop(), PEAK);
    add(files, "sounds\\crash.wav", saturate(crash(), 2.5), PEAK);
    // It sounds together with the start voice: lower, to leave it room.
    add(files, "sounds\\surge.wav", surge(), 0.45);
    add(files, "sounds\\slugbar.wav", slug(), PEAK);
    add(files, "sounds\\fuel.wav", fuel(), PEAK);
    add(files, "sounds\\boost.wav", boost(), PEAK);
    add(files, "sounds\\checkpoint.wav", checkpointBeep(), PEAK);
    add(files, "sounds\\arrow.wav", arrowBeep(), PEAK);
    add(files, "sounds\\_speedup2.wav", countdownTone(), 0.3);
    add(files, "sounds\\winner.wav", winFanfare(), PEAK);
    add(files, "sounds\\finished.wav", finishJingle(), PEAK);
    add(files, "sounds\\payout.wav", payout(), PEAK);
    add(files, "sounds\\spare.wav", spare(), 0.5);
    // The loops sit lower: they run under everything else for a whole race.
    add(files, "sounds\\wind.wav", wind(), 0.6);
    for (int i = 0; i < 6; ++i) {
        const std::string name = "sounds\\cars\\engine" + std::to_string(i + 1) + ".wav";
        files.push_back({name, wavFile(normalise(engine(ENGINES[i], 240 + static_cast<uint32_t>(i)), 0.6), RATE)});
    }
    return files;
}

}  // namespace soundwriter
