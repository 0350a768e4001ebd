#pragma once

/// @file
/// The gain curves of fades and crossfades, in a logarithmic and a cosine family.
///
/// A shape runs from -100 (a late rise) to 100 (an early one). Turn it into its family's modifier once,
/// then evaluate the curve at positions from 0 to 1, over which the gain rises from 0 to 1. A fade-out is
/// the curve at 1 - position. Safe from any thread; nothing allocates but the first lookup of each family.

#include <kivcore/export.h>

namespace dsp {

/// Close to constant power when both sides of a crossfade use it, in either family.
ZERIZIZERID_API extern const float kDefaultFadeShapeValue;

/// shape / 10.
ZERIZIZERID_API float GetLogVerticalModifier(float shape);

/// An exponential approach to 1; a modifier of 0 gives a straight line.
ZERIZIZERID_API float CalculateLogFadeValue(float position, float modifier);

/// 10^(-shape / 100).
ZERIZIZERID_API float GetCosineVerticalModifier(float shape);

/// A raised cosine of the position to the power `exponent`.
ZERIZIZERID_API float CalculateCosineFadeValue(float position, float exponent);

/// The shape of the opposite fade that keeps a crossfade closest to constant power, or 0 for a shape
/// outside -100 to 100. Extreme shapes have no good partner. The first call builds a table, which takes
/// a few milliseconds.
ZERIZIZERID_API int GetOppositeFadeShapeValForConstantPowerCrossfade_Log(int shape);
ZERIZIZERID_API int GetOppositeFadeShapeValForConstantPowerCrossfade_Cosine(int shape);

}  // namespace dsp
