#pragma once

#include <zerizizerid/pitch/detail/cepstrum.h>
#include <zerizizerid/pitch/detail/correction_data.h>
#include <zerizizerid/pitch/detail/period_tracker.h>

#include <vector>

namespace dsp::pitch {

/// Measures one wavelength for each block of one channel, two blocks at a time.
class PitchDetector {
public:
    /// Starts a pass. The last accepted period is remembered from the pass before.
    void Initialize(const PassFormat& format);

    /// Makes the next pair of frames wait until it is all new input.
    void Resume() { firstPair_ = true; }

    /// Adds to the profile, as far as that has room, and returns the frames taken: all of them, unless
    /// `stopAtWindow` and a pair has filled the sliding window.
    int Feed(const float* samples, int frames, BlockTrack& track, bool stopAtWindow);

    int FramesUntilPair() const { return 2 * format_.blockFrames + (firstPair_ ? Overhang() : 0) - fill_; }

private:
    /// How far a frame reaches beyond its block.
    int Overhang() const { return std::max(0, format_.fftSize - format_.blockFrames); }
    float* Incoming() { return buffer_.data() + format_.FrameSpan(); }

    void FinishPair(BlockTrack& track);
    void CheckQuietPassages();
    void FFT_GetPitch(BlockTrack& track);

    PassFormat format_;
    std::vector<float> buffer_;  ///< The pair under analysis, then the incoming samples.
    int fill_ = 0;
    bool firstPair_ = false;
    double peakEnergy_ = 0;
    CepstrumPair cepstra_;
    PeriodTracker tracker_;
};

}  // namespace dsp::pitch
