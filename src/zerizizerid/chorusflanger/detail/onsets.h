#pragma once

/// @file
/// The stages of the chorus and flanger that react to onsets.

#include <zerizizerid/utils/clamp.h>

#include <algorithm>
#include <cmath>

namespace dsp::chorusflangerdsp {

/// The fourth root of the magnitude, on which quiet and loud onsets rise at comparable rates.
inline float CompressedLevel(float sample) {
    return std::sqrt(std::sqrt(std::abs(sample)));
}

/// An envelope, and a slow one that may only rise so fast. An onset opens a gap between the two.
class OnsetDetector {
public:
    explicit OnsetDetector(float level) : envelope_(level), slowEnvelope_(level) {}

    void Follow(float level, float smoothing, float maxRise) {
        envelope_ += (level - envelope_) * smoothing;
        slowEnvelope_ = std::min(slowEnvelope_ + maxRise, envelope_);
    }

    /// Below 1 during an onset.
    float SuppressionGain() const {
        return FourthPower(slowEnvelope_) / (FourthPower(envelope_) + kLeastAmplitude);
    }

    /// Above 1 during an onset.
    float EnhancementGain(float amount) const {
        if (amount == 0) return 1;
        const float lead = envelope_ / (slowEnvelope_ + kLeastLevel) - kOnsetRatio;
        return utility::Clamped(amount * lead + 1, 1, kMaxEnhancement);
    }

private:
    static constexpr float kLeastAmplitude = 1e-12f;
    static constexpr float kLeastLevel = 1e-6f;
    static constexpr float kOnsetRatio = 1.2f;
    static constexpr float kMaxEnhancement = 4;

    static float FourthPower(float x) { return (x * x) * (x * x); }

    float envelope_;
    float slowEnvelope_;
};

}  // namespace dsp::chorusflangerdsp
