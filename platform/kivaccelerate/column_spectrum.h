#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Short spectra of many signals at once, for trackers that watch how each band of a spectrum moves.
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

}  // namespace kivaccelerate::utility
