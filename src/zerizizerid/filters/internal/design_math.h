#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <span>

namespace dsp::detail {

inline constexpr double kRadiansPerCycle = 2 * std::numbers::pi;

/// Complex division for which a zero or NaN divisor gives NaN in both parts, with every standard library.
inline std::complex<double> Quotient(std::complex<double> dividend, std::complex<double> divisor) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    if (divisor == 0.0 || std::isnan(divisor.real()) || std::isnan(divisor.imag())) return {kNaN, kNaN};
    return dividend / divisor;
}

/// Writes the product of (z - root) in ascending powers of z, padded with zeros to `length` coefficients.
inline void ExpandPolynomial(std::span<const std::complex<double>> roots, std::complex<double>* out,
                             std::size_t length) {
    std::fill_n(out, length, 0.0);
    out[0] = 1;
    for (const std::complex<double>& root : roots) {
        for (std::size_t k = roots.size(); k > 0; --k) out[k] = out[k - 1] - root * out[k];
        out[0] *= -root;
    }
}

}  // namespace dsp::detail
