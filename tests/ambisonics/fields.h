/*
 * Shared helpers for the ambisonics tests: signals without samples that describe a format, random
 * directions and plane-wave gains.
 */
#pragma once

#include <support/random.h>
#include <zerizizerid/ambisonics/detail/harmonics.h>

namespace dsp::ambi {

inline AmbisonicsSignal FormatOf(int order, ChannelOrdering ordering = ACN,
                                 Normalization normalization = SN3D) {
    // An order of 1 gives 4 channel rows and no sample columns.
    return {ordering, normalization, true, 0, Eigen::MatrixXf((order + 1) * (order + 1), 0)};
}

inline Eigen::Vector3d RandomDirection(dsp::test::Random& random) {
    // Drawn in separate statements, since the evaluation order of constructor arguments is
    // unspecified and would change the sequence.
    const double x = random.Gaussian();
    const double y = random.Gaussian();
    return Eigen::Vector3d(x, y, random.Gaussian()).normalized();
}

inline Eigen::Vector3d VectorOf(const SphericalPoint& point) {
    return {point.x, point.y, point.z};
}

/// The gains of a plane wave.
inline Eigen::VectorXd Encoded(const AmbisonicsSignal& format, const Eigen::Vector3d& direction) {
    return computeSphericalHarmonics(format, {direction.x(), direction.y(), direction.z()});
}

}  // namespace dsp::ambi
