#pragma once

/// @file
/// The statistics that look at one sample at a time. They work on samples scaled by kFullScale.

#include <zerizizerid/meters/stat_data.h>

namespace dsp::detail {

inline constexpr double kFullScale = 32768;

/// Keeps the square of a sample well within range: 0 below 1e-34 in magnitude, and at most 1e34. A NaN stays.
double LimitSample(double sample);

void TrackBitsUsed(double sample, StatData& results);
void TrackClipping(double sample, long long position, int bitsPerSample, StatData& results);
void TrackExtremes(double sample, long long position, StatData& results);

/// Derives `peakDb` and `peakPosition` from the extremes.
void FinalizeSamplePeak(StatData& results);

}  // namespace dsp::detail
