#pragma once

/// @file
/// The real spherical harmonics, without the Condon-Shortley phase: the gain with which a plane wave from a
/// direction enters each channel. A format that the conventions cannot serve throws std::runtime_error.

#include <zerizizerid/ambisonics/detail/signal.h>

#include <complex>
#include <vector>

namespace dsp::ambi {

/// The harmonics of one format, prepared for many directions. Only the constructor allocates.
class HarmonicBasis {
public:
    /// A vector, or a row of a matrix, with an element for each channel.
    using Gains = Eigen::Ref<Eigen::RowVectorXd, 0, Eigen::InnerStride<>>;

    explicit HarmonicBasis(const AmbisonicsSignal& format);

    /// Reads only the direction's angles.
    void Evaluate(const SphericalPoint& direction, Gains gains);

    /// `horizontal` is x + iy of a unit vector, and `up` its z.
    void Evaluate(std::complex<double> horizontal, double up, Gains gains);

private:
    struct Channel {
        int acnIndex;
        double factor;
    };

    std::vector<Channel> channels_;
    int order_ = -1;
    std::vector<double> unscaled_;  ///< In ACN order.
};

Eigen::VectorXd computeSphericalHarmonics(const AmbisonicsSignal& format, const SphericalPoint& direction);

/// A row for each direction.
Eigen::MatrixXd computeSphericalHarmonicsMatrix(const AmbisonicsSignal& format, const Directions& directions);

}  // namespace dsp::ambi
