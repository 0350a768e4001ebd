#pragma once

#include <zerizizerid/dynamics/detail/fixed_delay.h>
#include <zerizizerid/dynamics/detail/hard_limit/look_ahead_envelope.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/loudness/true_peak.h>

namespace dsp::detail {

/// Finds the peaks around each sample in the oversampled signal, and delays the samples to match.
class IntersampleDetector {
public:
    IntersampleDetector(int sampleRate, int maxFrames);

    int DelayFrames() const { return static_cast<int>(aligned_.Frames()); }

    /// Forgets all earlier audio, without allocating.
    void Clear();

    /// `samples` hold `in` times `gains`, and are delayed in place. `levels` receive the largest magnitude
    /// from one sample before each to one after.
    void Process(const float* in, const float* gains, int frames, float* samples, float* levels);

private:
    TruePeak meter_;
    int factor_;
    FixedDelay aligned_;
    kivaccelerate::AlignedVector<float> oversampled_;
    float peakBefore_ = 0;
};

/// One channel of a HardLimit: its delayed samples, their levels, and the envelope over them.
///
/// For each chunk call Take(), then Deliver(). Only the constructor allocates.
class HardLimitChannel {
public:
    static constexpr int kMaxFrames = 512;

    HardLimitChannel(int sampleRate, int delayFrames, int lookAheadFrames);

    /// The delay that oversampled detection adds.
    int AlignmentFrames() const { return intersample_.DelayFrames(); }

    void Configure(const LookAheadEnvelope::Settings& settings, bool oversampled);
    void StartEnvelopeAt(float level) { follower_.StartAt(level); }

    void Take(const float* in, const float* gains, int frames);

    /// Of the frames that Deliver() is about to write. The caller may raise it.
    float* Envelope() { return envelope_.data(); }

    void Deliver(float ceiling, float* out, int frames);

private:
    bool oversampled_ = false;
    IntersampleDetector intersample_;
    DataTail1D samples_;
    DataTail1D levels_;
    LookAheadEnvelope follower_;
    kivaccelerate::AlignedVector<float> envelope_;
};

}  // namespace dsp::detail
