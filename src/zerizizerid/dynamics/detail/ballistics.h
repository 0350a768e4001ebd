#pragma once

/// @file
/// The curves and time behaviour that the dynamics band, the compressor and the maximizer share.

#include <algorithm>
#include <cmath>
#include <span>

namespace dsp::dynamics::detail {

/// No level counts as lower than this, -100 dB.
inline constexpr float kLevelFloor = 0.00001f;

/// A one-pole step whose time constant is half of the time given. A time of 0 or less is instant.
struct TimeFactors {
    TimeFactors() = default;
    TimeFactors(float ms, float sampleRate)
        : factor(ms <= 0 ? 0 : std::exp(-1000 / ms / (0.5f * sampleRate))), step(1 - factor) {}

    float Toward(float target, float value) const { return value + (target - value) * step; }
    float TowardUnity(float value) const { return value * factor + step; }

    float factor = 0;
    float step = 1;
};

/// The attack and release of one section, and the smoothing that follows from the faster of them.
struct Ballistics {
    Ballistics() = default;
    Ballistics(float attackMs, float releaseMs, float sampleRate)
        : attack(attackMs, sampleRate),
          release(releaseMs, sampleRate),
          smoothing(std::min(attackMs, releaseMs) * 0.5f, sampleRate) {}

    /// The release heads for 1, not for the target; where it overshoots, the attack pulls it back.
    float Compress(float target, float gain) const {
        return gain > target ? attack.Toward(target, gain) : release.TowardUnity(gain);
    }

    TimeFactors attack;
    TimeFactors release;
    TimeFactors smoothing;
};

/// The factor for each sample by which a held peak falls to 3 % in 50 ms.
inline float PeakDecayFactor(float sampleRate) {
    return std::pow(0.03f, 1 / (0.05f * sampleRate));
}

/// A hard knee: on one side of the threshold the gain is (level / threshold)^exponent, on the other 1.
struct Knee {
    enum Side { kAbove, kBelow };

    /// `gains` may be where `levels` are.
    void GainsFor(std::span<const float> levels, Side side, float* gains) const;

    float threshold = 1;
    float exponent = 0;
};

}  // namespace dsp::dynamics::detail
