#include <zerizizerid/utils/detail/bessel.h>

#include <array>
#include <cmath>
#include <span>

namespace dsp::detail {
namespace {

// Beyond this the approximation drifts off, on its way to a pole near 33.5.
constexpr double kRationalLimit = 20;

// Polynomials in x squared, highest power first.
constexpr std::array kNumerator{2.10580722890567e-23, 3.80715242345326e-20, 4.794402575483e-17,
                                4.35125971262668e-14, 3.0093112711296e-11,  1.60224679395361e-8,
                                6.54858370096785e-6,  0.00202591084143397,  0.463076284721,
                                75.4337328948189,     8307.92541809429,     571661.130563785,
                                21641557.2361227,     356644482.244025,     1440482982.27235};
constexpr std::array kDenominator{1.0, -3076.46912682801, 3476263.32405882, -1440482982.27235};

double Polynomial(std::span<const double> coefficients, double x) {
    double sum = 0;
    for (const double coefficient : coefficients) sum = sum * x + coefficient;
    return sum;
}

}  // namespace

double I0(double x) {
    // The terms grow until j passes x/2, so no fixed count or relative cut-off serves every argument: the
    // sum runs until a term is too small to change it. Every term is a square, so the sum only grows, and
    // one that has become infinite or NaN stops growing at once.
    double sum = 1;
    double root = 1;
    for (int j = 1;; ++j) {
        root = root * (x / 2) / j;
        const double previous = sum;
        sum += root * root;
        if (!(sum > previous)) return sum;
    }
}

double FixedSeriesI0(double x) {
    constexpr int kTerms = 19;
    double sum = 1;
    double root = 1;
    for (int j = 1; j <= kTerms; ++j) {
        root *= x / 2 / j;
        sum += root * root;
    }
    return sum;
}

double BesselI0(double x) {
    if (std::abs(x) > kRationalLimit) return I0(x);
    const double squared = x * x;
    return -Polynomial(kNumerator, squared) / Polynomial(kDenominator, squared);
}

}  // namespace dsp::detail
