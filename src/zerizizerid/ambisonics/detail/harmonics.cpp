/*
 * Evaluates the real harmonics of a direction in one pass of recurrences, then picks and scales
 * one for each channel. The constructor settles where each channel of the format lies in ACN
 * order, so the evaluation itself works in ACN alone. The unscaled values live in the basis, so
 * one object can't evaluate two directions at the same time.
 */
#include <zerizizerid/ambisonics/detail/harmonics.h>

#include <boost/math/special_functions/legendre.hpp>

#include <cmath>
#include <utility>

namespace dsp::ambi {

HarmonicBasis::HarmonicBasis(const AmbisonicsSignal& format) : channels_(format.NumChannels()) {
    for (int index = 0; index < format.NumChannels(); ++index) {
        int degree = 0;
        // Orders never fall as the index rises, so order_ ends as the highest one, and that sizes
        // the scratch space.
        indToDegreeOrder(index, format.ordering, order_, degree);
        degreeOrderToInd(channels_[index].acnIndex, ACN, order_, degree);
        channels_[index].factor = normalizationFactor(index, format.normalization, format.ordering);
    }
    unscaled_.resize((order_ + 1) * (order_ + 1));
}

void HarmonicBasis::Evaluate(const SphericalPoint& direction, Gains gains) {
    const double up = std::sin(direction.elevation);
    // Equals cos(elevation) for elevations from -90 to +90 degrees.
    const double radius = std::sqrt(1 - up * up);
    Evaluate({radius * std::cos(direction.azimuth), radius * std::sin(direction.azimuth)}, up, gains);
}

void HarmonicBasis::Evaluate(std::complex<double> horizontal, double up, Gains gains) {
    // The m-th power of x + iy holds both the azimuth terms and the Legendre functions' factor
    // cos^m(elevation).
    std::complex<double> azimuthal = 1;
    double sectoral = 1;
    for (int degree = 0; degree <= order_; ++degree) {
        double legendre = sectoral;
        double previous = 0;
        for (int order = degree; order <= order_; ++order) {
            const int zonal = order * (order + 1);
            // At degree 0 both lines write the same slot, so the real part, which is the one
            // wanted, must come second.
            unscaled_[zonal - degree] = legendre * azimuthal.imag();
            unscaled_[zonal + degree] = legendre * azimuthal.real();
            // The call reads both old values before either changes. With up = 0.5 and degree 0,
            // `legendre` runs through 1, 0.5 and -0.125.
            previous =
                std::exchange(legendre, boost::math::legendre_next(order, degree, up, legendre, previous));
        }
        azimuthal *= horizontal;
        // Makes the recurrence start from 1, 1, 3 and 15 for degrees 0 to 3.
        sectoral *= 2 * degree + 1;
    }
    for (Eigen::Index c = 0; c < gains.size(); ++c)
        gains[c] = channels_[c].factor * unscaled_[channels_[c].acnIndex];
}

Eigen::VectorXd computeSphericalHarmonics(const AmbisonicsSignal& format, const SphericalPoint& direction) {
    return computeSphericalHarmonicsMatrix(format, {direction}).transpose();
}

Eigen::MatrixXd computeSphericalHarmonicsMatrix(const AmbisonicsSignal& format,
                                                const Directions& directions) {
    Eigen::MatrixXd harmonics(directions.size(), format.NumChannels());
    // No basis is built for an empty result, so the format goes unchecked in that case.
    if (harmonics.size() == 0) return harmonics;
    HarmonicBasis basis(format);
    for (Eigen::Index row = 0; row < harmonics.rows(); ++row)
        basis.Evaluate(directions[row], harmonics.row(row));
    return harmonics;
}

}  // namespace dsp::ambi
