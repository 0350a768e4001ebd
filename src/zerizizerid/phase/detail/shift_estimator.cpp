/*
 * Lines two frames up by the shift already tracked, fits the phase slope of what remains, and adds
 * the two into the full shift. Shift and balance then pass through smoothers that share one
 * weight, taken from the quality of the fit. Frames must come in time order after Init(), because
 * the smoothers and the peak quality carry over from one to the next.
 */
#include <zerizizerid/phase/detail/shift_estimator.h>

#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

namespace dsp::phase {
namespace {

constexpr double kDecayInSilence = 0.99;

/// Whole samples by which each frame moves later: its manual delay, and for the late channel an advance by
/// whatever shift those leave.
std::array<long long, 2> PreShift(double trackedShift, const ManualDelays& manual) {
    auto [first, second] = manual.value_or(std::array{0.0, 0.0});
    // Whatever the manual delays, the two results differ by the tracked shift before rounding: a
    // shift of 10 with delays of 3 and 0 leaves 7, which gives 3 and -7.
    const double remaining = trackedShift + (second - first);
    if (remaining < 0)
        first += remaining;
    else
        second -= remaining;
    return {RoundHalfUp(first), RoundHalfUp(second)};
}

}  // namespace

void ShiftEstimator::Smoother::Seed(double value) {
    history_.fill(value);
}

double ShiftEstimator::Smoother::Process(double value, double weight) {
    static const auto kRaisedCosine = [] {
        decltype(history_) taps{};
        const double halfLength = (taps.size() + 1) / 2.0;
        // The 15 taps add up to 1, so a steady value comes out unchanged.
        for (std::size_t i = 0; i < taps.size(); ++i)
            taps[i] = (1 - std::cos((i + 1) * std::numbers::pi / halfLength)) / 2 / halfLength;
        return taps;
    }();

    const double smoothed = value * weight + history_.back() * (1 - weight);
    std::shift_left(history_.begin(), history_.end(), 1);
    history_.back() = smoothed;
    return std::inner_product(history_.begin(), history_.end(), kRaisedCosine.begin(), 0.0);
}

void ShiftEstimator::Init(const Geometry& geometry) {
    spectrum_.Init(geometry.frameLength);
    slopeFit_.Init(geometry.frameLength);
    shift_ = balance_ = {};
    smoothingExponent_ = geometry.smoothingExponent;
    peakQuality_ = 1;
    hasMeasured_ = false;
}

Estimate ShiftEstimator::AnalyzeForShift(const FramePair& frames, double trackedShift,
                                         const ManualDelays& manual) {
    const auto offsets = PreShift(trackedShift, manual);
    const auto outcome = spectrum_.Measure(frames, offsets);
    if (outcome == CrossSpectrum::Outcome::kSilent) return {.shift = kDecayInSilence * trackedShift};
    if (outcome == CrossSpectrum::Outcome::kUndefined) return {};

    const SlopeFit::Result fit = slopeFit_.Fit(spectrum_.PhaseDifferences(), spectrum_.Magnitudes());
    // The offsets are added back as rounded, since the fit measured what those whole samples left
    // over, fraction included.
    const double shift = static_cast<double>(offsets[0] - offsets[1]) + fit.shift;
    // With a seeded history the first result equals the measured shift, whatever its trust.
    // Unseeded, it would have to climb from 0.
    if (!hasMeasured_ && manual) shift_.Seed(shift);
    hasMeasured_ = true;

    const double trust = TrustIn(fit.quality);
    return {.shift = shift_.Process(shift, trust), .balance = balance_.Process(spectrum_.Balance(), trust)};
}

// A frame counts by how its fit compares with the best of the recent ones.
double ShiftEstimator::TrustIn(double quality) {
    constexpr double kHeadroom = 1.5;
    constexpr double kPeakDecay = 0.997;
    // The headroom keeps the ratio at 2/3 or less, so even the best frame does not replace the
    // smoothed value outright: with an exponent of 2 it weighs about 0.44.
    peakQuality_ = std::max(kHeadroom * quality, kPeakDecay * peakQuality_);
    return std::pow(quality / peakQuality_, smoothingExponent_);
}

}  // namespace dsp::phase
