#pragma once

#include <zerizizerid/pitch/detail/cepstrum.h>

#include <span>

namespace dsp::pitch {

/// Turns one frame's cepstrum into a period, leaning towards the last period that it accepted.
class PeriodTracker {
public:
    /// The period in frames, or 0 for an unvoiced frame. `samples` runs from the frame's start to the end of
    /// what may be read.
    float Track(std::span<const float> cepstrum, std::span<const float> samples, int sampleRate);

private:
    struct Contender;

    void CheckOctave(Candidates& candidates) const;
    double Continuity(float period, int sampleRate) const;
    static const Contender& Prefer(Contender& first, Contender& second);
    float Follow(float period);

    float reference_ = 0;
    float confidence_ = 0;
};

}  // namespace dsp::pitch
