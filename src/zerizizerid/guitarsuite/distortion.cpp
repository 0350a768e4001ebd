/*
 * Turns the decibel, overdrive and percent settings into the linear gains that the derived effects
 * read for each block. Each setter writes its own fields of one shared struct, so the order of
 * calls does not matter.
 */
#include <zerizizerid/guitarsuite/distortion.h>

#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <algorithm>
#include <cmath>

namespace dsp::guitarsuite {
namespace {

constexpr auto kFormats = dsp::detail::kMaskedFormats;

constexpr float kMaxOverdrive = 10;
constexpr float kMaxDriveDb = 40;

}  // namespace

// The wet gain starts at the trim because the default mix is 100 %.
Distortion::Distortion(const kivmediatypes::AudioChannelLayout& layout, float wetTrim)
    : layout_(kFormats.LayoutOrNone(layout)), wetTrim_(wetTrim), gains_{.wet = wetTrim} {}

void Distortion::SetAudioChannelLayout(const kivmediatypes::AudioChannelLayout& layout) {
    if (!kFormats.TooManyChannels(layout.size())) layout_ = layout;
}

void Distortion::SetInputGain(float db) {
    if (std::isfinite(db)) gains_.input = DbToGain(std::min(db, dsp::detail::kHighestGainDb));
}

// An overdrive of 5 gives 20 dB. A huge one can overflow to infinity in the product, and std::min
// brings that back to the ceiling.
void Distortion::SetOverdrive(float overdrive) {
    if (std::isfinite(overdrive))
        gains_.drive =
            DbToGain(std::min(kMaxDriveDb * (overdrive / kMaxOverdrive), dsp::detail::kHighestGainDb));
}

void Distortion::SetMixPercent(float percent) {
    if (!std::isfinite(percent)) return;
    // 25 % gives a dry gain of 0.75 and a wet gain of a quarter of the trim.
    const float wetShare = percent * 0.01f;
    gains_.dry = 1 - wetShare;
    gains_.wet = wetShare * wetTrim_;
}

void Distortion::SetOutputGain(float db) {
    if (std::isfinite(db)) gains_.output = DbToGain(std::min(db, dsp::detail::kHighestGainDb));
}

}  // namespace dsp::guitarsuite
