#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Elementary functions with a scaling on the way in or out, as decibels and powers need them. Each gives
/// the very bits of the separate operations that it names, in one pass over the data.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// dst[i] = e^(src[i] * scale): MulConstant(), then Exp().
ZERIZIZERID_API void ScaledExp(std::size_t count, const float* src, float* dst, float scale);
ZERIZIZERID_API void ScaledExp(std::size_t count, const double* src, double* dst, double scale);

/// dst[i] = ln(src[i]) * scale: Ln(), then MulConstant().
ZERIZIZERID_API void ScaledLn(std::size_t count, const float* src, float* dst, float scale);
ZERIZIZERID_API void ScaledLn(std::size_t count, const double* src, double* dst, double scale);

/// powers[i] = e^(ln(bases[i]) * exponent): Ln(), MulConstant(), then Exp().
ZERIZIZERID_API void Power(std::size_t count, const float* bases, float* powers, float exponent);
ZERIZIZERID_API void Power(std::size_t count, const double* bases, double* powers, double exponent);

/// The magnitudes of interleaved (real, imaginary) pairs, raised to at least `smallest`, and their
/// logarithms: level[i] = ln(magnitude[i]) * scale + offset. Magnitude(), Threshold_LT_InPlace(), Ln(),
/// MulConstant(), then AddConstant().
ZERIZIZERID_API void MagnitudeAndScaledLn(std::size_t count, const double* pairs, double smallest,
                                          double scale, double offset, double* magnitude, double* level);

}  // namespace kivaccelerate::utility
