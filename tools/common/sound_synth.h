// Small building blocks of the synthesised demo sounds: a repeatable noise
// source, one-pole filters, level helpers and the loop seam. Shared by the
// effects, the music instruments and the spoken lines.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace soundwriter::synth {

constexpr double PI = 3.14159265358979323846;
constexpr uint32_t RATE = 22050;  // every demo effect and line is stored at this rate

// Deterministic noise in -1..1; each seed gives its own stream.
struct Noise {
    explicit Noise(uint32_t seed = 12345) : state(seed) {}
    uint32_t state;
    double last = 0;
    double next() {
        state = state * 1103515245u + 12345u;
        return static_cast<double>((state >> 8) & 0xFFFF) / 32768.0 - 1.0;
    }
    // Differenced noise: keeps the hiss, drops the body.
    double high() {
        double x = next();
        double d = (x - last) * 0.5;
        last = x;
        return d;
    }
};

// One-pole low-pass at cutoff Hz; call with each input point.
struct LowPass {
    double y = 0;
    double step(double x, double cutoff) {
        double a = 1.0 - std::exp(-2.0 * PI * cutoff / RATE);
        y += a * (x - y);
        return y;
    }
};

// A two-pole resonant band-pass (state-variable form) around centre Hz.
struct BandPass {
    double low = 0, band = 0;
    double step(double x, double centre, double q) {
        double f = 2.0 * std::sin(PI * std::min(centre, RATE / 6.0) / RATE);
        double high = x - low - band / q;
        band += f * high;
        low += f * band;
        return band;
    }
};

int16_t toPcm(double v);

// Floating signal to 16-bit points scaled so that the loudest one lies at
// peak (0..1) of full scale. A silent signal stays silent.
std::vector<int16_t> normalise(const std::vector<double>& signal, double peak);

// Scales the signal to a peak of 1 and bends it through a soft curve:
// drive 1 leaves it nearly linear, higher drives lift the quiet parts
// toward the loud ones (louder speech and hits at the same peak).
std::vector<double> saturate(const std::vector<double>& signal, double drive);

// Makes the last `fade` points lead smoothly into the first ones by
// blending the tail that lies past `length` into the start; the result is
// `length` points that loop without a click. signal must hold
// length + fade points.
std::vector<double> loopSeam(const std::vector<double>& signal, size_t length, size_t fade);

// Points of a `seconds` long signal at RATE.
inline size_t points(double seconds) { return static_cast<size_t>(seconds * RATE); }

}  // namespace soundwriter::synth
