#pragma once

#include <cstddef>

/// \file
/// Curves that turn arrays of doubles into gains, each in one pass. The transcendental parts go through
/// single precision, in which a gain ends anyway and where they run several times as fast. Each gives the
/// very bits of the separate operations that it names.
/// See <kivaccelerate/utility.h> for the rules common to all vector operations.

namespace dsp::denoise::detail {

/// dst[i] = e^(src[i] * scale), of which only the part that a float holds goes through the single-precision
/// exponential: with x = src[i] * scale and f = x rounded to a float, dst[i] = e^f * (1 + (x - f)).
/// MulConstant(), Convert() to float, the difference, Exp() of the floats, Convert() back, then the product.
void ExpInSingle(std::size_t count, const double* src, double* dst, double scale);

/// envelope[i] moves towards t = ExpInSingle() of src[i] with `scale`, times `factor`, keeping more of itself
/// on one side than on the other: with e = envelope[i] - t, envelope[i] = t + (e * meanRetention + |e| *
/// halfRange). ExpInSingle(), MulConstant(), then that step.
void FollowExpInSingle(std::size_t count, const double* src, double* envelope, double scale, double factor,
                       double meanRetention, double halfRange);

/// powers[i] = bases[i]^exponent in single precision: Convert() to float, Power(), then Convert() back.
/// `powers` may be `bases`.
void PowerInSingle(std::size_t count, const double* bases, double* powers, float exponent);

/// The coefficients of DepthExpInSingle().
struct DepthCurve {
    double powerScale;
    float exponent;
    double ratioScale;
    double leastRatio;
    double slope;
    double ratioDepth;
    double powerDepth;
    double limit;
    double depthScale;
    double expScale;
};

/// gains[i] = ExpInSingle() of depth * c.depthScale with c.expScale, where, for a = powered[i] and
/// r = ratios[i], depth is 1 unless c.limit > r, and otherwise, if it is not 0,
///   (1 - c.slope * (max(r * c.ratioScale, c.leastRatio) - c.leastRatio)) * c.ratioDepth
///     + c.powerDepth * (1 - min(PowerInSingle(a * c.powerScale, c.exponent), 1)).
/// The same steps as MulConstant(), PowerInSingle(), Threshold_GT_InPlace(), MulConstant(),
/// Threshold_LT_InPlace(), the two selections, MulConstant() and ExpInSingle(), in that order. `gains` may be
/// `powered`, but not `ratios`.
void DepthExpInSingle(std::size_t count, const double* powered, const double* ratios, double* gains,
                      const DepthCurve& c);

/// out[i] = 1 - (1 - floor[i]) * (1 - h * sqrt(sqrt(h))), with
/// h = min(max((reference[i] - p * lowFactor) / (p - p * lowFactor), 0), 1) and p = profile[i]:
/// MulConstant(), Sub(), Sub(), Div(), Trim(), Sqrt(), Sqrt(), then the blend.
void RaisedHeightBlend(std::size_t count, const double* reference, const double* profile, const double* floor,
                       double* out, double lowFactor);

/// out[i] = e * e, with e = min(max((level[i] - ln(values[i]) * scale) + offset, 0), highest):
/// ScaledLn(), Sub(), AddConstant(), Trim(), then Mul(). `out` may be `values`, but not `level`.
void SquaredExcessOverLn(std::size_t count, const double* level, const double* values, double* out,
                         double scale, double offset, double highest);

/// A value that rises at once to its target and falls towards it at a rate of its own, which itself follows
/// `wanted` while the value falls. With a = w + ((r - w) * meanRetention + |r - w| * halfRange), the step of
/// r = retention[i] towards w = wanted[i] as in FollowExpInSingle():
///   retention[i] = target[i] > values[i] ? r : a,
///   fallen = values[i] * retention[i] + target[i] * (1 - retention[i]),
///   values[i] = target[i] > fallen ? target[i] : fallen.
void FallWithAdaptedRetention(std::size_t count, const double* target, double* values, double* retention,
                              const double* wanted, double meanRetention, double halfRange);

/// Gains in single precision, raised to at least `deepest`, cut to at most `plateau`, and between
/// `rampStart` and `rampEnd` taken along a line from the plateau to themselves. With g = gains[i] rounded to
/// a float and along = (g - rampStart) / (rampEnd - rampStart):
///   mapped[i] = g > rampEnd ? g : g > rampStart ? (1 - along) * plateau + along * g
///             : g > plateau ? plateau : g < deepest ? deepest : g,
/// widened back to double.
void RampToPlateau(std::size_t count, const double* gains, double* mapped, float deepest, float plateau,
                   float rampStart, float rampEnd);

}  // namespace dsp::denoise::detail
