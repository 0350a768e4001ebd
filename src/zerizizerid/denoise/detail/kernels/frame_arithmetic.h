#pragma once

#include <cstddef>

/// \file
/// The products and sums that windowed frames and their spectra need, each in one pass over the data. Each
/// gives the very bits of the plain loop that its formula writes, or of the separate operations it names.
/// See <kivaccelerate/utility.h> for the rules common to all vector operations.

namespace dsp::denoise::detail {

/// out[i] = (double)samples[i] * factors[i]: Convert(), then Mul_InPlace().
void MulWidened(std::size_t count, const float* samples, const double* factors, double* out);

/// Scales interleaved (real, imaginary) pairs by real factors: pairs[2i] *= factors[i], and likewise
/// pairs[2i + 1].
void MulPairs(std::size_t count, const double* factors, double* pairs);

/// Multiplies interleaved complex pairs by complex factors, without fused operations:
/// (re, im) becomes (re * fre - im * fim, re * fim + im * fre).
void MulComplexPairs(std::size_t count, const double* factors, double* pairs);

/// io[i] = (float)(io[i] + a[i] * b[i]), with the sum and the product in double precision.
void AddProductRounded(std::size_t count, const double* a, const double* b, float* io);

/// io[i] = (float)(io[i] + a[i]), with the sum in double precision.
void AddRounded(std::size_t count, const double* a, float* io);

}  // namespace dsp::denoise::detail
