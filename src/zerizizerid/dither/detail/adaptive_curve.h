#pragma once

#include <zerizizerid/dither/dither.h>
#include <zerizizerid/fft/ipp_fft.h>
#include <zerizizerid/utils/bezier.h>

#include <array>

namespace dsp::detail {

/// The stream works in units of a 16-bit step.
inline constexpr double kDitherFullScale = 32768;

inline constexpr int kAdaptiveBins = 256;
inline constexpr int kAnalysisFrames = 2 * kAdaptiveBins;

/// A value for each bin from 0 Hz to half the rate.
using BinValues = std::array<double, kAdaptiveBins + 1>;

/// Measures the spectrum that is to mask the error.
class MaskerAnalyzer {
public:
    MaskerAnalyzer();

    /// The levels in dB of kAnalysisFrames samples. Those of the two outer bins mean nothing.
    const BinValues& Measure(const float* samples);

private:
    IppFFT fft_{kAnalysisFrames};
    std::array<double, kAnalysisFrames> window_{};
    BinValues levelsDb_{};
};

/// The shaping curve of the adaptive modes, as one value for each bin, and the strength that goes with it.
///
/// Bending lets the error rise in the bins where the signal masks it, and pays for that by lowering it where
/// it is most exposed.
class AdaptiveCurve {
public:
    static BinValues Resample(CBezier curve);

    /// `amplitude` is that of the dither. `params` must outlive the object.
    AdaptiveCurve(const Dither::Params& params, const BinValues& curve, double strengthDb, double amplitude);

    /// Call it at most once.
    void BendTowards(const BinValues& signalDb);

    double StrengthDb() const { return strengthDb_; }
    CBezier ToBezier() const;

private:
    double ErrorDb(int bin) const;
    double HeadroomDb(int bin) const;
    double Rise(int bin, bool audible) const;
    void SetTargets(const BinValues& signalDb);
    void LimitStrength();
    bool FindRises();
    void FindCuts();
    void Balance();
    void Bend(double strengthRatio);
    void LimitSlope();

    const Dither::Params& params_;
    bool limited_;
    double strengthDivisor_;
    double strengthDb_;
    double largestRise_;
    double flatErrorDb_;
    int firstInaudibleBin_;
    BinValues curve_;
    double mean_;

    BinValues targetsDb_{};
    BinValues rises_{};  ///< In units of the curve. Until FindCuts(), a negative one asks for a cut.
    BinValues cuts_{};   ///< In proportion to one another.
    double totalRise_ = 0;
    double totalCut_ = 0;
};

}  // namespace dsp::detail
