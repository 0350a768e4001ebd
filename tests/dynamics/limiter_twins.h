#pragma once

/// @file
/// Slow whole-signal forms of the limiters' sliding windows, in double. Time before the start is silence.

#include <support/samples.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::test {

inline double At(SampleSpan x, int n) {
    return n >= 0 && n < std::ssize(x) ? x[static_cast<std::size_t>(n)] : 0;
}

/// value(n) for each frame of `like`, in order.
template <class Value>
Samples Tabulate(SampleSpan like, Value value) {
    Samples out;
    for (int n = 0; n < std::ssize(like); ++n) out.push_back(static_cast<float>(value(n)));
    return out;
}

/// The largest of x[n + from] to x[n + to].
inline Samples WindowMax(SampleSpan x, int from, int to) {
    return Tabulate(x, [&](int n) {
        double largest = 0;
        for (int k = from; k <= to; ++k) largest = std::max(largest, At(x, n + k));
        return largest;
    });
}

/// The Hann-weighted mean of 2 * half + 1 values around x[n - delay].
inline Samples HannMean(SampleSpan x, int half, int delay) {
    const double length = 2 * half + 1;
    std::vector<double> weights;
    for (int k = -half; k <= half; ++k) weights.push_back(1 + std::cos(2 * std::numbers::pi * k / length));
    return Tabulate(x, [&](int n) {
        double sum = 0;
        for (int k = -half; k <= half; ++k) sum += weights[k + half] * At(x, n - delay + k);
        return sum / length;
    });
}

inline Samples FramePeaks(const Signal& signal) {
    return Tabulate(signal[0], [&](int n) {
        double peak = 0;
        for (const Samples& channel : signal) peak = std::max(peak, std::abs(At(channel, n)));
        return peak;
    });
}

/// Every channel times the gains, and then delayed.
inline Signal GainedAndDelayed(Signal signal, SampleSpan gains, int delay) {
    for (Samples& channel : signal)
        channel = Tabulate(channel, [&](int n) { return At(channel, n - delay) * At(gains, n - delay); });
    return signal;
}

}  // namespace dsp::test
