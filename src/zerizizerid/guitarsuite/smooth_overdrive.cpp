/*
 * Distorts each channel on its own, in place. SetTrash() turns the setting into a linear gain
 * ahead of ProcessInPlace(), which silences bad samples, drives the rest, bends them by a rational
 * curve and mixes the result with the input sample. The gains are read once per call, and no
 * sample depends on an earlier one.
 */
#include <zerizizerid/guitarsuite/smooth_overdrive.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/rational_clip.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace dsp::guitarsuite::smoothoverdrive {
namespace {

constexpr float kWetTrim = 0.50118726f;
constexpr float kMaxTrashDb = 30;

}  // namespace

SmoothOverdrive::SmoothOverdrive(const kivmediatypes::AudioChannelLayout& layout)
    : Distortion(layout, kWetTrim) {
    SetTrash(kDefaultTrash);
}

void SmoothOverdrive::SetTrash(float trash) {
    // A NaN or an infinity leaves the last gain in force. The default of 0.4 gives 30 * 0.4 = 12
    // dB, a gain of about 3.98.
    if (std::isfinite(trash))
        trashGain_ = DbToGain(std::min(kMaxTrashDb * trash, dsp::detail::kHighestGainDb));
}

void SmoothOverdrive::ProcessInPlace(unsigned frames, float* const* channels,
                                     const kivcore::utility::ChannelFlags& silent) {
    const kivaccelerate::DenormalGuard guard;
    dsp::detail::SilenceBadSamples(channels, ChannelCount(), frames, silent);
    const Gains gains = GetGains();
    const float trashGain = trashGain_;
    for (std::size_t channel = 0; channel < ChannelCount(); ++channel) {
        if (silent.Test(channel)) continue;
        const std::span samples{channels[channel], frames};
        // Even at a gain of 1 the curve bends the signal, 0.5 becoming 0.5 / 1.5 = 0.33, so a
        // setting of 0 needs a path without it.
        if (trashGain == 1)
            for (float& x : samples) x = gains.Mixed(x, gains.Driven(x));
        else
            for (float& x : samples)
                x = gains.Mixed(x, dsp::detail::RationalClip(trashGain * gains.Driven(x)));
    }
}

}  // namespace dsp::guitarsuite::smoothoverdrive
