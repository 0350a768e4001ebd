#pragma once

#include <kivaccelerate/fft.h>

#include <optional>

namespace dsp {

/// A real float FFT that can change its size. Forward is unscaled and the inverse divides by N, so a
/// round trip returns the input. Both may run in place.
///
/// Call SetSize() first; only that and copying allocate. Copies are independent. One thread at a time.
class FloatFFT {
public:
    /// Plans for N, the smallest power of two that is at least `n` and at least 2.
    void SetSize(int n);

    /// N samples to N + 2 floats: bins 0 .. N/2 as (real, imaginary) pairs.
    void Forward(const float* in, float* out);

    /// N + 2 floats to N samples.
    void Inverse(const float* in, float* out);

private:
    std::optional<kivaccelerate::transform::RealFFT<float>> fft_;
};

}  // namespace dsp
