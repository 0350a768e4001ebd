/*
 * Computes auto- and cross-correlations by multiplying spectra. SetMode() fixes the transform size
 * and builds the tables; each correlation then loads a zero-padded frame and transforms it. The
 * two autocorrelations need only a real spectrum, which FoldBins() and CosineTransformBins() turn
 * into lags with one transform of half the size, while the cross-correlation takes a full inverse.
 * The frame and spectrum buffers are scratch that the next call overwrites.
 */
#include <zerizizerid/dynamics/autocorr.h>

#include <kivaccelerate/denormal_guard.h>
#include <kivaccelerate/utility.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace dsp {
namespace {

namespace vec = kivaccelerate::utility;
using kivaccelerate::AsComplex;

constexpr unsigned kSmallestOrder = 3;

void TakeRootOfMagnitudes(std::complex<float>* bins, std::size_t count) {
    constexpr float kGuard = 1e-20f;
    std::for_each(bins, bins + count, [](std::complex<float>& bin) {
        const float power = bin.real() * bin.real() + bin.imag() * bin.imag();
        // Dividing by the root of the magnitude keeps the phase: 3 + 4i has power 25 and so goes
        // from magnitude 5 to 2.236. The guard turns an empty bin into 0 * 1e20 = 0, not 0 *
        // infinity, which is NaN.
        bin *= 1 / (std::sqrt(std::sqrt(power)) + kGuard);
    });
}

}  // namespace

Autocorr::Autocorr() = default;
Autocorr::Autocorr(const Autocorr&) = default;
Autocorr& Autocorr::operator=(const Autocorr&) = default;
Autocorr::~Autocorr() = default;

void Autocorr::SetMode(unsigned maxLen, unsigned numLags, bool crossCorrelation) {
    // Widened first, because the sum of two unsigned lengths could wrap. Padding to the sum keeps
    // circular wrap-around out of the wanted lags: 1000 samples and 1000 lags make 2000, hence N =
    // 2048.
    const std::size_t span = std::size_t{maxLen} + (numLags == kDefault ? maxLen : numLags);
    const unsigned order = std::max(kivaccelerate::FFTOrderFor(span), kSmallestOrder);
    const std::size_t size = fft_.emplace(order).Size();
    halfFft_.emplace(order - 1);
    frame_.assign(size, 0.0f);
    spectrum_.resize(size + 2);
    if (crossCorrelation) crossSpectrum_.resize(size + 2);
    BuildWindow(maxLen);
    BuildTwiddles(size / 2);
}

void Autocorr::BuildWindow(unsigned length) {
    window_.resize(length);
    // Sampling at the middle of each step makes the window symmetric without zeros at its ends:
    // length 4 gives 0.29, 1.71, 1.71, 0.29.
    for (unsigned i = 0; i < length; ++i)
        window_[i] = static_cast<float>(1 - std::cos((2.0 * i + 1) * std::numbers::pi / length));
}

/// The fold works from both ends at once, so it needs only the first half of the `intervals`.
void Autocorr::BuildTwiddles(std::size_t intervals) {
    sinTable_.resize(intervals / 2);
    cosTable_.resize(intervals / 2);
    for (std::size_t k = 0; k < intervals / 2; ++k) {
        const double angle = std::numbers::pi * static_cast<double>(k) / static_cast<double>(intervals);
        sinTable_[k] = static_cast<float>(std::sin(angle));
        cosTable_[k] = static_cast<float>(std::cos(angle));
    }
}

void Autocorr::ReserveMemory(unsigned /*size*/) {}

void Autocorr::GetAutocorr(const float* x, float* r, unsigned maxLag, unsigned len, bool applyWindow) {
    const kivaccelerate::DenormalGuard guard;
    vec::PowerSpectrum(NumBins(), SpectrumOf(x, len, applyWindow), frame_.data());
    CosineTransformBins(r, maxLag, len);
}

void Autocorr::GetSqrtAutocorr(const float* x, float* r, unsigned maxLag, unsigned len, bool applyWindow) {
    const kivaccelerate::DenormalGuard guard;
    vec::Magnitude(NumBins(), SpectrumOf(x, len, applyWindow), frame_.data());
    CosineTransformBins(r, maxLag, len);
}

