#pragma once

#include <zerizizerid/dynamics/detail/ballistics.h>
#include <zerizizerid/utils/detail/running_max.h>

#include <cstddef>
#include <span>

namespace dsp::detail {

/// Turns frame peaks into the gains of the maximizer's soft and brickwall modes.
class MaximizerGain {
public:
    /// How much later than its peak a frame must meet its gain.
    static constexpr std::size_t kLookAheadFrames = 199;

    using Factors = dynamics::detail::TimeFactors;

    struct Settings {
        float threshold = 1;
        Factors attack;
        Factors release;
    };

    void SetSampleRate(float sampleRate);
    void Reset();

    /// Both replace the peaks in `curve` by gains.
    void Soft(std::span<float> curve, const Settings& settings);
    void Brickwall(std::span<float> curve, const Settings& settings);

private:
    void FollowPeaks(std::span<float> curve);

    float peakDecay_ = 0;
    float smoothingCoefficient_ = 1;
    float follower_ = 0;
    float gain_ = 1;
    float smoothedGain_ = 1;
    RunningMax<float> negatedTargets_;
};

}  // namespace dsp::detail
