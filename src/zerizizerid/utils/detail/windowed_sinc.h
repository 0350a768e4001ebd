#pragma once

#include <zerizizerid/utils/detail/sinc.h>

#include <cmath>
#include <numbers>

namespace dsp::detail {

/// The Blackman window as a continuous function: 1 at `position` 0, and 0 at -1 and +1.
inline double Blackman(double position) {
    const double angle = std::numbers::pi * position;
    return 0.42 + 0.5 * std::cos(angle) + 0.08 * std::cos(2 * angle);
}

}  // namespace dsp::detail
