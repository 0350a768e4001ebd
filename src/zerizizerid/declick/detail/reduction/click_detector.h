#pragma once

#include <kivaccelerate/aligned_vector.h>

#include <array>

namespace dsp::clickreduction {

/// Watches the spectra of one channel for a broadband jump in power, and holds it down while it lasts.
class ClickDetector {
public:
    ClickDetector(float sampleRate, unsigned fftSize);

    /// `spectrum` holds (real, imaginary) pairs. `floors` has a tiny power for each bin, which keeps the
    /// smoothed spectrum above 0.
    void Process(float* spectrum, const float* floors);

    void Reset();

private:
    using Powers = kivaccelerate::AlignedVector<float>;

    /// Counted in frames.
    struct Click {
        bool active = false;
        unsigned remaining = 0;
        unsigned duration = 0;
    };

    void Smooth(const float* floors);
    float MeanJump();
    void FollowClick(float jump);
    void ExtendClick(float jump);
    unsigned DurationOf(float jump) const;
    void Attenuate(float* spectrum) const;

    const Powers& Smoothed() const { return history_.back(); }
    const Powers& SmoothedBeforeJump() const { return history_.front(); }

    float sampleRate_;
    float hop_;
    float smoothing_;
    float lowBandEndBin_;
    float highBandStartBin_;

    Powers power_;
    Powers jumps_;

    /// The smoothed power of the last three frames, oldest first.
    std::array<Powers, 3> history_;

    /// What a click is pulled down to.
    Powers reference_;
    Click click_;
};

}  // namespace dsp::clickreduction
