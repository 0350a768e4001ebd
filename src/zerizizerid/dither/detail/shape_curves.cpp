/*
 * Holds the built-in shaping curves as tables of points and fits them to a sample rate.
 * ShapingCurve() picks a curve, copies its points, has AdjustFilterToSampleRate() move the copy,
 * and wraps the result in a CBezier. The adjustment works on x alone, through CurvePoints: first a
 * rescale that keeps the points at their frequencies, then a stretch of the top at high rates, and
 * last a shift. The later steps build on the rescaled positions, so their order matters.
 */
#include <zerizizerid/dither/detail/shape_curves.h>

#include <algorithm>
#include <span>

namespace dsp::detail {
namespace {

// clang-format off
constexpr DitherShapeCurve kCurves[] = {
    {DitherShaping::kGentle, 10, 4, 32,
     {0, 0.63,       0.0408, 0.66,  0.1316, 0.98,  0.2153, 1,     0.2993, 0.98,  0.5146, 0.62,  0.7097, 0,
      0.8958, 0,     0.9998, 0,     1, 0}},
    {DitherShaping::kStep, 15, 5, 64,
     {0, 1,          0.1814, 1,     0.365, 1,      0.4104, 1,     0.458, 1,      0.5012, 1,     0.5442, 1,
      0.7029, 1,     0.7937, 0,     0.8391, 0,     0.8774, 0,     0.907, 0,      0.9478, 0,     0.9998, 0,
      1, 0}},
    {DitherShaping::kSteepStep, 17, 5, 96,
     {0, 1,          0.1814, 1,     0.365, 1,      0.458, 1,      0.542, 1,      0.5715, 1,     0.6167, 1,
      0.6848, 1,     0.7234, 1,     0.7437, 0,     0.7778, 0,     0.8345, 0,     0.864, 0,      0.8889, 0,
      0.9297, 0,     0.9998, 0,     1, 0}},
    {DitherShaping::kContouredFlat, 14, 6, 64,
     {0, 0.66,       0.0227, 0.68,  0.0522, 0.92,  0.0974, 0.99,  0.1724, 1,     0.4285, 1,     0.5601, 1,
      0.5896, 1,     0.6985, 0.98,  0.7981, 0,     0.8594, 0,     0.9275, 0,     0.9998, 0,     1, 0}},
    {DitherShaping::kContoured, 17, 6, 64,
     {0, 0.72,       0.0249, 0.77,  0.0408, 0.93,  0.0974, 0.99,  0.1724, 1,     0.2358, 1,     0.304, 1,
      0.3491, 0.99,  0.449, 0.97,   0.5669, 0.92,  0.7437, 0.77,  0.7915, 0,     0.8345, 0,     0.864, 0,
      0.9275, 0,     0.9998, 0,     1, 0}},
    {DitherShaping::kContouredGentle, 10, 4, 48,
     {0, 0.86,       0.0703, 0.87,  0.1292, 0.96,  0.2517, 1,     0.3923, 1,     0.6416, 0.73,  0.7393, 0,
      0.8005, 0,     0.9998, 0,     1, 0}},
    {DitherShaping::kContouredSloping, 17, 6, 64,
     {0, 0.8,        0.0271, 0.81,  0.0522, 0.9,   0.0908, 0.97,  0.127, 1,      0.1565, 1,     0.1995, 1,
      0.2654, 0.99,  0.4626, 0.91,  0.687, 0.75,   0.7437, 0.36,  0.7822, 0,     0.8345, 0,     0.8752, 0,
      0.9343, 0,     0.9998, 0,     1, 0}},
    {DitherShaping::kShelvedDeeply, 21, 11, 64,
     {0, 0.8,        0.0271, 0.81,  0.0522, 0.9,   0.0908, 0.97,  0.1475, 1,     0.2178, 1,     0.2788, 0.98,
      0.356, 0.89,   0.4104, 0.78,  0.4807, 0.76,  0.5215, 0.76,  0.5691, 0.76,  0.6099, 0.76,  0.6848, 0.76,
      0.7212, 0.47,  0.771, 0,      0.8345, 0,     0.8752, 0,     0.9138, 0,     0.9998, 0,     1, 0}},
    {DitherShaping::kShelvedLightly, 21, 10, 64,
     {0, 0.8,        0.0271, 0.81,  0.0522, 0.9,   0.0884, 1,     0.1475, 1,     0.2178, 1,     0.2856, 1,
      0.3584, 0.92,  0.4104, 0.86,  0.4785, 0.86,  0.5193, 0.86,  0.5691, 0.86,  0.6304, 0.86,  0.6917, 0.7,
      0.7371, 0.4,   0.7869, 0,     0.8481, 0,     0.8752, 0,     0.9207, 0,     0.9998, 0,     1, 0}},
};
// clang-format on

/// The points of a curve, of which the two ends never move.
class CurvePoints {
public:
    // Borrows the array, which must hold `count` (x, y) pairs, and edits it in place.
    CurvePoints(double* pairs, int count) : pairs_(pairs), count_(count) {}

