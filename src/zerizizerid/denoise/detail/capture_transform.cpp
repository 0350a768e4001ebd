/*
 * Admits one block of float samples, widens it to double, windows and pads it, transforms it in
 * place and splits the result into real and imaginary rows for the power. The constructor sizes
 * every buffer that these steps share.
 */
#include <zerizizerid/denoise/detail/capture_transform.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/conversion.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <algorithm>
#include <utility>

namespace dsp::denoise {

namespace vec = kivaccelerate::utility;

// Sizes come from window_, as the parameter has already been moved from. N/2 + 1 complex bins need
// N + 2 doubles.
CaptureTransform::CaptureTransform(std::vector<double> window)
    : window_(std::move(window)),
      ordinary_(window_.size()),
      fft_(kivaccelerate::FFTOrderFor(window_.size())),
      frame_(fft_.Size() + 2),
      re_(window_.size() / 2 + 1),
      im_(re_.size()),
      power_(re_.size()) {}

std::span<const double> CaptureTransform::Power(const float* samples, int frames) {
    const int count = std::clamp(frames, 0, static_cast<int>(window_.size()));
    const auto taken = static_cast<std::size_t>(count);
    vec::Convert(count, dsp::detail::AdmitIntoOutput({samples, taken}, ordinary_.data()), frame_.data());
    vec::Mul_InPlace(count, window_.data(), frame_.data());
    // The transform ran in place, so this also clears what the last spectrum left past `count`.
    std::fill(frame_.begin() + count, frame_.end(), 0.0);
    fft_.Forward(frame_.data(), frame_.data());
    vec::Deinterleave(power_.size(), frame_.data(), re_.data(), im_.data());
    vec::PowerSpectrum(power_.size(), re_.data(), im_.data(), power_.data());
    return power_;
}

}  // namespace dsp::denoise
