/*
 * Limits a signal in the frequency domain, yielding one output sample for each frame. A Start call
 * averages reference spectra into ceilings and sets the gains to 1; each Next() then analyses a
 * frame, moves the gains towards what the ceilings ask for, and evaluates the inverse transform at
 * the centre alone. One of the Start calls has to come before the first Next(). Averaging and
 * limiting share the same work buffers, so neither can be interleaved with the other's steps.
 */
#include <zerizizerid/declick/detail/sliding_spectrum_limiter.h>

#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/utility.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::declick {
namespace {

namespace vec = kivaccelerate::utility;

constexpr float kOneSidedHeadroom = 2.4f;
constexpr float kNegligibleMagnitude = 1e-10f;

/// How far a gain may move from one sample to the next: 2^(1/20) and 2^(-1/8).
constexpr float kFastestRise = 1.0352649688720703f;
constexpr float kFastestFall = 1 / 1.0905077457427979f;

}  // namespace

SlidingSpectrumLimiter::SlidingSpectrumLimiter(int frameSize)
    : bins_(frameSize / 2 + 1),
      fft_(kivaccelerate::FFTOrderFor(frameSize)),
      window_(frameSize),
      frame_(frameSize + 2),
      real_(bins_),
      magnitudes_(bins_),
      ceilings_(bins_),
      ceilingSteps_(bins_),
      ratios_(bins_),
      gains_(bins_),
      centreWeights_(bins_) {
    for (int i = 1; i < frameSize; ++i)
        window_[i] = static_cast<float>(0.5001 - 0.4999 * std::cos(2 * std::numbers::pi * i / frameSize));
    // The window is exactly 1 at the centre, so with all gains at 1 the centre sample comes back
    // unscaled, apart from rounding.
    window_[frameSize / 2] = 1;

    // At the centre, N/2 samples into the frame, the inverse transform's factor for each bin is +1
    // or -1, so imaginary parts drop out. The factor 2 stands for the mirror image, which the
    // first and last bins lack. For N = 8 the weights are 1/8, -1/4, 1/4, -1/4 and 1/8.
    for (std::size_t bin = 0; bin < bins_; ++bin)
        centreWeights_[bin] = (bin % 2 ? -2.0f : 2.0f) / static_cast<float>(frameSize);
    centreWeights_.front() /= 2;
    centreWeights_.back() /= 2;
}

void SlidingSpectrumLimiter::StartFrom(const float* before, ReferenceFrames frames) {
    Average(before, frames, ceilings_);
    vec::MulConstant_InPlace(bins_, ceilings_.data(), kOneSidedHeadroom);
    std::ranges::fill(gains_, 1.0f);
    twoSided_ = false;
}

void SlidingSpectrumLimiter::StartBetween(const float* before, const float* after, ReferenceFrames frames,
                                          int steps) {
    Average(before, frames, ceilings_);
    Average(after, frames, ceilingSteps_);
    // The second average is held in ceilingSteps_ until it is turned into increments here. Next()
    // adds one before it limits: from 1 to 3 in 4 steps, the first three frames get 1.5, 2 and
    // 2.5. `steps` must not be 0.
    for (std::size_t bin = 0; bin < bins_; ++bin)
        ceilingSteps_[bin] = (ceilingSteps_[bin] - ceilings_[bin]) / static_cast<float>(steps);
    std::ranges::fill(gains_, 1.0f);
    twoSided_ = true;
}

float SlidingSpectrumLimiter::Next(const float* centre) {
    if (twoSided_) vec::Add_InPlace(bins_, ceilingSteps_.data(), ceilings_.data());
    Analyze(centre);
    UpdateGains();
    return CentreSample();
}

void SlidingSpectrumLimiter::WindowClickData(const float* centre) {
    vec::Mul(window_.size(), centre - window_.size() / 2, window_.data(), frame_.data());
}

void SlidingSpectrumLimiter::Analyze(const float* centre) {
    WindowClickData(centre);
    fft_.Forward(frame_.data(), frame_.data());
    // The magnitudes' buffer holds the imaginary parts until Magnitude() overwrites them. The real
    // parts stay in real_ for CentreSample().
    float* const imaginary = magnitudes_.data();
    vec::Deinterleave(bins_, frame_.data(), real_.data(), imaginary);
    vec::Magnitude(bins_, real_.data(), imaginary, magnitudes_.data());
}

void SlidingSpectrumLimiter::Average(const float* firstCentre, ReferenceFrames frames, Floats& average) {
    std::ranges::fill(average, 0.0f);
    for (int frame = 0; frame < frames.count; ++frame) {
        Analyze(firstCentre + frame * frames.hop);
        vec::Add_InPlace(bins_, magnitudes_.data(), average.data());
    }
    // `count` has to be at least 1, or this divides by zero.
    for (float& sum : average) sum /= static_cast<float>(frames.count);
}

void SlidingSpectrumLimiter::UpdateGains() {
    // Dividing every bin beforehand leaves the loop without branches.
    vec::Div(bins_, ceilings_.data(), magnitudes_.data(), ratios_.data());
    // Bin 0 is skipped and keeps the gain of 1 that the Start calls give it.
    for (std::size_t bin = 1; bin < bins_; ++bin) {
        const float ratio = ratios_[bin];
        const float gain = gains_[bin];
        // A zero magnitude makes its ratio meaningless, but the ratio is used only above the
        // floor, where it is below 1.
        const float wanted = magnitudes_[bin] > std::max(ceilings_[bin], kNegligibleMagnitude) ? ratio : 1.0f;
        // A gain needs at least 8 samples to halve and 20 to double again, and it never exceeds 1.
        gains_[bin] = std::min(std::max(wanted, gain * kFastestFall), gain * kFastestRise);
    }
}

float SlidingSpectrumLimiter::CentreSample() {
    // With constant ceilings bin 1 passes unchanged, although its mirror image is limited.
    const float spared = twoSided_ ? 0 : (gains_[1] - 1) * real_[1] / static_cast<float>(window_.size());
    vec::Mul_InPlace(bins_, gains_.data(), real_.data());
    return vec::DotProduct(bins_, real_.data(), centreWeights_.data()) + spared;
}

}  // namespace dsp::declick
