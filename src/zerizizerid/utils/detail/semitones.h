#pragma once

#include <cmath>
#include <concepts>

namespace dsp::detail {

/// The frequency ratio of an equal-tempered interval, worked out in the precision of its argument.
template <std::floating_point T>
T SemitonesToRatio(T semitones) {
    return std::exp2(semitones / 12);
}

}  // namespace dsp::detail
