/*
 * Keeps one real FFT plan for both directions, and builds a new one only when the requested size
 * leads to another order.
 */
#include <zerizizerid/fft/internal/float_fft.h>

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace dsp {

void FloatFFT::SetSize(int n) {
    const unsigned order = kivaccelerate::FFTOrderFor(static_cast<std::size_t>(std::max(n, 2)));
    // Sizes 1000 and 1024 share a plan of 1024 points.
    if (!fft_ || fft_->Order() != order) fft_.emplace(order);
}

void FloatFFT::Forward(const float* in, float* out) {
    assert(fft_);
    fft_->Forward(in, out);
}

void FloatFFT::Inverse(const float* in, float* out) {
    assert(fft_);
    fft_->Inverse(in, out);
}

}  // namespace dsp
