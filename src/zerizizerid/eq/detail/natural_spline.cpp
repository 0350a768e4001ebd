/*
 * Solves for a spline's curvatures once with a tridiagonal elimination, so that each later
 * evaluation costs one binary search and one cubic. Both functions must be given the same knots.
 */
#include <zerizizerid/eq/detail/natural_spline.h>

#include <algorithm>
#include <cassert>

namespace dsp::detail {

std::vector<double> SplineCurvatures(std::span<const double> x, std::span<const double> y) {
    assert(x.size() >= 2 && x.size() == y.size());
    std::vector<double> curvatures(x.size());
    std::vector<double> coupling(x.size());
    // The end curvatures stay 0, which makes the spline natural. Knots (0, 0), (1, 1), (2, 0) give
    // a bend of -2, a pivot of 4 and a middle curvature of -3.
    for (std::size_t i = 1; i + 1 < x.size(); ++i) {
        const double before = x[i] - x[i - 1];
        const double after = x[i + 1] - x[i];
        const double bend = (y[i + 1] - y[i]) / after - (y[i] - y[i - 1]) / before;
        const double pivot = 2 * (before + after) - before * coupling[i - 1];
        coupling[i] = after / pivot;
        curvatures[i] = (6 * bend - before * curvatures[i - 1]) / pivot;
    }
    for (std::size_t i = x.size() - 2; i > 0; --i) curvatures[i] -= coupling[i] * curvatures[i + 1];
    return curvatures;
}

double EvaluateSpline(std::span<const double> x, std::span<const double> y,
                      std::span<const double> curvatures, double position) {
    // Leaving out both end knots keeps `high` from 1 to the last index, so `high - 1` exists for
    // positions outside too.
    const auto high =
        static_cast<std::size_t>(std::upper_bound(x.begin() + 1, x.end() - 1, position) - x.begin());
    const double width = x[high] - x[high - 1];
    const auto pull = [&](std::size_t knot, double weight) {
        return weight * (y[knot] + (weight * weight - 1) * curvatures[knot] * width * width / 6);
    };
    return pull(high - 1, (x[high] - position) / width) + pull(high, (position - x[high - 1]) / width);
}

}  // namespace dsp::detail
