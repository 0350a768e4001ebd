#pragma once

#include <zerizizerid/declick/detail/marks.h>

#include <span>

namespace dsp::declick {

inline constexpr int kMaxGapLength = 16;

/// Gives the 1 to kMaxGapLength samples of `gap` the values that leave the least prediction error, under the
/// model whose error filter has `filterAutocorrelation`. Beyond the block there is taken to be silence.
void InterpolateGap(std::span<float> block, Run gap, std::span<const double> filterAutocorrelation);

}  // namespace dsp::declick
