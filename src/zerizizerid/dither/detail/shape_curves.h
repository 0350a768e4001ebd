#pragma once

#include <zerizizerid/dither/dither.h>
#include <zerizizerid/utils/bezier.h>

#include <array>

/// @file
/// The shaping curves. x runs from 0 to 1 over half the sample rate, and y from 0, where the error is pushed
/// up, to 1, where it is pushed down.

namespace dsp {

/// A built-in curve, drawn for 44100 Hz.
struct DitherShapeCurve {
    DitherShaping shaping;
    int count;
    int firstShifted;  ///< The points before this one stay where the ear is keenest.
    int filterOrder;
    std::array<double, 64> points;  ///< (x, y) pairs.
};

namespace detail {

inline constexpr double kCurveRate = 44100;

/// 0 at the rate of the curves, and 1 at 96000 Hz.
constexpr double RateExcess(double sampleRate) {
    return (sampleRate - kCurveRate) / 51900;
}

/// 0 at 48000 Hz, and 1 at 96000 Hz.
constexpr double HighRateExcess(double sampleRate) {
    return (sampleRate - 48000) / 48000;
}

/// Null unless `shaping` names a built-in curve.
const DitherShapeCurve* FindShapeCurve(DitherShaping shaping);

bool HasCurve(DitherShaping shaping);

/// See Dither::AdjustFilterToSampleRate().
void AdjustFilterToSampleRate(double shift, double* points, int count, int firstShifted, double sampleRate);

/// The curve that `params` select. Only a built-in one is moved to their rate, and by `shift`.
CBezier ShapingCurve(const Dither::Params& params, double shift);

}  // namespace detail
}  // namespace dsp
