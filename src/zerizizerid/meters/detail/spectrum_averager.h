#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <zerizizerid/meters/spectrum_meter_settings.h>

#include <cstddef>
#include <span>

namespace dsp::spectrummeter::detail {

/// Turns a run of spectra into the values on display: their peaks, their mean, or a sliding mean, which moves
/// once for each group of up to four frames and keeps a row of history for each group.
class SpectrumAverager {
public:
    /// Makes room, so that Configure() with these figures allocates nothing whatever the window.
    void Reserve(std::size_t valueCount, float sampleRate, std::size_t hop);

    /// Starts again with values of 0.
    void Configure(AverageWindowSize window, std::size_t valueCount, float sampleRate, std::size_t hop);

    void Add(std::span<const float> frame);

    /// Does nothing while averaging.
    void LowerPeaks(float gain);

    /// Makes all frames so far count as silence in a sliding mean, and not at all otherwise.
    void Silence();

    /// Gives the present values no weight in the next mean.
    void Restart();

    std::span<const float> Values() const { return values_; }

private:
    void AddToGroup(std::span<const float> frame);
    void SlideByGroup();

    /// Takes `addition` into a mean of `count` spectra.
    void ExtendMean(const float* addition, float count);

    AverageWindowSize window_ = AverageWindowSize::kNone;
    kivaccelerate::AlignedVector<float> values_;
    float framesAveraged_ = 0;

    kivaccelerate::AlignedVector<float> group_;
    std::size_t groupFrames_ = 1;
    std::size_t framesInGroup_ = 0;

    kivaccelerate::AlignedVector<float> history_;
    std::size_t rows_ = 0;
    std::size_t rowsFilled_ = 0;
    std::size_t nextRow_ = 0;
};

}  // namespace dsp::spectrummeter::detail
