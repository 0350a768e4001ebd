#pragma once

#include <zerizizerid/pitch/detail/channel_queue.h>

#include <vector>

namespace dsp::pitch {

/// Resamples runs of input at a ratio that ramps linearly along each run.
class RatioResampler {
public:
    void BuildTable(int taps);

    /// The next run is `runFrames` of input. Both ratios are positive, unless the run is empty.
    void SetRamp(double startRatio, double endRatio, long long runFrames);

    /// Reads the run from frame `first` of `source`, which is silent beyond its fill. Writes after the fill
    /// of `target` without committing, and returns the frames written. A run that starts on a whole frame at
    /// a ratio of exactly 1 is copied, whatever its end ratio.
    int Process(ChannelQueue& source, int first, ChannelQueue& target);

    /// Where the next run's first output falls, in frames from its start: what the last run overshot.
    double Position() const { return position_; }

private:
    int Copy(const ChannelQueue& source, int first, ChannelQueue& target) const;

    double startRatio_ = 1;
    double endRatio_ = 1;
    long long runFrames_ = 0;
    double position_ = 0;  ///< How far the last run overshot its end.
    int taps_ = 0;
    std::vector<float> table_;
};

}  // namespace dsp::pitch
