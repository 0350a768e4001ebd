#pragma once

#include <zerizizerid/phase/detail/geometry.h>
#include <zerizizerid/phase/detail/shift_estimator.h>

#include <vector>

namespace dsp::phase {

/// What the host has asked to be corrected.
struct TrackingMode {
    bool align = false;
    bool balance = false;
    ManualDelays manual;

    bool IsAutomatic() const { return align || balance; }
};

/// Analyses the input once a hop, and glides the corrections from one result to the next.
class ShiftTracker {
public:
    struct Correction {
        float firstShift;   ///< The shift between the channels or, in manual mode, the delay of the first.
        float secondShift;  ///< In manual mode, the delay of the second channel.
        float balance;      ///< In percent.
    };

    void Init(const Geometry& geometry);

    void Push(float first, float second, const TrackingMode& mode) {
        frames_[0][fillPosition_] = first;
        frames_[1][fillPosition_] = second;
        if (++fillPosition_ == geometry_.frameLength) CompleteFrame(mode);
    }

    /// The correction for one output sample.
    Correction Next() { return {firstShift_.Next(), secondShift_.Next(), balance_.Next()}; }

private:
    struct Ramp {
        float Next() {
            const auto current = static_cast<float>(value);
            value += increment;
            return current;
        }
        void HeadFor(double target, int samples) { increment = (target - value) / samples; }

        double value = 0;
        double increment = 0;
    };

    void CompleteFrame(const TrackingMode& mode);
    void GlideToManualDelays(const ManualDelays& manual);
    void SeedFromManualDelays(const std::array<double, 2>& delays);
    Estimate LimitedEstimate(const ManualDelays& manual);
    void Track(const Estimate& estimate);
    void GlideAlongEstimates(const TrackingMode& mode);

    Geometry geometry_;
    FramePair frames_;
    int fillPosition_ = 0;
    ShiftEstimator estimator_;
    std::vector<Estimate> ring_;
    std::size_t oldest_ = 0;
    double trackedShift_ = 0;  ///< Follows the estimates slowly, and only while they agree.
    Ramp firstShift_, secondShift_, balance_;
};

}  // namespace dsp::phase
