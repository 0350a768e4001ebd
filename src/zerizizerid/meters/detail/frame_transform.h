#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/fft.h>
#include <zerizizerid/meters/spectrum_meter_settings.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace dsp::spectrummeter::detail {

inline constexpr unsigned kMinFramePoints = 512;
inline constexpr unsigned kMaxFramePoints = 8192;

/// Windows a frame and takes its spectrum. A square wave of 1e-10 is added before and after the transform,
/// which keeps the magnitudes of silence above zero. Only construction allocates.
class FrameTransform {
public:
    FrameTransform();

    /// `points` is a power of two from kMinFramePoints to kMaxFramePoints.
    void Configure(std::size_t points, FFTWindow shape);

    /// The inverse of the window's mean.
    float WindowGain() const { return windowGain_; }

    /// The unscaled bins 0 to points / 2, valid until the next call.
    std::span<const kivaccelerate::Complex_Float> Process(const float* frame);

private:
    void WindowBuffer(const float* frame);

    std::vector<kivaccelerate::transform::RealFFT<float>> transforms_;
    std::size_t transformInUse_ = 0;

    kivaccelerate::AlignedVector<float> window_;
    FFTWindow shape_ = FFTWindow::kRectangular;
    float windowGain_ = 1;

    kivaccelerate::AlignedVector<float> windowed_;
    kivaccelerate::AlignedVector<float> spectrum_;
    std::uint8_t timeDitherPhase_ = 0;
    std::uint8_t spectrumDitherPhase_ = 0;
};

}  // namespace dsp::spectrummeter::detail
