/*
 * Spreads the work of a long convolution block over many calls of Step(). Capture() takes a block
 * in, the Step() at call 0 finishes it into the arrays given to Capture(), and the later calls
 * accumulate partitions for the next block. Those output arrays must therefore stay valid until
 * that Step().
 */
#include <zerizizerid/convolution/detail/deferred_stage.h>

namespace dsp::convolution::detail {

DeferredStage::DeferredStage(const BlockFormat& format, std::size_t numTaps, std::size_t callsPerBlock)
    : captured_(format.channels, Samples(format.frames)), callsPerBlock_(callsPerBlock) {
    convolver_.Configure(format, numTaps);
}

void DeferredStage::Reset() {
    convolver_.Reset();
    destination_ = nullptr;
    call_ = 0;
    nextPartition_ = 1;
}

void DeferredStage::Step() {
    // The completion and the two calls in which the stage above runs.
    constexpr std::size_t kBusyCalls = 3;
    // With 8 calls a block, calls 3 and 7 are left out besides call 0. Ten partitions then go to
    // the other five calls, in steps of 10 / 5 + 1 = 3. `callsPerBlock_` must exceed 3.
    const bool stageAboveRuns = (call_ + 1) % (callsPerBlock_ / 2) == 0;
    if (call_ == 0)
        Complete();
    else if (!stageAboveRuns)
        AccumulateUpTo(nextPartition_ + convolver_.NumPartitions() / (callsPerBlock_ - kBusyCalls) + 1);
    call_ = (call_ + 1) % callsPerBlock_;
}

void DeferredStage::Capture(const float* const* in, float* const* out) {
    // Catches up on whatever the steps left over, since Complete() does not accumulate.
    AccumulateUpTo(convolver_.NumPartitions());
    for (std::size_t c = 0; c < captured_.size(); ++c)
        std::copy_n(in[c], captured_[c].size(), captured_[c].data());
    destination_ = out;
}

void DeferredStage::AccumulateUpTo(std::size_t partition) {
    const std::size_t last = std::min(partition, convolver_.NumPartitions());
    for (std::size_t c = 0; c < captured_.size(); ++c) convolver_.Accumulate(c, nextPartition_, last);
    nextPartition_ = last;
}

void DeferredStage::Complete() {
    if (destination_ == nullptr) return;
    for (std::size_t c = 0; c < captured_.size(); ++c)
        convolver_.Finish(c, captured_[c].data(), destination_[c]);
    convolver_.Advance();
    destination_ = nullptr;
    nextPartition_ = 1;
}

}  // namespace dsp::convolution::detail
