/*
 * Multiplies each bin by a gain that gives the spectrum its own envelope, moved along frequency.
 * For one channel at a time, Process() finds the fundamental from the power spectrum, smooths the
 * power into an envelope to suit that fundamental, takes the ratio of moved to present envelope as
 * gains, and corrects the level if asked to. The power, envelope and gain buffers are scratch that
 * the channels share, so channels must be handled one after another; the previous lag, level gain
 * and smoothed gains persist per channel.
 */
#include <zerizizerid/stretch/dezido/detail/formant/envelope_shifter.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>
#include <zerizizerid/stretch/dezido/detail/pitch/lag_peaks.h>

#include <algorithm>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

// These two bound the search for the period: at 48 kHz, lags of 480 down to 60 samples.
constexpr float kLowestFundamentalHz = 100;
constexpr float kHighestFundamentalHz = 800;

/// The weight of the peak at half the lag, and its weight when the previous frame's lag was that short.
constexpr float kHalfLagBias = 1.4f;
constexpr float kContinuedHalfLagBias = 1.9f;
constexpr float kContinuedLagFraction = 0.6f;

/// The lifter sees the lowest 1 / kCoarseDivisor of the transform.
constexpr int kCoarseDivisor = 4;
constexpr float kLifterFloor = 1e-6f;

/// Both in fundamentals.
constexpr float kSmoothingWidth = 0.12f;
constexpr float kCorrectionStart = 0.8f;

constexpr float kTinyPower = 1e-12f;
constexpr float kLowestGain = 0.01f;
constexpr float kHighestGain = 40;
constexpr float kLevelSeconds = 0.05f;
constexpr float kGainSmoothingSeconds = 0.0015f;

}  // namespace

void EnvelopeShifter::Init(unsigned channels, float sampleRate, int fftSize, unsigned hop) {
    sampleRate_ = sampleRate;
    fftSize_ = static_cast<float>(fftSize);
    // The level gain moves once per spectrum, so its rate is that of the hops and not of the
    // samples.
    levelCoefficient_ = AudioProcessor::TimeToIirA(kLevelSeconds, sampleRate / static_cast<float>(hop));
    autocorrelation_.Init({.sampleRate = sampleRate,
                           .fftSize = fftSize,
                           .envelopeLags = fftSize / 8,
                           .negativeEnvelope = WhitenedAutocorrelation::NegativeEnvelope::kRectified,
                           .rise = std::nullopt,
                           .fall = {.fromHz = 4000, .toHz = 6000}});
    smoother_.Init(sampleRate, fftSize, fftSize / kCoarseDivisor);
    for (Floats* bins : {&power_, &envelope_, &gains_}) bins->resize(fftSize / 2 + 1);
    channels_.resize(channels);
    // Comes last, because it gives each channel as many smoothed gains as gains_ now has.
    Reset();
}

void EnvelopeShifter::Reset() {
    for (Channel& channel : channels_) {
        channel.previousLag = 0;
        channel.levelGain = 1;
        channel.smoothGains.assign(gains_.size(), 1.0f);
    }
}

void EnvelopeShifter::Process(unsigned channel, const float* in, unsigned hop,
                              const FormantSettings& settings, float* out) {
    Channel& state = channels_[channel];
    const std::size_t bins = power_.size();
    vec::PowerSpectrum(bins, kivaccelerate::AsComplex(in), power_.data());
    const float totalPower = vec::Sum(bins, power_.data());

    const float fundamentalHz = FindFundamental(totalPower, state.previousLag);
    MeasureEnvelope(fundamentalHz, settings);
    ComputeGains(settings);
    // Has to follow the envelope and the gains, since it overwrites power_.
    if (settings.normalizeGain) NormalizeGains(totalPower, state.levelGain);
    SmoothTowards(gains_.data(),
                  AudioProcessor::TimeToIirA(kGainSmoothingSeconds, sampleRate_ / static_cast<float>(hop)),
                  state.smoothGains);

    // At 44.1 kHz, 4096 samples and 200 Hz this is 14.86, so correction starts at bin 15. The
    // minimum below keeps the start inside the spectrum.
    const std::size_t start = RoundToInt32(kCorrectionStart * fundamentalHz * fftSize_ / sampleRate_);
    for (std::size_t bin = std::min(start, bins - 1); bin < bins; ++bin)
        kivaccelerate::AsComplex(out)[bin] = kivaccelerate::AsComplex(in)[bin] * state.smoothGains[bin];
}

