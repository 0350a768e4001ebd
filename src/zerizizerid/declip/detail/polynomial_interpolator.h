#pragma once

#include <zerizizerid/declip/detail/hermite_curve.h>

#include <array>
#include <vector>

namespace dsp::noclip {

/// The levels at which a channel clips.
struct Rails {
    float low;
    float high;
};

/// Bridges a clipped run with a cubic whose end slopes suit its surroundings. On rough material it adds
/// high-frequency texture from just before the run. Only construction allocates.
class PolynomialInterpolator {
public:
    explicit PolynomialInterpolator(int windowLength) : unrepaired_(windowLength) {}

    /// Remembers a channel's window, before any repair, as the source of texture.
    void KeepUnrepaired(const float* window);

    /// Whether all that the run may need lies in the window.
    bool Fits(int first, int last) const;

    /// Rewrites `window[first - 2]` to `window[last + 1]`.
    void Interpolate(float* window, int first, int last, Rails rails);

private:
    static constexpr int kMostTaps = 320;

    static int TapsFor(int length);
    EndSlopes FindFIRLowPassedSlopes(const float* run, int length);
    void AddTexture(float* window, int first, int last);

    std::vector<float> unrepaired_;
    std::array<float, kMostTaps + 1> lowPass_{};
};

}  // namespace dsp::noclip
