#pragma once

#include <zerizizerid/declick/detail/reduction/click_detector.h>
#include <zerizizerid/declick/detail/reduction/stft_oversampled_filterbank.h>
#include <zerizizerid/framework/data_tail.h>

#include <cstdint>
#include <vector>

namespace dsp::clickreduction {

/// Takes each channel to the short-time spectrum, through its detector, and back. Only construction
/// allocates.
class ClickSuppressor {
public:
    /// `frameSize` is GetFrameSizeForSampleRate().
    ClickSuppressor(float sampleRate, unsigned channels, unsigned frameSize);

    /// `frames` is the frame size. `out` may be `in`.
    void Process(const float* const* in, unsigned frames, float* const* out);

    void Reset();

    /// In samples: the overlap of the filter bank, and one hop of look-ahead.
    unsigned GetDelay() const { return fftSize_; }

private:
    enum class Phase { kEmpty, kHoldingFirstFrame, kRunning };

    void FlushTinyValues();
    void Detect(unsigned offset);
    unsigned SpectrumFloats() const { return fftSize_ + 2; }

    unsigned fftSize_;
    STFTOversampledFilterbank filterbank_;

    /// The held spectrum, then the newest.
    DataTail spectra_;

    /// One for each channel, or none at a rate without detection.
    std::vector<ClickDetector> detectors_;

    /// The floors under the smoothed power, long enough to be read from any value of the counter on.
    std::vector<float> floors_;
    std::uint8_t floorCounter_ = 0;

    Phase phase_ = Phase::kEmpty;
};

}  // namespace dsp::clickreduction
