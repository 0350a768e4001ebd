#pragma once

#include <cstddef>

/// \file
/// Sweeps that raise each value to at least a fraction of its neighbour as that neighbour then stands.
/// See <kivaccelerate/utility.h> for the rules common to all vector operations.

namespace dsp::denoise::detail {

/// In order of i, values[i] = max(factor * values[i - 1], values[i]) as std::max takes its operands, with 0
/// before the first value. For a factor from 0 to 1, each gives the bits of that chain.
void RaiseToDecayedPrevious(std::size_t count, double* values, double factor);

/// The same, from the last value down: values[i] = max(factor * values[i + 1], values[i]).
void RaiseToDecayedNext(std::size_t count, double* values, double factor);

}  // namespace dsp::denoise::detail
