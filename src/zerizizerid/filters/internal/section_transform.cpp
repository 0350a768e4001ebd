/*
 * Turns one analog low-pass section into a digital section of the requested band type.
 * Coefficients are held in ascending powers of s; they are first moved to the band, then mapped to
 * z by a matrix product, and finally divided by a0. The input polynomials serve as working storage
 * and are overwritten. The work array first holds a spread polynomial and later the matrix, so it
 * needs room for the square of the polynomial length.
 */
#include <zerizizerid/filters/internal/section_transform.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <numeric>

namespace dsp::detail {
namespace {

using std::size_t;
using Polynomial = std::span<double>;

// Squares the base once per bit of the exponent: for 5 it multiplies base by base^4. An exponent
// of 0 gives 1.
double Power(double base, size_t exponent) {
    double result = 1;
    for (; exponent > 0; exponent /= 2, base *= base) {
        if (exponent % 2 == 1) result *= base;
    }
    return result;
}

// `factors` must not exceed `from`, as the difference is unsigned. Binomial(4, 2) becomes 12 / 2 =
// 6.
double FallingFactorial(size_t from, size_t factors) {
    double product = 1;
    for (size_t i = 0; i < factors; ++i) product *= static_cast<double>(from - i);
    return product;
}

double Binomial(size_t n, size_t k) {
    return FallingFactorial(n, k) / FallingFactorial(k, k);
}

bool HasValidEdges(const Band& band) {
    // A NaN edge fails these comparisons and is refused.
    const bool lowIsValid = band.lowEdge > 0 && band.lowEdge <= 0.5;
    return lowIsValid && (!HasTwoEdges(band.type) || (band.highEdge > band.lowEdge && band.highEdge <= 0.5));
}

/// The number of coefficients up to the last that is non-zero in either polynomial.
size_t UsedLength(Polynomial numerator, Polynomial denominator) {
    // Both polynomials share one length, because clearing fractions must multiply both by the same
    // factor to keep their ratio.
    size_t length = numerator.size();
    while (length > 0 && numerator[length - 1] == 0 && denominator[length - 1] == 0) --length;
    return length;
}

double Prewarp(double edge) {
    // The bilinear map bends the frequency axis; this tangent bends the edge in advance so that it
    // lands where asked. An edge of 0.25 gives 1.
    return std::tan(std::numbers::pi * edge);
}

/// s -> s / edge.
void ScaleFrequency(Polynomial polynomial, size_t degree, double edge) {
    for (size_t k = 0; k <= degree; ++k) polynomial[k] /= Power(edge, k);
}

/// s -> (s^2 + lowEdge highEdge) / ((highEdge - lowEdge) s), with the fractions cleared.
void SpreadToBand(Polynomial polynomial, size_t degree, double lowEdge, double highEdge, double* work) {
    const double width = highEdge - lowEdge;
    const double centreSquared = lowEdge * highEdge;
    std::fill_n(work, 2 * degree + 1, 0.0);
    for (size_t k = 0; k <= degree; ++k) {
        // Clearing the fractions leaves each power k with width^(degree - k). For s + 1 the loops
        // produce s^2 + width s + centreSquared.
        const double weight = polynomial[k] * Power(width, degree - k);
        for (size_t j = 0; j <= k; ++j)
            work[degree + k - 2 * j] += weight * Binomial(k, j) * Power(centreSquared, j);
    }
    // Copied back only now, since the loops above still read the old coefficients.
    std::copy_n(work, 2 * degree + 1, polynomial.begin());
}

void MoveToBand(Polynomial polynomial, size_t degree, const Band& band, double* work) {
    // Reversal replaces s by 1 / s, turning 1 into s^2 for a pole pair. It has to come before the
    // scaling, or a high-pass corner would land at 1 / edge.
    if (band.type == BandType::kHighpass || band.type == BandType::kBandstop) {
        std::ranges::reverse(polynomial.first(degree + 1));
    }
    if (HasTwoEdges(band.type)) {
        SpreadToBand(polynomial, degree, Prewarp(band.lowEdge), Prewarp(band.highEdge), work);
    } else {
        ScaleFrequency(polynomial, degree, Prewarp(band.lowEdge));
    }
}

/// Column j receives the coefficients of (1 - 1/z)^j (1 + 1/z)^(length - 1 - j).
void FillBilinearMatrix(double* matrix, size_t length) {
    std::fill_n(matrix, length, 1.0);
    for (size_t i = 1; i < length; ++i) {
        double* row = matrix + i * length;
        const double* above = row - length;
        row[0] = Binomial(length - 1, i);
        // Follows from column j times (1 + 1/z) being column j - 1 times (1 - 1/z). Length 3 gives
        // the rows 1 1 1, then 2 0 -2, then 1 -1 1.
        for (size_t j = 1; j < length; ++j) row[j] = row[j - 1] - above[j] - above[j - 1];
    }
}

/// Writes the unnormalised digital section and returns its a0.
double MapToZ(Polynomial numerator, Polynomial denominator, double* outNumerator, double* outDenominator,
              double* matrix) {
    const size_t length = numerator.size();
    FillBilinearMatrix(matrix, length);
    const auto digital = [&](Polynomial analog, size_t row) {
        return std::inner_product(analog.begin(), analog.end(), matrix + row * length, 0.0);
    };
    for (size_t i = 0; i < length; ++i) outNumerator[i] = digital(numerator, i);
    // Row 0 is a0, which is returned and not stored, so a1 goes to index 0.
    for (size_t i = 1; i < length; ++i) outDenominator[i - 1] = digital(denominator, i);
    return digital(denominator, 0);
}

void NormaliseAndPad(Polynomial polynomial, size_t length, double divisor) {
    for (double& value : polynomial.first(length)) value /= divisor;
    std::ranges::fill(polynomial.subspan(length), 0.0);
}

}  // namespace

// `outNumerator` receives as many doubles as `numerator` holds, and `outDenominator` one fewer.
TransformStatus TransformSection(Polynomial numerator, Polynomial denominator, const Band& band,
                                 double* outNumerator, double* outDenominator, double* work) {
    assert(numerator.size() == denominator.size());
    if (!IsValid(band.type)) return TransformStatus::kBadBandType;
    if (!HasValidEdges(band)) return TransformStatus::kBadEdge;
    const size_t prototypeLength = UsedLength(numerator, denominator);
    if (prototypeLength == 0) return TransformStatus::kNoCoefficients;
    const size_t degree = prototypeLength - 1;
    const size_t maxDegree = numerator.size() - 1;
    // Spreading doubles the degree in place: 5 coefficients hold a pole pair, which grows from
    // degree 2 to 4.
    if (HasTwoEdges(band.type) && 2 * degree > maxDegree) return TransformStatus::kDegreeTooHigh;

    MoveToBand(numerator, degree, band, work);
    MoveToBand(denominator, degree, band, work);
    // Measured again because spreading changes the degree. Too great a length would add a common
    // factor 1 + 1/z to both polynomials, and with it a pole on the unit circle.
    const size_t length = UsedLength(numerator, denominator);
    if (length == 0) return TransformStatus::kNoCoefficients;

    const double a0 =
        MapToZ(numerator.first(length), denominator.first(length), outNumerator, outDenominator, work);
    if (a0 == 0) return TransformStatus::kZeroLeadingDenominator;
    // A single real pole fills only 2 of 3 places, and the padding replaces what the caller had in
    // the third.
    NormaliseAndPad({outNumerator, maxDegree + 1}, length, a0);
    NormaliseAndPad({outDenominator, maxDegree}, length - 1, a0);
    return TransformStatus::kOk;
}

}  // namespace dsp::detail
