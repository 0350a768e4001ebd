#pragma once

#include <zerizizerid/ambisonics/detail/channel_mixer.h>
#include <zerizizerid/ambisonics/detail/harmonics.h>
#include <zerizizerid/ambisonics/euler_angle.h>

namespace dsp::ambi {

/// Moves `current` one step toward `target`, and returns the rotation that it then stands for.
Eigen::Matrix3d smoothedRotationMatrix(EulerAngle& current, float smoothingCoefficient,
                                       const EulerAngle& target);

/// Turns rotations of space into matrices that rotate a sound field: a plane wave from the direction d
/// becomes one from the rotated d.
///
/// The matrix projects the turned harmonics onto the plain ones, by a sum over a design strong enough to
/// make that sum an integral. It mixes only channels of the same order. Only the constructor allocates.
class FieldRotation {
public:
    /// Throws std::runtime_error for an order above 10, or a format that the conventions cannot serve.
    explicit FieldRotation(const AmbisonicsSignal& format);

    void SetRotation(const Eigen::Matrix3d& rotation);

    /// A row for each output channel.
    const MixMatrix& Matrix() const { return matrix_; }

    /// The channels of the same order as `channel`: the only columns that count in its row.
    ChannelRange PeersOf(int channel) const { return peers_[channel]; }

private:
    const Directions& design_;
    HarmonicBasis basis_;
    Eigen::MatrixXd plain_;   ///< The harmonics at the design's points, a row for each.
    Eigen::MatrixXd turned_;  ///< The same at the points turned backward.
    Eigen::VectorXd weights_;
    std::vector<ChannelRange> peers_;
    MixMatrix matrix_;
};

/// The matrix of a FieldRotation that is used once.
Eigen::MatrixXd computeRotationMatrix(const AmbisonicsSignal& signal, const Eigen::Matrix3d& rotation);

}  // namespace dsp::ambi
