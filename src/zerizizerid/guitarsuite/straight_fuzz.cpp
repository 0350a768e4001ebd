/*
 * Clips all channels by one shared decision per frame. ProcessInPlace() cuts the block into
 * chunks, and ProcessChunk() first gathers the highest driven peak of each frame across the
 * channels, then rewrites every channel that is not skipped against it. SetTrash() lowers the clip
 * level and raises the make-up gain together. Nothing is carried from one chunk to the next, so
 * the chunk size does not shape the sound.
 */
#include <zerizizerid/guitarsuite/straight_fuzz.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/guitarsuite/detail/kernels/linked_peak.h>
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
    // At the default of 0.4 the level is -20.48 dB, about 0.095, and the make-up gain 14 dB, about
    // 5.01, so a clipped sample reaches about 0.47 before the other wet gains.
    clipLevel_ = DbToGain(kLowestClipDb * trash);
    makeUpGain_ = DbToGain(std::min(kMaxMakeUpDb * trash, dsp::detail::kHighestGainDb));
}

void StraightFuzz::ProcessInPlace(unsigned frames, float* const* channels,
                                  const kivcore::utility::ChannelFlags& silent) {
    const kivaccelerate::DenormalGuard guard;
    // No chunk may exceed the peak buffer in ProcessChunk(): 600 frames run as 256, 256 and 88.
    // Stepping by the clamped size ends exactly on the frame count, so the counter cannot wrap.
    for (unsigned first = 0; first < frames; first += std::min(kChunkFrames, frames - first))
        ProcessChunk(first, std::min(kChunkFrames, frames - first), channels, silent);
}

void StraightFuzz::ProcessChunk(unsigned first, unsigned frames, float* const* channels,
                                kivcore::utility::ChannelFlags silent) const {
    Gains gains = GetGains();
    // This changes a local copy, so the make-up gain does not pile up from chunk to chunk.
    gains.wet *= makeUpGain_;
    // The peaks carry the input and drive gains, which lets them be compared directly with the
    // clip level.
    const float peakGain = gains.input * gains.drive;
    const float clipLevel = clipLevel_;

    // The peak reads every sample first, so it tests them for bad ones on the way: a pass of its own over the
    // block took a fourteenth of the fuzz's time. A chunk that holds one is silenced there and read again.
    std::array<float, kChunkFrames> linkedPeak;
    const auto findPeaks = [&] {
        linkedPeak.fill(0);
        bool ordinary = true;
        // The result is gathered with &= rather than &&, which would stop at the first bad channel
        // and leave the peaks of the later ones out.
        for (std::size_t channel = 0; channel < ChannelCount(); ++channel)
            if (!dsp::detail::Skips(silent, channel))
                ordinary &=
                    detail::RaisePeaks(frames, channels[channel] + first, peakGain, linkedPeak.data());
        return ordinary;
    };
    if (!findPeaks()) {
        for (std::size_t channel = 0; channel < ChannelCount(); ++channel)
            if (!dsp::detail::Skips(silent, channel))
                dsp::detail::SilenceBadSamples({channels[channel] + first, frames});
        // This starts again from zero, so nothing that a bad sample did to the peaks survives.
        findPeaks();
    }

    // The peaks must be complete before this loop starts, because it overwrites the samples they
    // are taken from.
    for (std::size_t channel = 0; channel < ChannelCount(); ++channel) {
        if (dsp::detail::Skips(silent, channel)) continue;
        float* samples = channels[channel] + first;
        for (unsigned i = 0; i < frames; ++i) {
            const float driven = gains.Driven(samples[i]);
            const float clipped = driven > 0 ? clipLevel : -clipLevel;
            // With a clip level of 0.1 and driven samples of 0.3 and -0.05, the peak of 0.3 sends
            // the channels to 0.1 and -0.1. A peak of exactly 0.1 leaves both as driven.
            samples[i] = gains.Mixed(samples[i], linkedPeak[i] <= clipLevel ? driven : clipped);
        }
    }
}

}  // namespace dsp::guitarsuite::straightfuzz
