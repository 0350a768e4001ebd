#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Sweeps that raise each value to at least a fraction of its neighbour as that neighbour then stands.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// In order of i, values[i] = max(factor * values[i - 1], values[i]) as std::max takes its operands, with 0
/// before the first value. For a factor from 0 to 1, each gives the bits of that chain.
ZERIZIZERID_API void RaiseToDecayedPrevious(std::size_t count, double* values, double factor);

/// The same, from the last value down: values[i] = max(factor * values[i + 1], values[i]).
ZERIZIZERID_API void RaiseToDecayedNext(std::size_t count, double* values, double factor);

}  // namespace kivaccelerate::utility
