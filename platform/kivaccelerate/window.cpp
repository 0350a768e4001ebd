#include <kivaccelerate/window.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace kivaccelerate::utility {
namespace {

/// Multiplies by shape(t), taking t from 0 to 1/2 only so that the two halves match exactly.
template <typename Shape>
void ApplySymmetric(std::size_t count, float* io, Shape shape) {
    for (std::size_t i = 0; i < count / 2; ++i) {
        const double weight = shape(static_cast<double>(i) / static_cast<double>(count - 1));
        io[i] = static_cast<float>(io[i] * weight);
        io[count - 1 - i] = static_cast<float>(io[count - 1 - i] * weight);
    }
    // The middle element of an odd count stays: every window here is 1 at its centre.
}

void ApplyCosineSum(std::size_t count, float* io, double offset, double first, double second) {
    ApplySymmetric(count, io, [=](double t) {
        const double angle = 2 * std::numbers::pi * t;
        return offset - first * std::cos(angle) + second * std::cos(2 * angle);
    });
}

/// The modified Bessel function of the first kind and order 0, which shapes the Kaiser window.
double BesselI0(double x) {
    double sum = 1;
    double term = 1;
    for (double k = 1; term > sum * std::numeric_limits<double>::epsilon(); ++k) {
        term *= x * x / (4 * k * k);
        sum += term;
    }
    return sum;
}

}  // namespace

void WindowBartlett(std::size_t count, float* io) {
    ApplySymmetric(count, io, [](double t) { return 2 * t; });
}

void WindowHann(std::size_t count, float* io) {
    ApplyCosineSum(count, io, 0.5, 0.5, 0);
}

void WindowHamming(std::size_t count, float* io) {
    ApplyCosineSum(count, io, 0.54, 0.46, 0);
}

void WindowBlackman(std::size_t count, float* io, float alpha) {
    ApplyCosineSum(count, io, (1.0 + alpha) / 2, 0.5, -alpha / 2.0);
}

void WindowKaiser(std::size_t count, float* io, float alpha) {
    if (count < 2) return;
    const double beta = alpha * static_cast<double>(count - 1) / 2;
    const double peak = BesselI0(beta);
    ApplySymmetric(count, io, [=](double t) { return BesselI0(2 * beta * std::sqrt(t * (1 - t))) / peak; });
}

}  // namespace kivaccelerate::utility
