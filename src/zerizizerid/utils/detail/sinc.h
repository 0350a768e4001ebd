#pragma once

#include <cmath>

namespace dsp::detail {

/// sin(x) / x, and 1 at 0.
inline double Sinc(double radians) {
    return radians == 0 ? 1 : std::sin(radians) / radians;
}

}  // namespace dsp::detail
