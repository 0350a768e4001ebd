/*
 * Reads a stereo history at fractional positions by windowed-sinc interpolation. Init() tabulates
 * the kernels for evenly spaced fractions and places the write position so that an unshifted read
 * lags by the latency. Push() then has to precede the Read() calls for each sample, as these count
 * back from the newest one. Read() splits the shift into a whole offset and a fraction, and
 * GetInterp_Mono() blends the two nearest kernels for the latter.
 */
#include <zerizizerid/phase/detail/fractional_delay.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>
#include <kivaccelerate/statistics.h>
#include <kivaccelerate/transcendental.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::phase {
namespace {

namespace vec = kivaccelerate::utility;

constexpr int kPhases = 5000;
constexpr int kCentreTap = (kKernelTaps - 1) / 2;

using Kernel = std::array<double, kKernelTaps>;

/// `stretch` is twice the ratio of the Nyquist frequency to the cutoff.
Kernel WindowedSinc(double fraction, double stretch) {
    using std::numbers::pi;
    Kernel angle, sine, window, kernel;
    for (int n = 0; n < kKernelTaps; ++n) {
        // Sinc and window are both centred on kCentreTap + fraction, so the whole kernel slides
        // with the fraction instead of being cut off-centre.
        angle[n] = (n - kCentreTap - fraction) / kCentreTap * (kKernelTaps - 1) * pi / stretch;
        window[n] = pi * (2 * kCentreTap + fraction - n) / kCentreTap;
    }
    vec::Sin(kKernelTaps, angle.data(), sine.data());
    vec::Cos(kKernelTaps, window.data(), window.data());
    for (int n = 0; n < kKernelTaps; ++n)
        kernel[n] = (angle[n] == 0 ? 1 : sine[n] / angle[n]) * (0.5001 - 0.4999 * window[n]);
    return kernel;
}

}  // namespace

void FractionalDelay::Init(const Geometry& geometry) {
    // The kernels depend on the frame length alone, so they are kept when only other settings
    // change. The comparison needs the old geometry, which is replaced after it.
    if (geometry.frameLength != geometry_.frameLength) BuildInterpArray(geometry.frameLength);
    geometry_ = geometry;
    for (auto& history : history_) history.assign(geometry.historyLength, 0.0f);
    writePosition_ = geometry.latency;
}

void FractionalDelay::BuildInterpArray(int frameLength) {
    // For 256 this is 2.0625, which puts the cutoff at 1 / 1.03125, about 97 percent of the
    // Nyquist frequency.
    const double stretch = 2 * (1 + 8.0 / frameLength);
    kernels_.resize(kPhases * kKernelTaps);
    auto next = kernels_.begin();
    double sum = 0;
    for (int phase = 0; phase < kPhases; ++phase) {
        for (const double tap : WindowedSinc(static_cast<double>(phase) / kPhases, stretch)) {
            *next++ = static_cast<float>(tap);
            sum += tap;
        }
    }
    // Scales the table so that its kernels sum to 1 on average, which keeps the level of low
    // frequencies.
    vec::MulConstant_InPlace(kernels_.size(), kernels_.data(), static_cast<float>(kPhases / sum));
}

void FractionalDelay::Push(float first, float second) {
    history_[0][writePosition_] = first;
    history_[1][writePosition_] = second;
    if (++writePosition_ < geometry_.historyLength) return;

    // At the end of the buffer, the newest guard + latency samples move to the front. Reads can
    // therefore use one contiguous stretch and never have to wrap.
    writePosition_ = geometry_.guard + geometry_.latency;
    for (auto& history : history_)
        vec::Move(writePosition_, history.data() + history.size() - writePosition_, history.data());
}

float FractionalDelay::Read(int channel, float shift) const {
    const float* delayed = history_[channel].data() + writePosition_ - geometry_.latency - 1;
    if (shift == 0 || std::isnan(shift)) return *delayed;
    // Keeps the kernel's taps within the stored history on the old side and short of unwritten
    // samples on the new one.
    shift = std::clamp(shift, static_cast<float>(kKernelTaps / 2 - geometry_.guard),
                       static_cast<float>(geometry_.latency - kKernelTaps / 2 - 1));

    // The bias makes the position positive, so that truncation rounds it down.
    constexpr int kBias = 1000;
    const int halfGuard = geometry_.guard / 2;
    const float position = shift + static_cast<float>(halfGuard) + kBias;
    // A shift of -2.3 gives a whole part 3 below the biases and a fraction of about 0.7, so the
    // read starts from three samples earlier.
    const int whole = static_cast<int>(position);
    return GetInterp_Mono(position - static_cast<float>(whole), delayed + (whole - halfGuard - kBias));
}

float FractionalDelay::GetInterp_Mono(float fraction, const float* sample) const {
    // The phase after the last is the first, one sample on.
    const auto atPhase = [&](int phase) {
        return vec::DotProduct(kKernelTaps, kernels_.data() + phase % kPhases * kKernelTaps,
                               sample - kCentreTap + phase / kPhases);
    };
    const double scaled = static_cast<double>(fraction) * kPhases;
    const int phase = static_cast<int>(scaled);
    // A fraction of 0.00015 scales to 0.75, which mixes a quarter of kernel 0 with three quarters
    // of kernel 1.
    const double blend = scaled - phase;
    return static_cast<float>((1 - blend) * atPhase(phase) + blend * atPhase(phase + 1));
}

}  // namespace dsp::phase
