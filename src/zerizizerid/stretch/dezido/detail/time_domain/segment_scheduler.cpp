/*
 * Changes a signal's length by splicing periods from a ring of input into a ring of stretched
 * signal. Each segment first gets its period measured; then either one splice settles the debt
 * ahead of a transient, or a period is spliced or skipped and perhaps repeated. `drift_` ties the
 * segments together: each step adds the length it should have made less the length it did make,
 * and its sign and size decide the next skip or repeat. Positions count samples from the start of
 * the stream and are wrapped only to index a ring.
 */
#include <zerizizerid/stretch/dezido/detail/time_domain/segment_scheduler.h>

#include <zerizizerid/stretch/dezido/detail/analysis_helpers.h>
#include <zerizizerid/stretch/dezido/detail/stream/resampling_stage.h>

namespace dsp::stretch::dezido {
namespace {

constexpr int kInputRingInAnalysisLengths = 16;
constexpr int kPeriodsReadAheadForTransients = 8;

/// A transient that would land nearer than this to its place is left alone.
constexpr double kTransientToleranceSeconds = 0.005;

/// Where transients are looked for, in lengths of the two-period segment.
constexpr double kSearchStart = 0.1;
// The search ends where the segment does: with a period of 500 it covers samples 100 to 1,000 from
// the segment's start.
constexpr double kSearchLength = 0.9;

// The splicer gives shape 0 a Hann exponent near 0.5, whose fades keep the power of unlike signals
// steady. The highest shape comes near 1, whose fades add up to a steady amplitude where the
// signals match.
constexpr unsigned kUnrelatedShape = 0;
constexpr unsigned kPeriodicShape = Splicer::kWindowShapes - 1;

/// How far the centre of the pitch analysis lies ahead of a segment's start.
int PitchCentreOffset(const SegmentGeometry& geometry) {
    return 3 * geometry.segmentLength / 8;
}

}  // namespace

SegmentScheduler::SegmentScheduler(const SegmentGeometry& geometry)
    : geometry_(geometry),
      splicer_(geometry.ShortestWindow(), geometry.analysisLength, geometry.segmentLength),
      inputRing_(geometry.channels, std::max(2 * static_cast<int>(kPieceFrames),
                                             kInputRingInAnalysisLengths * geometry.analysisLength)),
      synthesis_(geometry.channels, geometry.StretchedRingSize(2)) {
    const int longest = geometry.LongestPeriod();
    pitchAnalyser_.Init(geometry.sampleRate, geometry.ShortestPeriod(), longest, longest);

    // The furthest sample that the pitch analysis reads, counted from the segment's start.
    const int pitchReach =
        PitchCentreOffset(geometry) + static_cast<int>(pitchAnalyser_.GetWindowLength() / 2);
    const int periodsAhead = geometry.useAnalysisPath ? kPeriodsReadAheadForTransients : 1;
    // HasSegment() holds a segment back until more input than this lies ahead of its start. With a
    // segment of 1,600 and a longest period of 800, the second term is 8,000 plus the margin with
    // transients, 2,400 plus it without.
    analysisDelay_ =
        std::max(pitchReach, geometry.segmentLength + ResamplingStage::kMargin + periodsAhead * longest);
}

// Run all the segments that are ready before the next call, or the ring may overwrite input they
// still need.
void SegmentScheduler::Append(const InputRegion& piece) {
    inputRing_.AppendCircular(piece.channels, piece.frames, static_cast<int>(piece.offset));
    inputPosition_ += piece.frames;
}

void SegmentScheduler::RunSegment(double totalRatio, const BarkSpectrum* onsets) {
    // Has to come before `transientPending_` is set below, since it reads what the previous
    // segment left there.
    const Period period = AnalyzePeriod(totalRatio);
    transientPending_ = onsets && SpliceTransient(*onsets, period.length, totalRatio);
    if (!transientPending_) {
        SpliceOrSkipPeriod(period, totalRatio);
        if (totalRatio >= 1) RepeatPeriod(period, totalRatio);
    }

    // Decided anew after a transient too: a skip planned before it would drop the period that holds it.
    skipNext_ = totalRatio < 1 && static_cast<float>(2 * drift_) < -period.seconds;
}

SegmentScheduler::Period SegmentScheduler::AnalyzePeriod(double totalRatio) {
    const unsigned ringLength = inputRing_.GetTotalSize();
    const PitchEstimate pitch = pitchAnalyser_.DetectPitch({
        .data = inputRing_,
        .channels = static_cast<unsigned>(geometry_.channels),
        .ringLength = ringLength,
        .centre = PositiveModulo(analysisPosition_ + PitchCentreOffset(geometry_), ringLength),
        .wrap = true,
        .levels = Splicer::kWindowShapes,
    });

    unsigned shape = pitch.level;
    if (transientPending_) shape = totalRatio >= 1 || shape == 0 ? kPeriodicShape : shape - 1;
    // A lag of 0 would leave the analysis position where it is, and the caller's loop over
    // HasSegment() would not end.
    const unsigned length = std::max(pitch.lag, 1u);
    return {length, static_cast<float>(length) / geometry_.sampleRate, std::min(shape, kPeriodicShape)};
}

/// Returns false if there is no new transient in the segment, or it is in its place already.
bool SegmentScheduler::SpliceTransient(const BarkSpectrum& onsets, std::int64_t period, double totalRatio) {
    const auto segment = static_cast<double>(2 * period);
    const std::int64_t transient =
        onsets.FindStrongestOnset(analysisPosition_ + static_cast<std::int64_t>(kSearchStart * segment),
                                  static_cast<std::int64_t>(kSearchLength * segment));
    // Segments overlap, so the same onset can be found again. It is noted before the tolerance is
    // checked, so one left alone is not taken up later either.
    if (transient == BarkSpectrum::kNoOnset || transient == lastTransient_) return false;
    lastTransient_ = transient;

    // A transient 1,000 samples in, at ratio 1.5 and with 100 owed, needs 600 inserted before it.
    // At 48 kHz a correction under 240 is ignored.
    const auto distance = static_cast<double>(transient - analysisPosition_);
    const std::int64_t correction =
        RoundToInt(static_cast<float>(distance * (totalRatio - 1) + geometry_.sampleRate * drift_));
    if (std::abs(static_cast<double>(correction)) < kTransientToleranceSeconds * geometry_.sampleRate)
        return false;

    if (correction > 0)
        InsertBeforeTransient(correction, period, totalRatio);
    else
        RemoveBeforeTransient(-correction, period, totalRatio);
    return true;
}

void SegmentScheduler::InsertBeforeTransient(std::int64_t inserted, std::int64_t period, double totalRatio) {
    const int tail = geometry_.LongestPeriod();
    const std::int64_t kept = 2 * period + static_cast<std::int64_t>(std::min(1.0, totalRatio) * tail);
    // Starting `inserted` samples early plays the input before the segment again, which delays the
    // transient by as much. The tail goes past the point where the next segment starts, to give
    // that one something to fade from.
    Write({.source = std::max<std::int64_t>(analysisPosition_ - inserted, 0),
           .destination = synthesisPosition_,
           .length = inserted + kept,
           .shape = kUnrelatedShape,
           .fade = Splice::Fade::kAtStart});
    PassTransient(inserted, kept - tail, totalRatio);
}

/// Never reaches back before the previous segment, nor further than it advances.
void SegmentScheduler::RemoveBeforeTransient(std::int64_t removed, std::int64_t period, double totalRatio) {
    const int tail = geometry_.LongestPeriod();
    const std::int64_t kept = 2 * period + static_cast<std::int64_t>(totalRatio * tail);
    // The resampling may have read up to the previous segment's start, so nothing before it may
    // change. If 600 should go and only 500 can, the other 100 stay in the debt.
    removed = std::min({removed, synthesisPosition_ - previousSynthesisPosition_, kept - tail});
    Write({.source = analysisPosition_,
           .destination = synthesisPosition_ - removed,
           .length = kept,
           .shape = kUnrelatedShape,
           .fade = Splice::Fade::kAtStart});
    PassTransient(-removed, kept - tail, totalRatio);
}

void SegmentScheduler::PassTransient(std::int64_t correction, std::int64_t advance, double totalRatio) {
    analysisPosition_ += advance;
    synthesisPosition_ += correction + advance;
    // Advancing 1,000 at ratio 1.5 should make 1,500 samples; with a correction of 400 it made
    // 1,400, so 100 are owed.
    Owe(static_cast<double>(advance) * (totalRatio - 1) - static_cast<double>(correction));
}

void SegmentScheduler::SpliceOrSkipPeriod(const Period& period, double totalRatio) {
    if (!skipNext_) {
        Write({analysisPosition_, synthesisPosition_, 2 * period.length, Splicer::kPlainShape});
        synthesisPosition_ += period.length;
    }
    // At ratio 0.5 with periods of 400 samples, two spliced periods take the debt to -200 and
    // -400; the second sets off a skip, which brings it back to -200.
    drift_ += (skipNext_ ? totalRatio : totalRatio - 1) * period.seconds;
    analysisPosition_ += period.length;
}

void SegmentScheduler::RepeatPeriod(const Period& period, double totalRatio) {
    // The analysis position has already moved on, so one period back is the period just spliced.
    // At ratio 2.5 and a period of 400, a debt of 600 gives one repeat and leaves 200, which is
    // not over half a period. The cap bounds the work per segment, and any debt beyond it waits
    // for later ones.
    for (int repeats = 0; 2 * drift_ > period.seconds && repeats < 2 * totalRatio; ++repeats) {
        Write({analysisPosition_ - period.length, synthesisPosition_, 2 * period.length, period.shape});
        synthesisPosition_ += period.length;
        drift_ -= period.seconds;
    }
}

void SegmentScheduler::Write(const Splice& splice) {
    splicer_.SpliceSegment(inputRing_, synthesis_, splice);
    // Readers stop at this position, because later splices may still fade into what follows it.
    previousSynthesisPosition_ = splice.destination;
}

}  // namespace dsp::stretch::dezido
