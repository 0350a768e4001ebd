#include <zerizizerid/guitarsuite/straight_fuzz.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace dsp::guitarsuite::straightfuzz {
namespace {

constexpr float kWetTrim = 0.70794576f;
constexpr float kLowestClipDb = -51.2f;
constexpr float kMaxMakeUpDb = 35;
constexpr unsigned kChunkFrames = 256;

}  // namespace

StraightFuzz::StraightFuzz(const kivmediatypes::AudioChannelLayout& layout) : Distortion(layout, kWetTrim) {
    SetTrash(kDefaultTrash);
}

void StraightFuzz::SetTrash(float trash) {
    if (!std::isfinite(trash)) return;
    clipLevel_ = DbToGain(kLowestClipDb * trash);
    makeUpGain_ = DbToGain(std::min(kMaxMakeUpDb * trash, dsp::detail::kHighestGainDb));
}

void StraightFuzz::ProcessInPlace(unsigned frames, float* const* channels,
                                  const kivcore::utility::ChannelFlags& silent) {
    const kivaccelerate::DenormalGuard guard;
    dsp::detail::SilenceBadSamples(channels, ChannelCount(), frames, silent);
    for (unsigned first = 0; first < frames; first += std::min(kChunkFrames, frames - first))
        ProcessChunk(first, std::min(kChunkFrames, frames - first), channels, silent);
}

void StraightFuzz::ProcessChunk(unsigned first, unsigned frames, float* const* channels,
                                kivcore::utility::ChannelFlags silent) const {
    Gains gains = GetGains();
    gains.wet *= makeUpGain_;
    const float peakGain = gains.input * gains.drive;
    const float clipLevel = clipLevel_;

    std::array<float, kChunkFrames> linkedPeak{};
    for (std::size_t channel = 0; channel < ChannelCount(); ++channel) {
        if (silent.Test(channel)) continue;
        const float* samples = channels[channel] + first;
        for (unsigned i = 0; i < frames; ++i)
            linkedPeak[i] = std::max(linkedPeak[i], peakGain * std::abs(samples[i]));
    }

    for (std::size_t channel = 0; channel < ChannelCount(); ++channel) {
        if (silent.Test(channel)) continue;
        float* samples = channels[channel] + first;
        for (unsigned i = 0; i < frames; ++i) {
            const float driven = gains.Driven(samples[i]);
            const float clipped = driven > 0 ? clipLevel : -clipLevel;
            samples[i] = gains.Mixed(samples[i], linkedPeak[i] <= clipLevel ? driven : clipped);
        }
    }
}

}  // namespace dsp::guitarsuite::straightfuzz
