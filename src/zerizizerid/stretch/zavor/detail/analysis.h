#pragma once

#include <zerizizerid/stretch/zavor/detail/transient_detector.h>

#include <vector>

namespace dsp::stretch::zavor {

/// What was measured at one hop of the input.
struct AnalysisFrame {
    int period = 0;
    int periodicityClass = 0;
    float rms = 0;
};

/// Measures the pitch period, the periodicity, the level and the transients of a sound as it arrives.
class Analysis {
public:
    /// `frameLength` is that of the longest grain window, which bounds the periods.
    Analysis(const Sound& sound, int frameLength);

    /// Analyses the frames that the newest `count` frames of `input` complete.
    void AnalyzePitch(const InputRing& input, Frames count);

    int Window() const { return window_; }
    int Hop() const { return hop_; }
    int MaxLag() const { return maxLag_; }

    /// How far beyond a source position its frame is taken.
    int Lead() const { return 3 * window_ / 8; }

    /// There are at least two, and those from FramesAnalysed() on are still zero.
    std::span<const AnalysisFrame> AllFrames() const { return frames_; }
    Frames FramesAnalysed() const { return framesAnalysed_; }

    const TransientDetector& Transients() const { return transients_; }

private:
    Frames TakeNewFrames(Frames count, bool hasWholeSound);
    AnalysisFrame Measure(const InputRing& input, Frames frame, int previousPeriod);
    void Autocorrelate();
    int FindPeriod(int previousPeriod) const;
    void LimitPeriodChanges(Frames first, Frames end);

    float sampleRate_;
    int window_;
    int hop_;
    int minLag_;
    int maxLag_;
    int correlationLength_;
    float smoothing_;
    FloatFFT fft_;
    kivaccelerate::AlignedVector<float> work_, spectrum_, smoothed_;
    std::vector<AnalysisFrame> frames_;
    Frames framesAnalysed_ = 0;
    Frames leftover_ = 0;
    TransientDetector transients_;
};

}  // namespace dsp::stretch::zavor
