#pragma once

#include <kivcore/export.h>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

/// \file
/// Finding and silencing the samples that no processor should take in. A sample is ordinary when it is finite
/// and its magnitude is at most kOrdinaryLimit; any other, NaN among them, is bad. See utility.h for the
/// rules common to all operations.

namespace kivaccelerate::utility {

/// About +120 dBFS: far beyond any converter or file, yet its square and its fourth power stay well inside
/// the range of a float.
inline constexpr float kOrdinaryLimit = 0x1p20f;

/// The test for one sample, where a loop must take them one by one. NaN fails it. A double is tested as it
/// is, so one that would round to kOrdinaryLimit as a float may still be bad.
inline bool IsOrdinary(float x) {
    return std::abs(x) <= kOrdinaryLimit;
}
inline bool IsOrdinary(double x) {
    return std::abs(x) <= double{kOrdinaryLimit};
}

/// IsOrdinary(x), tested on the bits of `x` in integer instructions only: the bits of a float's magnitude
/// order as the magnitudes do, and those of a NaN lie above those of an infinity.
inline bool IsOrdinaryBits(float x) {
    return (std::bit_cast<std::uint32_t>(x) & 0x7fffffffu) <= std::bit_cast<std::uint32_t>(kOrdinaryLimit);
}

/// Whether every x[i] is ordinary. It takes one pass and reads all of `x`.
ZERIZIZERID_API bool AllOrdinary(std::size_t count, const float* x);

/// dst[i] = src[i] where that is ordinary, and 0 where it is bad. Ordinary samples keep their bits.
ZERIZIZERID_API void CopyOrdinary(std::size_t count, const float* src, float* dst);

}  // namespace kivaccelerate::utility
