/*
 * Runs an analysis whenever the frames are full, sets the ramps for the coming hop, and slides the
 * frames along. In automatic mode each new estimate replaces the oldest in a ring, and the ramps
 * glide between the two that are then oldest, which holds corrections back until their audio is
 * due. The tracked shift goes back into the next analysis to line up its frames.
 */
#include <zerizizerid/phase/detail/shift_tracker.h>

#include <algorithm>
#include <cmath>

namespace dsp::phase {

void ShiftTracker::Init(const Geometry& geometry) {
    geometry_ = geometry;
    for (auto& frame : frames_) frame.assign(geometry.frameLength, 0.0);
    // Leaves one hop to fill, so the first analysis comes after a hop and sees silence before it.
    fillPosition_ = geometry.frameLength - geometry.hop;
    estimator_.Init(geometry);
    ring_.assign(geometry.ringSize, Estimate{});
    oldest_ = 0;
    trackedShift_ = 0;
    firstShift_ = secondShift_ = balance_ = {};
}

void ShiftTracker::CompleteFrame(const TrackingMode& mode) {
    if (mode.IsAutomatic()) {
        // Seeding has to precede the estimate, which reads the tracked shift and may mark the
        // estimator as having measured.
        if (mode.manual && !estimator_.HasMeasured()) SeedFromManualDelays(*mode.manual);
        Track(LimitedEstimate(mode.manual));
        GlideAlongEstimates(mode);
    } else {
        GlideToManualDelays(mode.manual);
    }
    for (auto& frame : frames_) std::shift_left(frame.begin(), frame.end(), geometry_.hop);
    fillPosition_ -= geometry_.hop;
}

void ShiftTracker::GlideToManualDelays(const ManualDelays& manual) {
    // Starts from the ramp's present value, so a new delay causes no jump: from 0 to 96 in a hop
    // of 48 is 2 a sample.
    firstShift_.HeadFor(manual ? (*manual)[0] : 0, geometry_.hop);
    secondShift_.HeadFor(manual ? (*manual)[1] : 0, geometry_.hop);
    balance_ = {};
}

void ShiftTracker::SeedFromManualDelays(const std::array<double, 2>& delays) {
    // With this value the estimator's first line-up is the manual delays alone, before rounding:
    // delays of 10 and 0 give a shift of 10 and nothing remaining.
    trackedShift_ = delays[0] - delays[1];
    for (Estimate& estimate : ring_) estimate.shift = trackedShift_;
}

Estimate ShiftTracker::LimitedEstimate(const ManualDelays& manual) {
    const double limit = geometry_.frameLength / 9.1;
    const Estimate estimate = estimator_.AnalyzeForShift(frames_, trackedShift_, manual);
    if (std::abs(estimate.shift) <= limit) return estimate;

    // A second look at the same frames also hurries the estimator's smoothers along.
    return {.shift = std::clamp(estimate.shift, -limit, limit),
            .balance = estimator_.AnalyzeForShift(frames_, trackedShift_, manual).balance};
}

void ShiftTracker::Track(const Estimate& estimate) {
    constexpr double kAgreementSamples = 4;
    constexpr double kNegligibleSamples = 0.01;

    const double oldShift = ring_[oldest_].shift;
    // Compares the newest estimate with the one it is about to replace. With an old shift of 20
    // and a tracked one of 10, a new 22 moves the tracked shift to 11, while a new 30 lets it
    // shrink to 9.9.
    if (std::abs(estimate.shift - oldShift) < kAgreementSamples)
        trackedShift_ = 0.1 * oldShift + 0.9 * trackedShift_;
    else
        trackedShift_ = std::abs(trackedShift_) > kNegligibleSamples ? 0.99 * trackedShift_ : 0;

    ring_[oldest_] = estimate;
    oldest_ = (oldest_ + 1) % ring_.size();
}

void ShiftTracker::GlideAlongEstimates(const TrackingMode& mode) {
    // Track() has already moved on to the oldest entry left. The next hop starts from this hop's
    // `to`, so successive ramps join up.
    const Estimate& from = ring_[oldest_];
    const Estimate& to = ring_[(oldest_ + 1) % ring_.size()];
    const auto between = [&](double start, double end) { return Ramp{start, (end - start) / geometry_.hop}; };
    firstShift_ = mode.align ? between(from.shift, to.shift) : Ramp{};
    balance_ = mode.balance ? between(from.balance, to.balance) : Ramp{};

    // Nothing steers the second ramp in this mode, so it must not be left running.
    secondShift_.increment = 0;
}

}  // namespace dsp::phase
