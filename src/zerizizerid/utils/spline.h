#pragma once

#include <kivcore/export.h>
#include <kivcore/point.h>
#include <kivcore/small_block_allocator.h>

#include <span>

namespace dsp::utility {

/// A Bézier curve over all its control points, each of which pulls with a sharpness of its own.
///
/// A point's smoothing is 0 or more: 1 gives the plain Bézier curve, 0 (the default) draws the curve tightly
/// to the point, and larger values flatten its pull. SetControlPoints() and Render() allocate.
class ZERIZIZERID_API Spline {
public:
    using Point = kivcore::geom::PointT<float>;

    Spline() = default;

    /// Moving copies too, so the source keeps its curve.
    Spline(const Spline&) = default;
    Spline& operator=(const Spline&) = default;

    /// Replaces the points. The smoothings stay by index; added points get 0.
    void SetControlPoints(const Point* points, unsigned count);

    /// Sets the smoothing of every point there is now.
    void SetSmoothing(float smoothing);

    /// Sets the smoothings of the first `count` points; values without a point are ignored.
    void SetSmoothings(const float* smoothings, unsigned count);

    /// Writes `count` points, evenly spaced in the curve's parameter, from exactly the first control point
    /// to exactly the last. A count of 1 gives the first. With fewer than two control points, writes nothing.
    void Render(Point* out, unsigned count) const;

private:
    Point Blend(std::span<const double> bezierWeights) const;

    kivcore::utility::SmallBlockAllocator::vector<Point> points_;
    kivcore::utility::SmallBlockAllocator::vector<float> smoothings_;
};

}  // namespace dsp::utility
