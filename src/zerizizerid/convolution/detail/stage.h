#pragma once

#include <zerizizerid/convolution/detail/deferred_stage.h>
#include <zerizizerid/convolution/detail/segment_convolver.h>
#include <zerizizerid/convolution/detail/stage_plan.h>
#include <zerizizerid/framework/data_tail.h>

#include <memory>
#include <optional>

namespace dsp::convolution::detail {

/// A link in a chain of convolvers whose blocks double: it convolves the leading taps itself, with no
/// delay, and mixes in what the rest of the chain makes of the others.
class Stage {
public:
    /// Builds the chain from here down. `callsPerBlock` is the ratio of this block to the top stage's.
    Stage(const BlockFormat& format, std::size_t numTaps, StageOptions options,
          std::size_t callsPerBlock = 1);

    /// Replaces one response, of the length the chain was built for, and leaves the signal state alone.
    void LoadResponse(std::size_t response, std::span<const float> taps);
    void KeepInputSpectra(bool keep);
    void Reset();

    /// Whether every call must bring a whole block.
    bool NeedsWholeBlocks() const { return plan_.partitioned || plan_.Nests(); }

    /// Runs the chain of which this is the top stage; `out` may be `in`.
    void Process(const float* const* in, std::size_t frames, float* const* out, const Stage* partner);

private:
    void BuildNestedStage(std::size_t callsPerBlock);
    void Convolve(const float* const* in, std::size_t frames, float* const* out, const Stage* partner);
    void FeedNestedStage(const float* const* in);
    void MixNestedOutput(float* const* out);

    BlockFormat format_;
    StagePlan plan_;

    // Exactly one of these holds the stage's own taps.
    std::optional<DelayLineConvolver> partitioned_;
    std::optional<SegmentConvolver> unpartitioned_;

    // When the stage nests, exactly one of these holds the others.
    std::unique_ptr<Stage> nested_;
    std::unique_ptr<DeferredStage> deferred_;

    DeferredStage* deepest_ = nullptr;
    DataTail nestedInput_;
    DataTail nestedOutput_;  // starts at the current block
};

}  // namespace dsp::convolution::detail
