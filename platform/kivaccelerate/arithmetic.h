#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Element-wise arithmetic. Each result has exactly the bits of the plain loop on every machine: a product
/// is rounded before it is added.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// out[i] = a[i] + b[i].
ZERIZIZERID_API void Add(std::size_t count, const float* a, const float* b, float* out);
ZERIZIZERID_API void Add(std::size_t count, const double* a, const double* b, double* out);

/// io[i] += src[i].
ZERIZIZERID_API void Add_InPlace(std::size_t count, const float* src, float* io);
ZERIZIZERID_API void Add_InPlace(std::size_t count, const double* src, double* io);

/// dst[i] = src[i] + offset.
ZERIZIZERID_API void AddConstant(std::size_t count, const float* src, float* dst, float offset);
ZERIZIZERID_API void AddConstant(std::size_t count, const double* src, double* dst, double offset);

/// out[i] = a[i] - b[i].
ZERIZIZERID_API void Sub(std::size_t count, const float* a, const float* b, float* out);
ZERIZIZERID_API void Sub(std::size_t count, const double* a, const double* b, double* out);

/// out[i] = a[i] * b[i].
ZERIZIZERID_API void Mul(std::size_t count, const float* a, const float* b, float* out);
ZERIZIZERID_API void Mul(std::size_t count, const double* a, const double* b, double* out);

/// io[i] *= src[i].
ZERIZIZERID_API void Mul_InPlace(std::size_t count, const float* src, float* io);
ZERIZIZERID_API void Mul_InPlace(std::size_t count, const double* src, double* io);

/// dst[i] = src[i] * factor.
ZERIZIZERID_API void MulConstant(std::size_t count, const float* src, float* dst, float factor);
ZERIZIZERID_API void MulConstant(std::size_t count, const double* src, double* dst, double factor);

/// io[i] *= factor.
ZERIZIZERID_API void MulConstant_InPlace(std::size_t count, float* io, float factor);
ZERIZIZERID_API void MulConstant_InPlace(std::size_t count, double* io, double factor);

/// out[i] = a[i] / b[i].
ZERIZIZERID_API void Div(std::size_t count, const float* a, const float* b, float* out);
ZERIZIZERID_API void Div(std::size_t count, const double* a, const double* b, double* out);

/// io[i] += a[i] * b[i].
ZERIZIZERID_API void AddProduct(std::size_t count, const float* a, const float* b, float* io);
ZERIZIZERID_API void AddProduct(std::size_t count, const double* a, const double* b, double* io);

/// io[i] += src[i] * factor.
ZERIZIZERID_API void AddProductConstant(std::size_t count, const float* src, float* io, float factor);
ZERIZIZERID_API void AddProductConstant(std::size_t count, const double* src, double* io, double factor);

/// dst[i] = |src[i]|.
ZERIZIZERID_API void Abs(std::size_t count, const float* src, float* dst);
ZERIZIZERID_API void Abs(std::size_t count, const double* src, double* dst);

/// dst[i] = sqrt(src[i]).
ZERIZIZERID_API void Sqrt(std::size_t count, const float* src, float* dst);
ZERIZIZERID_API void Sqrt(std::size_t count, const double* src, double* dst);

/// io[i] = std::max(io[i], src[i]).
ZERIZIZERID_API void Maximum_InPlace(std::size_t count, const float* src, float* io);

/// Raises every value below `level` to `level`. A NaN stays.
ZERIZIZERID_API void Threshold_LT_InPlace(std::size_t count, float* io, float level);
ZERIZIZERID_API void Threshold_LT_InPlace(std::size_t count, double* io, double level);

/// Lowers every value above `level` to `level`. A NaN stays.
ZERIZIZERID_API void Threshold_GT_InPlace(std::size_t count, float* io, float level);
ZERIZIZERID_API void Threshold_GT_InPlace(std::size_t count, double* io, double level);

/// dst[i] = std::clamp(src[i], low, high), for low <= high. A NaN stays.
ZERIZIZERID_API void Trim(std::size_t count, const float* src, float* dst, float low, float high);
ZERIZIZERID_API void Trim(std::size_t count, const double* src, double* dst, double low, double high);

}  // namespace kivaccelerate::utility