    /// Keeps each point at its frequency in hertz, as far as that leaves them in order and below 1.
    void ScaleTo(double sampleRate) {
        constexpr double kSmallestGap = 1.0 / 8192;
        constexpr double kRoomPerPoint = 1.0 / 4096;
        // Goes from left to right, because each point is held at least a gap above its already
        // moved neighbour. The upper bound leaves room for the points still to come: at 22050 Hz,
        // point 5 of 10 would go from 0.5146 to 1.0292 and is held at 1 - 5/4096. Successive
        // bounds lie further apart than the smallest gap, so points that pile up there stay in
        // order.
        for (int i = 1; i < count_ - 1; ++i)
            X(i) = std::min(std::max(X(i - 1) + kSmallestGap, X(i) * kCurveRate / sampleRate),
                            1 - (count_ - i) * kRoomPerPoint);
    }

    /// Takes the points above the curve's last fall a `share` of their way to 1.
    void DrawOutTop(double share) {
        // Looks down from the last inner point for one with y of at least 0.5. The points above it
        // form the low top of the curve.
        int lastHigh = count_ - 2;
        while (lastHigh >= 1 && !(Y(lastHigh) >= 0.5)) --lastHigh;
        // With no high inner point there is no fall to draw out, and the curve stays as it is.
        if (lastHigh < 1) return;
        for (int i = lastHigh + 1; i < count_ - 1; ++i) X(i) = 1 - (1 - X(i)) * (1 - share);
    }

    // Moves the inner points from `first` on. A negative `first` counts as 0, and the right end
    // stays at its place.
    void Shift(int first, double shift) {
        for (int i = std::max(first, 0); i < count_ - 1; ++i) X(i) += shift;
    }

private:
    double& X(std::ptrdiff_t i) { return pairs_[2 * i]; }
    double Y(std::ptrdiff_t i) const { return pairs_[2 * i + 1]; }

    double* pairs_;
    int count_;
};

}  // namespace

// The pointer leads into the constant table, so it stays valid and the caller must not free it.
const DitherShapeCurve* FindShapeCurve(DitherShaping shaping) {
    const auto* found = std::ranges::find(kCurves, shaping, &DitherShapeCurve::shaping);
    return found == std::end(kCurves) ? nullptr : found;
}

// True for kCustom even when no points are set, in which case ShapingCurve() falls back on kStep.
bool HasCurve(DitherShaping shaping) {
    return shaping == DitherShaping::kCustom || FindShapeCurve(shaping) != nullptr;
}

void AdjustFilterToSampleRate(double shift, double* points, int count, int firstShifted, double sampleRate) {
    constexpr double kDrawAt96k = 0.12;
    constexpr double kLargestDraw = 0.2;
    constexpr double kShiftAt96k = 0.245;

    CurvePoints curve(points, count);
    curve.ScaleTo(sampleRate);
    if (const double excess = HighRateExcess(sampleRate); excess > 0)
        curve.DrawOutTop(std::min(kLargestDraw, excess * kDrawAt96k));
    if (shift == 0 && sampleRate > kCurveRate) shift = RateExcess(sampleRate) * kShiftAt96k;
    if (shift != 0) curve.Shift(firstShifted, shift * kCurveRate / sampleRate);
}

CBezier ShapingCurve(const Dither::Params& params, double shift) {
    CBezier curve;
    if (const DitherShapeCurve* builtIn = FindShapeCurve(params.shaping)) {
        // A copy, since the adjustment writes to the points and the table is constant.
        auto points = builtIn->points;
        AdjustFilterToSampleRate(shift, points.data(), builtIn->count, builtIn->firstShifted,
                                 params.sampleRate);
        curve.SetPoints(builtIn->count, points.data());
    } else if (params.shaping == DitherShaping::kCustom && params.customPoints) {
        // The vector holds (x, y) pairs, so half its size is the number of points.
        curve.SetPoints(static_cast<int>(params.customPoints->size() / 2), params.customPoints->data());
    } else {
        // Reached by kCustom without points and by shapings that have no curve. The points are
        // used as drawn, with no move to the sample rate.
        const DitherShapeCurve* fallback = FindShapeCurve(DitherShaping::kStep);
        curve.SetPoints(fallback->count, fallback->points.data());
    }
    return curve;
}

}  // namespace dsp::detail
