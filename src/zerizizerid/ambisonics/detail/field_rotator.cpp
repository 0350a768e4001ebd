/*
 * Follows a target orientation by one smoothed step a block, and applies the resulting matrix to
 * the channels chunk by chunk. StepToward() must run before the first Rotate(), because it creates
 * the stages that Rotate() uses. Later blocks reuse those stages, and the chunks between two steps
 * share one matrix.
 */
#include <zerizizerid/ambisonics/detail/field_rotator.h>

#include <zerizizerid/utils/rounding.h>

#include <cmath>
#include <numbers>

namespace dsp::ambi {
namespace {

/// The smoother is tuned as if it ran on every sample, although it takes one step a block.
constexpr double kSmoothingHz = 60;

// Adding in float keeps the largest unsigned order from wrapping round to 0 channels. Order 3
// gives 16.
int ChannelsOfOrder(unsigned order) {
    const float side = static_cast<float>(order) + 1;
    return SaturatingCast(side * side);
}

}  // namespace

FieldRotator::FieldRotator(unsigned long long sampleRate, unsigned order, ChannelOrdering ordering,
                           Normalization normalization)
    : format_{.ordering = ordering,
              .normalization = normalization,
              .samples = Eigen::MatrixXf(ChannelsOfOrder(order), 0)} {
    Reset(sampleRate);
}

void FieldRotator::Reset(unsigned long long sampleRate) {
    format_.sampleRate = static_cast<std::uint32_t>(sampleRate);
    // At 48000 Hz this is exp(-0.00785), about 0.992.
    smoothingCoefficient_ =
        static_cast<float>(std::exp(-2 * std::numbers::pi * kSmoothingHz / static_cast<float>(sampleRate)));
    currentAngle_.setZero(EulerAngle::Radians);
}

void FieldRotator::JumpTo(const EulerAngle& angle) {
    currentAngle_.setAngle(angle, 0);
}

void FieldRotator::StepToward(const EulerAngle& target) {
    const Eigen::Matrix3d rotation = smoothedRotationMatrix(currentAngle_, smoothingCoefficient_, target);
    if (!stages_) stages_.emplace(format_);
    // Rebuilding the matrix is the costly part, so an unchanged rotation skips it. `applied`
    // starts as all zeros, which no rotation equals, so the first step builds the matrix even for
    // the identity.
    if (rotation == stages_->applied) return;
    stages_->rotation.SetRotation(rotation);
    stages_->applied = rotation;
}

void FieldRotator::Rotate(const float* const* in, std::size_t inFirst, std::size_t count, float* const* out,
                          std::size_t outFirst) {
    const FieldRotation& rotation = stages_->rotation;
    stages_->mixer.LoadAdmitted(in, inFirst, count);
    for (int c = 0; c < format_.NumChannels(); ++c)
        stages_->mixer.Mix(rotation.Matrix(), c, rotation.PeersOf(c), out[c] + outFirst);
}

}  // namespace dsp::ambi
