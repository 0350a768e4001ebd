#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Sums over many rows at once, for trackers that keep a ring of spectra and watch how each band moves.
/// Each reads a row once for all of its sums, and gives the bits of the separate operations it names.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// The most sums that AddWeightedRows() takes at once.
inline constexpr std::size_t kMostWeightedSums = 4;

/// sums[s][c] += weights[s][r] * rows[r][c] for each of `sumCount` sums, adding the rows in order, so that
/// the bits are those of AddProductConstant() called for one row after another. Each row is read once.
/// `sumCount` is 1 to kMostWeightedSums.
ZERIZIZERID_API void AddWeightedRows(std::size_t width, std::size_t rowCount, const float* const* rows,
                                     std::size_t sumCount, const float* const* weights, float* const* sums);

/// For each column c, mean[c] = the sum of rows[r][c] over the rows in order, times 1 / rowCount: the bits of
/// Add_InPlace() for each row onto zeros, and then MulConstant_InPlace(). `rowCount` is at least 1.
ZERIZIZERID_API void AverageRows(std::size_t width, std::size_t rowCount, const float* const* rows,
                                 float* mean);

/// For each column c, mean[c] = the sum of rows[r][c] over the rows in order, times 1 / rowCount, and then
/// sumsOfSquares[c] += (rows[r][c] - mean[c])^2 for one row after another: the bits of Add_InPlace() for each
/// row, MulConstant_InPlace(), and then Sub() and AddProduct() for each row. `rowCount` is at least 1.
ZERIZIZERID_API void AddSquaredDeviations(std::size_t width, std::size_t rowCount, const float* const* rows,
                                          float* mean, float* sumsOfSquares);

}  // namespace kivaccelerate::utility
