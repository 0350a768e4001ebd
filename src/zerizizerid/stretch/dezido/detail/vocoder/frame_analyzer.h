#pragma once

#include <zerizizerid/fft/internal/float_fft.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/band_input.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/windows.h>

#include <cstdint>

namespace dsp::stretch::dezido {

/// Turns the bands around an input position into one spectrum. Each band has its own window, so that low
/// frequencies are resolved in frequency and high ones in time. Only Init() allocates.
class FrameAnalyzer {
public:
    void Init(const FrameGeometry& geometry);

    const AnalysisWindows& GetWindows() const { return windows_; }

    /// Brings the magnitudes (at least 1e-12), phases, smoothed magnitudes and peaks up to date for `frame`.
    /// With several bands, the smoothed magnitudes, under the longest window, follow each bin with a time
    /// constant of 0.1 s of input, or 0.05 s in a passage; with one band they are left as they are.
    void Analyze(const Frame& frame, const BandSignals& input, int channel, ChannelSpectrum& spectrum);

    /// Only the polar form, below the bin limit, of the frame around `centre`.
    void Transform(const BandSignals& input, int channel, std::int64_t centre, float* magnitude,
                   float* phase);

private:
    void SmoothMagnitude(const Frame& frame, const BandSignals& input, int channel, BinValues& smoothed);
    void AddWindowedBandFrame(const BandSignals& input, int channel, int band, std::int64_t centre);

    FrameGeometry geometry_;
    AnalysisWindows windows_;
    FloatFFT fft_;
    kivaccelerate::AlignedVector<float> scratch_;
    kivaccelerate::AlignedVector<float> frameBuffer_;
    kivaccelerate::AlignedVector<float> bins_;
};

}  // namespace dsp::stretch::dezido
