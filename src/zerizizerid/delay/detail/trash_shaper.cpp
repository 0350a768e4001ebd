#include <zerizizerid/delay/detail/trash_shaper.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/transcendental.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numbers>

namespace dsp::analogdelay::detail {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kQuarterTurn = std::numbers::pi_v<float> / 2;

/// Below this, atan(x) rounds to x.
constexpr float kLinearBelow = 1e-4f;

void RaiseTo(std::span<float> values, float exponent) {
    vec::Ln(values.size(), values.data(), values.data());
    vec::MulConstant_InPlace(values.size(), values.data(), exponent);
    vec::Exp(values.size(), values.data(), values.data());
}

}  // namespace

TrashShaper::SineCurve::SineCurve(float curveDrive)
    : drive(curveDrive), normaliser(1 / std::sin(kQuarterTurn * curveDrive)) {}

void TrashShaper::SineCurve::Process(std::span<float> samples) const {
    vec::MulConstant_InPlace(samples.size(), samples.data(), kQuarterTurn * drive);
    vec::Sin(samples.size(), samples.data(), samples.data());
    vec::MulConstant_InPlace(samples.size(), samples.data(), normaliser);
}

TrashShaper::TrashShaper(float amount)
    : strongSine_(0.1f + 1.14f * amount),
      gentleSine_(0.01f + 0.61f * amount),
      clipGain_(std::pow(10.0f, 1.8f * amount / 20)),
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
        const float driven = clipGain_ * sample;
        sample = driven / (1 + std::abs(driven));
    }
}

// The curve is -sign(x) atan(|x|^p)^(1/p). Quiet samples lie on its straight part and go round the powers,
// which would underflow.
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
        samples[i] = std::copysign(magnitude < kLinearBelow ? magnitude : levels[i], -samples[i]);
    }
}

}  // namespace dsp::analogdelay::detail
