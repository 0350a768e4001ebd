/*
 * Estimates the spectral envelope of each frame and multiplies the bins by the gains that move it
 * by a ratio. The power spectrum's own transform yields the fundamental, which then sets how
 * finely two envelopes are drawn: a liftered one for the lowest bins and a smoothed one above. The
 * steps share member buffers and must keep their order, since LifterEnvelope() cuts up `ripple_`
 * and NormalizeCorrection() overwrites `power_`. Smoothed ripple, fundamental, gain and
 * corrections persist, so one object serves one channel.
 */
#include <zerizizerid/stretch/zavor/detail/envelope_warper.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/complex_math.h>
#include <kivaccelerate/statistics.h>
#include <zerizizerid/framework/audio_processor.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>

namespace dsp::stretch::zavor {
namespace {

namespace vec = kivaccelerate::utility;
using kivaccelerate::AsComplex;
using utility::Clamped;

constexpr float kLowestSearchedHz = 40;
constexpr float kLowestFundamentalHz = 150;
constexpr float kHighestFundamentalHz = 800;
constexpr float kGlidePerSecond = 4;
constexpr float kRippleSeconds = 0.01f;
constexpr float kCorrectionSeconds = 0.015f;
constexpr float kGainSeconds = 0.05f;
constexpr int kSmoothingPasses = 8;
constexpr float kSmoothingPerFundamental = 0.12f;
constexpr float kBlendFromHz = 4;
constexpr float kBlendToHz = 9;
constexpr float kCorrectFromFundamental = 0.8f;
constexpr float kLeastCorrection = 0.01f;
constexpr float kMostCorrection = 10;
constexpr float kRippleFloor = 1e-6f;
constexpr float kPowerFloor = 1e-12f;

}  // namespace

EnvelopeWarper::EnvelopeWarper(float sampleRate, int fftSize, int hop)
    : sampleRate_(sampleRate),
      fftSize_(fftSize),
      hop_(hop),
      power_(fftSize / 2 + 1),
      ripple_(fftSize / 4 + 2),
      smoothedRipple_(fftSize / 8 + 1),
      liftered_(fftSize / 4),
      envelope_(power_.size()),
      correction_(power_.size()),
      smoothedCorrection_(power_.size(), 1.0f),
      fundamentalHz_((kLowestSearchedHz + kHighestFundamentalHz) / 2) {
    rippleFft_.SetSize(fftSize / 4);
}

void EnvelopeWarper::ProcessFrame(std::span<std::complex<float>> spectrum, float ratio, bool glide) {
    const std::size_t bins = power_.size();
    vec::PowerSpectrum(bins, spectrum.data(), power_.data());
    MeasureRipple();
    TrackFundamental(glide);
    LifterEnvelope(ratio);
    SmoothPower(ratio);
    BlendLowEnd();
    ComputeCorrection(ratio);
    NormalizeCorrection();

    const float smoothing = SmoothingFor(kCorrectionSeconds);
    // Bins below `first` are smoothed too, though not applied, so their gains are current if the
    // fundamental falls and brings them into use.
    for (std::size_t bin = 0; bin < bins; ++bin)
        smoothedCorrection_[bin] += (correction_[bin] - smoothedCorrection_[bin]) * smoothing;
    const auto first =
        RoundHalfUp<std::size_t>(kCorrectFromFundamental * fundamentalHz_ * fftSize_ / sampleRate_);
    for (std::size_t bin = std::min(first, bins - 1); bin < bins; ++bin)
        spectrum[bin] *= smoothedCorrection_[bin];
}

float EnvelopeWarper::RippleReciprocal(float value) const {
    // Harmonics lie value * fftSize_ / sampleRate_ bins apart, and the ripple bin is the transform
    // length over that spacing. As the length is a quarter of fftSize_, 200 Hz at 48000 Hz gives
    // bin 60, and 60 gives 200 back.
    return liftered_.size() * sampleRate_ / (fftSize_ * value);
}

float EnvelopeWarper::SmoothingFor(float seconds) const {
    return AudioProcessor::TimeToIirA(seconds, sampleRate_ / hop_);
}

void EnvelopeWarper::MeasureRipple() {
    rippleFft_.Forward(power_.data(), ripple_.data());
    const float smoothing = SmoothingFor(kRippleSeconds);
    for (std::size_t bin = 0; bin < smoothedRipple_.size(); ++bin) {
        const float power = ripple_[2 * bin] * ripple_[2 * bin] + ripple_[2 * bin + 1] * ripple_[2 * bin + 1];
        smoothedRipple_[bin] += (power - smoothedRipple_[bin]) * smoothing;
    }
}

int EnvelopeWarper::FindRipplePeak() const {
    const auto& ripple = smoothedRipple_;
    const auto binOf = [&](float hz) {
        // These limits keep bin - 2 and bin + 2 inside the array.
        return Clamped(RoundHalfUp(RippleReciprocal(hz)), 2, static_cast<int>(ripple.size()) - 2);
    };
    int best = 0;
    float bestScore = -1;
    for (int bin = binOf(kHighestFundamentalHz), end = binOf(kLowestSearchedHz); bin < end; ++bin) {
        const float overNeighbours = ripple[bin] / (ripple[bin - 2] + kRippleFloor + ripple[bin + 2]);
        // A ripple at bin 60 tends to recur at 120, which would pass for a fundamental an octave
        // lower; comparing with half the bin exposes it. The floor avoids 0 / 0 in silence.
        const float overOctave = ripple[bin] / (ripple[bin / 2] + kRippleFloor);
        const float score = ripple[bin] / (bin * bin) *
                            (AudioProcessor::SoftDecision(overNeighbours, 0.5f, 2) + 2) *
                            AudioProcessor::SoftDecision(overOctave, 1, 5);
        if (score > bestScore) {
            best = bin;
            bestScore = score;
        }
    }
    return best;
}

void EnvelopeWarper::TrackFundamental(bool glide) {
    const int peak = FindRipplePeak();
    float hz = peak == 0 ? kHighestFundamentalHz : RippleReciprocal(static_cast<float>(peak));
    utility::Clamp(hz, kLowestFundamentalHz, kHighestFundamentalHz);
    if (glide) {
        // The limit is a ratio, equal up and down in pitch. A hop of 2048 at 48000 Hz gives a
        // reach of about 1.19, so 200 Hz can move to between 169 and 237 Hz.
        const float reach = std::exp(kGlidePerSecond * hop_ / sampleRate_);
        utility::Clamp(hz, fundamentalHz_ / reach, fundamentalHz_ * reach);
    }
    fundamentalHz_ = hz;
}

void EnvelopeWarper::LifterEnvelope(float ratio) {
    const int peak = RoundHalfAway(RippleReciprocal(fundamentalHz_));
    // Cuts just below the fundamental's ripple, which removes the harmonics and leaves the
    // envelope. For a peak at bin 60 and a ratio of 1 the cut is 58, with 56 and 57 tapered; a
    // ratio of 2 makes it 29. The minimum of 2 keeps cut - 2 from going negative.
    const int cut = std::max(RoundHalfUp(std::min(1.0f, 1 / ratio) * (peak - 2)), 2);
    AsComplex(ripple_.data())[cut - 2] *= 0.75f;
    AsComplex(ripple_.data())[cut - 1] *= 0.25f;
    std::fill(ripple_.begin() + 2 * cut, ripple_.end(), 0.0f);
    rippleFft_.Inverse(ripple_.data(), liftered_.data());
    // A truncated series can dip below 0, which no power may.
    vec::Threshold_LT_InPlace(liftered_.size(), liftered_.data(), kRippleFloor);
}

void EnvelopeWarper::SmoothPower(float ratio) {
    const float widthHz = fundamentalHz_ * kSmoothingPerFundamental / std::max(ratio, 1.0f);
    // The filter runs along frequency, so hertz stand in for seconds and bins per hertz for the
    // rate.
    const float smoothing = AudioProcessor::TimeToIirA(widthHz, fftSize_ / sampleRate_);
    const auto sweep = [smoothing](auto bin, auto end) {
        for (float level = *bin++; bin != end; ++bin) *bin = level += (*bin - level) * smoothing;
    };
    std::ranges::copy(power_, envelope_.begin());
    // Sweeping both ways cancels the lag that one direction would give, so peaks stay in place.
    for (int pass = 0; pass < kSmoothingPasses; ++pass) {
        sweep(envelope_.begin(), envelope_.end());
        sweep(envelope_.rbegin(), envelope_.rend());
    }
}

void EnvelopeWarper::BlendLowEnd() {
    const auto size = static_cast<int>(liftered_.size());
    const int first = std::min(RoundHalfUp(kBlendFromHz * fftSize_ / sampleRate_), size - 1);
    const int end = std::min(RoundHalfUp(kBlendToHz * fftSize_ / sampleRate_), size);
    std::copy_n(liftered_.begin(), first, envelope_.begin());
    // The liftered share falls linearly from 1 at `first`; over four bins it is 1, 0.75, 0.5,
    // 0.25. If `first` equals `end` the loop is empty and nothing divides by 0.
    for (int bin = first; bin < end; ++bin)
        envelope_[bin] += static_cast<float>(end - bin) / (end - first) * (liftered_[bin] - envelope_[bin]);
}

void EnvelopeWarper::ComputeCorrection(float ratio) {
    const std::size_t bins = envelope_.size();
    vec::Threshold_LT_InPlace(bins, envelope_.data(), kPowerFloor);
    float correction = 0;
    for (std::size_t bin = 0; bin < bins; ++bin) {
        // With a ratio of 2, bin 100 takes the level of bin 50. Envelopes are powers, so a
        // quotient of 4 means a gain of 2. Where the source lies past the top, as with ratios
        // below 1, the last gain is held; bin 0 maps to itself and sets the first.
        const auto source = SaturatingCast<unsigned>(bin / ratio + 0.5f);
        if (source < bins)
            correction =
                Clamped(std::sqrt(envelope_[source] / envelope_[bin]), kLeastCorrection, kMostCorrection);
        correction_[bin] = correction;
    }
}

void EnvelopeWarper::NormalizeCorrection() {
    const std::size_t bins = power_.size();
    const float before = vec::Sum(bins, power_.data());
    // Multiplying by the gain here and again in the dot product gives the power after correction
    // without another buffer, at the cost of `power_`.
    vec::Mul_InPlace(bins, correction_.data(), power_.data());
    const float after = vec::DotProduct(bins, power_.data(), correction_.data());
    // Silence would pull the gain to 0, and the next attack would fade in.
    if (before > kPowerFloor)
        gain_ += (std::sqrt(before / (after + kPowerFloor)) - gain_) * SmoothingFor(kGainSeconds);
    vec::MulConstant_InPlace(bins, correction_.data(), gain_);
}

}  // namespace dsp::stretch::zavor
