#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/flags.h>
#include <zerizizerid/convolution/internal/uniform_partition_convolution.h>

#include <span>
#include <vector>

namespace dsp::guitarsuite::detail {

/// Convolves blocks of any length with the late taps of a response. Gathering whole partitions delays the
/// result by kPartitionFrames, which is just right for taps that begin there. Only the constructor allocates.
class TailConvolver {
public:
    static constexpr unsigned kPartitionFrames = 1024;

    /// Every channel uses the same taps, which are copied.
    TailConvolver(std::size_t channels, std::span<const float> taps);
    TailConvolver(const TailConvolver&) = delete;
    TailConvolver& operator=(const TailConvolver&) = delete;

    void Reset();

    /// `out` must not be `in`. The output of a silent channel is not written.
    void Process(unsigned frames, const float* const* in, float* const* out,
                 kivcore::utility::ChannelFlags silent);

private:
    void ConvolvePartition(kivcore::utility::ChannelFlags silent);

    convolution::UniformPartitionConvolution convolver_;

    // New input up to `position_`, and from there on the output that is still to be played.
    std::vector<kivaccelerate::AlignedVector<float>> staging_;
    std::vector<float*> stagingPointers_;
    unsigned position_ = 0;
    std::vector<unsigned> inputEnds_;  ///< Behind `position_` for a channel that is being skipped.
};

}  // namespace dsp::guitarsuite::detail
