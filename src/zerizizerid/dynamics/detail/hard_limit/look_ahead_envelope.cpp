/*
 * Follows a stream of levels with an envelope that climbs ahead of peaks and releases after them.
 * For each frame, Process() refreshes the highest level in the window and the steepest rise toward
 * one, then climbs by that rise or, without one, falls through Released(). Envelope and candidates
 * carry over between calls, so consecutive blocks join up.
 */
#include <zerizizerid/dynamics/detail/hard_limit/look_ahead_envelope.h>

#include <kivaccelerate/utility.h>

#include <algorithm>
#include <iterator>
#include <numeric>

namespace dsp::detail {
namespace {

namespace kernels = kivaccelerate::utility;

/// A search finds no rise that is not above this.
constexpr float kLeastRise = -1;

float Released(float envelope, float comingPeak, const LookAheadEnvelope::Settings& settings) {
    const float decayed = envelope * settings.releaseCoefficient;
    if (settings.releaseToCeiling)
        return decayed + std::max(settings.ceiling, comingPeak) * (1 - settings.releaseCoefficient);
    // Holds rather than drop below a coming peak: an envelope of 1 with a coefficient of 0.9 stays
    // at 1 before a peak of 0.95.
    return decayed >= comingPeak ? decayed : envelope;
}

}  // namespace

LookAheadEnvelope::LookAheadEnvelope(int delayFrames, int lookAheadFrames)
    : settings_{.lookAheadFrames = lookAheadFrames}, distances_(delayFrames), rises_(delayFrames) {
    std::iota(distances_.begin(), distances_.end(), 1.0f);
}

void LookAheadEnvelope::Configure(const Settings& settings) {
    // A longer window takes in levels that never were the newest.
    if (settings.lookAheadFrames > settings_.lookAheadFrames)
        state_.rise.framesLeft = state_.peak.framesLeft = 0;
    settings_ = settings;
}

void LookAheadEnvelope::Process(const float* levels, int frames, float* out) {
    const Settings settings = settings_;
    const int length = settings.lookAheadFrames;
    auto [envelope, rise, peak] = state_;
    for (int i = 0; i < frames; ++i, --rise.framesLeft, --peak.framesLeft) {
        // The window reaches past the block, so `levels` must hold `frames` + `length` - 1 values.
        const float newest = levels[i + length - 1];
        if (peak.framesLeft == 0) peak = FindPeak(levels + i);

        // The latest of equal peaks stays longest, which spares a search on every frame of silence.
        if (newest >= peak.value) peak = {newest, length};

        const float newestRise = (newest - envelope) / static_cast<float>(length);
        if (rise.framesLeft == 0)
            rise = FindSteepestRise(levels + i, envelope, peak.value);
        else if (newestRise > rise.value)
            rise = {newestRise, length};

        // Climbing leaves the slope to the chosen level unchanged, so the stored rise stays valid:
        // 0 to 1 in 4 frames is 0.25, and so is the remaining 0.75 in 3.
        out[i] = envelope = rise.value > 0 ? envelope + rise.value : Released(envelope, peak.value, settings);
    }
    state_ = {envelope, rise, peak};
}

LookAheadEnvelope::Candidate LookAheadEnvelope::FindPeak(const float* window) const {
    const int position = static_cast<int>(kernels::MaxIndex(settings_.lookAheadFrames, window));
    return {window[position], position + 1};
}

/// Of equal rises the nearest wins.
LookAheadEnvelope::Candidate LookAheadEnvelope::FindSteepestRise(const float* window, float envelope,
                                                                 float peak) {
    // A steady level would otherwise be searched on every frame.
    if (window[0] == envelope && peak <= envelope) return {0, 1};

    const int length = settings_.lookAheadFrames;
    // `envelope` belongs to the previous frame, so `window[0]` is 1 step away. From 1, the levels
    // 1.5, 3 and 2 give rises of 0.5, 1 and 0.33; the second wins and lasts 2 frames.
    kernels::AddConstant(length, window, rises_.data(), -envelope);
    kernels::Div(length, rises_.data(), distances_.data(), rises_.data());
    const int position = static_cast<int>(kernels::MaxIndex(length, rises_.data()));
    if (rises_[position] > kLeastRise) return {rises_[position], position + 1};
    return {kLeastRise, static_cast<int>(distances_.size())};
}

}  // namespace dsp::detail
