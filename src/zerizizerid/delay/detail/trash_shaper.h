#pragma once

#include <cstddef>
#include <span>

namespace dsp::analogdelay::detail {

/// The most frames that the delay's stages take at once.
inline constexpr std::size_t kChunkFrames = 128;

/// The three saturating curves at the entrance of the delay line.
class TrashShaper {
public:
    /// `amount` runs from 0 to 1. Beyond, the curves run as they are wherever they stay finite; a drive
    /// that leaves a sine curve nothing to stretch, or its phase beyond a float, and a clip gain that
    /// would overflow are held at the nearest that runs.
    explicit TrashShaper(float amount);

    /// Shapes at most kChunkFrames samples with the curve of `mode`, which is 0, 1 or 2.
    void Process(unsigned mode, std::span<float> samples) const;

private:
    /// A stretch of a sine, scaled so that 1 stays 1.
    struct SineCurve {
        explicit SineCurve(float curveDrive);
        void Process(std::span<float> samples) const;

        float drive;
        float normaliser;
    };

    void Clip(std::span<float> samples) const;
    void SaturateAndInvert(std::span<float> samples) const;

    SineCurve strongSine_;
    SineCurve gentleSine_;
    float clipGain_;
    float exponent_;
};

}  // namespace dsp::analogdelay::detail
