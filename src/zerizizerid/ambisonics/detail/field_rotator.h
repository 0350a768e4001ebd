#pragma once

#include <zerizizerid/ambisonics/detail/rotation.h>

#include <optional>

namespace dsp::ambi {

/// Holds an orientation that follows the host's from block to block, and turns a sound field by it.
class FieldRotator {
public:
    /// Checks nothing and allocates nothing.
    FieldRotator(unsigned long long sampleRate, unsigned order, ChannelOrdering ordering,
                 Normalization normalization);

    /// A copy of the held angle would count as set.
    FieldRotator(const FieldRotator&) = delete;
    FieldRotator& operator=(const FieldRotator&) = delete;

    const AmbisonicsSignal& Format() const { return format_; }

    /// Forgets the orientation.
    void Reset(unsigned long long sampleRate);

    void JumpTo(const EulerAngle& angle);

    /// Takes the step of one block. The first call allocates, and throws for a format that cannot be rotated.
    void StepToward(const EulerAngle& target);

    /// Rotates one chunk of the host's input, after StepToward(), taking a bad sample as 0. `out` may be
    /// `in`.
    void Rotate(const float* const* in, std::size_t inFirst, std::size_t count, float* const* out,
                std::size_t outFirst);

private:
    struct Stages {
        explicit Stages(const AmbisonicsSignal& format) : rotation(format), mixer(format.NumChannels()) {}

        FieldRotation rotation;
        ChannelMixer mixer;
        Eigen::Matrix3d applied = Eigen::Matrix3d::Zero();
    };

    AmbisonicsSignal format_;
    float smoothingCoefficient_ = 0;
    EulerAngle currentAngle_;
    std::optional<Stages> stages_;
};

}  // namespace dsp::ambi
