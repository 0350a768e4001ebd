#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>

#include <span>
#include <vector>

namespace dsp::denoise {

/// The power spectrum of one windowed frame of N samples, in double precision and unscaled.
class CaptureTransform {
public:
    /// N is the length of `window`, a power of two.
    explicit CaptureTransform(std::vector<double> window);

    /// Bins 0 to N/2, valid until the next call. Reads at most N samples and pads fewer with zeros. A bad
    /// sample (see dsp::detail::OrdinaryInput) counts as 0.
    std::span<const double> Power(const float* samples, int frames);

private:
    std::vector<double> window_;
    std::vector<float> ordinary_;  ///< The samples of a frame that held a bad one.
    kivaccelerate::transform::RealFFT<double> fft_;
    kivaccelerate::AlignedVector<double> frame_, re_, im_, power_;
};

}  // namespace dsp::denoise
