/*
 * Delays one channel of a pair against the other and then scales their side signal, all in place.
 * A single ring serves whichever channel the sign of the delay selects. A change of rate may
 * enlarge the ring, and RestartDelay() then fits the active length and the write index to it.
 */
#include <zerizizerid/stereo/stereo_widener.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/finite_settings.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/detail/side_gain.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <span>

namespace dsp::StereoWidener {
namespace {

constexpr dsp::detail::FormatRange kFormats{};

constexpr float kMaxDelayMs = 15;

unsigned FramesIn(float ms, float sampleRate) {
    return RoundHalfAway<unsigned>(ms * sampleRate / 1000);
}

}  // namespace

StereoWidener::StereoWidener(float sampleRate, int channels)
    : sampleRate_(static_cast<float>(kFormats.RateOr(sampleRate, dsp::detail::kFallbackRate))),
      channelCount_(kFormats.ChannelsOrNone(channels)),
      ring_(1) {
    GrowRing();
}

void StereoWidener::SetSampleRate(float sampleRate) {
    // An unchanged rate returns early, so the delay line is not cleared for nothing.
    if (!kFormats.HasRate(sampleRate) || sampleRate == sampleRate_) return;
    sampleRate_ = sampleRate;
    // Must precede RestartDelay(), which caps the delay at the size of the ring.
    GrowRing();
    RestartDelay();
}

void StereoWidener::SetChannelCount(int channels) {
    if (kFormats.TooManyChannels(channels)) return;
    channels = std::max(channels, 0);
    channelCount_ = channels;
}

void StereoWidener::SetDelay(float ms) {
    if (dsp::detail::TakeFinite(delayMs_, ms)) RestartDelay();
}

void StereoWidener::SetWidth(float width) {
    dsp::detail::TakeFinite(width_, width);
}

void StereoWidener::ProcessInPlace(unsigned frames, float* const* channels) {
    // Comes before the delay, so that no bad sample enters the ring, and before the return, so
    // that it covers every channel count.
    detail::SilenceBadSamples(channels, static_cast<std::size_t>(std::max(channelCount_, 0)), frames);
    if (channelCount_ != 2) return;
    const kivaccelerate::DenormalGuard guard;
    // A positive delay holds back the second channel, a negative one the first, and 0 neither.
    if (delayMs_ > 0) Delay(frames, channels[1]);
    if (delayMs_ < 0) Delay(frames, channels[0]);
    detail::ScaleSide(frames, channels[0], channels[1], 1 + width_);
}

void StereoWidener::GrowRing() {
    // The ring never shrinks and keeps at least one entry. At 48 kHz, 15 ms needs 720.
    ring_.resize(std::max<std::size_t>(ring_.size(), FramesIn(kMaxDelayMs, sampleRate_)));
}

void StereoWidener::RestartDelay() {
    activeLength_ = std::min(FramesIn(std::abs(delayMs_), sampleRate_), static_cast<unsigned>(ring_.size()));
    // Without this, old samples, perhaps from the other channel, would sound again.
    std::fill_n(ring_.begin(), activeLength_, 0.0f);
    // Delay() writes before it wraps, so the index must already lie inside the new length; a
    // length of 0 gives index 0.
    writeIndex_ = std::min(writeIndex_, std::max(activeLength_, 1u) - 1);
}

void StereoWidener::Delay(unsigned frames, float* samples) {
    for (float& sample : std::span{samples, frames}) {
        ring_[writeIndex_] = sample;
        if (++writeIndex_ >= activeLength_) writeIndex_ = 0;
        // After the step, the index points at the oldest entry, which the next frame overwrites.
        sample = ring_[writeIndex_];
    }
}

}  // namespace dsp::StereoWidener
