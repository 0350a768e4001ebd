#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Reductions of an array to one number; an empty array gives 0. Sums are taken in several strands at once,
/// so they differ from a plain loop by rounding, but never depend on the address of the data.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// The sum of x[i].
ZERIZIZERID_API float Sum(std::size_t count, const float* x);
ZERIZIZERID_API double Sum(std::size_t count, const double* x);

/// The sum of a[i] * b[i].
ZERIZIZERID_API float DotProduct(std::size_t count, const float* a, const float* b);
ZERIZIZERID_API double DotProduct(std::size_t count, const double* a, const double* b);

/// The sum of x[i]^2, squared and accumulated in double precision.
ZERIZIZERID_API double SumOfSquares(std::size_t count, const float* x);

/// The square root of SumOfSquares().
ZERIZIZERID_API float NormL2(std::size_t count, const float* x);

/// The sample standard deviation (divisor count - 1), computed in double precision; 0 for a single value.
ZERIZIZERID_API float StdDev(std::size_t count, const float* x);

/// The largest value. NaNs are passed over; nothing but NaNs gives -infinity.
ZERIZIZERID_API float Max(std::size_t count, const float* x);
ZERIZIZERID_API double Max(std::size_t count, const double* x);

/// The smallest value. NaNs are passed over; nothing but NaNs gives +infinity.
ZERIZIZERID_API float Min(std::size_t count, const float* x);
ZERIZIZERID_API double Min(std::size_t count, const double* x);

/// The largest |x[i]|. NaNs are passed over; nothing but NaNs gives 0.
ZERIZIZERID_API float MaxAbs(std::size_t count, const float* x);

/// The first index that holds Max(), or 0 if none does. Max() is stored through `maxOut` unless that is null.
ZERIZIZERID_API std::size_t MaxIndex(std::size_t count, const float* x, float* maxOut = nullptr);

}  // namespace kivaccelerate::utility
