/*
 * Converts a second-order section into its z-plane roots, turns roots back into scaled
 * coefficients, and evaluates a response straight from the roots. The designs share one path: a
 * scale is chosen first, then both root lists are expanded into monic polynomials and the
 * numerator alone is multiplied. Normalised scales come from the gain measured at one or both ends
 * of the spectrum. No state is kept between calls.
 */
#include <zerizizerid/filters/pole_zero.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>

#include <zerizizerid/filters/internal/design_math.h>

namespace dsp {
namespace {

using Complex = std::complex<double>;

constexpr Complex kDc = 1;
constexpr Complex kNyquist = -1;
constexpr Complex kUnboundedScale = 1e12;

// Both branches divide by `quadratic`, so its sign decides which root of the pair comes first.
// With 1, -1 and 0.5 the discriminant is 1 - 2 = -1, and the roots are 0.5 + 0.5i and 0.5 - 0.5i.
void SolveQuadratic(double quadratic, double linear, double constant, RootList& roots) {
    const double discriminant = linear * linear - 4 * constant * quadratic;
    const double spread = std::sqrt(std::abs(discriminant));
    roots.resize(2);
    if (discriminant < 0) {
        roots[0] = {-0.5 * linear / quadratic, 0.5 * spread / quadratic};
        roots[1] = std::conj(roots[0]);
    } else {
        roots[0] = (spread - linear) * 0.5 / quadratic;
        roots[1] = -0.5 * (linear + spread) / quadratic;
    }
}

void WriteScaled(Complex* out, const RootList& poles, const RootList& zeros, Complex scale) {
    assert(poles.size() == 2 && zeros.size() == 2);
    GeneralCoefficients(out, poles, zeros);
    // The first three values are the numerator; the denominator behind them must stay monic.
    for (int k = 0; k < 3; ++k) out[k] *= scale;
}

// The result is real, so it corrects the magnitude at `z` and leaves the phase there as it was.
Complex UnitGainScale(Complex z, const RootList& poles, const RootList& zeros) {
    return 1 / GetAmplitudeResponseAtPoint(z, poles, zeros);
}

/// `side` is -1 for the low-pass and +1 for the high-pass.
Complex PassScale(const RootList& poles, double side) {
    const Complex sum = poles[0] + poles[1];
    const Complex product = poles[0] * poles[1];
    if (product == 0.0 || sum == 0.0) return kUnboundedScale;
    // Poles at 0.5 and 0.5 have the sum 1 and the product 0.25, so the low-pass gets 0.25 * (1.25
    // - 0.25) / 0.25 = 1 and the high-pass 1.5.
    return detail::Quotient(0.25 * ((1.0 + product) * sum + side * product), sum * product);
}

Complex PeakingScale(const RootList& poles, const RootList& zeros, bool normalise) {
    if (normalise) {
        // Gains of 4 and 1 at the two ends give 1 / sqrt(4) = 0.5, which turns them into 2 and
        // 0.5.
        return 1 / std::sqrt(GetAmplitudeResponseAtPoint(kDc, poles, zeros) *
                             GetAmplitudeResponseAtPoint(kNyquist, poles, zeros));
    }
    const Complex zeroSum = zeros[0] + zeros[1];
    return zeroSum == 0.0 ? kUnboundedScale : detail::Quotient(poles[0] + poles[1], zeroSum);
}

// std::norm() is the squared magnitude, so one square root of the final ratio is enough. An empty
// list gives 1.
double SquaredDistanceProduct(Complex z, const RootList& roots) {
    double product = 1;
    for (const Complex& root : roots) product *= std::norm(z - root);
    return product;
}

double AngleSum(Complex z, const RootList& roots) {
    double sum = 0;
    // The quotient drops the quadrant: a difference of -1 + i gives -pi/4, not 3 pi/4.
    for (const Complex& root : roots) sum += std::atan((z - root).imag() / (z - root).real());
    return sum;
}

}  // namespace

void ComputePolesAndZeros(const double* in, RootList& poles, RootList& zeros) {
    SolveQuadratic(in[3], in[4], in[5], poles);
    SolveQuadratic(in[0], in[1], in[2], zeros);
}

void GeneralCoefficients(Complex* out, const RootList& poles, const RootList& zeros) {
    // `out` needs room for twice this length. One pole and three zeros give 4, so the denominator
    // starts at out[4].
    const std::size_t length = std::max(poles.size(), zeros.size()) + 1;
    detail::ExpandPolynomial(zeros, out, length);
    detail::ExpandPolynomial(poles, out + length, length);
}

void LowpassCoefficients(Complex* out, const RootList& poles, const RootList& zeros, bool normalise) {
    WriteScaled(out, poles, zeros, normalise ? UnitGainScale(kDc, poles, zeros) : PassScale(poles, -1));
}

void HighpassCoefficients(Complex* out, const RootList& poles, const RootList& zeros, bool normalise) {
    WriteScaled(out, poles, zeros, normalise ? UnitGainScale(kNyquist, poles, zeros) : PassScale(poles, +1));
}

void PeakingCoefficients(Complex* out, const RootList& poles, const RootList& zeros, bool normalise) {
    WriteScaled(out, poles, zeros, PeakingScale(poles, zeros, normalise));
}

void LowShelfCoefficients(Complex* out, const RootList& poles, const RootList& zeros, bool normalise) {
    // The reference is the end of the spectrum opposite the shelf.
    WriteScaled(out, poles, zeros, normalise ? UnitGainScale(kNyquist, poles, zeros) : 1.0);
}

void HighShelfCoefficients(Complex* out, const RootList& poles, const RootList& zeros, bool normalise) {
    WriteScaled(out, poles, zeros, normalise ? UnitGainScale(kDc, poles, zeros) : 1.0);
}

double GetAmplitudeResponseAtPoint(const Complex& z, const RootList& poles, const RootList& zeros) {
    return std::sqrt(SquaredDistanceProduct(z, zeros) / SquaredDistanceProduct(z, poles));
}

double GetPhaseResponseAtPoint(const Complex& z, const RootList& poles, const RootList& zeros) {
    return AngleSum(z, zeros) - AngleSum(z, poles);
}

}  // namespace dsp
