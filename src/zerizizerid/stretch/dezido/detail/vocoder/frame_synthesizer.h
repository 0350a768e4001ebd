#pragma once

#include <zerizizerid/fft/internal/float_fft.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/windows.h>

#include <cstdint>
#include <span>

namespace dsp::stretch::dezido {

/// Turns spectra back into frames and overlap-adds them into a borrowed ring: the low part under a long
/// window, and the high part, where smearing is heard first, under a short one. Only Init() allocates.
class FrameSynthesizer {
public:
    void Init(const Frame& frame, const AnalysisWindows& analysisWindows, float* const* ring, int ringSize);

    int GetRingSize() const { return ringSize_; }

    /// Fits the windows to the hops and the ratio of `frame`.
    void UpdateWindows(const Frame& frame);

    /// Adds the frame around its output position, less what would lie before the start of the stream.
    void Process(const Frame& frame, std::span<const ChannelSpectrum> spectra);

    /// Silences the ring from where nothing has been written yet up to output position `end`.
    void ClearUpTo(std::int64_t end);

private:
    void Invert(const ChannelSpectrum& spectrum);
    void SplitLowAndHigh();
    void ApplyWindow(const FrameWindow& window, std::int64_t outputPos, float* centre) const;
    float Gain(const Frame& frame) const;
    void AddToRing(float* ring, std::int64_t outputPos, float gain);

    FrameGeometry geometry_;
    SynthesisWindows windows_;
    int referenceWindowLength_ = 0;
    FloatFFT fft_;
    kivaccelerate::AlignedVector<float> bins_;

    /// The two parts of the frame, with its centre in their middle.
    kivaccelerate::AlignedVector<float> low_;
    kivaccelerate::AlignedVector<float> high_;
    float splitCoefficient_ = 1;

    /// After this many samples the splitting filter has forgotten how it started.
    int splitMemory_ = 0;

    float* const* ring_ = nullptr;
    int ringSize_ = 0;
    std::int64_t writtenEnd_ = 0;
};

}  // namespace dsp::stretch::dezido
