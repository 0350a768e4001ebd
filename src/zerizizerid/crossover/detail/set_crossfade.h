#pragma once

#include <kivaccelerate/aligned_vector.h>

namespace dsp::crossover::detail {

/// Says which of two filter sets is in use, and hands the output over from one to the other: the old set is
/// heard alone for a delay, and then fades into the new one along a raised cosine.
class SetCrossfade {
public:
    /// Gives the fade the duration of 64 samples at 44100 Hz. Call Begin() or Cancel() before the next block.
    void SetSampleRate(float sampleRate);

    /// Makes the other set the current one. During a fade it keeps both roles and starts the fade again.
    void Begin();

    void SetDelay(unsigned frames) { delay_ = frames; }
    void Cancel() { delay_ = remaining_ = 0; }

    bool IsRunning() const { return remaining_ > 0; }
    unsigned CurrentSet() const { return currentSet_; }
    unsigned OldSet() const { return 1 - currentSet_; }

    /// For how much of the next `frames` the old set is still heard.
    unsigned OldFramesIn(unsigned frames) const { return HeldIn(frames) + FadedIn(frames); }

    /// Mixes the old set's output into the next `frames` of the current set's.
    void Blend(unsigned frames, const float* old, float* current) const;

    void Advance(unsigned frames);

private:
    unsigned HeldIn(unsigned frames) const;
    unsigned FadedIn(unsigned frames) const;

    kivaccelerate::AlignedVector<float> fadeOut_;
    unsigned currentSet_ = 0;
    unsigned remaining_ = 0;
    unsigned delay_ = 0;
};

}  // namespace dsp::crossover::detail