// Takes the strongest lag, then prefers the peak near half of it if that is nearly as high,
// because a periodic signal also correlates at twice its period. At 48 kHz a lag of 400 with
// height 0.8 loses to one of 200 with 0.6, as 1.4 * 0.6 = 0.84, which gives about 240 Hz.
float EnvelopeShifter::FindFundamental(float totalPower, int& previousLag) {
    const float* const acf = autocorrelation_.Compute(power_, totalPower / fftSize_).data();
    const auto shortest = static_cast<int>(sampleRate_ / kHighestFundamentalHz);
    int lag = RangeMaxIndex(acf, shortest, static_cast<int>(sampleRate_ / kLowestFundamentalHz));
    // Otherwise the search around the half lag would reach below the shortest lag allowed.
    if (shortest <= lag / 2 - 1) {
        const int half = RangeMaxIndex(acf, lag / 2 - 1, lag / 2 + 1);
        const bool continues =
            kContinuedLagFraction * static_cast<float>(lag) > static_cast<float>(previousLag);
        // After a lag shorter than 0.6 of this one, a height of 0.45 already beats 0.8, as 1.9 *
        // 0.45 = 0.855, which makes a sudden drop by an octave less likely. The 0 left by Reset()
        // counts as short too.
        if (kHalfLagBias * acf[half] > acf[lag] ||
            (continues && kContinuedHalfLagBias * acf[half] > acf[lag]))
            lag = half;
    }
    // The next frame compares whole lags; only the returned frequency uses the interpolated
    // position.
    previousLag = lag;
    return sampleRate_ / ParabolicPeak{acf, lag}.position;
}

void EnvelopeShifter::MeasureEnvelope(float fundamentalHz, const FormantSettings& settings) {
    // The lifter stops short of the term at which the harmonics show.
    const auto terms = static_cast<float>(RoundToInt32(sampleRate_ / (kCoarseDivisor * fundamentalHz)) - 2);
    // At 48 kHz, 200 Hz and a smoothing of 1, `terms` is 58: a ratio of 2 leaves 29 of them, a
    // ratio of 0.5 all 58.
    const int lifterLength = RoundToInt32(std::min(1 / settings.ratio, 1.0f) * terms / settings.smoothing);
    const float widthHz =
        kSmoothingWidth * fundamentalHz * settings.smoothing / std::max(settings.ratio, 1.0f);

    std::ranges::copy(power_, envelope_.begin());
    // A width in Hz and a count of bins per Hz stand in for time and rate, so the coefficient
    // smooths along frequency. The minimum of 2 matters for high fundamentals at low rates: 800 Hz
    // at 8 kHz leaves at most 1 term at a smoothing of 1.
    smoother_.Smooth(envelope_, AudioProcessor::TimeToIirA(widthHz, fftSize_ / sampleRate_),
                     std::max(lifterLength, 2), kLifterFloor);
    // ComputeGains() divides by these values. In silence they all end up equal, which gives gains
    // of 1.
    vec::Threshold_LT_InPlace(envelope_.size(), envelope_.data(), kTinyPower);
}

// A bin takes the envelope found at bin / ratio: with a ratio of 2, bin 100 looks at bin 50. With
// 0.5, the upper half would look past the end, so it repeats the last gain found.
void EnvelopeShifter::ComputeGains(const FormantSettings& settings) {
    const float sourcePerBin = 1 / settings.ratio;
    float gain = 1;
    for (int bin = 0; bin < std::ssize(gains_); ++bin) {
        const auto source = static_cast<std::size_t>(RoundToInt32(static_cast<float>(bin) * sourcePerBin));
        if (source < envelope_.size())
            gain = ClampFloat(std::sqrt(envelope_[source] / envelope_[bin]), kLowestGain, kHighestGain);
        // A gain of 3 becomes 2 at an amount of 0.5, and an amount of 0 gives 1.
        gains_[bin] = (gain - 1) * settings.amount + 1;
    }
}

/// Uses up power_.
void EnvelopeShifter::NormalizeGains(float totalPower, float& levelGain) {
    vec::Mul_InPlace(power_.size(), gains_.data(), power_.data());
    // power_ already holds one factor of the gains, so this sums power times gain squared.
    const float correctedPower = vec::DotProduct(power_.size(), power_.data(), gains_.data());
    const float wanted = std::sqrt(totalPower / (correctedPower + kTinyPower));

    // One frame whose power overflows must not spoil the rest of the stream.
    if (std::isfinite(wanted)) levelGain += (wanted - levelGain) * levelCoefficient_;
    vec::MulConstant_InPlace(gains_.size(), gains_.data(), levelGain);
}

}  // namespace dsp::stretch::dezido
