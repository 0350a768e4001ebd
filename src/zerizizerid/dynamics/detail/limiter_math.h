#pragma once

/// @file
/// The arithmetic that the look-ahead limiters share. A level map holds, for each frame, by how many dB its
/// peak exceeds the threshold, and 0 where it does not. A reduction is a positive number of dB.

#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <span>

namespace dsp::detail {

/// What the simple limiter, and the tube limiter around it, run. Below 3438 Hz its release would look further
/// ahead than its window reaches.
inline constexpr FormatRange kSimpleLimiterFormats{.lowestRate = 3438};

/// What the look-ahead limiter, and the maximizer around it, run.
inline constexpr FormatRange kPdrLimiterFormats{};

/// The nearest whole number of frames, found in single precision; 0 for a negative time.
inline std::size_t RoundedFrames(float seconds, float sampleRate) {
    return RoundHalfAway<unsigned>(seconds * sampleRate);
}

/// Ends an exponential decay once it is far too small to matter.
inline float SnapToZero(float value, float smallest = 1e-10f) {
    return value < smallest ? 0 : value;
}

/// A character above 1 counts double, to give the top of its range more bite.
inline float StretchedCharacter(float character) {
    return character <= 1 ? character : 2 * character - 1;
}

/// The activity that a programme-dependent release assumes even for a steady level.
float BaseActivity(float stretchedCharacter);

/// The largest magnitude among the few oversampled values that belong to one frame. NaNs are passed over.
template <std::size_t kCount>
float PeakOf(const float* values) {
    float peak = 0;
    for (std::size_t i = 0; i < kCount; ++i) peak = std::max(peak, std::abs(values[i]));
    return peak;
}

/// peaks[i] = the largest magnitude of frame `first` + i on any channel. NaNs are passed over.
void FindFramePeaks(std::span<const float* const> channels, std::size_t first, std::span<float> peaks);

/// Writes the level map of `peaks` to as many entries of `map`, which is another array.
void MapPeaks(std::span<const float> peaks, float thresholdDb, float* map);

/// Writes a curve that jumps up to each level and then falls by `factor` per frame. It continues from
/// `state`, and its last value is returned.
float ReleaseExponentially(std::span<const float> levels, float factor, float state, float* out);

/// Turns reductions into linear gains in place.
void ReductionsToGains(std::span<float> curve);

}  // namespace dsp::detail
