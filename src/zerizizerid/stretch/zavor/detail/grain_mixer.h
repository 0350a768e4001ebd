#pragma once

#include <zerizizerid/stretch/zavor/detail/input_ring.h>

#include <span>
#include <vector>

namespace dsp::stretch::zavor {

/// A stretch of the input, placed on the synthesis time line. It is silent before its fade-in and after its
/// fade-out, whose starts count from its first frame. The curves are borrowed.
struct Grain {
    Frames outStart = 0;
    Frames srcStart = 0;
    Frames length = 0;
    Frames fadeInStart = 0;
    std::span<const float> fadeInCurve{};
    Frames fadeOutStart = 0;
    std::span<const float> fadeOutCurve{};
    float gain = 1;
};

/// Adds up grains in a ring, a little further with each call.
class GrainMixer {
public:
    GrainMixer(const Sound& sound, std::size_t slots, Frames capacity);

    /// Takes the oldest slot, finished or not. A grain that would start in the past starts now, and one that
    /// would outlast the sound is cut.
    void AddGrain(Grain grain);

    /// Renders up to `newPosition`, which is at most one ring ahead.
    void Render(const InputRing& input, Frames newPosition);

    Frames RenderPosition() const { return renderPosition_; }
    const TimelineRing& Ring() const { return ring_; }

private:
    void RenderGrain(const InputRing& input, const Grain& grain, Frames first, Frames end);

    Sound sound_;
    TimelineRing ring_;
    std::vector<float> work_;
    std::vector<Grain> grains_;
    std::size_t nextSlot_ = 0;
    Frames renderPosition_ = 0;
};

}  // namespace dsp::stretch::zavor
