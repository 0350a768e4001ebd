#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/complex_math.h>
#include <zerizizerid/fft/internal/float_fft.h>

#include <span>

namespace dsp::stretch::dezido {

/// Checks pitch estimates against the harmonics in the Gaussian-windowed spectrum of a frame.
///
/// Call Init(), which alone allocates, then Analyze() for each frame before asking about it.
class HarmonicRefiner {
public:
    /// `size`, a power of two of at least 4, is the length of a frame and of its transform.
    void Init(float sampleRate, int size);

    int GetSize() const { return static_cast<int>(window_.size()); }

    void Analyze(std::span<const float> frame);

    /// The period in samples that the instantaneous frequency of the most telling of the first five
    /// harmonics of `period` implies.
    float Refine(float period) const;

    /// The summed magnitudes at the first five multiples of `hz`.
    float Support(float hz) const;

    /// The size / 2 + 1 bins of the frame. The window has a mean square of 1.
    std::span<const kivaccelerate::Complex_Float> GetSpectrum() const { return spectrum_; }

private:
    using Floats = kivaccelerate::AlignedVector<float>;
    using Bins = kivaccelerate::AlignedVector<kivaccelerate::Complex_Float>;

    void BuildWindows(int size);
    void Transform(std::span<const float> frame, const Floats& window, Bins& bins);
    unsigned NearestBin(float bin) const;
    float InstantaneousBin(unsigned bin) const;

    float sampleRate_ = 0;
    float binsPerSlope_ = 0;
    FloatFFT fft_;
    Floats window_;
    Floats slopeWindow_;  ///< The window times the time from its centre: its derivative, but for a factor.
    Floats windowed_;
    Bins spectrum_;
    Bins slopeSpectrum_;
};

}  // namespace dsp::stretch::dezido
