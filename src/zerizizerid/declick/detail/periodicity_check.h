#pragma once

#include <zerizizerid/declick/detail/marks.h>
#include <zerizizerid/declick/detail/period_estimator.h>

#include <span>

namespace dsp::declick {

/// Spares the pulses of brass, voice and the like: runs that recur with the waveform's own period are not
/// clicks. Only construction allocates.
class PeriodicityCheck {
public:
    /// Clears the marks of such runs. It works in whole frames, which leaves out a block of up to 1024
    /// samples and, at most, the last 256 samples of a longer one. Up to PeriodEstimator::kReach samples
    /// are read from the start of a run, even past the end of the block.
    void UnmarkPeriodicRuns(const float* block, std::span<const int> runStarts, std::span<Mark> marks);

private:
    void CheckFrame(const float* block, std::span<const int> runStarts, std::span<Mark> marks);

    PeriodEstimator estimator_;
};

}  // namespace dsp::declick
