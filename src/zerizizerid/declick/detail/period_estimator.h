#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>

#include <optional>
#include <span>

namespace dsp::declick {

/// Finds the period of a waveform, of up to about 560 samples. The ripple of its compressed spectrum
/// proposes one or two, and comparing the waveform with itself settles them. Only construction allocates.
class PeriodEstimator {
public:
    /// The samples that Estimate() may read.
    static constexpr int kReach = 1124;

    PeriodEstimator();

    /// In samples; none unless the waveform resembles itself a period later.
    std::optional<int> Estimate(const float* samples);

private:
    std::span<const float> SpectralRipple(const float* samples);

    kivaccelerate::transform::RealFFT<float> fft_;
    kivaccelerate::AlignedVector<float> window_;
    kivaccelerate::AlignedVector<float> frame_;
    kivaccelerate::AlignedVector<float> spectrum_;
};

}  // namespace dsp::declick
