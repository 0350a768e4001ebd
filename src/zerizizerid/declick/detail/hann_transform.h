#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/fft.h>

#include <span>

namespace dsp::declick {

/// The spectrum of a frame under a periodic Hann window. Only construction allocates.
class HannTransform {
public:
    /// `size` is a power of two.
    explicit HannTransform(int size);

    int Size() const { return static_cast<int>(window_.size()); }
    int Bins() const { return Size() / 2 + 1; }
    std::span<const double> Window() const { return window_; }

    /// Transforms Size() samples.
    void Analyze(const double* frame);

    /// Bins() values each, of the last frame.
    const double* Real() const { return real_.data(); }
    const double* Magnitudes() const { return magnitudes_.data(); }

private:
    kivaccelerate::transform::RealFFT<double> fft_;
    kivaccelerate::AlignedVector<double> window_;
    kivaccelerate::AlignedVector<double> work_;
    kivaccelerate::AlignedVector<double> real_;
    kivaccelerate::AlignedVector<double> magnitudes_;
};

}  // namespace dsp::declick
