/*
 * Finds the highest value of an autocorrelation in a lag range, tries whether half or a third of
 * that lag explains it better, and measures the peak against the values around it. Next() then
 * masks the peak in the caller's data, so that the following call finds the next one. The height
 * of the first peak and a running confidence carry over between calls, so one finder serves one
 * frame.
 */
#include <zerizizerid/stretch/dezido/detail/pitch/lag_peaks.h>

#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>

#include <algorithm>
#include <cassert>

namespace dsp::stretch::dezido {
namespace {

// Far below zero, so that a range maximum passes over masked lags as long as others are left.
constexpr float kMasked = -1000;
constexpr float kTinyHeight = 1e-12f;

/// Two equal peaks at the multiples of a shorter period count 1.6 times as much as one.
constexpr float kJointEvidenceWeight = 0.1f;
constexpr float kLowestOctaveRatio = 0.1f;

/// A peak spreads at least this far to each side, in lags.
constexpr int kLeastHalfWidth = 3;

/// Rivals are looked for in two stretches, in periods: around the peak, and between its next two multiples.
constexpr float kNearSideStart = 0.6f;
constexpr float kNearSideEnd = 1.8f;
constexpr float kFarSideStart = 2.2f;
constexpr float kFarSideEnd = 2.8f;

}  // namespace

ParabolicPeak::ParabolicPeak(const float* values, int lag)
    : position(static_cast<float>(lag)), height(values[lag]) {
    // Values of 0.6, 1.0 and 0.8 give a slope of 0.2 and a curvature of 0.6: the top lies 0.17 to
    // the right at a height of 1.008. Three values in a line have no top, and the lag stands.
    const float slope = values[lag + 1] - values[lag - 1];
    const float curvature = 2 * height - values[lag + 1] - values[lag - 1];
    if (curvature == 0) return;
    position = ClampFloat(position + slope / (2 * curvature), position - 1, position + 1);
    height += slope * slope / (8 * curvature);
}

float Clarity(float height, float sideLevel) {
    return std::max(1 - sideLevel / height, 0.0f);
}

LagPeakFinder::LagPeakFinder(std::span<float> acf, LagRange range, bool checksMultiples)
    : acf_(acf), range_(range), checksMultiples_(checksMultiples) {
    // SideLevel() reads up to 2.8 periods out, which the last condition keeps inside the data.
    assert(3 <= range.min && range.min <= range.max && 3 * range.max < std::ssize(acf));
    // The fall from lag 0 would otherwise outdo real peaks at short lags. It ends at the first
    // value that is not above the next: of 1, 0.7, 0.3, 0.5 the first two are masked.
    for (int lag = 0; lag < range.max && acf[lag] > acf[lag + 1]; ++lag) acf[lag] = kMasked;
}

LagPeak LagPeakFinder::Next() {
    int lag = RangeMaxIndex(acf_.data(), range_.min, range_.max);
    const float octaveRatio = MayBeMultiple(lag) ? TryHalf(lag) : 0;
    // TryHalf() may have halved the lag, so the condition is tested again. Together the two steps
    // can reach a sixth of the first lag.
    if (MayBeMultiple(lag)) TryThird(lag);

    const ParabolicPeak top{acf_.data(), lag};
    const LagRange extent = Extent(lag);
    const float sideLevel = SideLevel(lag, extent);
    // Has to come last, since the parabola and the side level read the values that this erases.
    std::fill(acf_.begin() + extent.min, acf_.begin() + extent.max + 1, kMasked);
    return {top.position, top.height, sideLevel, octaveRatio, NextConfidence(top.height, sideLevel)};
}

bool LagPeakFinder::MayBeMultiple(int lag) const {
    // Keeps the search around half the lag inside the range: with a minimum of 40, lag 82
    // qualifies and 81 does not.
    return checksMultiples_ && lag / 2 - 1 >= range_.min;
}

int LagPeakFinder::HighestNear(int lag, int reach) const {
    return RangeMaxIndex(acf_.data(), lag - reach, lag + reach);
}

float LagPeakFinder::JointEvidence(int lagA, int lagB) const {
    const auto fourthRoot = [this](int lag) { return std::sqrt(std::sqrt(std::max(acf_[lag], 0.0f))); };
    const float sum = fourthRoot(lagA) + fourthRoot(lagB);
    // Fourth roots demand that both peaks be present: heights of 1 and 1 give 1.6, 1 and 0.0625
    // give 0.51, and 1 and 0 only 0.1.
    const float square = sum * sum;
    return kJointEvidenceWeight * (square * square);
}

float LagPeakFinder::TryHalf(int& lag) const {
    const int half = HighestNear(lag / 2, 1);
    // For a lag of 200 this pairs the best of 99 to 101 with the best of 298 to 302.
    const float evidence = JointEvidence(half, HighestNear(3 * lag / 2, 2));
    if (evidence > acf_[lag]) lag = half;
    const float ratio = evidence / acf_[lag];
    // After a move this returns 0, because the new peak is no higher than the old maximum, which
    // the evidence exceeds. A height of 0 fails the comparisons too.
    return kLowestOctaveRatio < ratio && ratio < 1 ? ratio : 0;
}

void LagPeakFinder::TryThird(int& lag) const {
    const int third = HighestNear(lag / 3, 1);
    if (JointEvidence(third, HighestNear(2 * lag / 3, 1)) > acf_[lag]) lag = third;
}

LagRange LagPeakFinder::Extent(int lag) const {
    const auto period = static_cast<float>(lag);
    // Goes down both flanks until the values rise again. For a lag of 100 the extent ends at 61 on
    // the left and 180 on the right at the latest.
    int left = lag - kLeastHalfWidth;
    while (static_cast<float>(left - 1) > kNearSideStart * period && !(acf_[left - 1] > acf_[left])) --left;
    int right = lag + kLeastHalfWidth;
    while (static_cast<float>(right) < kNearSideEnd * period && acf_[right + 1] <= acf_[right]) ++right;

    // A third of a very short lag can be as small as 1.
    return {std::max(left, 0), right};
}

float LagPeakFinder::SideLevel(int lag, LagRange extent) const {
    const auto at = [lag](float periods) { return RoundToInt32(periods * static_cast<float>(lag)); };
    const auto highest = [this](int first, int last) {
        return acf_[RangeMaxIndex(acf_.data(), first, last)];
    };
    // For a lag of 100 these stretches start at 59, run on to 181, and cover 219 to 280. The 0
    // keeps masked values from counting as a level.
    return std::max({0.0f, highest(at(kNearSideStart) - 1, extent.min - 1),
                     highest(extent.max, at(kNearSideEnd) + 1),
                     highest(at(kFarSideStart) - 1, at(kFarSideEnd))});
}

float LagPeakFinder::NextConfidence(float height, float sideLevel) {
    if (!firstHeight_) firstHeight_ = std::max(height, kTinyHeight);
    // With a first height of 0.8, side levels of 0.2 and then 0.6 give confidences of 0.87 and
    // 0.43.
    confidence_ *= std::sqrt(Clarity(*firstHeight_, sideLevel));
    return confidence_;
}

}  // namespace dsp::stretch::dezido
