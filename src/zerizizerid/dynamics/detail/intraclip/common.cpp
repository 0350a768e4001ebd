#include <zerizizerid/dynamics/detail/intraclip/common.h>

#include <kivaccelerate/utility.h>

#include <algorithm>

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
    kernels::Threshold_LT_InPlace(levels.size(), levels.data(), kSilentAmplitude);
    kernels::Log10(levels.size(), levels.data(), levels.data());
    kernels::MulConstant_InPlace(levels.size(), levels.data(), 20.0f);
    return levels;
}

void Slice::Scale(std::span<const float> gains) const {
    for (float* samples : Processed()) kernels::Mul_InPlace(gains.size(), gains.data(), samples);
}

std::span<float> Slice::DisplayOf(IntraClipParam::Display mode) const {
    if (displayMode_ != mode || channels_.size() < 2) return {};
    return {channels_[1], static_cast<std::size_t>(frames_)};
}

}  // namespace dsp::intraclip
