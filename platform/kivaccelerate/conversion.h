#pragma once

#include <kivcore/export.h>

#include <cstddef>
#include <cstdint>

/// \file
/// Changes of sample type and of layout. Here outputs must not overlap inputs.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// Widens exactly.
ZERIZIZERID_API void Convert(std::size_t count, const float* in, double* out);

/// Narrows to the nearest float.
ZERIZIZERID_API void Convert(std::size_t count, const double* in, float* out);

/// out[i] = in[i] * 2^-exponent. An exponent of 15 maps -32768 to -1.
ZERIZIZERID_API void Convert(std::size_t count, const std::int16_t* in, float* out, int exponent);

/// out[i] = in[i] * 2^-exponent, rounded to the nearest integer (ties to even) and saturated; a NaN gives 0.
/// An exponent of -15 maps -1 to -32768.
ZERIZIZERID_API void Convert(std::size_t count, const float* in, std::int16_t* out, int exponent);

/// out[2i] = a[i] and out[2i + 1] = b[i], for `count` pairs.
ZERIZIZERID_API void Interleave(std::size_t count, const float* a, const float* b, float* out);
ZERIZIZERID_API void Interleave(std::size_t count, const double* a, const double* b, double* out);

/// a[i] = in[2i] and b[i] = in[2i + 1], for `count` pairs.
ZERIZIZERID_API void Deinterleave(std::size_t count, const float* in, float* a, float* b);
ZERIZIZERID_API void Deinterleave(std::size_t count, const double* in, double* a, double* b);

}  // namespace kivaccelerate::utility
