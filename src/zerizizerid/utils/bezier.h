#pragma once

#include <kivcore/export.h>

#include <cstddef>
#include <optional>
#include <vector>

namespace dsp {

namespace detail {
struct BSplineSegment;
}

/// A smooth function y(x) shaped by control points: a uniform cubic B-spline with mirrored ends.
///
/// The curve touches only its first and last control points. Only SetPoints() and copying allocate.
/// One thread at a time, since GetBezier() remembers where it last looked.
class ZERIZIZERID_API CBezier {
public:
    CBezier();
    CBezier(const CBezier& other);
    CBezier& operator=(const CBezier& other);
    ~CBezier();

    /// Replaces the curve. `points` holds `count` (x, y) pairs in order of rising x, and is copied.
    /// A count below 1 gives false; it takes two points to make a curve.
    bool SetPoints(int count, const double* points);

    /// The y at `x`, or 0 before the first point or without a curve. Beyond the last point the last
    /// piece's cubic is continued, which can turn back and give values far from the last y.
    float GetBezier(double x);

    /// Writes the curve at `count` even steps from `firstX` up to `lastX`. Returns false, and writes
    /// nothing, without a curve.
    ///
    /// Faster than GetBezier() but approximate: it follows the curve by one Newton step a value. Before the
    /// first point it gives that point's y, and from the last point on it repeats the value written before.
    bool GetBeziers(float* out, double firstX, double lastX, int count) const;

private:
    std::optional<std::size_t> FindSegment(double x) const;

    std::vector<detail::BSplineSegment> segments_;
    float firstY_ = 0;
    float lastY_ = 0;
    std::size_t searchStart_ = 0;
};

}  // namespace dsp
