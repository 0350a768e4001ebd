#pragma once

#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>

#include <span>
#include <vector>

namespace dsp::stretch::dezido {

/// Keeps the phase differences between the channels, and with them the stereo image. Only Init() allocates.
class ChannelAligner {
public:
    void Init(const FrameGeometry& geometry);

    /// Weighs each region of the first channel by how alike the channels' levels are at its peak, and aligns
    /// the synthesis phases there.
    void Process(float channelCoherence, std::span<ChannelSpectrum> spectra);

    /// For each bin, from 0 to 1. Bins outside the regions keep their last weight; one channel has none.
    const BinValues& GetWeights() const { return weights_; }

    /// Moves phases[c] from bin `first` up to `end`, by each bin's weight, towards one common offset from the
    /// channels' analysis phases, and wraps them. It leaves a single channel alone.
    void AlignChannelPhases(std::span<const ChannelSpectrum> spectra, float* const* phases, int first,
                            int end);

private:
    float CircularMeanOfOffsets();

    BinValues weights_;
    std::vector<float*> synthesisPhases_;
    std::vector<float> offsets_;
};

}  // namespace dsp::stretch::dezido
