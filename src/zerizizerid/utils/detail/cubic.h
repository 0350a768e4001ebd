#pragma once

namespace dsp::detail {

/// The polynomial a·u³ + b·u² + c·u + d, and the ways to find where it takes a value.
struct Cubic {
    double a;
    double b;
    double c;
    double d;

    double At(double u) const { return ((a * u + b) * u + c) * u + d; }
    double SlopeAt(double u) const { return (3 * a * u + 2 * b) * u + c; }

    /// The u in [0, 1] at which a cubic that rises over that range takes `value`. Accurate however small
    /// the leading coefficients are.
    double SolveInUnitRange(double value) const;

    /// A u at which the cubic takes `value`, by the closed forms. Of three roots it prefers one in [0, 1],
    /// and otherwise takes the lowest.
    double SolveInClosedForm(double value) const;
};

}  // namespace dsp::detail
