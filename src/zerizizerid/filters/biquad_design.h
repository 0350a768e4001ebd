#pragma once

#include <kivcore/export.h>

/// @file
/// Designs of first- and second-order digital sections.
///
/// A section of order N is the 2N + 2 doubles b0 .. bN, a0 .. aN, the layout that IIRFilter runs. Every
/// design writes a0 = 1. Rates and frequencies are in Hz. The arguments are not checked: a Q or a slope of
/// 0, or a slope too steep for its gain, gives coefficients that are not finite.
///
/// The functions are reentrant and allocate nothing.

namespace dsp {

/// Second-order low-pass with the gain `q` at `frequency`. Above half the rate it passes everything.
ZERIZIZERID_API void LowpassCoefficients(double* out, double sampleRate, double frequency, double q);

/// Second-order high-pass with the gain `q` at `frequency`. Above half the rate it passes nothing.
ZERIZIZERID_API void HighpassCoefficients(double* out, double sampleRate, double frequency, double q);

/// Second-order band-pass with unit gain at `frequency`. Above half the rate it passes everything.
ZERIZIZERID_API void BandpassCoefficients(double* out, double sampleRate, double frequency, double q);

/// Second-order bell that reaches `gainDB` at `frequency`. Above half the rate it passes everything.
ZERIZIZERID_API void PeakingEQCoefficients(double* out, double sampleRate, double frequency, double gainDB,
                                           double q);

/// Second-order shelves. They have `gainDB` at `frequency`, so the plateau reaches twice `gainDB`.
/// A `slope` of 1 is the steepest without overshoot. Above half the rate they pass everything.
ZERIZIZERID_API void LowShelfCoefficients(double* out, double sampleRate, double frequency, double gainDB,
                                          double slope);
ZERIZIZERID_API void HighShelfCoefficients(double* out, double sampleRate, double frequency, double gainDB,
                                           double slope);

/// First-order low-pass (four values). With `prewarp` it is 3.01 dB down exactly at `frequency`.
/// Above half the rate it passes everything, at 0 Hz and below nothing.
ZERIZIZERID_API void LowpassCoefficients(double* out, double sampleRate, double frequency, bool prewarp);

/// First-order high-pass (four values), the complement of the first-order low-pass.
ZERIZIZERID_API void HighpassCoefficients(double* out, double sampleRate, double frequency, bool prewarp);

/// The section of `order` that passes its input unchanged. Order 0 writes nothing.
ZERIZIZERID_API void IdentityCoefficients(double* out, unsigned order);

/// A double zero at 0 Hz against a double real pole, which lies at 0.995 for a rate of 44100 Hz. At lower
/// rates the pole shrinks in proportion to the rate; from 44322 Hz up it keeps the corner of 44100 Hz.
ZERIZIZERID_API void DCBlockingCoefficients(double* out, double sampleRate);

/// The slope, limited to [0, 1], of the shelf whose poles and zeros have the quality `q`.
ZERIZIZERID_API double MapQToShelfSlope(double q, double gainDB);

/// The inverse of MapQToShelfSlope() for slopes in (0, 1].
ZERIZIZERID_API double MapShelfSlopeToQ(double slope, double gainDB);

}  // namespace dsp
