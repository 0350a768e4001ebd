#pragma once

#include <complex>

#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>

/// @file
/// Filters described by their roots in the z-plane.
///
/// The poles always come before the zeros. Complex coefficients run in ascending powers of z, the reverse of
/// a real digital section. The functions are reentrant, and only ComputePolesAndZeros() may allocate.

namespace dsp {

using RootList = kivcore::utility::SmallBlockAllocator::vector<std::complex<double>>;

/// Resizes both lists to 2 and fills them with the roots of the second-order digital section `in`, whose b0
/// and a0 must not be 0. For positive b0 and a0 the larger, or the upper, root of a pair comes first.
ZERIZIZERID_API void ComputePolesAndZeros(const double* in, RootList& poles, RootList& zeros);

/// Writes the monic numerator and then the monic denominator, each padded with zeros to n + 1 values, where n
/// is the length of the longer list.
ZERIZIZERID_API void GeneralCoefficients(std::complex<double>* out, const RootList& poles,
                                         const RootList& zeros);

/// @name Designs of a second-order section
/// Each writes the six GeneralCoefficients() of two poles and two zeros, and scales the numerator. Where the
/// formula for the scale would divide by 0, the scale is 1e12.
/// @{

/// With `normalise`, unit gain at 0 Hz; otherwise the scale is ((1 + P) S - P) / (4 S P), for the sum S and
/// the product P of the poles.
ZERIZIZERID_API void LowpassCoefficients(std::complex<double>* out, const RootList& poles,
                                         const RootList& zeros, bool normalise);

/// With `normalise`, unit gain at half the rate; otherwise the scale is ((1 + P) S + P) / (4 S P).
ZERIZIZERID_API void HighpassCoefficients(std::complex<double>* out, const RootList& poles,
                                          const RootList& zeros, bool normalise);

/// With `normalise`, the gains at 0 Hz and half the rate multiply to 1; otherwise the scale is the sum of the
/// poles over the sum of the zeros.
ZERIZIZERID_API void PeakingCoefficients(std::complex<double>* out, const RootList& poles,
                                         const RootList& zeros, bool normalise);

/// With `normalise`, unit gain at half the rate; otherwise unscaled.
ZERIZIZERID_API void LowShelfCoefficients(std::complex<double>* out, const RootList& poles,
                                          const RootList& zeros, bool normalise);

/// With `normalise`, unit gain at 0 Hz; otherwise unscaled.
ZERIZIZERID_API void HighShelfCoefficients(std::complex<double>* out, const RootList& poles,
                                           const RootList& zeros, bool normalise);
/// @}

/// The magnitude at `z` of the monic filter with these roots.
ZERIZIZERID_API double GetAmplitudeResponseAtPoint(const std::complex<double>& z, const RootList& poles,
                                                   const RootList& zeros);

/// The phase at `z` in radians, up to a multiple of pi: each root contributes an angle within +-pi/2.
ZERIZIZERID_API double GetPhaseResponseAtPoint(const std::complex<double>& z, const RootList& poles,
                                               const RootList& zeros);

}  // namespace dsp
