#pragma once

#include <kivcore/point.h>
#include <zerizizerid/utils/detail/cubic.h>

#include <span>

namespace dsp::detail {

/// One piece of a uniform cubic B-spline: x and y as cubics in a parameter that runs from 0 to 1.
struct BSplineSegment {
    using Point = kivcore::geom::PointT<double>;

    /// The piece that four consecutive control points shape.
    explicit BSplineSegment(std::span<const Point, 4> points)
        : x(Blend(points[0].x, points[1].x, points[2].x, points[3].x)),
          y(Blend(points[0].y, points[1].y, points[2].y, points[3].y)),
          beginX(Knot(points[0].x, points[1].x, points[2].x)),
          endX(Knot(points[1].x, points[2].x, points[3].x)) {}

    bool Holds(double position) const { return beginX <= position && position <= endX; }

    /// The parameter at which x is `position`; outside the segment, on the continued cubic.
    double ParameterAt(double position) const {
        return Holds(position) ? x.SolveInUnitRange(position) : x.SolveInClosedForm(position);
    }

    Cubic x;
    Cubic y;
    double beginX;
    double endX;

private:
    static double Knot(double before, double point, double after) { return (before + 4 * point + after) / 6; }

    static Cubic Blend(double p0, double p1, double p2, double p3) {
        return {.a = (3 * (p1 - p2) + p3 - p0) / 6,
                .b = (3 * (p0 + p2) - 6 * p1) / 6,
                .c = (3 * p2 - 3 * p0) / 6,
                .d = Knot(p0, p1, p2)};
    }
};

}  // namespace dsp::detail
