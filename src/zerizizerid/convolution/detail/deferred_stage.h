#pragma once

#include <zerizizerid/convolution/detail/delay_line_convolver.h>

namespace dsp::convolution::detail {

/// The deepest stage of a chain, whose work on each block is spread over the top stage's calls.
///
/// A block is captured in the last call of one round and completed in the first call of the next. The
/// products with older blocks are done in the calls between, leaving out those in which the stage above
/// runs. Only the constructor allocates.
class DeferredStage {
public:
    /// `callsPerBlock` is the ratio of this stage's block to the top stage's: a power of two from 2 up.
    DeferredStage(const BlockFormat& format, std::size_t numTaps, std::size_t callsPerBlock);

    void LoadResponse(std::size_t response, std::span<const float> taps) {
        convolver_.LoadResponse(response, taps);
    }
    void Reset();

    /// Does the share of the work that falls to this call of the top stage.
    void Step();

    /// Takes a block. The next Step() writes its result to `out`, which must stay valid until then.
    void Capture(const float* const* in, float* const* out);

private:
    void AccumulateUpTo(std::size_t partition);
    void Complete();

    DelayLineConvolver convolver_;
    std::vector<Samples> captured_;
    float* const* destination_ = nullptr;  // null while no block waits
    std::size_t callsPerBlock_;
    std::size_t call_ = 0;
    std::size_t nextPartition_ = 1;
};

}  // namespace dsp::convolution::detail
