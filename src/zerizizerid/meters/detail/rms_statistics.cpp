/*
 * Follows the energy of a sliding window through running sums, and samples its level at regular
 * steps into extremes, a log average and two histograms. Add() replaces the oldest ring entry with
 * the newest and triggers an evaluation whenever the countdown has run out. Finalize() turns the
 * accumulated figures into the summary, and may be called in mid-stream: a provisional evaluation
 * made for a short signal is withdrawn before more samples or another summary.
 */
#include <zerizizerid/meters/detail/rms_statistics.h>

#include <zerizizerid/meters/detail/level_histogram.h>
#include <zerizizerid/meters/detail/sample_statistics.h>
#include <zerizizerid/utils/decibels.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

namespace dsp::detail {
namespace {

// This is 10 * log10(2), the gap between the peak and the RMS of a sine, so a full-scale sine
// reads 0 dB.
constexpr double kSineReferenceDb = 3.010299956639812;
// Compared with the energy summed over a window, not with its mean.
constexpr double kSilentEnergy = 1e-34;
constexpr double kWeightedGateDb = -80;
constexpr int kEvaluationsPerWindow = 64;
constexpr double kLongestStepSeconds = 0.005;

double EnergyOf(double sample) {
    return sample * sample / (kFullScale * kFullScale);
}

}  // namespace

// The step is a 64th of the window, capped at 5 ms. At 44100 Hz a window of 2205 samples gives 34,
// and one of 44100 gives 220 instead of 689.
RmsStatistics::RmsStatistics(int windowLength, int sampleRate, bool squareWaveReference)
    : referenceDb_(squareWaveReference ? 0 : kSineReferenceDb),
      evaluationStep_(std::min(std::max(windowLength / kEvaluationsPerWindow, 1),
                               static_cast<int>(kLongestStepSeconds * sampleRate))),
      ring_(static_cast<std::size_t>(windowLength)) {}

void RmsStatistics::StartBlock(StatData& results) {
    WithdrawPartialWindow(results);
    countdown_ = 0;
}

void RmsStatistics::Add(const Input& sample, StatData& results) {
    Energies& slot = ring_[ringIndex_];
    if (sampleCount_ >= std::ssize(ring_)) {
        // Once the ring is full, the slot about to be overwritten holds the oldest sample, which
        // has to leave the sums first.
        windowSum_.plain -= slot.plain;
        windowSum_.weighted -= slot.weighted;
        if (countdown_ == 0) {
            EvaluateWindow(sample.isZero, results);
            countdown_ = evaluationStep_;
        }
        // The sample that evaluates is counted too, so a step of 34 puts evaluations exactly 34
        // samples apart.
        --countdown_;
    }
    slot = {EnergyOf(sample.plain), EnergyOf(sample.weighted)};
    windowSum_.plain += slot.plain;
    windowSum_.weighted += slot.weighted;
    totalEnergy_ += slot.plain;
    ++sampleCount_;
    if (++ringIndex_ == ring_.size()) ringIndex_ = 0;
}

void RmsStatistics::Finalize(StatData& results) {
    WithdrawPartialWindow(results);
    // Guarantees at least one evaluation, so the division below never has a zero divisor.
    if (evaluations_ == 0) EvaluatePartialWindow(results);

    const double meanLogRms = results.rmsLogSum / static_cast<double>(evaluations_);
    results.totalRmsDb = sampleCount_ == 0 ? 0 : LevelDb(totalEnergy_, sampleCount_);
    // A silent window contributes the logarithm of 0, minus infinity, which no later window can
    // raise; the maximum turns it into the floor level.
    results.averageRmsDb = std::max(kFloorLevelDb, 20 * meanLogRms + referenceDb_);
    results.rmsRangeDb = results.maxRmsDb - results.minRmsDb;
    SummarizeHistograms(results);
}

double RmsStatistics::LevelDb(double energy, long long samples) const {
    // Returning here also spares the division when there are no samples, as the energy is then 0.
    if (energy <= kSilentEnergy) return kFloorLevelDb;
    return PowerToDb(energy / static_cast<double>(samples)) + referenceDb_;
}

/// Takes the plain window, as `samples` long, into the average and the extremes, and returns its level.
double RmsStatistics::RecordLevel(long long samples, StatData& results) {
    const double energy = windowSum_.plain;
    const double meanEnergy = energy <= kSilentEnergy ? 0 : energy / static_cast<double>(samples);
    results.rmsLogSum += std::log10(std::sqrt(meanEnergy));
    ++evaluations_;

    const double levelDb = LevelDb(energy, samples);
    // Positions mark the middle of the window: with 100000 samples in and a window of 44100, that
    // is 77950.
    const long long centre = sampleCount_ - samples / 2;
    if (levelDb < results.minRmsDb) {
        results.minRmsDb = levelDb;
        results.minRmsPosition = centre;
    }
    if (levelDb > results.maxRmsDb) {
        results.maxRmsDb = levelDb;
        results.maxRmsPosition = centre;
    }
    return levelDb;
}

void RmsStatistics::EvaluateWindow(bool atZeroSample, StatData& results) {
    // In digital silence the lowest level is only what rounding has left in the sum.
    const double levelDb = RecordLevel(std::ssize(ring_), results);
    // RecordLevel() has already updated the minimum, so at a zero sample a new lowest level is
    // left out. With a minimum of -120 dB, -119.97 is left out too, but -119.9 counts.
    if (!atZeroSample || levelDb > results.minRmsDb + 1.0 / kBinsPerDb)
        CountLevel(results.histogram, levelDb);

    const double weightedDb = LevelDb(windowSum_.weighted, std::ssize(ring_));
    if (weightedDb > kWeightedGateDb) CountLevel(weightedHistogram_, weightedDb);
}

void RmsStatistics::EvaluatePartialWindow(StatData& results) {
    CountLevel(results.histogram, RecordLevel(sampleCount_, results));
    CountLevel(weightedHistogram_, LevelDb(windowSum_.weighted, sampleCount_));
    showsPartialWindow_ = true;
}

/// No evaluation came before the partial one, so undoing it means starting afresh.
void RmsStatistics::WithdrawPartialWindow(StatData& results) {
    // Clearing the flag in the same step makes a second call harmless. The ring, its sums and the
    // total energy stay, so the measurement itself carries on.
    if (!std::exchange(showsPartialWindow_, false)) return;
    const StatData cleared;
    results.rmsLogSum = cleared.rmsLogSum;
    results.minRmsDb = cleared.minRmsDb;
    results.maxRmsDb = cleared.maxRmsDb;
    results.minRmsPosition = cleared.minRmsPosition;
    results.maxRmsPosition = cleared.maxRmsPosition;
    results.histogram.fill(0);
    weightedHistogram_.fill(0);
    evaluations_ = 0;
}

void RmsStatistics::SummarizeHistograms(StatData& results) const {
    const HistogramSummary plain = Summarize(results.histogram);
    // Only an empty histogram yields the floor as its mode, since the bins start at -180 dB. The
    // weighted figures are then dropped as well, whatever their own histogram holds.
    const HistogramSummary weighted =
        plain.modeDb == kFloorLevelDb ? HistogramSummary{} : Summarize(weightedHistogram_);
    results.histogramRangeDb = plain.rangeDb;
    results.rmsModeDb = plain.modeDb;
    results.histogramLevelDb = plain.levelDb;
    results.weightedRmsModeDb = weighted.modeDb;
    results.weightedHistogramLevelDb = weighted.levelDb;
}

}  // namespace dsp::detail
