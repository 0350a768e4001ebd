#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Short spectra and weighted sums of many signals at once, for trackers that watch how each band of a
/// spectrum moves.
/// See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// The number of samples that ColumnSpectrumMagnitudes() transforms.
inline constexpr std::size_t kColumnSpectrumLength = 64;

/// Transforms the `width` columns of a table of kColumnSpectrumLength rows, each column being one signal:
/// row r, at rows + r * width, holds sample r of every signal, and is weighted by weights[r] first. Writes
/// |X[b]| of the unscaled forward transform (as FFTFwd() gives it) for bins b = 0 .. 31 to row b of
/// `magnitudes`, again `width` values a row. The columns are the lanes of the vectors, so the cost per
/// signal falls as the table widens. `magnitudes` must not overlap `rows`.
ZERIZIZERID_API void ColumnSpectrumMagnitudes(std::size_t width, const float* rows, const float* weights,
                                              float* magnitudes);

/// The most sums that AddWeightedRows() takes at once.
inline constexpr std::size_t kMostWeightedSums = 4;

/// sums[s][c] += weights[s][r] * rows[r][c] for each of `sumCount` sums, adding the rows in order, so that
/// the bits are those of AddProductConstant() called for one row after another. Each row is read once.
ZERIZIZERID_API void AddWeightedRows(std::size_t width, std::size_t rowCount, const float* const* rows,
                                     std::size_t sumCount, const float* const* weights, float* const* sums);

/// For each column c, mean[c] = the sum of rows[r][c] over the rows in order, times 1 / rowCount, and then
/// sumsOfSquares[c] += (rows[r][c] - mean[c])^2 for one row after another: the bits of Add_InPlace() for each
/// row, MulConstant_InPlace(), and then Sub() and AddProduct() for each row. `rowCount` is at least 1.
ZERIZIZERID_API void AddSquaredDeviations(std::size_t width, std::size_t rowCount, const float* const* rows,
                                          float* mean, float* sumsOfSquares);

}  // namespace kivaccelerate::utility
