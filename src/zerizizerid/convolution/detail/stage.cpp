/*
 * Builds and runs one stage of a chain: it convolves the first taps itself and hands any others to
 * a stage with blocks twice as long, either another Stage or, at the bottom, a DeferredStage.
 * Where it nests, a call feeds the nested stage, runs its own convolver and mixes in the nested
 * output. Nested stages are entered by Convolve(), not Process(), so the deferred work advances
 * once for each call of the top stage.
 */
#include <zerizizerid/convolution/detail/stage.h>

#include <cassert>

namespace dsp::convolution::detail {

Stage::Stage(const BlockFormat& format, std::size_t numTaps, StageOptions options, std::size_t callsPerBlock)
    : format_(format), plan_(PlanStage(format.frames, numTaps, options)) {
    if (plan_.partitioned) {
        partitioned_ = DelayLineConvolver{};
        partitioned_->Configure(format, plan_.ownTaps);
    } else {
        unpartitioned_.emplace(format, plan_.ownTaps);
    }
    // A nested block spans twice as many calls of the top stage as this stage's own.
    if (plan_.Nests()) BuildNestedStage(2 * callsPerBlock);
}

void Stage::BuildNestedStage(std::size_t callsPerBlock) {
    const BlockFormat doubled = format_.Doubled();
    if (PlanStage(doubled.frames, plan_.nestedTaps).Nests()) {
        nested_ = std::make_unique<Stage>(doubled, plan_.nestedTaps, StageOptions{}, callsPerBlock);
        deepest_ = nested_->deepest_;
    } else {
        // Makes the lead in FeedNestedStage() exactly one block, so the one shift before the next
        // Step() brings the captured block's target into place.
        assert(plan_.ownTaps == doubled.frames);
        deferred_ = std::make_unique<DeferredStage>(doubled, plan_.nestedTaps, callsPerBlock);
        deepest_ = deferred_.get();
    }
    const auto channels = static_cast<int>(format_.channels);
    nestedInput_.SetMode(channels, 0, static_cast<int>(doubled.frames));
    // A nested result of two blocks sits behind a lead of ownTaps - frames samples, which makes
    // ownTaps + frames.
    nestedOutput_.SetMode(channels, 0, static_cast<int>(plan_.ownTaps + format_.frames));
}

void Stage::LoadResponse(std::size_t response, std::span<const float> taps) {
    const auto own = taps.first(plan_.ownTaps);
    const auto rest = taps.subspan(plan_.ownTaps);
    if (partitioned_) partitioned_->LoadResponse(response, own);
    if (unpartitioned_) unpartitioned_->LoadResponse(response, own);
    if (nested_) nested_->LoadResponse(response, rest);
    if (deferred_) deferred_->LoadResponse(response, rest);
}

void Stage::KeepInputSpectra(bool keep) {
    if (unpartitioned_) unpartitioned_->KeepInputSpectra(keep);
}

void Stage::Reset() {
    if (partitioned_) partitioned_->Reset();
    if (unpartitioned_) unpartitioned_->Reset();
    if (nested_) nested_->Reset();
    if (deferred_) deferred_->Reset();
    nestedInput_.Reset();
    nestedOutput_.Reset();
}

void Stage::Process(const float* const* in, std::size_t frames, float* const* out, const Stage* partner) {
    assert(frames == format_.frames || !NeedsWholeBlocks());
    // Has to come before Convolve(): a block captured in the last call is completed here, into the
    // store that MixNestedOutput() is about to read.
    if (deepest_ != nullptr) deepest_->Step();
    Convolve(in, frames, out, partner);
}

void Stage::Convolve(const float* const* in, std::size_t frames, float* const* out, const Stage* partner) {
    // Reads `in` before the stage's own convolver can overwrite it through `out`.
    if (plan_.Nests()) FeedNestedStage(in);
    if (partitioned_)
        partitioned_->Process(in, out);
    else
        unpartitioned_->Process(
            in, frames, out,
            partner != nullptr && partner->unpartitioned_ ? &*partner->unpartitioned_ : nullptr);
    if (plan_.Nests()) MixNestedOutput(out);
}

void Stage::FeedNestedStage(const float* const* in) {
    const auto block = static_cast<unsigned>(format_.frames);
    nestedInput_.Append(in, block, 0);
    if (nestedInput_.GetTotal() < 2 * block) return;

    // The nested block began one block ago, and its taps start after this stage's own.
    const unsigned lead = static_cast<unsigned>(plan_.ownTaps) - block;
    // With blocks of 64 and 128 own taps the lead is 64: this call still plays the end of the
    // former result, and the new one starts with the next call.
    if (nested_)
        nested_->Convolve(nestedInput_.GetPointer(), 2 * format_.frames,
                          nestedOutput_.MakeOffsetPointer(lead), nullptr);
    else  // It answers after the store has moved on by its lead.
        deferred_->Capture(nestedInput_.GetPointer(), nestedOutput_.GetPointer());
    nestedInput_.ResetTotal();
    nestedOutput_.SetTotal(lead + 2 * block);
}

void Stage::MixNestedOutput(float* const* out) {
    for (std::size_t c = 0; c < format_.channels; ++c)
        kivaccelerate::utility::Add_InPlace(format_.frames, nestedOutput_.GetPointer()[c], out[c]);
    const auto block = static_cast<unsigned>(format_.frames);
    // With blocks of 64 and a lead of 64 the total goes from 192 to 128 to 64 over two calls,
    // which leaves just the lead. With no lead the second block stays put, and the next result
    // overwrites it.
    if (nestedOutput_.GetTotal() >= 2 * block) nestedOutput_.ShiftAll(block);
}

}  // namespace dsp::convolution::detail
