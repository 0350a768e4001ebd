/*
 * Windows a frame, transforms it in place and keeps the real parts and magnitudes of its spectrum
 * until the next call.
 */
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/utility.h>
#include <zerizizerid/declick/detail/hann_transform.h>
#include <zerizizerid/fft/fft_window.h>

#include <new>

namespace dsp::declick {

namespace vec = kivaccelerate::utility;

HannTransform::HannTransform(int size)
    : fft_(kivaccelerate::FFTOrderFor(size)),
      window_(size),
      work_(size + 2),
      real_(Bins()),
      magnitudes_(Bins()) {
    if (!GetFFTWindow(window_.data(), size, 1, fftwindow::kHann | fftwindow::kWhole, 0))
        throw std::bad_alloc();
}

void HannTransform::Analyze(const double* frame) {
    vec::Mul(window_.size(), frame, window_.data(), work_.data());
    fft_.Forward(work_.data(), work_.data());
    // The buffer of the magnitudes holds the imaginary parts for a moment; the last step
    // overwrites them, so they can't be read afterwards.
    double* imaginary = magnitudes_.data();
    vec::Deinterleave(Bins(), work_.data(), real_.data(), imaginary);
    vec::Magnitude(Bins(), real_.data(), imaginary, magnitudes_.data());
}

}  // namespace dsp::declick
