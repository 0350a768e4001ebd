/*
 * Draws the curve as a weighted mean of the control points. Render() computes the Bernstein
 * weights for each inner output point, and Blend() raises them to a power set by each point's
 * smoothing before averaging.
 */
#include <zerizizerid/utils/spline.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace dsp::utility {
namespace {

/// The Bernstein polynomials at `t`, by a recurrence that needs no binomial coefficients.
void ComputeBezierWeights(double t, std::span<double> weights) {
    weights[0] = 1;
    for (std::size_t degree = 1; degree < weights.size(); ++degree) {
        weights[degree] = weights[degree - 1] * t;
        // Runs downward so that weights[i - 1] still holds the previous degree. At t = 0.5 the
        // rows are 1, then 0.5 0.5, then 0.25 0.5 0.25.
        for (std::size_t i = degree - 1; i > 0; --i) weights[i] = weights[i - 1] * t + weights[i] * (1 - t);
        weights[0] *= 1 - t;
    }
}

/// The power to which a point's weight is raised: 1 at a smoothing of 1, and 101 at 0.
double Sharpness(double smoothing) {
    constexpr double kSmoothingFloor = 0.01;
    return (1 + kSmoothingFloor) / (smoothing + kSmoothingFloor);
}

}  // namespace

void Spline::SetControlPoints(const Point* points, unsigned count) {
    points_.assign(points, points + count);
    smoothings_.resize(count, 0.0f);
}

void Spline::SetSmoothing(float smoothing) {
    std::ranges::fill(smoothings_, smoothing);
}

void Spline::SetSmoothings(const float* smoothings, unsigned count) {
    std::copy_n(smoothings, std::min<std::size_t>(count, smoothings_.size()), smoothings_.begin());
}

void Spline::Render(Point* out, unsigned count) const {
    if (points_.size() < 2 || count == 0) return;

    out[0] = points_.front();
    std::vector<double> weights(points_.size());
    // The check for a count of 0 above keeps the unsigned count - 1 from wrapping round.
    for (unsigned i = 1; i < count - 1; ++i) {
        ComputeBezierWeights(static_cast<double>(i) / (count - 1), weights);
        out[i] = Blend(weights);
    }
    if (count > 1) out[count - 1] = points_.back();
}

Spline::Point Spline::Blend(std::span<const double> bezierWeights) const {
    double x = 0;
    double y = 0;
    double totalWeight = 0;
    for (std::size_t i = 0; i < points_.size(); ++i) {
        const double weight = std::pow(bezierWeights[i], Sharpness(smoothings_[i]));
        x += weight * points_[i].x;
        y += weight * points_[i].y;
        totalWeight += weight;
    }
    // Powers of the weights no longer add up to 1, so the division is needed: two weights of 0.5
    // at a sharpness of 2 total 0.5.
    return {static_cast<float>(x / totalWeight), static_cast<float>(y / totalWeight)};
}

}  // namespace dsp::utility
