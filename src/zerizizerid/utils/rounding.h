#pragma once

/// @file
/// Conversions from floating point to integers that are defined for every argument: a value beyond
/// the integer's range gives its nearest limit, and NaN gives 0. The half that the rounding forms add
/// is added in the precision of the argument.

#include <cmath>
#include <concepts>
#include <limits>

namespace dsp {

/// `x` truncated toward zero.
template <std::integral Int = int, std::floating_point Float>
constexpr Int SaturatingCast(Float x) {
    using Limits = std::numeric_limits<Int>;

    // Converting the maximum may round it up to a power of two, so it is itself out of range.
    if (x >= static_cast<Float>(Limits::max())) return Limits::max();
    if (x > static_cast<Float>(Limits::min())) return static_cast<Int>(x);
    return x <= 0 ? Limits::min() : Int{0};
}

/// The nearest integer, halves toward plus infinity: 1.5 gives 2 and -1.5 gives -1.
template <std::integral Int = int, std::floating_point Float>
Int RoundHalfUp(Float x) {
    return SaturatingCast<Int>(std::floor(x + Float{0.5}));
}

/// The nearest integer, halves away from zero: 1.5 gives 2 and -1.5 gives -2.
template <std::integral Int = int, std::floating_point Float>
constexpr Int RoundHalfAway(Float x) {
    return SaturatingCast<Int>(x < 0 ? x - Float{0.5} : x + Float{0.5});
}

}  // namespace dsp
