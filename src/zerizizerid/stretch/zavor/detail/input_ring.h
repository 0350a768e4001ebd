#pragma once

#include <zerizizerid/stretch/zavor/detail/timeline_ring.h>

#include <span>
#include <vector>

namespace dsp::stretch::zavor {

/// The most recent input, for the analysis and the grains to read.
class InputRing {
public:
    InputRing(const Sound& sound, Frames capacity);

    /// A block that ends exactly with the sound fades out the last 8 ms. A bad sample (see
    /// dsp::detail::OrdinaryInput) is kept as 0.
    void Append(const float* const* in, Frames count);

    Frames Appended() const { return appended_; }
    Frames Capacity() const { return ring_.Capacity(); }
    bool HasWholeSound() const { return appended_ >= sound_.length; }

    /// Fills `out` from `position` on. Positions are clamped to between the oldest one held and the one
    /// that the next append fills.
    void ReadInput(unsigned channel, Frames position, std::span<float> out) const;

    /// The sum of the first two channels, which is what gets analysed; 0 before the sound and from `end` on.
    /// `work` is at least as long as `out`.
    void ReadMix(Frames position, Frames end, std::span<float> out, std::span<float> work) const;

private:
    void FadeEnd();

    Sound sound_;
    TimelineRing ring_;
    std::vector<float> endFade_;
    Frames appended_ = 0;
};

}  // namespace dsp::stretch::zavor
