#pragma once

#include <span>
#include <vector>

/// @file
/// The natural cubic spline through two or more knots (x, y) of strictly rising x.

namespace dsp::detail {

/// The second derivative at each knot.
std::vector<double> SplineCurvatures(std::span<const double> x, std::span<const double> y);

/// The spline's value at `position`. Beyond the knots the end pieces continue.
double EvaluateSpline(std::span<const double> x, std::span<const double> y,
                      std::span<const double> curvatures, double position);

}  // namespace dsp::detail
