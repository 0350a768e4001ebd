#pragma once

#include <cstddef>

/// \file
/// The distortions' peak across linked channels, fused with the test for bad samples, so that each sample is
/// read once for both. See <kivaccelerate/utility.h> for the rules common to all vector operations.

namespace dsp::guitarsuite::detail {

/// peaks[i] = std::max(peaks[i], gain * |samples[i]|), with the bits of that scalar step, for `count`
/// samples. Returns whether every sample is ordinary, as kivaccelerate::utility::IsOrdinary() decides; if one
/// is not, the peaks are of no use.
bool RaisePeaks(std::size_t count, const float* samples, float gain, float* peaks);

}  // namespace dsp::guitarsuite::detail
