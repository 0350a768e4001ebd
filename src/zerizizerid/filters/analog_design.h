#pragma once

#include <kivcore/export.h>

/// @file
/// Second-order analog prototypes, and the way from s to z.
///
/// An analog section is B0 .. BN, A0 .. AN in ascending powers of s, with s in rad/s. Frequencies are in Hz.
/// The arguments are not checked. The functions are reentrant and allocate nothing.

namespace dsp {

/// Low-pass and high-pass with the gain `q` at `frequency`.
ZERIZIZERID_API void AnalogLowpassCoefficients(double* out, double frequency, double q);
ZERIZIZERID_API void AnalogHighpassCoefficients(double* out, double frequency, double q);

/// Shelves with `gainDB` at `frequency`: like their digital twins, they reach twice `gainDB`.
ZERIZIZERID_API void AnalogLowShelfCoefficients(double* out, double frequency, double gainDB, double slope);
ZERIZIZERID_API void AnalogHighShelfCoefficients(double* out, double frequency, double gainDB, double slope);

/// A bell that reaches `gainDB` at `frequency`.
ZERIZIZERID_API void AnalogPeakingEQCoefficients(double* out, double frequency, double gainDB, double q);

/// The linear gain of the second-order analog section `in` at `frequency`.
ZERIZIZERID_API double EvaluateAnalogMagnitudeResponse(const double* in, double frequency);

/// Maps the analog section `in` of order 1 or 2 to a digital one with a0 = 1; any other order writes nothing.
/// The two responses agree at `prewarpFrequency` if that is positive, otherwise towards 0 Hz.
ZERIZIZERID_API void BilinearTransform(double* out, const double* in, unsigned order, double sampleRate,
                                       double prewarpFrequency);

}  // namespace dsp
