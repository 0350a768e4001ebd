#pragma once

#include <cmath>

namespace dsp {

/// How a float parameter is read as a switch or as a whole number.
class ParamUtils {
public:
    /// A switch is on from 0.5 up. NaN is off.
    static constexpr bool IsTrue(float x) { return x >= 0.5f; }
    static constexpr bool IsFalse(float x) { return !IsTrue(x); }

    /// The nearest whole number, halves rounded up.
    static float Discretize(float x) { return static_cast<float>(std::floor(double{x} + 0.5)); }
};

}  // namespace dsp
