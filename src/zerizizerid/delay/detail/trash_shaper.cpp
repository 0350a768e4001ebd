#include <zerizizerid/delay/detail/trash_shaper.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/transcendental.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <limits>
#include <numbers>

namespace dsp::analogdelay::detail {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

/// Below this, atan(x) rounds to x.
constexpr float kLinearBelow = 1e-4f;

/// A gain held to the largest float still leaves a silent sample silent.
constexpr float kLargestGain = std::numeric_limits<float>::max();

/// A sine curve's phase per unit of input is held to this, so that a sample far beyond full scale, fed back
/// and driven, still has a finite phase.
constexpr float kLargestPhaseScale = kLargestGain / 0x1p24f;

/// A drive of 0 has no sine to stretch, and is run as this: a straight line to within a float.
constexpr float kSmallestDrive = 0x1p-40f;

float RunnableDrive(float drive) {
    const float held =
        std::clamp(drive, -kLargestPhaseScale / kQuarterTurn, kLargestPhaseScale / kQuarterTurn);
    return std::isfinite(1 / std::sin(kQuarterTurn * held)) ? held : kSmallestDrive;
}

void RaiseTo(std::span<float> values, float exponent) {
    vec::Ln(values.size(), values.data(), values.data());
    vec::MulConstant_InPlace(values.size(), values.data(), exponent);
    vec::Exp(values.size(), values.data(), values.data());
}

}  // namespace

TrashShaper::SineCurve::SineCurve(float curveDrive)
    : drive(RunnableDrive(curveDrive)), normaliser(1 / std::sin(kQuarterTurn * drive)) {}

void TrashShaper::SineCurve::Process(std::span<float> samples) const {
    vec::MulConstant_InPlace(samples.size(), samples.data(), kQuarterTurn * drive);
    vec::Sin(samples.size(), samples.data(), samples.data());
    vec::MulConstant_InPlace(samples.size(), samples.data(), normaliser);
}

TrashShaper::TrashShaper(float amount)
    : strongSine_(0.1f + 1.14f * amount),
      gentleSine_(0.01f + 0.61f * amount),
      // The gentle sine reaches its normaliser, which the clip's gain must not take beyond a float.
      clipGain_(std::min(std::pow(10.0f, 1.8f * amount / 20),
                         kLargestGain / std::max(1.0f, std::abs(gentleSine_.normaliser)))),
      exponent_(1 + 6.5f * amount) {}

void TrashShaper::Process(unsigned mode, std::span<float> samples) const {
    assert(mode <= 2 && samples.size() <= kChunkFrames);
    if (mode == 0) {
        strongSine_.Process(samples);
    } else if (mode == 1) {
        gentleSine_.Process(samples);
        if (clipGain_ != 1) Clip(samples);
    } else {
        SaturateAndInvert(samples);
    }
}

void TrashShaper::Clip(std::span<float> samples) const {
    for (float& sample : samples) {
        // A gain near the largest float can round a full-scale sample up to an infinity, whose limit is 1.
        const float driven = clipGain_ * sample;
        sample = std::isinf(driven) ? std::copysign(1.0f, driven) : driven / (1 + std::abs(driven));
    }
}

// The curve is -sign(x) atan(|x|^p)^(1/p). Quiet samples lie on its straight part and go round the powers,
// which would underflow. With p below 0 a loud sample's power can underflow too, where the curve is
// straight again.
void TrashShaper::SaturateAndInvert(std::span<float> samples) const {
    const std::size_t count = samples.size();
    std::array<float, kChunkFrames> levels{};
    std::array<float, kChunkFrames> ones;
    std::fill_n(ones.begin(), count, 1.0f);
    for (std::size_t i = 0; i < count; ++i) levels[i] = std::max(std::abs(samples[i]), kLinearBelow);

    RaiseTo({levels.data(), count}, exponent_);
    vec::Atan2(count, levels.data(), ones.data(), levels.data());
    RaiseTo({levels.data(), count}, 1 / exponent_);
    for (std::size_t i = 0; i < count; ++i) {
        const float magnitude = std::abs(samples[i]);
        const bool straight = magnitude < kLinearBelow || std::isinf(levels[i]);
        samples[i] = std::copysign(straight ? magnitude : levels[i], -samples[i]);
    }
}

}  // namespace dsp::analogdelay::detail
