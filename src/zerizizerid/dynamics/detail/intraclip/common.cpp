/*
 * Measures a slice's level per frame, applies gains to it in place, and keeps its samples and
 * display curves finite. Unless the display mode is audio, only the first channel is measured and
 * scaled, which leaves the second free for a curve. Scale() carries a bound on the sample
 * magnitude from stage to stage, so that clipping runs only when a product could overflow.
 */
#include <zerizizerid/dynamics/detail/intraclip/common.h>

#include <kivaccelerate/utility.h>

#include <algorithm>
#include <cmath>

namespace dsp::intraclip {

namespace kernels = kivaccelerate::utility;

std::span<float> Slice::Levels(Curve& buffer) const {
    const auto levels = std::span{buffer}.first(frames_);
    std::ranges::fill(levels, 0.0f);
    for (const float* samples : Processed())
        for (std::size_t i = 0; i < levels.size(); ++i) levels[i] = std::max(levels[i], std::abs(samples[i]));
    return levels;
}

std::span<float> Slice::LevelsDb(Curve& buffer) const {
    const std::span levels = Levels(buffer);
    // Keeps zeros away from the logarithm: digital silence reads 20 * log10(1e-7) = -140 dB.
    kernels::Threshold_LT_InPlace(levels.size(), levels.data(), kSilentAmplitude);
    kernels::Log10(levels.size(), levels.data(), levels.data());
    kernels::MulConstant_InPlace(levels.size(), levels.data(), 20.0f);
    return levels;
}

void Slice::Scale(std::span<const float> gains) {
    if (gains.empty()) return;
    // No exact product lies further from 0, and none rounds past the largest float unless this does. A
    // rounded one may lie up to 2^-24 beyond it, which the reach carried on makes room for.
    const double productReach = reach_ * kernels::Max(gains.size(), gains.data());
    constexpr double kRoundingRoom = 1 + 0x1p-23;
    for (float* samples : Processed()) {
        kernels::Mul_InPlace(gains.size(), gains.data(), samples);
        if (productReach > kLargestFloat)
            kernels::Trim(gains.size(), samples, samples, -kLargestFloat, kLargestFloat);
    }
    reach_ = std::min(productReach * kRoundingRoom, double{kLargestFloat});
}

std::span<float> Slice::DisplayOf(IntraClipParam::Display mode) const {
    if (displayMode_ != mode || channels_.size() < 2) return {};
    return {channels_[1], static_cast<std::size_t>(frames_)};
}

void HoldShown(std::span<float> display) {
    // NaN is tested first because std::clamp would pass it through.
    for (float& value : display)
        value = std::isnan(value) ? 0 : std::clamp(value, -kLargestFloat, kLargestFloat);
}

}  // namespace dsp::intraclip
