#pragma once

#include <zerizizerid/stretch/zavor/detail/sound.h>

#include <array>
#include <span>
#include <vector>

namespace dsp::stretch::zavor {

/// Periodicity classes run from 0 (noise) to kClassCount - 1 (steady tone).
inline constexpr int kClassCount = 4;

/// In place of a class: the plain Hann window, whose halves add up to 1.
inline constexpr int kPlainWindow = kClassCount;

/// No grain window, and no period, is shorter than the frame length over this.
inline constexpr int kLagDivisor = 100;

/// Powers of the Hann window at lengths from 1 to 100 ms. The less periodic a sound, the less its
/// overlapping grains are alike, and the nearer to equal power their cross-fade has to be.
class GrainWindows {
public:
    explicit GrainWindows(float sampleRate);

    /// The longest window: 100 ms, rounded down to a multiple of 8.
    int FrameLength() const { return frameLength_; }

    /// The longest window that fits in `length`, or else the shortest.
    std::span<const float> Find(int windowClass, Frames length) const;

private:
    static constexpr int kColumns = 32;

    int frameLength_;
    std::array<std::array<std::vector<float>, kColumns>, kClassCount + 1> rows_;
};

}  // namespace dsp::stretch::zavor
