#include <zerizizerid/utils/detail/cubic.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::detail {
namespace {

double ZeroIfNan(double value) {
    return std::isnan(value) ? 0 : value;
}

/// The root of b·u² + c·u + d on the rising branch, or the vertex when there is none.
double QuadraticRoot(double b, double c, double d) {
    constexpr double kNegligibleCurvature = 1e-10;
    if (std::abs(b) < kNegligibleCurvature) return ZeroIfNan(-d / c);

    const double discriminant = c * c - 4 * d * b;
    return ZeroIfNan(((discriminant > 0 ? std::sqrt(discriminant) : 0) - c) / (2 * b));
}

/// The cubic t³ - 3·q·t + 2·r, whose roots less `shift` are the ones sought.
struct DepressedCubic {
    double q;
    double r;
    double shift;

    double Discriminant() const { return r * r - q * q * q; }

    /// Viète's trigonometric form, for a discriminant of 0 or less.
    double BestOfThreeRoots() const {
        constexpr double kRangeBegin = -1e-8;
        constexpr double kRangeEnd = 1.0000001;

        const double angle = std::acos(r / std::sqrt(q * q * q));
        const auto root = [&](int turns) {
            return -2 * std::sqrt(q) * std::cos((angle + turns * 2 * std::numbers::pi) / 3) - shift;
        };
        for (const int turns : {2, 1})
            if (const double u = root(turns); u >= kRangeBegin && u <= kRangeEnd) return u;
        return root(0);
    }

    /// Cardano's form, for a positive discriminant.
    double OnlyRoot() const {
        const double cubeRoot = std::cbrt(std::abs(r) + std::sqrt(Discriminant()));
        const double magnitude = cubeRoot + q / cubeRoot;
        return ZeroIfNan((r > 0 ? -magnitude : magnitude) - shift);
    }
};

/// A root of u³ + b·u² + c·u + d.
double MonicCubicRoot(double b, double c, double d) {
    if (d == 0) return 0;
    const DepressedCubic cubic{
        .q = (b * b - 3 * c) / 9, .r = 27 * d / 54 + (2 * b * b - 9 * c) * b / 54, .shift = b / 3};
    return cubic.Discriminant() <= 0 ? cubic.BestOfThreeRoots() : cubic.OnlyRoot();
}

}  // namespace

double Cubic::SolveInUnitRange(double value) const {
    constexpr double kTolerance = 1e-13;
    constexpr int kMaxSteps = 100;

    if (value <= At(0)) return 0;
    if (value >= At(1)) return 1;

    // Newton's method from the chord, with bisection whenever a step would leave the bracket.
    double low = 0;
    double high = 1;
    double u = (value - At(0)) / (At(1) - At(0));
    for (int i = 0; i < kMaxSteps && high - low > kTolerance; ++i) {
        const double error = At(u) - value;
        if (error == 0) break;
        (error < 0 ? low : high) = u;

        const double next = u - error / SlopeAt(u);
        if (std::abs(next - u) < kTolerance) return std::clamp(next, low, high);
        u = next > low && next < high ? next : (low + high) / 2;
    }
    return u;
}

double Cubic::SolveInClosedForm(double value) const {
    return a == 0 ? QuadraticRoot(b, c, d - value) : MonicCubicRoot(b / a, c / a, (d - value) / a);
}

}  // namespace dsp::detail
