/*
 * Follows the frame peaks with a decaying envelope, derives a target gain for each frame and moves
 * the running gain towards it. Both modes share the envelope and the running gain, so a change of
 * mode carries on from the current gain. Reset() has to run before Brickwall(), as it gives the
 * window of targets its length.
 */
#include <zerizizerid/dynamics/detail/maximizer_gain.h>

#include <zerizizerid/framework/audio_processor.h>

#include <algorithm>
#include <cmath>

namespace dsp::detail {
namespace {

using dynamics::detail::Knee;

constexpr float kSmoothingSeconds = 0.001f;
constexpr float kSmallestSmoothedStep = 1e-9f;
constexpr float kSoftSlope = 0.05f;  // A ratio of 20:1.

}  // namespace

void MaximizerGain::SetSampleRate(float sampleRate) {
    peakDecay_ = dynamics::detail::PeakDecayFactor(sampleRate);
    smoothingCoefficient_ = AudioProcessor::TimeToIirA(kSmoothingSeconds, sampleRate);
}

void MaximizerGain::Reset() {
    follower_ = 0;
    gain_ = 1;
    smoothedGain_ = 1;
    negatedTargets_.Init(kLookAheadFrames + 1, -1);
}

void MaximizerGain::FollowPeaks(std::span<float> curve) {
    const float decay = peakDecay_;
    float follower = follower_;
    for (float& value : curve) value = follower = std::max(value, follower * decay);
    follower_ = follower;
}

void MaximizerGain::Soft(std::span<float> curve, const Settings& settings) {
    FollowPeaks(curve);
    // At 20:1 a peak 10 dB over the threshold ends 0.5 dB over, a cut of 9.5 dB, hence the slope
    // of 0.05 - 1 = -0.95.
    Knee{settings.threshold, kSoftSlope - 1}.GainsFor(curve, Knee::kAbove, curve.data());

    const Factors attack = settings.attack;
    const Factors release = settings.release;
    float gain = gain_;
    float smoothed = smoothedGain_;
    for (float& value : curve) {
        // Release heads for unity rather than the target, so it can overstep the target and be
        // pulled back by the attack on the next frame.
        gain = gain > value ? gain * attack.factor + value * attack.step : release.TowardUnity(gain);
        const float gap = gain - smoothed;
        // Once the gap is tiny the smoother lands on the gain instead of creeping towards it.
        value = smoothed =
            std::abs(gap) > kSmallestSmoothedStep ? smoothed + gap * smoothingCoefficient_ : gain;
    }
    gain_ = gain;
    smoothedGain_ = smoothed;
}

void MaximizerGain::Brickwall(std::span<float> curve, const Settings& settings) {
    FollowPeaks(curve);
    const float threshold = settings.threshold;
    for (float& value : curve) value = threshold / std::max(value, threshold);

    const Factors release = settings.release;
    float gain = gain_;
    for (float& value : curve) {
        // The largest negated target is the smallest target of this frame and the 199 before it. A
        // low gain is thus held until its delayed peak has passed.
        const float ceiling = -negatedTargets_.Push(-value);
        value = gain = gain > ceiling ? ceiling : std::min(ceiling, release.TowardUnity(gain));
    }
    gain_ = gain;
}

}  // namespace dsp::detail
