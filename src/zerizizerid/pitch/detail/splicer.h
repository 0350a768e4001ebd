#pragma once

#include <zerizizerid/pitch/detail/channel_queue.h>
#include <zerizizerid/pitch/detail/splice_matcher.h>

#include <vector>

namespace dsp::pitch {

/// The frames that stay staged before the read position, for the interpolator and the crossfade.
inline constexpr int kHistoryFrames = 256;

/// Keeps resampled audio in time, by skipping or repeating input where the waveform matches itself.
class Splicer {
public:
    Splicer() = default;
    Splicer(const PassFormat& format, int stagingFrames);

    /// Once the output is `drift` frames ahead of the input, crossfades to about that far from the end of the
    /// `run` just rendered, and returns the jump. `period` is 0 where unvoiced. The crossfade rises linearly
    /// over one period, or where unvoiced over 600 frames at 44.1 kHz and as long a time at other rates. A
    /// jump never leaves the staged frames; 0 means none.
    int Splice(ChannelQueue& staging, int run, int drift, int period);

private:
    int FindTheBestMatch(const float* at, int drift, int width, int length, int low, int high);
    void Crossfade(float* from, int jump, int fadeFrames, int length);

    int blockFrames_ = 0;
    int unvoicedLength_ = 0;
    int driftThreshold_ = 0;
    SpliceMatcher matcher_;
    std::vector<float> abandoned_;
};

}  // namespace dsp::pitch
