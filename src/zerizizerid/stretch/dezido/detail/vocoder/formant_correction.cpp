/*
 * Reshapes a channel's magnitudes so that their envelope moves by formantFactor. Process()
 * measures a smooth envelope in decibels, turns its difference from the moved envelope into gains,
 * scales these to keep the energy, and applies them smoothed from frame to frame. The channels
 * share envelopeDb_ and gains_ as scratch, and KeepEnergy() overwrites the envelope, so the steps
 * have to run in this order. Only smoothedGains_ carries over from frame to frame, with a row for
 * each channel.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/formant_correction.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>
#include <zerizizerid/utils/decibels.h>

#include <algorithm>
#include <cmath>

namespace dsp::stretch::dezido {
namespace {

namespace vec = kivaccelerate::utility;

/// The envelope is made smooth enough for harmonics this far apart; the next two are shares of that.
constexpr float kHarmonicSpacingHz = 500;
constexpr float kSmoothingWidth = 0.12f;
constexpr float kCorrectionStart = 0.8f;

/// The lifter sees the lowest 1 / kCoarseDivisor of the transform.
constexpr int kCoarseDivisor = 4;

constexpr float kSilenceDb = -400;
// These limits are gains of 0.01 and 10. They apply before formantAmount, so an amount of 2 widens
// them to -80 and 40 dB.
constexpr float kLargestCutDb = -40;
constexpr float kLargestBoostDb = 20;
constexpr float kTinyEnergy = 1e-12f;
constexpr float kGainSeconds = 0.01f;
constexpr float kPassageGainSeconds = 0.005f;

}  // namespace

void FormantCorrection::Init(const FrameGeometry& geometry) {
    smoother_.Init(geometry.Rate(), geometry.fftSize, geometry.fftSize / kCoarseDivisor);
    envelopeDb_.resize(geometry.numBins);
    gains_.resize(geometry.numBins);
    smoothedGains_.assign(geometry.numChannels, BinValues(geometry.numBins, 1.0f));
}

void FormantCorrection::Process(const Frame& frame, const VocoderControls& controls, int channel,
                                BinValues& magnitude) {
    // smoothedGains_ stays as it is here, so a correction that is switched on again glides on from
    // its last gains.
    if (!controls.formantCorrection || controls.formantFactor == 1 || controls.formantAmount == 0) return;
    const FrameGeometry& geometry = frame.geometry;
    MeasureEnvelope(geometry, controls, magnitude);
    ComputeGains(controls);
    KeepEnergy(magnitude);

    BinValues& smoothed = smoothedGains_[channel];
    const float seconds = frame.InPassage() ? kPassageGainSeconds : kGainSeconds;
    SmoothTowards(gains_.data(), AudioProcessor::TimeToIirA(seconds, geometry.HopRate(frame.lastAnalysisHop)),
                  smoothed);

    // The gains apply from 500 * 0.8 = 400 Hz up. The limit keeps the index valid at low sample
    // rates, where at least the last bin is left.
    const int first = std::min(geometry.BinOf(kHarmonicSpacingHz * kCorrectionStart), geometry.numBins - 1);
    vec::Mul_InPlace(geometry.numBins - first, &smoothed[first], &magnitude[first]);
}

void FormantCorrection::MeasureEnvelope(const FrameGeometry& geometry, const VocoderControls& controls,
                                        const BinValues& magnitude) {
    vec::Ln(magnitude.size(), magnitude.data(), envelopeDb_.data());
    vec::MulConstant_InPlace(envelopeDb_.size(), envelopeDb_.data(), kDbPerNeper);
    // The logarithm of a zero magnitude is not finite and would spread to its neighbours in the
    // smoothing.
    vec::Threshold_LT_InPlace(envelopeDb_.size(), envelopeDb_.data(), kSilenceDb);

    // The lifter stops short of the term at which the harmonics show.
    const auto terms =
        static_cast<float>(RoundToInt32(geometry.Rate() / kCoarseDivisor / kHarmonicSpacingHz) - 2);
    // At 44100 Hz, 44100 / 4 / 500 rounds to 22, which leaves 20 terms. A factor of 0.5 or a
    // divisor of 2 halves that to 10; a factor above 1 changes nothing.
    const int lifterLength =
        RoundToInt32(terms / controls.envelopeCutoffDivisor * std::min(controls.formantFactor, 1.0f));
    // The smoothing runs along the bins, so a width in hertz stands in for the time and bins per
    // hertz for the rate.
    const float widthHz = kHarmonicSpacingHz * kSmoothingWidth * controls.envelopeCutoffDivisor;
    const float binsPerHz = static_cast<float>(geometry.fftSize) / geometry.Rate();
    smoother_.Smooth(envelopeDb_, AudioProcessor::TimeToIirA(widthHz, binsPerHz), std::max(2, lifterLength));
}

void FormantCorrection::ComputeGains(const VocoderControls& controls) {
    float changeDb = 0;
    for (int bin = 0; bin < std::ssize(gains_); ++bin) {
        const auto source =
            static_cast<std::size_t>(RoundToInt32(static_cast<float>(bin) * controls.formantFactor));
        // Past the top of the spectrum the last change is held: with 2049 bins and a factor of 2,
        // from bin 1025 on.
        if (source < envelopeDb_.size())
            changeDb = ClampFloat(envelopeDb_[source] - envelopeDb_[bin], kLargestCutDb, kLargestBoostDb);
        gains_[bin] = changeDb * controls.formantAmount * kNepersPerDb;
    }
    vec::Exp(gains_.size(), gains_.data(), gains_.data());
}

/// Uses up envelopeDb_.
void FormantCorrection::KeepEnergy(const BinValues& magnitude) {
    const std::size_t bins = magnitude.size();
    float* const corrected = envelopeDb_.data();
    vec::Mul(bins, magnitude.data(), gains_.data(), corrected);
    // If the gains raise the energy from 4 to 16, the excess is 4 and all gains are halved.
    // Without kTinyEnergy a silent frame would divide 0 by 0.
    const double excess =
        (vec::SumOfSquares(bins, corrected) + kTinyEnergy) / vec::SumOfSquares(bins, magnitude.data());
    vec::MulConstant_InPlace(bins, gains_.data(), static_cast<float>(1 / std::sqrt(excess)));
}

}  // namespace dsp::stretch::dezido
