#pragma once

#include <cmath>
#include <numbers>

namespace dsp::denoise {

/// The four-term Blackman-Harris window at `index`. Its middle cosine has a period of its own.
inline double BlackmanHarris(int index, int period, int middlePeriod) {
    const double angle = 2 * std::numbers::pi * index;
    return 0.35875 - 0.48829 * std::cos(angle / period) + 0.14128 * std::cos(2 * angle / middlePeriod) -
           0.01168 * std::cos(3 * angle / period);
}

inline double BlackmanHarris(int index, int period) {
    return BlackmanHarris(index, period, period);
}

}  // namespace dsp::denoise
