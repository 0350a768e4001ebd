#pragma once

/// @file
/// What the tests of the crossovers share.

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/denormal_guard.h>
#include <support/signals.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::test {

/// The output of a crossover, lowest band first.
using Bands = std::vector<Signal>;

inline Samples SumOf(const Bands& bands, std::size_t channel) {
    Samples sum;
    for (const Signal& band : bands) sum = Mixed(sum, band[channel]);
    return sum;
}

/// The magnitude of a fourth-order Linkwitz-Riley low-pass. The high-pass has 1 minus this.
inline double LinkwitzRileyLowPass(double hz, double cutoff, double rate) {
    const double ratio = std::tan(std::numbers::pi * hz / rate) / std::tan(std::numbers::pi * cutoff / rate);
    return 1 / (1 + std::pow(ratio, 4));
}

/// The ideal magnitude of a linear-phase band: the difference of two low-passes, each a raised cosine over
/// the fraction `width` of the way to the nearer band centre.
inline double IdealBandGain(double hz, std::vector<double> cutoffs, std::size_t band, double rate,
                            double width) {
    // The centre of the lowest band is an octave below its cutoff.
    cutoffs.insert(cutoffs.begin(), cutoffs.front() / 4);
    cutoffs.push_back(rate / 2);
    const auto lowPass = [&](std::size_t i) {
        if (i == 0 || i + 1 == cutoffs.size()) return i == 0 ? 0.0 : 1.0;
        const double nearest = std::min(cutoffs[i] / cutoffs[i - 1], cutoffs[i + 1] / cutoffs[i]);
        const double position = std::log2(hz / cutoffs[i]) / (width * std::log2(nearest) / 2);
        return 0.5 - 0.5 * std::sin(std::numbers::pi / 2 * std::clamp(position, -1.0, 1.0));
    };
    return lowPass(band + 1) - lowPass(band);
}

/// Adds band `band` into a mix. The bands weigh differently, so that a fault in one does not cancel in the
/// next.
inline void MixBand(int band, const float* samples, int frames, float* mix) {
    const kivaccelerate::DenormalGuard guard;
    const float weight = 0.125f * static_cast<float>(5 + band);
    if (band == 0) std::fill_n(mix, frames, 0.0f);
    kivaccelerate::utility::AddProductConstant(frames, samples, mix, weight);
}

}  // namespace dsp::test
