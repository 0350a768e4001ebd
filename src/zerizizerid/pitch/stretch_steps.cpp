/*
 * Moves audio one segment at a time between two rings, for the overlap-add stretch and for the
 * resampling. Each step checks the source's count and the target's room before it changes
 * anything, so a refused step can simply be tried again. A stretched segment leaves its last
 * samples uncounted at the target's write index, and the next segment fades over them from the
 * place that GetNewOffset() picks. Fractions of a frame carry over in state.progress, and the
 * source is consumed last because offsets count from its read index.
 */
#include <zerizizerid/pitch/stretch.h>

#include <zerizizerid/pitch/detail/lag_search.h>
#include <zerizizerid/pitch/detail/shifter_state.h>
#include <zerizizerid/pitch/detail/sinc_kernels.h>

#include <array>

namespace dsp {
namespace {

/// Fades from the tail at the target's write index into the source from `offset` on.
void CrossfadeIntoTail(const MONOBUFFERRING& source, int offset, int length, MONOBUFFERRING& target) {
    // Without an overlap there is no tail to blend, and the step below would divide by zero.
    if (length == 0) return;
    const auto step = static_cast<float>(1.0 / length);
    float fade = 0;
    // The weight stops one step short of 1: a length of 4 gives 0, 0.25, 0.5 and 0.75. The sample
    // after the fade, which FinishSegment() appends, is the first at full weight.
    for (int i = 0; i < length; ++i, fade += step) {
        const double weight = fade;
        target.Put(static_cast<float>((1 - weight) * target.data[target.writeIndex] +
                                      weight * source.Peek(offset + i)));
    }
}

/// Appends the source from `first` up to `end`, leaving the last crossfade's worth uncounted as the new tail,
/// and remembers how the source goes on from there.
void FinishSegment(const MONOBUFFERRING& source, int first, int end, MONOBUFFERRING& target,
                   pitch::ShifterState& state) {
    const pitch::SegmentLayout& layout = state.layout;
    target.AppendFrom(source, first, end - first);
    // The withdrawn samples stay in the ring's memory, where CrossfadeIntoTail() reads them before
    // overwriting them.
    target.Withdraw(layout.crossfade);
    // The reference starts where the tail starts, so the next search compares candidates with what
    // would have followed without a splice.
    source.CopyOut(end - layout.crossfade, layout.segment, state.Current().reference.data());
}

/// Catmull-Rom interpolation between at[0] and at[1].
float InterpolateCubic(float fraction, const float* at) {
    const float startSlope = (at[1] - at[-1]) * 0.5f;
    const float endSlope = (at[2] - at[0]) * 0.5f;
    // The polynomial gives at[0] at fraction 0 and at[0] - drop, which is at[1], at fraction 1, so
    // neighbouring spans join.
    const float drop = at[0] - at[1];
    const float square = fraction * fraction;
    return ((2 * drop + startSlope + endSlope) * square + startSlope) * fraction +
           (at[0] + (-3 * drop - startSlope - startSlope - endSlope) * square);
}

float Interpolate(float fraction, const float* at, const pitch::ShifterState& state) {
    if (state.layout.quality == 0) return InterpolateCubic(fraction, at);
    return pitch::InterpolateWithKernels(fraction, at, state.kernels.data(), state.layout.taps);
}

// The samples that interpolation may read around a position.
constexpr int kReachBack = pitch::kMaxKernelTaps / 2 - 1;
// With 32 taps these are 15 and 17, a window of 33 samples that also covers the cubic's one back
// and two ahead.
constexpr int kReachAhead = pitch::kMaxKernelTaps / 2 + 1;

}  // namespace

bool Stretch::DoFirstStretch(MONOBUFFERRING* source, MONOBUFFERRING* target) {
    pitch::ShifterState& state = *state_;
    const int length = state.layout.FirstSegment(state.Ratio());
    if (source->count < state.layout.StretchInput(state.Ratio(), true) || target->Room() < length)
        return false;
    // There is no tail to fade from yet, so the segment is copied from the read index. Nothing is
    // consumed: the next step counts its offset from the same place.
    FinishSegment(*source, 0, length, *target, state);
    state.progress.firstSegmentPending = false;
    return true;
}

bool Stretch::DoStretch(MONOBUFFERRING* source, MONOBUFFERRING* target) {
    pitch::ShifterState& state = *state_;
    if (state.progress.firstSegmentPending) return DoFirstStretch(source, target);
    const pitch::SegmentLayout& layout = state.layout;
    // Room is needed for the whole segment although less is counted. With a segment of 2000 and a
    // crossfade of 200, 2000 samples are written, 200 are withdrawn and the count grows by 1800.
    if (source->count < layout.StretchInput(state.Ratio(), false) || target->Room() < layout.segment)
        return false;

    const double advance = layout.advance + state.progress.stretchCarry;
    const int wholeAdvance = static_cast<int>(advance);
    // Carrying the fraction keeps the duration from drifting: an advance of 100.4 consumes 100,
    // 100 and then 101 frames.
    state.progress.stretchCarry = advance - wholeAdvance;

    const int offset = GetNewOffset(source);
    CrossfadeIntoTail(*source, offset, layout.crossfade, *target);
    FinishSegment(*source, offset + layout.crossfade, offset + layout.segment, *target, state);
    // The amount consumed does not depend on the offset found, so the search moves the splice but
    // not the tempo.
    source->Consume(wholeAdvance);
    return true;
}

int Stretch::GetNewOffset(MONOBUFFERRING* source) {
    pitch::ShifterState& state = *state_;
    if (state.layout.quality == 0) return state.layout.segment;
    // At 44100 Hz this is 44 frames; below 1000 Hz it is 0.
    const int oneMillisecond = std::max(0, static_cast<int>(static_cast<float>(state.sampleRate) / 1000));
    return search_->Find(*source, state.Current().reference.data(), state.layout.segment, oneMillisecond);
}

bool Stretch::DoResample(MONOBUFFERRING* source, MONOBUFFERRING* target) {
    pitch::ShifterState& state = *state_;
    const int length = state.layout.segment;
    if (source->count < state.layout.ResamplingInput(state.Ratio()) || target->Room() < length) return false;

    const double step = state.Ratio();
    double position = state.progress.resamplingPosition;
    for (int i = 0; i < length; ++i, position += step) {
        const int whole = static_cast<int>(position);
        const auto fraction = static_cast<float>(position - whole);
        const int index = source->Wrap(source->readIndex + whole);
        float value = 0;
        // The direct path needs the whole window in one piece of the ring's memory; near either
        // end GetInterpSafe() gathers it across the seam.
        if (index >= kReachBack && index + kReachAhead < source->size)
            value = Interpolate(fraction, &source->data[index], state);
        else
            GetInterpSafe(fraction, source, whole, value);
        target->Put(value);
    }

    // From position 0.25, 5 outputs at ratio 1.5 end at 7.75: 7 frames are consumed and 0.75 is
    // kept for the next step.
    const int consumed = static_cast<int>(position);
    state.progress.resamplingPosition = position - consumed;
    source->Consume(consumed);
    return true;
}

float Stretch::GetInterp(float frac, float* p) {
    return Interpolate(frac, p, *state_);
}

void Stretch::GetInterpSafe(float frac, MONOBUFFERRING* ring, int index, float& out) {
    std::array<float, kReachBack + 1 + kReachAhead> around{};
    // For an index below 15 this starts before the read index, so the ring must still hold the
    // last frames consumed.
    ring->CopyOut(index - kReachBack, static_cast<int>(around.size()), around.data());
    out = GetInterp(frac, &around[kReachBack]);
}

bool Stretch::BuildInterpArray(int phases, int taps, float* table) {
    pitch::BuildKernelTable(phases, taps, table);
    return true;
}

}  // namespace dsp
