#pragma once

/// @file
/// Two real channels x and y can share one complex FFT as the signal x + jy. These routines convert
/// between its joint spectrum and the spectra of the two channels, which are entries `ch` and `ch + 1`
/// of the pointer tables. The transform length `n` is even. Nothing allocates.

#include <kivcore/export.h>

/// Writes all `n` bins of both channels, conjugate-symmetric.
ZERIZIZERID_API void SplitComplexSpectrumToLR(float* re, float* im, int ch, float** outRe, float** outIm,
                                              int n);
ZERIZIZERID_API void SplitComplexSpectrumToLR(double* re, double* im, int ch, double** outRe, double** outIm,
                                              int n);

/// Writes all `n` joint bins. Reads only bins 0 .. n/2 of the channels, and ignores the imaginary parts
/// of the first and the last of those.
ZERIZIZERID_API void CombineLRSpectrumToComplex(int ch, float** inRe, float** inIm, float* outRe,
                                                float* outIm, int n);
