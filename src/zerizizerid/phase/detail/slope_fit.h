#pragma once

#include <span>
#include <vector>

namespace dsp::phase {

/// Finds the time shift of one frame as the slope of its phase differences over frequency.
class SlopeFit {
public:
    struct Result {
        double shift;    ///< In samples; positive when the first channel leads.
        double quality;  ///< Grows with the number of loud bins and the smoothness of their phases.
    };

    void Init(int frameLength);

    /// Takes N/2 bins of each, and ignores bin 0.
    Result Fit(std::span<const double> phases, std::span<const double> magnitudes);

private:
    /// Sums along the smoothed, unwrapped phase curve.
    struct CurveSums {
        int bins = 0;
        double bin = 0;
        double weight = 0;
        double weightedBin = 0;
        double weightedPhase = 0;
        double emphasis = 0;  ///< The weight, raised toward high frequencies.
        double emphasisedSlope = 0;
        double smoothness = 0;
    };

    void WeighBins(std::span<const double> magnitudes);
    double LocalPhase(std::span<const double> phases, int bin) const;
    CurveSums FollowCurve(std::span<const double> phases) const;
    double RefinementGain(const CurveSums& sums);

    int reach_ = 0;  ///< The bins on either side that make up a local phase.
    std::vector<double> localWindow_;
    std::vector<double> weights_;
    double meanWeight_ = 0;
    double rangeSumDb_ = 1;
    long long rangeCount_ = 0;
};

}  // namespace dsp::phase