void Autocorr::GetCrosscorr(const float* x, const float* y, float* out, unsigned maxLag, unsigned len,
                            bool applyWindow, bool weightSpectrum) {
    const kivaccelerate::DenormalGuard guard;
    if (maxLag == kDefault) maxLag = LengthOrDefault(len) / 2 - 1;
    assert(crossSpectrum_.size() >= spectrum_.size() && maxLag < frame_.size());

    const std::complex<float>* bins = SpectrumOf(x, len, applyWindow);
    LoadFrame(y, len, applyWindow);
    // Leaving element 0 in place turns y[n] into y[-n] modulo N, so that the product of the
    // spectra correlates instead of convolving. With N = 8, a b c 0 0 0 0 0 becomes a 0 0 0 0 0 c
    // b.
    std::reverse(frame_.begin() + 1, frame_.end());
    fft_->Forward(frame_.data(), crossSpectrum_.data());
    vec::Mul_InPlace(NumBins(), bins, AsComplex(crossSpectrum_.data()));
    if (weightSpectrum) TakeRootOfMagnitudes(AsComplex(crossSpectrum_.data()), NumBins());
    fft_->Inverse(crossSpectrum_.data(), frame_.data());

    // Negative lags wrap to the end of the frame. With N = 8 and a `maxLag` of 3, elements 5 to 7
    // are lags -3 to -1 and go first; elements 0 to 3 follow.
    vec::Copy(maxLag, frame_.data() + frame_.size() - maxLag, out);
    vec::Copy(maxLag + 1, frame_.data(), out + maxLag);
}

void Autocorr::LoadFrame(const float* x, unsigned len, bool applyWindow) {
    len = LengthOrDefault(len);
    assert(fft_ && len <= GetMaxLen());
    if (applyWindow && len == GetMaxLen())
        vec::Mul(len, x, window_.data(), frame_.data());
    else
        vec::Copy(len, x, frame_.data());
    // The rest of the frame may still hold results of the previous call, and the lags rely on this
    // padding.
    vec::Zero(frame_.size() - len, frame_.data() + len);
}

const std::complex<float>* Autocorr::SpectrumOf(const float* x, unsigned len, bool applyWindow) {
    LoadFrame(x, len, applyWindow);
    fft_->Forward(frame_.data(), spectrum_.data());
    return AsComplex(spectrum_.data());
}

/// Turns the bins in the frame into a sequence whose half-size FFT holds the even lags of their cosine
/// transform in its real parts, and the steps between the odd lags in its imaginary parts. Returns lag 1.
double Autocorr::FoldBins() {
    const std::size_t last = NumBins() - 1;
    double firstOddLag = (frame_[0] - frame_[last]) * 0.5;
    // The end bins count half, because each bin between them also stands for its mirror image in
    // the full spectrum.
    frame_[0] = (frame_[0] + frame_[last]) * 0.5f;
    for (std::size_t low = 1, high = last - 1; low < high; ++low, --high) {
        const float mean = (frame_[low] + frame_[high]) * 0.5f;
        const float difference = frame_[low] - frame_[high];
        frame_[low] = mean - sinTable_[low] * difference;
        frame_[high] = mean + sinTable_[low] * difference;
        firstOddLag += cosTable_[low] * difference;
    }
    return firstOddLag;
}

void Autocorr::CosineTransformBins(float* r, unsigned maxLag, unsigned len) {
    if (maxLag == kDefault) maxLag = LengthOrDefault(len) - 1;
    assert(maxLag < NumBins());
    double oddLag = FoldBins();
    halfFft_->Forward(frame_.data(), spectrum_.data());
    for (unsigned lag = 0; lag <= maxLag; lag += 2) {
        r[lag] = spectrum_[lag];
        // The imaginary part is the previous odd lag minus the next one, so a running difference
        // recovers them all. For bin 0 it is 0, which leaves lag 1 as FoldBins() returned it.
        oddLag -= spectrum_[lag + 1];
        if (lag < maxLag) r[lag + 1] = static_cast<float>(oddLag);
    }
}

}  // namespace dsp
