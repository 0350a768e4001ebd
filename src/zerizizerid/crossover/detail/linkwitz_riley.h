#pragma once

/// @file
/// Fourth-order Linkwitz-Riley filters: two identical Butterworth sections of b0, b1, b2, a0, a1, a2.
/// Frequencies named `omega` are in radians per sample.

#include <zerizizerid/crossover/make_filter.h>
#include <zerizizerid/filters/iir_filter.h>

#include <array>
#include <span>

namespace dsp::crossover::detail {

inline constexpr std::size_t kFilterLength = 12;
using FilterCoefficients = std::array<double, kFilterLength>;

/// A filter of the right shape that passes its input until it is given coefficients.
inline IIRFilter UnloadedFilter() {
    return IIRFilter(2, nullptr, 2);
}

/// A low-pass or high-pass whose coefficients are rounded to float and leave out its gain.
struct UnscaledFilter {
    FilterCoefficients coefficients;
    double gain;
};

UnscaledFilter DesignUnscaled(FilterType type, double cyclesPerSample);

/// A low-pass with its gain shared between the two sections, and then rounded to float.
FilterCoefficients DesignUnityLowPass(double cyclesPerSample);

/// The delay that lines a direct path up with a low-pass that has `groupDelay` at `alignHz`. A negative or
/// NaN group delay gives 0.
unsigned CompensationDelay(float groupDelay, float alignHz, float sampleRate);

/// The group delay in samples of the filter that `coefficients` begins with.
float CascadeGroupDelay(std::span<const double> coefficients, float omega);

/// The magnitude of one filter, or of two in series.
float CascadeMagnitude(std::span<const double> coefficients, float omega);

/// The magnitude of the input delayed by `delay`, minus the output of the filter `lowPass`.
double RemainderMagnitude(std::span<const double> lowPass, unsigned delay, double omega);

}  // namespace dsp::crossover::detail
