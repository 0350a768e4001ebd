#pragma once

#include <optional>
#include <span>

namespace dsp::stretch::dezido {

/// The periods to search, in samples. Both ends are included.
struct LagRange {
    int min = 0;
    int max = 0;
};

/// The top of the parabola through the values at `lag` (at least 1) and on either side of it.
struct ParabolicPeak {
    ParabolicPeak(const float* values, int lag);

    float position;  ///< Within 1 of the lag.
    float height;
};

/// 1 for a peak that stands alone, 0 for one that is no higher than its surroundings.
float Clarity(float height, float sideLevel);

/// A peak of an autocorrelation, and how it compares with its surroundings.
struct LagPeak {
    float period;
    float height;

    /// The highest value, at least 0, in the stretches between the multiples of the period.
    float sideLevel;

    /// The evidence for half the period over that for the period, where it is a near miss; otherwise 0.
    float octaveRatio;

    /// From 0 to 1, and never above that of the peak found before. It weighs the side level against the
    /// height of the first peak, not its own, so that a weak rival in a clear frame stays in the running.
    float confidence;
};

/// Takes the peaks out of an autocorrelation, the strongest first. Whatever it has dealt with, starting with
/// the slope down from lag 0, it overwrites with a large negative value.
class LagPeakFinder {
public:
    /// `acf` reaches beyond three times the longest lag; the shortest is at least 3. With `checksMultiples`
    /// a peak gives way to that at half or a third of its lag if the other multiples of that one are strong
    /// too. The third may lie below the range.
    LagPeakFinder(std::span<float> acf, LagRange range, bool checksMultiples);

    LagPeak Next();

private:
    bool MayBeMultiple(int lag) const;
    int HighestNear(int lag, int reach) const;
    float JointEvidence(int lagA, int lagB) const;
    float TryHalf(int& lag) const;
    void TryThird(int& lag) const;
    LagRange Extent(int lag) const;
    float SideLevel(int lag, LagRange extent) const;
    float NextConfidence(float height, float sideLevel);

    std::span<float> acf_;
    LagRange range_;
    bool checksMultiples_;
    std::optional<float> firstHeight_;
    float confidence_ = 1;
};

}  // namespace dsp::stretch::dezido
