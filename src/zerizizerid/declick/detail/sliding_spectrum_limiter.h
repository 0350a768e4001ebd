#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>

namespace dsp::declick {

/// The frames over which a reference spectrum is averaged.
struct ReferenceFrames {
    int count;
    int hop;
};

/// Holds each bin of a frame that slides by one sample at a time below a ceiling. Every frame is given by a
/// pointer to its centre. Only construction allocates.
class SlidingSpectrumLimiter {
public:
    /// `frameSize` is a power of two, at least 2.
    explicit SlidingSpectrumLimiter(int frameSize);

    /// Starts a stretch with constant ceilings, some way above the spectrum from `before` on.
    void StartFrom(const float* before, ReferenceFrames frames);

    /// Starts a stretch with ceilings that go from one spectrum to the other in `steps` frames.
    void StartBetween(const float* before, const float* after, ReferenceFrames frames, int steps);

    /// The centre sample of the next frame, once limited.
    float Next(const float* centre);

private:
    using Floats = kivaccelerate::AlignedVector<float>;

    void WindowClickData(const float* centre);
    void Analyze(const float* centre);
    void Average(const float* firstCentre, ReferenceFrames frames, Floats& average);
    void UpdateGains();
    float CentreSample();

    std::size_t bins_;
    kivaccelerate::transform::RealFFT<float> fft_;
    Floats window_, frame_;
    Floats real_, magnitudes_;
    Floats ceilings_, ceilingSteps_;
    Floats ratios_, gains_;

    /// What the real part of each bin, with its mirror image, adds to the centre sample.
    Floats centreWeights_;

    bool twoSided_ = true;
};

}  // namespace dsp::declick
