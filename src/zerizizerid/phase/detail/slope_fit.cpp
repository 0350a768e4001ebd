/*
 * Weighs the bins by level, follows the smoothed phase up the spectrum, and reads the shift from
 * the slope of a line through zero at bin 0. A second step corrects that slope by what the line
 * misses, but only as far as recent spectra were broad. The weights must be ready before the curve
 * is followed, and two running averages persist between frames, so Init() is needed before a new
 * stream.
 */
#include <zerizizerid/phase/detail/slope_fit.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/statistics.h>
#include <kivaccelerate/transcendental.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::phase {
namespace {

namespace vec = kivaccelerate::utility;
using std::numbers::pi;

/// `phase` moved by whole turns to within half a turn of `reference`.
double WrappedNear(double phase, double reference) {
    while (phase > reference + pi) phase -= 2 * pi;
    while (phase < reference - pi) phase += 2 * pi;
    return phase;
}

}  // namespace

void SlopeFit::Init(int frameLength) {
    // The window spans about one turn of the phase at the largest shift that is followed.
    const int largestShift = static_cast<int>(frameLength / 9.0 + 0.5);
    // For a frame of 512 the largest shift is 57, so the reach is (8 + 1) / 2 = 4 and the window
    // has 9 points.
    reach_ = (frameLength / largestShift + 1) / 2;
    const int points = 2 * reach_ + 1;
    localWindow_.resize(points);
    for (int n = 0; n < points; ++n) localWindow_[n] = (std::cos(2 * pi * (n + 1) / points + pi) + 1) / 2;

    weights_.assign(frameLength / 2, 0.0);
    meanWeight_ = 0;
    rangeSumDb_ = 1;
    rangeCount_ = 0;
}

SlopeFit::Result SlopeFit::Fit(std::span<const double> phases, std::span<const double> magnitudes) {
    WeighBins(magnitudes);
    const CurveSums sums = FollowCurve(phases);
    const double radiansPerBin = sums.emphasisedSlope / sums.emphasis;
    const double residual = radiansPerBin * sums.weightedBin - sums.weightedPhase;
    // A positive residual means that the line runs above the curve, so the slope is lowered. A
    // curve that is already a straight line through zero leaves no residual.
    const double refined = radiansPerBin - residual / sums.bin * RefinementGain(sums);
    const auto bins = static_cast<double>(weights_.size());
    // A shift of s samples turns the phase by pi * s / bins per bin, and this inverts it: 10
    // samples over 256 bins make about 0.123 radians a bin.
    return {.shift = refined / pi * bins, .quality = sums.emphasis * sums.smoothness / bins};
}

void SlopeFit::WeighBins(std::span<const double> magnitudes) {
    constexpr double kIgnoredShareOfRange = 0.25;
    constexpr double kLeastExcessDb = 1e-8;

    const std::span levels = std::span{weights_}.subspan(1);
    vec::Log10(levels.size(), magnitudes.data() + 1, levels.data());
    vec::MulConstant_InPlace(levels.size(), levels.data(), 20.0);
    const double loudestDb = vec::Max(levels.size(), levels.data());
    const double quietestDb = vec::Min(levels.size(), levels.data());
    const double thresholdDb = quietestDb + (loudestDb - quietestDb) * kIgnoredShareOfRange;

    double rangeDb = std::max(std::abs(loudestDb) / 1000, loudestDb - thresholdDb);
    rangeSumDb_ += rangeDb;
    ++rangeCount_;
    // A flat spectrum has no range of its own, and at 0 dB the divisor would be 0, so the average
    // range stands in. Its sum starts at 1, which keeps it positive.
    if (loudestDb == thresholdDb) rangeDb = rangeSumDb_ / static_cast<double>(rangeCount_);

    for (double& level : levels) {
        // With levels from -80 to 0 dB the threshold is -60, so a bin at -30 gets (30 / 60)
        // squared, or 0.25. The least excess keeps quiet bins above zero, because LocalPhase()
        // divides by a sum of weights.
        const double share = std::max(kLeastExcessDb, level - thresholdDb) / rangeDb;
        level = share * share;
    }
}

double SlopeFit::LocalPhase(std::span<const double> phases, int bin) const {
    double weightSum = 0;
    double phaseSum = 0;
    int neighbour = bin - reach_;
    for (const double window : localWindow_) {
        const double weight = window * weights_[neighbour];
        weightSum += weight;
        // Phases are unwrapped around the centre bin before averaging: equal weights on 3.1 and
        // -3.1 then give about 3.14 instead of 0.
        phaseSum += weight * WrappedNear(phases[neighbour++], phases[bin]);
    }
    return phaseSum / weightSum;
}

SlopeFit::CurveSums SlopeFit::FollowCurve(std::span<const double> phases) const {
    constexpr double kTiltAtDc = 0.25;
    constexpr double kReferenceRate = 0.4;

    const int bins = static_cast<int>(weights_.size());
    CurveSums sums;
    double reference = 0;
    // These bounds keep bin 0 out of the window and the bin ahead inside the spectrum: with 256
    // bins and a reach of 4, k runs from 5 to 250.
    for (int k = reach_ + 1; k < bins - reach_ - 1; ++k) {
        const double phase = WrappedNear(LocalPhase(phases, k), reference);
        const double tilt = static_cast<double>(k) / bins + kTiltAtDc;

        // The bin just above the window says how far the curve can be trusted to go on.
        const int ahead = k + reach_ + 1;
        // Loud bins steer the reference and quiet ones barely move it, so noise in a gap is less
        // likely to throw the unwrapping off by a turn. Halfway up, a weight of 1 pulls by 0.4 *
        // 0.75 = 0.3.
        const double pull = kReferenceRate * weights_[ahead] * tilt;
        reference = reference * (1 - pull) + phase * pull;
        // An exact match adds 1 to the smoothness, and a miss of one radian only 1/8.
        const double miss = std::abs(phase - WrappedNear(phases[ahead], phase)) + 1;
        sums.smoothness += 1 / (miss * miss * miss);

        const double weight = weights_[k];
        ++sums.bins;
        sums.bin += k;
        sums.weight += weight;
        sums.weightedBin += weight * k;
        sums.weightedPhase += weight * phase;
        sums.emphasis += weight * tilt;
        // Phase over k is the slope of a line from zero to this bin, so Fit() gets a weighted mean
        // of slopes.
        sums.emphasisedSlope += phase * weight * tilt / k;
    }
    return sums;
}

// The residual helps only with a broad spectrum: from a mean weight of 0.25, and fully from 0.55.
double SlopeFit::RefinementGain(const CurveSums& sums) {
    constexpr double kLargestGain = 4;
    // This average starts at 0 and moves once a frame, so correction sets in late: at a steady
    // mean weight of 0.5 it passes 0.25 on the fifth frame.
    meanWeight_ = sums.weight / sums.bins * 0.15 + meanWeight_ * 0.85;
    return std::clamp((meanWeight_ - 0.25) * 13.333333333333334, 0.0, kLargestGain);
}

}  // namespace dsp::phase
