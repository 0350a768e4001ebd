#pragma once

/// @file
/// The stages that turn a noise profile into gains. Their arrays leave out the DC and Nyquist bins, so
/// element 0 is bin 1. Only construction allocates.

#include <zerizizerid/denoise/detail/remover/bin_tracker.h>

#include <vector>

namespace dsp::denoise {

/// The smoothed magnitude that is held against the profile.
class ReferenceEnvelope {
public:
    explicit ReferenceEnvelope(std::size_t bands) : envelope_(bands) {}

    /// Times are to decay by 60 dB.
    void SetTimes(double frameMs, double releaseMs);

    /// With `jump` the envelope takes the levels as they are.
    std::span<const double> Process(const double* levelDb, double boostDb, bool jump);

private:
    Follower<double> follower_{};
    Bins envelope_;
};

/// The gain of a bin that holds nothing but noise: lower, the clearer and steadier that noise is.
class FloorGain {
public:
    explicit FloorGain(std::size_t bands) : gain_(bands) {}

    std::span<const double> Process(const CNoiseRemoverState& tracker, double reductionDb);

private:
    Bins gain_;
};

/// The gain that each bin heads for: 1 from the profile up, and the floor from `marginDb` below it down.
class TargetGain {
public:
    explicit TargetGain(std::size_t bands) : target_(bands) {}

    void SetMargin(double marginDb);
    std::span<const double> Process(std::span<const double> reference, std::span<const double> profile,
                                    std::span<const double> floor);

private:
    double lowFactor_ = 0;
    Bins target_;
};

/// Lets gains rise at once and fall gradually: slowest where the neighbourhood stands above the profile.
class GainSmoother {
public:
    explicit GainSmoother(std::size_t bands);

    /// The neighbourhood reaches about `widthHz` to either side; with 0 every gain falls at one speed.
    void SetDeviationWidth(double widthHz, int sampleRate);

    /// Keeps the last measurement if the neighbourhood is wider than the spectrum.
    void MeasureDeviation(const double* levelDb, std::span<const double> profile, double marginDb);

    std::span<const double> Process(std::span<const double> target);

private:
    template <typename Take>
    void SumNeighbourhoods(Take take) const;

    std::size_t bands_;
    std::size_t halfWidth_ = 0;  ///< In bins; 0 when off.
    Bins gain_;                  ///< Between a DC bin of 0 and a Nyquist bin of 1.
    Bins retention_, wantedRetention_, excess_, deviation_;
    std::vector<std::size_t> staged_;
};

/// Gathers the gains of residual noise on one plateau, so that it sounds even.
class OutputMapping {
public:
    OutputMapping() = default;
    OutputMapping(float reductionDb, float strengthPercent);

    void Process(std::span<const double> gains, double* mapped) const;

private:
    float deepest_ = 1;
    float plateau_ = 1;
    float rampStart_ = 1;
    float rampEnd_ = 1;
};

}  // namespace dsp::denoise
