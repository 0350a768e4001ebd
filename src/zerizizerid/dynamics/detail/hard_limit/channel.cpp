/*
 * Limits one channel in two steps. Take() scales a chunk, finds its levels, with the peaks between
 * samples if so configured, and runs the follower over them; Deliver() then applies the resulting
 * envelope to the delayed samples. The two share the envelope buffer and the sample store, so they
 * must alternate with the same number of frames, at most kMaxFrames.
 */
#include <zerizizerid/dynamics/detail/hard_limit/channel.h>

#include <kivaccelerate/utility.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace dsp::detail {

namespace kernels = kivaccelerate::utility;

IntersampleDetector::IntersampleDetector(int sampleRate, int maxFrames) {
    meter_.Init(maxFrames, sampleRate);
    factor_ = static_cast<int>(meter_.GetResampleFactor());
    // The latency counts oversampled samples and is rounded up to whole frames: 30 at a factor of
    // 4 would give (30 + 3) / 4 = 8, and so a delay of 9.
    const int filterFrames = (static_cast<int>(meter_.GetLatency()) + factor_ - 1) / factor_;
    aligned_.Init(filterFrames + 1);
    oversampled_.resize(static_cast<std::size_t>(factor_) * maxFrames);
}

void IntersampleDetector::Clear() {
    // The filter is symmetric, so silence of twice its delay flushes it.
    const float silence = 0;
    for (int i = 0; i < 2 * DelayFrames(); ++i) ResampleAdmitted(meter_, &silence, 1, oversampled_.data());
    aligned_.Init(aligned_.Frames());
    peakBefore_ = 0;
}

void IntersampleDetector::Process(const float* in, const float* gains, int frames, float* samples,
                                  float* levels) {
    aligned_.ProcessInPlace({samples, static_cast<std::size_t>(frames)});

    ResampleAdmitted(meter_, in, static_cast<unsigned long long>(frames), oversampled_.data());
    const float* group = oversampled_.data();
    for (int i = 0; i < frames; ++i, group += factor_) {
        float peakAfter = 0;
        for (int k = 1; k < factor_; ++k) peakAfter = std::max(peakAfter, std::abs(group[k]));
        // The exchange hands this frame's peak on to the next frame, even across calls.
        const float around = std::max({peakAfter, std::exchange(peakBefore_, peakAfter), std::abs(group[0])});
        levels[i] = std::max(gains[i] * around, std::abs(samples[i]));
    }
}

HardLimitChannel::HardLimitChannel(int sampleRate, int delayFrames, int lookAheadFrames)
    : intersample_(sampleRate, kMaxFrames), follower_(delayFrames, lookAheadFrames), envelope_(kMaxFrames) {
    samples_.SetTailMode(kMaxFrames, delayFrames, true);
    levels_.SetTailMode(kMaxFrames, delayFrames, true);
}

void HardLimitChannel::Configure(const LookAheadEnvelope::Settings& settings, bool oversampled) {
    // The detector is not fed while it is off, so its history is out of date when it comes back
    // on.
    if (oversampled && !oversampled_) intersample_.Clear();
    oversampled_ = oversampled;
    follower_.Configure(settings);
}

void HardLimitChannel::Take(const float* in, const float* gains, int frames) {
    float* samples = samples_.GetPointer() + samples_.GetTotal();
    float* levels = levels_.GetPointer() + levels_.GetTotal();
    kernels::Mul(frames, in, gains, samples);
    if (oversampled_)
        intersample_.Process(in, gains, frames, samples, levels);
    else
        for (int i = 0; i < frames; ++i) levels[i] = std::abs(samples[i]);
    samples_.AddTotal(frames);
    levels_.AddTotal(frames);

    follower_.Process(levels_.GetPointer(), frames, envelope_.data());
    // The follower is done with these levels, but the samples must stay until Deliver() has scaled
    // them.
    levels_.Shift(frames);
}

void HardLimitChannel::Deliver(float ceiling, float* out, int frames) {
    const float* delayed = samples_.GetPointer();
    // The gain is at most 1: under a ceiling of 1, an envelope of 2 gives 0.5 and one of 0.5 gives
    // 1. The ceiling must be above 0, or a silent envelope would make this 0 / 0.
    for (int i = 0; i < frames; ++i) out[i] = ceiling / std::max(ceiling, envelope_[i]) * delayed[i];
    samples_.Shift(frames);
}

}  // namespace dsp::detail
