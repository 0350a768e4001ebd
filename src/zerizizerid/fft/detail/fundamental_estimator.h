#pragma once

#include <span>

namespace dsp::detail {

/// All N bins of a transform, as separate real and imaginary parts.
struct SplitSpectrum {
    std::span<const double> re;
    std::span<const double> im;
};

/// Estimates the fundamental of a windowed block, in Hz; 0 for silence and for N below 8.
///
/// `delayed` is the transform of the same block one sample later, so that the phase difference in a bin
/// gives its frequency. The strongest partial is taken as the harmonic (up to the sixth, or the eighth) that
/// best explains the partials below it.
double EstimateFundamental(const SplitSpectrum& block, const SplitSpectrum& delayed, double sampleRate);

}  // namespace dsp::detail
