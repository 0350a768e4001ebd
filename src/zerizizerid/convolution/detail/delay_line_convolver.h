#pragma once

#include <zerizizerid/convolution/detail/block_format.h>
#include <zerizizerid/convolution/detail/spectra.h>

namespace dsp::convolution::detail {

/// Overlap-add convolution with partitions one block long, over a delay line of input spectra.
///
/// For each block: any number of Accumulate() calls that together cover the partitions from 1 on,
/// then Finish() for each channel, then Advance(). Process() does all of it. Only Configure() allocates.
class DelayLineConvolver {
public:
    /// The signal history survives as far as it fits the new sizes.
    void Configure(const BlockFormat& format, std::size_t numTaps);

    void LoadResponse(std::size_t response, std::span<const float> taps);
    void Reset();

    const BlockFormat& Format() const { return format_; }
    std::size_t NumPartitions() const { return numPartitions_; }

    /// Convolves one whole block of every channel; `out` may be `in`.
    void Process(const float* const* in, float* const* out);
    void ProcessChannel(std::size_t channel, const float* in, float* out);

    /// Adds the share of the partitions [first, last). Only partition 0 needs the new block.
    void Accumulate(std::size_t channel, std::size_t first, std::size_t last);

    /// Adds the share of the new block and hands out the result.
    void Finish(std::size_t channel, const float* in, float* out);

    /// Ages the delay line of every channel by one block.
    void Advance();

private:
    BlockFormat format_;
    std::size_t numPartitions_ = 1;
    std::size_t newestSlot_ = 0;
    BlockFft fft_;
    std::vector<Spectra> tapSpectra_;    // [response][partition]
    std::vector<Spectra> inputSpectra_;  // [channel][slot]
    Spectra sums_;                       // [channel]
    std::vector<Samples> overlaps_;      // [channel]
};

}  // namespace dsp::convolution::detail
