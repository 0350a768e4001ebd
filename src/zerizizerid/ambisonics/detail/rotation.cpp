/*
 * Builds the matrix that rotates a field by comparing two samplings of its harmonics: one at the
 * points of a design, made once, and one at the same points turned back, made anew for each
 * rotation. The scaled dot products of the two are the matrix entries. Only the blocks of equal
 * order are filled, and the rest keeps the zeros from the constructor.
 */
#include <zerizizerid/ambisonics/detail/rotation.h>

#include <zerizizerid/ambisonics/detail/t_design.h>

#include <Eigen/Geometry>

#include <algorithm>
#include <numbers>

namespace dsp::ambi {
namespace {

constexpr double kSphereArea = 4 * std::numbers::pi;

/// The integral of the square of a channel's harmonic over the sphere.
double SquaredNorm(const AmbisonicsSignal& format, int channel, int order) {
    if (format.normalization == N3D) return 1;
    const double schmidtNorm = kSphereArea / (2 * order + 1);
    if (format.normalization != MAX_N) return schmidtNorm;
    // Dividing by the SN3D factor leaves the bare weight. For channel 0 that is 0.7071, so its
    // norm is half the sphere's area.
    const double weight = normalizationFactor(channel, MAX_N, format.ordering) /
                          normalizationFactor(channel, SN3D, format.ordering);
    return weight * weight * schmidtNorm;
}

}  // namespace

Eigen::Matrix3d smoothedRotationMatrix(EulerAngle& current, float smoothingCoefficient,
                                       const EulerAngle& target) {
    current.setAngle(target, smoothingCoefficient);
    const Eigen::AngleAxisd roll(current.getRoll(EulerAngle::Radians), Eigen::Vector3d::UnitX());
    const Eigen::AngleAxisd pitch(current.getPitch(EulerAngle::Radians), Eigen::Vector3d::UnitY());
    const Eigen::AngleAxisd yaw(current.getYaw(EulerAngle::Radians), Eigen::Vector3d::UnitZ());
    // Applied to a column vector, the product turns by yaw first, then by pitch, then by roll.
    return (roll * pitch * yaw).toRotationMatrix();
}

// The product of two harmonics of order N is a polynomial of degree 2N, which sets the design's
// strength: 6 for order 3.
FieldRotation::FieldRotation(const AmbisonicsSignal& format)
    : design_(getTDesign(2 * format.Order())),
      basis_(format),
      plain_(computeSphericalHarmonicsMatrix(format, design_)),
      turned_(plain_),
      weights_(format.NumChannels()),
      matrix_(MixMatrix::Zero(format.NumChannels(), format.NumChannels())) {
    const double areaPerPoint = kSphereArea / static_cast<double>(design_.size());
    for (int order = 0; order <= format.Order(); ++order) {
        // The last order is cut short when the channel count is not a square.
        const ChannelRange peers{order * order, std::min((order + 1) * (order + 1), format.NumChannels())};
        // Appends a copy for each new channel: a full order 1 adds {1, 4} three times.
        peers_.resize(peers.end, peers);
        for (int c = peers.begin; c < peers.end; ++c)
            weights_[c] = areaPerPoint / SquaredNorm(format, c, order);
    }
}

void FieldRotation::SetRotation(const Eigen::Matrix3d& rotation) {
    for (Eigen::Index k = 0; k < turned_.rows(); ++k) {
        const SphericalPoint& point = design_[k];
        // The turned field has at a point the value that the plain one has at the point turned
        // back, and a rotation's transpose is its inverse. The division gives Evaluate() the unit
        // vector it needs.
        const Eigen::Vector3d turned =
            rotation.transpose() * Eigen::Vector3d(point.x, point.y, point.z) / point.distance;
        basis_.Evaluate({turned.x(), turned.y()}, turned.z(), turned_.row(k));
    }
    // Each output harmonic is expanded in the input channels, so the weight is that of the input.
    // Without a rotation the diagonal comes to 1.
    for (int to = 0; to < matrix_.rows(); ++to)
        for (int from = peers_[to].begin; from < peers_[to].end; ++from)
            matrix_(to, from) = plain_.col(to).dot(turned_.col(from)) * weights_[from];
}

Eigen::MatrixXd computeRotationMatrix(const AmbisonicsSignal& signal, const Eigen::Matrix3d& rotation) {
    FieldRotation fieldRotation(signal);
    fieldRotation.SetRotation(rotation);
    return fieldRotation.Matrix();
}

}  // namespace dsp::ambi
