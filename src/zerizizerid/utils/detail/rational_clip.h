#pragma once

#include <cmath>

namespace dsp::detail {

/// The soft clipper x / (1 + |x|), in a form that gives 1 or -1 for an infinite argument.
inline float RationalClip(float x) {
    return std::copysign(1 - 1 / (1 + std::abs(x)), x);
}

}  // namespace dsp::detail
