/*
 * Times the handover between two filter sets with two counters: delay_ for the frames in which the
 * old set is heard alone, and remaining_ for the frames of fade still to come. For a block, Blend
 * runs once for each buffer and changes neither counter; Advance then moves both.
 */
#include <zerizizerid/crossover/detail/set_crossfade.h>

#include <kivaccelerate/copy.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::crossover::detail {
namespace {

constexpr float kReferenceFrames = 64;
constexpr float kReferenceRate = 44100;

}  // namespace

void SetCrossfade::SetSampleRate(float sampleRate) {
    // With no fade at all, each band of one installation would switch the sets again.
    fadeOut_.resize(std::max(RoundHalfAway<unsigned>(kReferenceFrames * sampleRate / kReferenceRate), 1u));
    const auto length = static_cast<float>(fadeOut_.size());
    for (std::size_t i = 0; i < fadeOut_.size(); ++i) {
        // The half-frame offset makes the curve symmetrical and keeps it off exactly 0 and 1. At
        // 48000 Hz the fade has 70 frames.
        const float angle = (static_cast<float>(i) + 0.5f) * std::numbers::pi_v<float> / length;
        const float fadeIn = 0.5f * (1 - std::cos(angle));
        fadeOut_[i] = 1 - fadeIn;
    }
}

void SetCrossfade::Begin() {
    if (!IsRunning()) currentSet_ = OldSet();
    remaining_ = static_cast<unsigned>(fadeOut_.size());
}

void SetCrossfade::Blend(unsigned frames, const float* old, float* current) const {
    const unsigned held = HeldIn(frames);
    const unsigned end = OldFramesIn(frames);
    // With 36 of 64 frames remaining, the fade resumes at entry 28.
    const float* oldShare = fadeOut_.data() + (fadeOut_.size() - remaining_);
    kivaccelerate::utility::Copy(held, old, current);
    for (unsigned i = held; i < end; ++i) current[i] += (old[i] - current[i]) * oldShare[i - held];
}

void SetCrossfade::Advance(unsigned frames) {
    // FadedIn depends on delay_, so remaining_ must be reduced first. With a delay of 100 and 64
    // frames to fade, a block of 128 uses up 28 of them; with delay_ already at 0 it would use up
    // all 64.
    remaining_ -= FadedIn(frames);
    delay_ -= HeldIn(frames);
}

unsigned SetCrossfade::HeldIn(unsigned frames) const {
    return std::min(delay_, frames);
}

unsigned SetCrossfade::FadedIn(unsigned frames) const {
    return std::min(remaining_, frames - HeldIn(frames));
}

}  // namespace dsp::crossover::detail
