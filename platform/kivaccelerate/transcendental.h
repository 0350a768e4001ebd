#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Element-wise elementary functions, within 4 units in the last place (sine and cosine near their zeros:
/// of 1). Zeros, negatives, infinities, NaN and huge arguments give what `<cmath>` gives. A result depends on
/// its argument alone, not on its place in the array.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// dst[i] = e^src[i].
ZERIZIZERID_API void Exp(std::size_t count, const float* src, float* dst);
ZERIZIZERID_API void Exp(std::size_t count, const double* src, double* dst);

/// dst[i] = the natural logarithm of src[i].
ZERIZIZERID_API void Ln(std::size_t count, const float* src, float* dst);
ZERIZIZERID_API void Ln(std::size_t count, const double* src, double* dst);

/// dst[i] = the base-10 logarithm of src[i].
ZERIZIZERID_API void Log10(std::size_t count, const float* src, float* dst);
ZERIZIZERID_API void Log10(std::size_t count, const double* src, double* dst);

/// dst[i] = sin(radians[i]), never beyond -1 to 1.
ZERIZIZERID_API void Sin(std::size_t count, const float* radians, float* dst);
ZERIZIZERID_API void Sin(std::size_t count, const double* radians, double* dst);

/// dst[i] = cos(radians[i]), never beyond -1 to 1.
ZERIZIZERID_API void Cos(std::size_t count, const float* radians, float* dst);
ZERIZIZERID_API void Cos(std::size_t count, const double* radians, double* dst);

/// Sin() and Cos() of the same angles.
ZERIZIZERID_API void SinCos(std::size_t count, const float* radians, float* sines, float* cosines);
ZERIZIZERID_API void SinCos(std::size_t count, const double* radians, double* sines, double* cosines);

/// radians[i] = atan2(y[i], x[i]), from -pi to pi.
ZERIZIZERID_API void Atan2(std::size_t count, const float* y, const float* x, float* radians);
ZERIZIZERID_API void Atan2(std::size_t count, const double* y, const double* x, double* radians);

}  // namespace kivaccelerate::utility
