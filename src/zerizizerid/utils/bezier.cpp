#include <zerizizerid/utils/bezier.h>

#include <zerizizerid/utils/detail/b_spline_segment.h>

#include <algorithm>
#include <span>

namespace dsp {
namespace {

using detail::BSplineSegment;
using Point = BSplineSegment::Point;

Point Mirrored(const Point& point, const Point& centre) {
    return {2 * centre.x - point.x, 2 * centre.y - point.y};
}

/// The control points between two more, which make the spline start and end on the outer ones.
std::vector<Point> WithMirroredEnds(const double* pairs, std::size_t count) {
    std::vector<Point> points(count + 2);
    for (std::size_t i = 0; i < count; ++i) points[i + 1] = {pairs[2 * i], pairs[2 * i + 1]};
    points.front() = Mirrored(points[2], points[1]);
    points.back() = Mirrored(points[count - 1], points[count]);
    return points;
}

/// Fills an array with values at evenly spaced positions, one stretch of the curve after another.
class Sweep {
public:
    Sweep(std::span<float> out, double firstX, double lastX)
        : out_(out),
          x_(firstX),
          step_(out.size() > 1 ? (lastX - firstX) / static_cast<double>(out.size() - 1) : 0) {}

    void HoldUntil(double endX, float y) {
        while (IsBefore(endX)) Write(y);
    }

    void Follow(const BSplineSegment& segment) {
        if (!IsBefore(segment.endX)) return;
        for (double u = segment.ParameterAt(x_);; u = NextParameter(segment, u)) {
            Write(static_cast<float>(segment.y.At(u)));
            if (!IsBefore(segment.endX)) return;
        }
    }

    /// Repeats the last value written to the end of the array, or `y` when there is none.
    void Finish(float y) { std::ranges::fill(out_.subspan(written_), written_ > 0 ? out_[written_ - 1] : y); }

private:
    bool IsBefore(double endX) const { return written_ < out_.size() && x_ < endX; }

    void Write(float y) {
        out_[written_++] = y;
        x_ += step_;
    }

    double NextParameter(const BSplineSegment& segment, double u) const {
        if (segment.x.a == 0) return segment.ParameterAt(x_);
        const double newtonStep = (x_ - segment.x.At(u)) / segment.x.SlopeAt(u);
        return newtonStep != 0 ? u + newtonStep : segment.ParameterAt(x_);
    }

    std::span<float> out_;
    std::size_t written_ = 0;
    double x_;
    double step_;
};

}  // namespace

CBezier::CBezier() = default;
CBezier::CBezier(const CBezier& other) = default;
CBezier& CBezier::operator=(const CBezier& other) = default;
CBezier::~CBezier() = default;

bool CBezier::SetPoints(int count, const double* points) {
    segments_.clear();
    searchStart_ = 0;
    if (count < 2) return count == 1;

    const std::vector<Point> extended = WithMirroredEnds(points, count);
    segments_.reserve(count - 1);
    for (int i = 0; i < count - 1; ++i) segments_.emplace_back(std::span(extended).subspan(i).first<4>());

    // Rounding must not push an end point off its own curve.
    const Point& first = extended[1];
    const Point& last = extended[count];
    segments_.front().beginX = first.x;
    segments_.back().endX = last.x;
    firstY_ = static_cast<float>(first.y);
    lastY_ = static_cast<float>(last.y);
    return true;
}

float CBezier::GetBezier(double x) {
    const std::optional<std::size_t> found = FindSegment(x);
    if (!found) return 0;

    searchStart_ = *found;
    const BSplineSegment& segment = segments_[*found];
    return static_cast<float>(segment.y.At(segment.ParameterAt(x)));
}

bool CBezier::GetBeziers(float* out, double firstX, double lastX, int count) const {
    if (segments_.empty()) return false;
    if (count <= 0) return true;

    Sweep sweep({out, static_cast<std::size_t>(count)}, firstX, lastX);
    sweep.HoldUntil(segments_.front().beginX, firstY_);
    for (const BSplineSegment& segment : segments_) sweep.Follow(segment);
    sweep.Finish(lastY_);
    return true;
}

/// Starts where the last search ended, since callers mostly ask for rising positions.
std::optional<std::size_t> CBezier::FindSegment(double x) const {
    for (std::size_t tried = 0; tried < segments_.size(); ++tried) {
        const std::size_t index = (searchStart_ + tried) % segments_.size();
        const bool extendsToX = index + 1 == segments_.size() && x >= segments_[index].beginX;
        if (extendsToX || segments_[index].Holds(x)) return index;
    }
    return std::nullopt;
}

}  // namespace dsp
