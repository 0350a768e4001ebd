#pragma once

#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>

#include <cstdint>
#include <span>
#include <vector>

namespace dsp::stretch::dezido {

/// Whether the onset analysis's detection levels around a frame, at its centre and a hop before and after,
/// make an onset.
bool IsOnsetLevel(float level, float levelBefore, float levelAfter);

/// Restores the input's phases where a sound begins, which keeps its attack sharp.
///
/// In a passage that happens to each region whose energy leaps, and holds for the rest of the passage.
/// Outside one, an onset resets everything above 1500 Hz. Only Init() allocates.
class PhaseResetter {
public:
    void Init(const FrameGeometry& geometry);

    /// For every frame. The first one has its synthesis phases set here.
    void Process(const Frame& frame, const BarkSpectrum& onsets, std::span<ChannelSpectrum> spectra);

private:
    /// For each bin, whether this passage has reset it.
    using Marks = std::vector<std::uint8_t>;

    void ResetRisingRegions(const Frame& frame, const BarkSpectrum& onsets,
                            std::span<ChannelSpectrum> spectra);
    void ResetHighBandAtOnset(const Frame& frame, const BarkSpectrum& onsets,
                              std::span<ChannelSpectrum> spectra);

    std::vector<Marks> marks_;

    /// Input samples since the last reset of the high band, or since the middle of the last passage.
    std::int64_t samplesSincePhaseReset_ = 0;
};

}  // namespace dsp::stretch::dezido
