#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Direct convolution and correlation, without state. Here outputs must not overlap inputs.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// out[i] = the sum over k < kernelLength of kernel[k] * x[i + k], for i < count: a cross-correlation, or an
/// FIR filter with reversed taps. `x` holds count + kernelLength - 1 values. The bits of a result depend on
/// its own operands alone, not on `count`.
ZERIZIZERID_API void SlidingDotProduct(std::size_t count, const float* x, std::size_t kernelLength,
                                       const float* kernel, float* out);
ZERIZIZERID_API void SlidingDotProduct(std::size_t count, const double* x, std::size_t kernelLength,
                                       const double* kernel, double* out);

/// The number of doubles that Convolve() needs as `work`. It never falls when a length grows.
ZERIZIZERID_API std::size_t ConvolutionWorkBufferSize(std::size_t lengthA, std::size_t lengthB);

/// The full linear convolution of `a` and `b`: lengthA + lengthB - 1 values, or none if either is empty.
ZERIZIZERID_API void Convolve(std::size_t lengthA, const double* a, std::size_t lengthB, const double* b,
                              double* out, double* work);

}  // namespace kivaccelerate::utility
