/*
 * Describes band filters by their magnitude over the logarithm of frequency. MakeLogBand places
 * the transitions around the cutoffs, and Sample reads the resulting shape at the bins of a
 * transform. The fall of one band and the rise of the next come from the same calculation with the
 * same index, which is what makes the two add up to 1.
 */
#include <zerizizerid/crossover/detail/log_bands.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace dsp::crossover::detail {
namespace {

/// Where 0 Hz sits on the logarithmic axis.
constexpr float kLogOfDc = -10;

// Both ends lie below the logarithm used for any bin, so band 0 stays at 1 down to 0 Hz.
constexpr Transition kNoRise{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};

/// From 1 at the start of the transition to -1 at its end.
float CosineAcross(const Transition& transition, float logHz) {
    const double position = double{logHz - transition.start} / (transition.end - transition.start);
    return std::cos(static_cast<float>(std::numbers::pi * position));
}

float MagnitudeAt(const LogBand& band, float logHz) {
    // A bin exactly on a brick wall belongs to the band below alone, or the bands would add up to 2 there.
    if (logHz <= band.rise.start) return 0;
    if (band.rise.end <= logHz && logHz <= band.fall.start) return 1;
    if (logHz >= band.fall.end) return 0;
    // Brick walls have been settled by the tests above, so CosineAcross does not divide by zero
    // here. A quarter of the way through a shared transition, the falling band gives 0.854 and the
    // rising one 0.146.
    if (logHz < band.rise.end) return 0.5f - 0.5f * CosineAcross(band.rise, logHz);
    return 0.5f + 0.5f * CosineAcross(band.fall, logHz);
}

float CentreOf(std::span<const float> cutoffsHz, std::size_t band, float logNyquist) {
    // Band 0 has no lower edge on a logarithmic axis, so half its cutoff serves as the centre.
    // Cutoffs of 200 and 3200 Hz give centres of 100 Hz for band 0 and 800 Hz for band 1.
    if (band == 0) return std::log(0.5f * cutoffsHz.front());
    const float top = band < cutoffsHz.size() ? std::log(cutoffsHz[band]) : logNyquist;
    return 0.5f * (std::log(cutoffsHz[band - 1]) + top);
}

}  // namespace

void LogBand::Sample(float sampleRate, int fftSize, std::span<float> magnitudes) const {
    for (std::size_t bin = 0; bin < magnitudes.size(); ++bin) {
        const float hz = static_cast<float>(bin) * sampleRate / static_cast<float>(fftSize);
        magnitudes[bin] = MagnitudeAt(*this, bin == 0 ? kLogOfDc : std::log(hz));
    }
}

LogBand MakeLogBand(std::span<const float> cutoffsHz, std::size_t band, float sampleRate, float width) {
    const float logNyquist = std::log(0.5f * sampleRate);
    const auto transitionAbove = [&](std::size_t lower) {
        if (lower == cutoffsHz.size()) return Transition{logNyquist, logNyquist};
        const float edge = std::log(cutoffsHz[lower]);
        // With cutoffs of 200 and 3200 Hz and a width of 0.5, the nearer centre is 100 Hz, and the
        // transition runs from about 141 to 283 Hz.
        const float halfWidth = width * std::min(edge - CentreOf(cutoffsHz, lower, logNyquist),
                                                 CentreOf(cutoffsHz, lower + 1, logNyquist) - edge);
        return Transition{edge - halfWidth, edge + halfWidth};
    };
    return {.rise = band == 0 ? kNoRise : transitionAbove(band - 1), .fall = transitionAbove(band)};
}

}  // namespace dsp::crossover::detail
