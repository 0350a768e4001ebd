#pragma once

#include <kivcore/flags.h>
#include <zerizizerid/convolution/detail/delay_line_convolver.h>

namespace dsp::convolution {
class UniformPartitionConvolution;
}

namespace dsp::detail {
/// UniformPartitionConvolution::Process() for the processors that run the convolver as a stage of their own:
/// their signal, admitted already, is convolved as it is, however loud.
void ProcessAdmitted(convolution::UniformPartitionConvolution& convolver, float* const* io,
                     const kivcore::utility::ChannelFlags& silence);
}  // namespace dsp::detail

namespace dsp::convolution {

/// Convolves each channel with its own response, cut into partitions of one block. It adds no delay.
///
/// Call Init(), then Process() for each block of exactly the partition size. Only Init() allocates. One
/// thread at a time.
class UniformPartitionConvolution {
public:
    /// Loads one response of `length` taps for each channel; `partitionSize` is a power of two.
    /// The signal history of an earlier Init() stays until Reset(). It refuses a format beyond 1 to 64
    /// channels (as many as the silence mask that it reads names), or a partition that is no power of two or
    /// beyond 2^20 frames, and keeps the one it had.
    void Init(unsigned channels, unsigned length, const float* const* taps, unsigned partitionSize);

    /// Clears the signal history and keeps the responses.
    void Reset() { convolver_.Reset(); }

    /// Convolves one block in place. A channel marked in `silence` is skipped: its samples stay as they
    /// are, and its history freezes and does not decay. In the others, a NaN, an infinity or a sample beyond
    /// 2^20 in magnitude counts as silence.
    void Process(float* const* io, const kivcore::utility::ChannelFlags& silence);

private:
    friend void dsp::detail::ProcessAdmitted(UniformPartitionConvolution&, float* const*,
                                             const kivcore::utility::ChannelFlags&);

    detail::DelayLineConvolver convolver_;
};

}  // namespace dsp::convolution
