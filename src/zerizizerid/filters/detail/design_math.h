#pragma once

#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace dsp::detail {

inline constexpr double kRadiansPerCycle = 2 * std::numbers::pi;

/// Complex division for which a zero or NaN divisor gives NaN in both parts, with every standard library.
inline std::complex<double> Quotient(std::complex<double> dividend, std::complex<double> divisor) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (divisor == 0.0 || std::isnan(divisor.real()) || std::isnan(divisor.imag())) return {kNaN, kNaN};
    return dividend / divisor;
}

}  // namespace dsp::detail
