/*
 * Pulls the synthesis phases of spectral peaks back to the input's phases, shifted in time by less
 * than a pitch period, wherever the two are close enough. For a frame, Process() updates the pitch
 * state, works out the time shift that the channels share, and walks through a channel's peaks
 * from low to high. Each peak gets a tolerance from the pitch evidence, the micro-transients and
 * its distance from a harmonic, and its region is aligned or left as a whole. The synthesis phases
 * must already be filled in, since they are corrected in place. The deviations kept per channel
 * link one frame's decision to the next.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/harmonic_aligner.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <numeric>
#include <utility>

namespace dsp::stretch::dezido {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

constexpr float kDefaultPeriod = 200;
constexpr float kHistorySeconds = 0.1f;
constexpr float kConfidenceSeconds = 0.02f;
constexpr float kConfidenceSteps = 256;
constexpr float kConfidenceScale = 256.4f;
constexpr float kConfidenceExponent = 1.7f;

/// The spread of the recent periods, against their mean, at which the pitch counts as moving.
constexpr float kUnstableSpread = 0.06f;
constexpr float kInstabilityRange = 1.5f;

/// The strength doubles towards a ratio of 1, and halves in a passage.
constexpr float kBaseStrength = 1.4f;
constexpr float kUnityBoostDecay = 5;

/// The share of a half turn that the limit of the tolerances keeps from both of its ends, at strength 1.
constexpr float kToleranceMargin = 0.2f;

/// In fundamentals.
constexpr float kLowestHarmonic = 0.9f;

/// Distances from a harmonic, in bins.
constexpr float kOnHarmonic = 0.7f;
constexpr float kOffHarmonic = 2;

struct BandTuning {
    float steadyScore, pulsedScore;  ///< The range of the micro-transient score.
    float geometricShare;            ///< How far both that score and the confidence have to be high.
    float confidenceShare;           ///< The confidence's part in the remainder.
    float harmonicExponent, inharmonicExponent;
};

// The inharmonic exponent is never below the harmonic one. As the evidence lies between 0 and 1, a
// peak off the harmonics therefore never gets the larger tolerance; in the last row both get the
// same.
constexpr std::array<BandTuning, MicroTransience::kNumBands> kBands{
    {{1.5f, 1.9f, 0.7f, 0.6f, 1.6f, 2.5f},
     {1.35f, 1.7f, 0.7f, 0.4f, 1.7f, 2.0f},
     {1.07f, 1.2f, 0.6f, 0.2f, 0.4f, 0.8f},
     {1.04f, 1.12f, 0.4f, 0.15f, 0.52f, 0.55f},
     {1.03f, 1.1f, 0.2f, 0.1f, 0.55f, 0.55f}}};

float Strength(const Frame& frame, float harmonicLock) {
    // Taking the larger of the ratio and its inverse treats halving and doubling alike. At a lock
    // of 1, the strength is 2.8 at ratio 1 and about 1.41 at ratio 2.
    const auto change = static_cast<float>(std::max(1 / frame.timeRatio, frame.timeRatio));
    const float strength = harmonicLock * kBaseStrength * (1 + std::exp(-kUnityBoostDecay * (change - 1)));
    return frame.InPassage() ? strength / 2 : strength;
}

/// A peak that drifts towards its target can wait for a smaller step, and one that was aligned tends to stay
/// so.
float WithHysteresis(float tolerance, float deviation, float last, float beforeLast) {
    constexpr float kFastApproach = 4;
    constexpr float kWaitingShare = 0.25f;
    constexpr float kBonusAfterTwo = 0.2f;
    constexpr float kBonusAfterOne = 0.15f;

    // A stored 0 is AlignRegion()'s mark for an aligned region. The bonus is a share of the
    // smaller distance to 0 or to a half turn, so the result stays below a half turn: a quarter
    // turn over two becomes 0.3 pi after two aligned frames.
    if (last == 0)
        return tolerance +
               (beforeLast == 0 ? kBonusAfterTwo : kBonusAfterOne) * std::min(tolerance, kPi - tolerance);
    const bool approaches = (beforeLast > last && last > deviation && deviation > 0) ||
                            (beforeLast < last && last < deviation && deviation < 0);
    // Deviations of 1, 0.8 and now 0.5 approach at a ratio of 2, a third of the way up the ramp,
    // which leaves half the tolerance. A slower approach leaves less, down to a quarter.
    if (!approaches) return tolerance;
    return tolerance *
           (LinearRamp(beforeLast / deviation, 1, kFastApproach) * (1 - kWaitingShare) + kWaitingShare);
}

/// High up, a region that is more transient than tonal has no continuity worth keeping.
bool IsTransientNoise(const Frame& frame, int bin, float peakToValley, float transience) {
    constexpr float kLowestHz = 4000;
    constexpr float kNoisyRatio = 2, kTonalRatio = 6;
    constexpr float kSteadyScore = 0.4f, kTransientScore = 0.7f;

    if (frame.InPassage() || frame.geometry.HzOf(bin) <= kLowestHz) return false;
    const float noisiness = 1 - LinearRamp(peakToValley, kNoisyRatio, kTonalRatio);
    // Neither measure is enough alone, as the sum has to exceed 1. A ratio of 3 gives 0.75 and a
    // transience of 0.55 gives 0.5, so such a region is aligned whatever its deviation.
    return noisiness + LinearRamp(transience, kSteadyScore, kTransientScore) > 1;
}

}  // namespace

AlignmentTolerances BandTolerances(unsigned band, float pitched, float microTransience, float strength) {
    const BandTuning& tuning = kBands[band];
    // In band 0 a score of 1.7 gives 0.5. With a pitch evidence of 0.5 too, the combined evidence
    // is 0.5, and at strength 1 the tolerances are about 0.33 pi on a harmonic and 0.18 pi off it.
    const float pulsed = LinearRamp(microTransience, tuning.steadyScore, tuning.pulsedScore);
    const float either = pulsed + (pitched - pulsed) * tuning.confidenceShare;
    const float evidence = ClampFloat(
        std::sqrt(pitched * pulsed) * tuning.geometricShare + (1 - tuning.geometricShare) * either, 0, 1);

    // Stays below 1, so that a deviation near a half turn, where the direction of the correction
    // is arbitrary, is not within the tolerance. Up to a strength of 0.25 the limit is 0.2.
    const float limit = std::max(kToleranceMargin, 1 - kToleranceMargin / strength);
    const auto tolerance = [&](float exponent) {
        // The strength divides the exponent, so a stronger lock brings the power closer to 1 and
        // widens the tolerance. It must not be 0, which Process() ensures by returning early at a
        // lock of 0.
        return ClampFloat(std::pow(evidence, exponent / strength), 0, limit) * kPi;
    };
    return {tolerance(tuning.harmonicExponent), tolerance(tuning.inharmonicExponent)};
}

void HarmonicAligner::Init(const FrameGeometry& geometry, const NominalHops& hops) {
    *this = {};
    bandEdges_ = MicroTransience::BandEdgeBins(geometry.fftSize, geometry.Rate());
    deviations_.assign(geometry.numChannels, {BinValues(geometry.numBins), BinValues(geometry.numBins)});
    const float historyFrames = geometry.Rate() * kHistorySeconds / static_cast<float>(hops.analysisHop);
    // At 48 kHz and a hop of 480 this keeps 10 periods. At least one is needed, as the mean
    // divides by their number.
    periodHistory_.assign(std::max(1, RoundToInt32(historyFrames)), kDefaultPeriod);
}

void HarmonicAligner::Process(const Frame& frame, float harmonicLock, const PitchStreaming* tracker,
                              const TransientLookAhead& transients, std::span<ChannelSpectrum> spectra) {
    assert(harmonicLock == 0 || tracker != nullptr);
    // Runs even without a lock, so that the confidence and the period history move on and hold
    // nothing stale when the lock returns.
    TrackPitch(frame, harmonicLock != 0 ? tracker : nullptr);
    if (harmonicLock == 0 || frame.isFirst) {
        phaseCarry_ = 0;
        return;
    }
    const float periods =
        (static_cast<float>(frame.lastAnalysisHop - frame.lastSynthesisHop) + phaseCarry_) / period_;
    // Whole periods are dropped, as they do not change a periodic signal. Hops of 480 in and 960
    // out at a period of 200 make -2.4 periods and carry -80 samples; the same hops again make
    // -2.8 and carry 40.
    phaseCarry_ = (periods - static_cast<float>(RoundToInt32(periods))) * period_;
    for (int c = 0; c < std::ssize(spectra); ++c)
        AlignChannel(frame, Strength(frame, harmonicLock), transients, c, spectra[c]);
}

void HarmonicAligner::TrackPitch(const Frame& frame, const PitchStreaming* tracker) {
    // A tracker that has no estimate yet answers 0 Hz, whose period would stay in the phases as NaN.
    float confidence = 0;
    const float hz = tracker != nullptr ? tracker->GetPitchAt(frame.inputPos, &confidence) : 0.0f;
    period_ = hz > 0 && std::isfinite(hz) ? frame.geometry.Rate() / hz : kDefaultPeriod;

    const float quantised = static_cast<float>(RoundToInt(confidence * kConfidenceScale)) / kConfidenceSteps;
    const float frameRate = frame.geometry.HopRate(frame.lastAnalysisHop);
    pitchConfidence_ +=
        AudioProcessor::TimeToIirA(kConfidenceSeconds, frameRate) * (quantised - pitchConfidence_);

    const auto count = static_cast<float>(periodHistory_.size());
    const float mean = std::accumulate(periodHistory_.begin(), periodHistory_.end(), 0.0f) / count;
    float spread = 0;
    for (const float period : periodHistory_) spread += std::abs(period - mean);
    // Runs from -0.75 for a steady pitch to 0.75 for a moving one, and is 0 at a spread of 0.015.
    // The current period is stored only afterwards, so it counts from the next frame on.
    instability_ =
        (std::sqrt(LinearRamp(spread / count / mean, 0, kUnstableSpread)) - 0.5f) * kInstabilityRange;

    periodHistory_[oldestPeriod_] = period_;
    oldestPeriod_ = (oldestPeriod_ + 1) % periodHistory_.size();
}

// The same confidence weighs more while the pitch moves: 0.8 gives about 0.08 at an instability of
// -0.75, but is clamped to 1 at 0.75.
float HarmonicAligner::PitchEvidence() const {
    return ClampFloat(std::pow(pitchConfidence_, kConfidenceExponent) + pitchConfidence_ * instability_, 0,
                      1);
}

void HarmonicAligner::AlignChannel(const Frame& frame, float strength, const TransientLookAhead& transients,
                                   int channel, ChannelSpectrum& spectrum) {
    const auto fftSize = static_cast<float>(frame.geometry.fftSize);
    // A phase that grows linearly over the bins is a shift in time, here by the carried samples.
    const float slope = -kTwoPi * phaseCarry_ / fftSize;
    // An FFT of 16384 and a period of 200 put the fundamental at 81.92 bins and the lowest bin at
    // 74. Peaks below it keep their phases and their stored deviations.
    const std::int64_t lowestBin = RoundToInt(fftSize * kLowestHarmonic / period_);
    const float fundamental = fftSize / period_;
    float estimate = fundamental;

    const float pitched = PitchEvidence();
    // Not reset between the bands: the peaks ascend, so a band goes on where the last one stopped.
    auto peak = spectrum.peaks.begin();
    for (unsigned band = 0; band < MicroTransience::kNumBands; ++band) {
        const AlignmentTolerances tolerances =
            BandTolerances(band, pitched, transients.GetMicroTransients(channel)[band], strength);
        for (; peak != spectrum.peaks.end() && peak->bin < static_cast<int>(bandEdges_[band + 1]); ++peak) {
            const int bin = peak->bin;
            if (bin < lowestBin) continue;
            const bool always =
                IsTransientNoise(frame, bin, spectrum.peakToValley[bin], transients.GetBinTransience()[bin]);
            // PeakTolerance() is called even when the region aligns in any case, because it also
            // refines the estimate for the peaks that follow.
            AlignRegion(*peak, slope, PeakTolerance(bin, tolerances, fundamental, estimate), always,
                        deviations_[channel], spectrum);
        }
    }
}

/// `estimate` is the fundamental in bins as the harmonics so far suggest it; the higher, the more they count.
float HarmonicAligner::PeakTolerance(int bin, const AlignmentTolerances& tolerances, float fundamental,
                                     float& estimate) {
    const auto position = static_cast<float>(bin);
    const auto harmonic = static_cast<float>(RoundToInt(position / estimate));
    const float distance = std::abs(position - harmonic * estimate);
    // Harmonic 0 would be divided by below, and a peak two bins or more away must not pull the
    // estimate.
    if (harmonic == 0 || distance >= kOffHarmonic) return tolerances.inharmonic;

    const float implied = position / harmonic;
    // The first harmonic leaves the estimate at the fundamental. At a fundamental and estimate of
    // 80, a peak at bin 1281 is harmonic 16 and implies 80.0625; the fourth root of 16 halves the
    // remaining difference, giving about 80.03.
    estimate = implied + (fundamental - implied) / std::sqrt(std::sqrt(harmonic));
    return tolerances.harmonic +
           LinearRamp(distance, kOnHarmonic, kOffHarmonic) * (tolerances.inharmonic - tolerances.harmonic);
}

void HarmonicAligner::AlignRegion(const SpectralPeak& peak, float slope, float tolerance, bool always,
                                  Deviations& deviations, ChannelSpectrum& spectrum) {
    const float* const input = spectrum.phase.data();
    float* const output = spectrum.synthesisPhase.data();
    // The wrapped way from the bin's synthesis phase to its shifted input phase; adding it lands
    // on the target, give or take whole turns.
    const auto stepAt = [=](int bin) {
        return WrapPhase(static_cast<float>(bin) * slope + input[bin] - output[bin]);
    };

    // The peak's bin decides for its region, but the bins then take their own steps, which
    // restores the input's phase relations among them.
    const float deviation = stepAt(peak.bin);
    const bool aligns = always || WithHysteresis(tolerance, deviation, deviations.last[peak.bin],
                                                 deviations.beforeLast[peak.bin]) >= std::abs(deviation);
    if (aligns)
        for (int bin = peak.start; bin < peak.end; ++bin) output[bin] += stepAt(bin);
    // Stored for the whole region and not just for the peak, so that a peak that moves to a
    // neighbouring bin still finds its history.
    for (int bin = peak.start; bin < peak.end; ++bin)
        deviations.beforeLast[bin] = std::exchange(deviations.last[bin], aligns ? 0.0f : deviation);
}

}  // namespace dsp::stretch::dezido
