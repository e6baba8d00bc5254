/*
 * Changes levels and loop ends on floating-point signals, each function returning a new vector.
 * Only normalise goes down to 16-bit points, through toPcm, so saturate and loopSeam have to run
 * before it.
 */
#include "tools/common/sound_synth.h"

namespace soundwriter::synth {

int16_t toPcm(double v) { return static_cast<int16_t>(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0)); }

std::vector<int16_t> normalise(const std::vector<double>& signal, double peak) {
    double top = 0;
    for (double v : signal) top = std::max(top, std::abs(v));
    // Silence has no peak to divide by, so its gain is 0.
    const double gain = top > 0 ? peak / top : 0.0;
    std::vector<int16_t> out;
    out.reserve(signal.size());
    for (double v : signal) out.push_back(toPcm(v * gain));
    return out;
}

std::vector<double> saturate(const std::vector<double>& signal, double drive) {
    double top = 0;
    for (double v : signal) top = std::max(top, std::abs(v));
    std::vector<double> out(signal.size(), 0.0);
    if (top == 0) return out;
    // Dividing by tanh(drive) keeps the loudest point at 1: with drive 2.5, a point at half the
    // peak rises to about 0.86.
    for (size_t i = 0; i < signal.size(); ++i) out[i] = std::tanh(drive * signal[i] / top) / std::tanh(drive);
    return out;
}

std::vector<double> loopSeam(const std::vector<double>& signal, size_t length, size_t fade) {
    std::vector<double> out(signal.begin(), signal.begin() + static_cast<std::ptrdiff_t>(length));
    for (size_t i = 0; i < fade && length + i < signal.size(); ++i) {
        // Point i follows point length - 1 when the loop wraps, just as
        // signal[length + i] does in the unbroken signal.
        const double w = static_cast<double>(i) / static_cast<double>(fade);
        // At i = 0 this is exactly signal[length].
        out[i] = signal[i] * w + signal[length + i] * (1.0 - w);
    }
    return out;
}

}  // namespace soundwriter::synth
