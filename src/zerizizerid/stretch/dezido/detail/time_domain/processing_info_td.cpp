/*
 * Carries each piece of input through optional onset analysis and look-ahead, splicing, optional
 * formant correction and resampling. Splicing makes a signal whose length is the input's times
 * stretch and pitch ratio; reading that at the pitch ratio moves the pitch and leaves only the
 * stretch in the length. Changes of rate come through `rates`, either pending ones, applied before
 * a piece, or events, applied around each segment. The output position runs up to the end that
 * `rates` gives, and the stream is then finished.
 */
#include <zerizizerid/stretch/dezido/detail/time_domain/processing_info_td.h>

#include <zerizizerid/utils/detail/semitones.h>

#include <algorithm>
#include <limits>

namespace dsp::stretch::dezido {
namespace {

// Sets the look-ahead's length: 9,600 frames at 48 kHz.
constexpr float kOnsetReachSeconds = 0.2f;

}  // namespace

// The stages are built from `geometry`, which works because the header declares it before them;
// members are initialised in that order.
ProcessingInfoTD::ProcessingInfoTD(const StreamFormat& format, const Resampler& resampler)
    : ProcessingInfo(true, format.channels),
      geometry(format),
      formantStage(geometry),
      segments_(geometry),
      resampling_(resampler) {
    barkSpectrum.Init(channelCount, geometry.sampleRate, 1);
    if (geometry.useAnalysisPath)
        lookAhead.Init(format.channels, barkSpectrum, RoundToInt32(kOnsetReachSeconds * geometry.sampleRate));
}

bool ProcessingInfoTD::ProcessBlock(const InputRegion& piece, const OutputRegion& out, unsigned& produced,
                                    std::span<TransientMarker>) {
    formantStage.Settings().amount = controls.formantAmount;
    formantStage.Settings().smoothing = controls.formantSmoothing;
    rates.Receive(piece);
    if (!geometry.useAnalysisPath) return ProcessSegments(piece, out, produced);

    // The onsets are picked before the look-ahead hands on its audio, so those around a segment
    // are known when it is spliced.
    barkSpectrum.Analyze(piece.channels, piece.frames, piece.offset);
    barkSpectrum.PickOnsets();
    return ProcessSegments(lookAhead.Push(piece), out, produced);
}

bool ProcessingInfoTD::ProcessSegments(const InputRegion& piece, const OutputRegion& out,
                                       unsigned& produced) {
    produced = 0;
    if (piece.frames == 0 || finished) return true;

    // Comes before Append(), so that the changes are taken at the position where this piece
    // begins, not where it ends.
    ApplyPendingChanges();
    segments_.Append(piece);
    RunSegments();
    unsigned frames = 0;
    std::int64_t dropped = 0;
    const bool delivered = Resample(out, frames, dropped);
    const std::int64_t given = CutAtEnd(frames + dropped);
    if (delivered) produced = static_cast<unsigned>(given);
    return delivered;
}

void ProcessingInfoTD::AddStretchEvent(std::uint64_t position, double factor) {
    rates.AddEvent(position, {TimelineEvent::Kind::kStretch, factor});
}

void ProcessingInfoTD::AddPitchEvent(std::uint64_t position, double semitones) {
    // Queued as a ratio, 2 for 12 semitones; ApplyDueEvents() turns it back into semitones for
    // ChangePitch().
    rates.AddEvent(position, {TimelineEvent::Kind::kPitch, dsp::detail::SemitonesToRatio(semitones)});
}

void ProcessingInfoTD::SetFormantShift(float semitones) {
    formantShift = semitones;
    UpdateFormantRatio();
}

std::int64_t ProcessingInfoTD::GetOutputFrameEstimate(unsigned frames, float ratio) const {
    return RoundToInt(OutputFramesFor(frames, ratio, geometry.analysisLength));
}

std::int64_t ProcessingInfoTD::GetWorstCaseFrames(unsigned frames, float ratio) const {
    const std::int64_t input = RoundToInt(InputFramesFor(frames, ratio, geometry.analysisLength));
    const std::int64_t lookAheadFrames = lookAhead.GetLength();
    // Capping the input first keeps the sum from overflowing: a count at the type's maximum comes
    // out as that maximum.
    return std::min(input, std::numeric_limits<std::int64_t>::max() - lookAheadFrames) + lookAheadFrames;
}

void ProcessingInfoTD::UpdateFormantRatio() {
    // With no formant shift and a pitch of 12 semitones, the corrector's shift is -12, a ratio of
    // 0.5, which the resampler's doubling then cancels.
    formantStage.Settings().ratio = dsp::detail::SemitonesToRatio(static_cast<float>(GetCorrectorShift()));
}

// Leaves the resampler alone: the caller has to pass it the ratio, at once for a pending change,
// through `ratioChanges_` for an event.
void ProcessingInfoTD::ChangePitch(double semitones) {
    pitch = semitones;
    pitchRatio_ = dsp::detail::SemitonesToRatio(semitones);
    UpdateFormantRatio();
}

/// They hold from the output position reached, so what is spliced but not yet resampled has the wrong length.
void ProcessingInfoTD::ApplyPendingChanges() {
    const PendingChanges changes = rates.TakePending(segments_.GetInputPosition());
    const double previousRatio = TotalRatio();
    if (changes.stretch) rates.ChangeStretchAt(rates.InputAt(outputPosition_), *changes.stretch);
    if (changes.pitch) {
        ChangePitch(*changes.pitch);
        resampling_.SetRatio(pitchRatio_, ratioChanges_);
    }
    // If 1,000 samples made at ratio 1 are unread and the ratio becomes 1.5, 500 are owed. A lower
    // ratio gives a negative debt, an unchanged one none.
    const double unread = segments_.GetIdealLength() - resampling_.GetPosition();
    segments_.Owe((TotalRatio() - previousRatio) * unread / previousRatio);
}

void ProcessingInfoTD::ApplyDueEvents() {
    const std::int64_t reached = std::max<std::int64_t>(segments_.GetAnalysisPosition(), 0);
    while (const auto due = rates.TakeEventBefore(static_cast<std::uint64_t>(reached))) {
        const auto position = static_cast<double>(due->position);
        const double value = due->event.value;
        if (due->event.kind == TimelineEvent::Kind::kStretch) {
            segments_.Owe((static_cast<double>(reached) - position) * (value - rates.GetStretch()));
            rates.ChangeStretchAt(position, value);
        } else {
            // The key is where the next segment starts in the stretched signal, so the resampler
            // changes its ratio at the point from which the segments are spliced for it.
            ratioChanges_[static_cast<std::uint64_t>(
                std::max<std::int64_t>(segments_.GetSynthesisPosition(), 0))] = value;
            ChangePitch(12 * std::log2(value));
        }
    }
}

void ProcessingInfoTD::RunSegments() {
    while (segments_.HasSegment()) {
        // Catches events added since the last piece at positions already passed. The call after
        // the segment takes those it has just passed, so that their ratio changes are queued
        // before Resample() runs.
        ApplyDueEvents();
        segments_.RunSegment(TotalRatio(), geometry.useAnalysisPath ? &barkSpectrum : nullptr);
        ApplyDueEvents();
    }
}

bool ProcessingInfoTD::Resample(const OutputRegion& out, unsigned& produced, std::int64_t& dropped) {
    const auto read = [&](const DataTail& ring, std::int64_t end) {
        return resampling_.Run(ring, end, ratioChanges_, out, produced, dropped,
                               [](double samples, double ratio) {
                                   return SaturatingCast<std::int64_t>(std::trunc(samples) / ratio);
                               });
    };
    if (!controls.formantPreserve) {
        // Makes the corrector start afresh near the resampler's position when it is next wanted.
        formantStage.Pause();
        return read(segments_.GetSynthesis(), segments_.GetSynthesisEnd());
    }
    formantStage.Run(segments_.GetSynthesis(), segments_.GetSynthesisEnd(), resampling_.GetPosition());
    return read(formantStage.GetOutput(), formantStage.GetEnd());
}

std::int64_t ProcessingInfoTD::CutAtEnd(std::int64_t frames) {
    // With the end at 1,000 and 900 given, 150 frames are cut to 100 and finish the stream;
    // exactly 100 would finish it too. An end already passed leaves 0.
    const std::int64_t left = std::max<std::int64_t>(rates.GetOutputEnd() - outputPosition_, 0);
    finished = frames >= left;
    if (finished) frames = left;
    outputPosition_ += frames;
    return frames;
}

}  // namespace dsp::stretch::dezido
