/*
 * Runs one stream through the vocoder, a piece at a time. ProcessBlock() gives each piece to the
 * onset analysis and the pitch tracker first and then to the look-ahead, which hands the vocoder
 * older samples, so that both analyses stay ahead of it. The vocoder writes the lengthened signal
 * into the ring synthesis_, from which the resampling stage makes the output. The stretch is
 * tracked both in rates and in the vocoder, and each change has to reach the two of them.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder_front/processing_info_voc.h>

#include <zerizizerid/utils/detail/semitones.h>

#include <cassert>

namespace dsp::stretch::dezido {
namespace {

constexpr float kHighestPitchHz = 1000;
constexpr float kLowestPitchHz = 45;
constexpr int kFirstCheapMode = FrameGeometry::kFirstSingleBandMode;

/// The lead-in to a transient turns up to this much input into output at once.
constexpr double kLongestLeadInSeconds = 0.1;

// Holds what a whole piece and the longest lead-in make at the highest total ratio, and a second
// more.
int SynthesisRingSize(int sampleRate) {
    return static_cast<int>(kMaxTotalRatio * (kPieceFrames + kLongestLeadInSeconds * sampleRate)) +
           sampleRate;
}

/// The hops of the two cheapest modes are too long to pick transients out of a strongly compressed signal.
bool IsTooCoarseForOnsets(int mode, double stretch) {
    // A stretch of 0.5 is too strong for the first cheap mode, but not for the second.
    return (mode == kFirstCheapMode && stretch < 0.7) || (mode == kFirstCheapMode + 1 && stretch < 0.4);
}

}  // namespace

// The order matters. Block size and mode must be set before the vocoder's Init(), which fixes the
// look-ahead and borrows the ring; the onset analyser is set up after that. The look-ahead needs
// both, and the pitch tracker needs the length of the look-ahead.
ProcessingInfoVoc::ProcessingInfoVoc(const StreamFormat& format, const Resampler& resampler)
    : ProcessingInfo(false, format.channels),
      synthesis_(format.channels, SynthesisRingSize(format.sampleRate)),
      resampling_(resampler) {
    vocoder.SetMaxBlockSize(kPieceFrames);
    vocoder.SetMode(format.mode);
    vocoder.Init(nullptr, format.channels, format.sampleRate, 0, synthesis_,
                 static_cast<int>(synthesis_.GetTotalSize()), 1, 1, 1);
    vocoder.GetBarkSpectrum().Init(channelCount, static_cast<float>(format.sampleRate), 1);
    lookAhead.Init(format.channels, vocoder.GetBarkSpectrum(), vocoder.GetLookAheadSamples());
    if (TracksPitch()) InitPitchTracker(format.sampleRate);
}

// Asked both when the tracker is set up and when it is fed, so that a tracker without Init() gets
// no samples.
bool ProcessingInfoVoc::TracksPitch() const {
    return vocoder.GetMode() < kFirstCheapMode;
}

// At 48000 Hz the periods run from 48 to 1067 samples, and the hop is 266. The history spans a
// piece, the look-ahead and a second, because the vocoder lags by the look-ahead and a change of
// ratio can send it back by up to a second of input.
void ProcessingInfoVoc::InitPitchTracker(int sampleRate) {
    const auto rate = static_cast<float>(sampleRate);
    const auto shortestPeriod = static_cast<unsigned>(RoundToInt32(rate / kHighestPitchHz));
    const auto longestPeriod = static_cast<unsigned>(RoundToInt32(rate / kLowestPitchHz));
    const unsigned hop = longestPeriod / 4;
    const unsigned history = kPieceFrames + lookAhead.GetLength() + static_cast<unsigned>(sampleRate);
    pitchStreaming_.GetAnalyzer().Init(rate, shortestPeriod, longestPeriod, hop);
    pitchStreaming_.Init(channelCount, lookAhead.GetLength(), history, hop);
    vocoder.SetPitchTracker(&pitchStreaming_);
}

void ProcessingInfoVoc::AddStretchEvent(std::uint64_t position, double factor) {
    rates.CancelPendingStretch(vocoderPosition_);
    // The vocoder gets the event only if rates has accepted it, which keeps the two timelines
    // alike.
    if (rates.AddEvent(position, {TimelineEvent::Kind::kStretch, factor}))
        vocoder.AddStretchEvent(position, factor);
}

void ProcessingInfoVoc::AddPitchEvent(std::uint64_t position, double semitones) {
    vocoder.AddPitchEvent(position, dsp::detail::SemitonesToRatio(semitones));
}

std::int64_t ProcessingInfoVoc::GetOutputFrameEstimate(unsigned frames, float ratio) const {
    return RoundToInt(OutputFramesFor(frames, ratio, vocoder.GetFrameSize()));
}

std::int64_t ProcessingInfoVoc::GetWorstCaseFrames(unsigned frames, float ratio) const {
    return RoundToInt(InputFramesFor(frames, ratio, vocoder.GetFrameSize()) +
                      static_cast<float>(lookAhead.GetLength()) +
                      static_cast<float>(vocoder.GetCrossoverDelay()));
}

unsigned ProcessingInfoVoc::SetTransientMarkers(std::span<const TransientMarker> markers) {
    return markerExchange.Load(markers, vocoder.GetBarkSpectrum());
}

// Onsets are analysed before they are reported, so the markers include those found in this very
// piece. Without output channels the call is a pass for onsets alone: it feeds neither the tracker
// nor the look-ahead, and finishes by OnsetsCoverStream().
bool ProcessingInfoVoc::ProcessBlock(const InputRegion& piece, const OutputRegion& out, unsigned& produced,
                                     std::span<TransientMarker> markers) {
    produced = 0;
    PassControls();
    rates.Receive(piece);
    if (!markerExchange.IsExternal()) AnalyzeOnsets(piece);
    markerExchange.Report(vocoder.GetBarkSpectrum(), markers);
    if (!out.channels) {
        finished = OnsetsCoverStream();
        return true;
    }
    if (TracksPitch()) pitchStreaming_.Analyze(piece.channels, piece.frames, piece.offset);
    return ProcessFrames(lookAhead.Push(piece), out, produced);
}

/// The formant smoothing stays at 1: the vocoder's envelope has a width of its own.
void ProcessingInfoVoc::PassControls() {
    VocoderControls& stage = vocoder.Controls();
    stage.formantCorrection = controls.formantPreserve;
    stage.formantAmount = controls.formantAmount;
    stage.channelCoherence = controls.coherence;
    stage.harmonicLock = controls.transientAmount;
    stage.noiseAmount = controls.noiseAmount;
}

void ProcessingInfoVoc::AnalyzeOnsets(const InputRegion& piece) {
    BarkSpectrum& onsets = vocoder.GetBarkSpectrum();
    // At a sensitivity of 0 OnsetsCoverStream() counts the analysis as not running.
    if (IsTooCoarseForOnsets(vocoder.GetMode(), stretch)) onsets.SetSensitivity(0);
    onsets.Analyze(piece.channels, piece.frames, piece.offset);
    onsets.PickOnsets();
}

/// An analysis that does not run has nothing left to find.
bool ProcessingInfoVoc::OnsetsCoverStream() const {
    const std::optional<std::int64_t> end = rates.GetInputEnd();
    const BarkSpectrum& onsets = vocoder.GetBarkSpectrum();
    const bool running = !markerExchange.IsExternal() && onsets.GetSensitivity() > 0;
    // While the end of the input is unknown the answer is no. After that, a running analysis must
    // have its last frame centred past the end.
    return end && (!running || onsets.PositionOf(onsets.GetOnsetStrengths().End() - 1) > *end);
}

bool ProcessingInfoVoc::ProcessFrames(const InputRegion& piece, const OutputRegion& out, unsigned& produced) {
    // Returns before the pending changes are taken, so they wait for the next samples.
    if (piece.frames == 0 || finished) return true;
    ApplyPendingChanges();
    stretch = rates.StretchAt(vocoderPosition_);
    RunVocoder(piece);

    // Also without new samples: the vocoder may be waiting for room in the ring.
    if (vocoder.GetOutputCount() < ResamplingStage::kMargin) return true;
    return Resample(out, produced);
}

void ProcessingInfoVoc::ApplyPendingChanges() {
    const PendingChanges changes = rates.TakePending(vocoderPosition_);
    if (changes.stretch) {
        // This can move the anchor of the position map, so the anchor is read only afterwards. It
        // tells rates the input position from which the new stretch holds, which need not be
        // vocoderPosition_.
        vocoder.SetStretchRatio(*changes.stretch);
        rates.ChangeStretchAt(vocoder.GetPositionMap().anchorInputPos, *changes.stretch);
    }
    if (changes.pitch) {
        pitch = *changes.pitch;
        vocoder.SetPitchRatio(dsp::detail::SemitonesToRatio(pitch));
        // Both stages need the same pitch ratio. For a stretch of 1.5 and 12 semitones, the
        // vocoder makes the signal 3 times as long, and resampling by 2 leaves 1.5.
        resampling_.SetRatio(vocoder.GetPitchRatio(), vocoder.PitchChanges());
    }
}

void ProcessingInfoVoc::RunVocoder(const InputRegion& piece) {
    // The vocoder takes bare channel pointers, so an offset would be lost.
    assert(piece.offset == 0);
    // Worked out for each block because events can change the pitch ratio. An octave up gives a
    // factor of 2 without a formant shift, and 0.5 * 2 = 1 with a shift of 12.
    vocoder.SetFormantFactor(dsp::detail::SemitonesToRatio(-formantShift) *
                             static_cast<float>(vocoder.GetPitchRatio()));
    // What the resampler has yet to read, which the vocoder must not overwrite. The position can
    // lie past the final samples, hence the limit at 0 below.
    const std::int64_t unread =
        vocoder.GetOutputCount() - static_cast<std::int64_t>(resampling_.GetPosition());
    vocoder.Process(piece.channels, static_cast<int>(piece.frames),
                    static_cast<int>(std::max<std::int64_t>(unread, 0)));
    vocoderPosition_ += piece.frames;
    // The vocoder has now applied the events before its next one, so rates takes over just these,
    // at their own positions.
    while (const auto passed = rates.TakeEventBefore(vocoder.GetNextEventPosition()))
        rates.ChangeStretchAt(static_cast<double>(passed->position), passed->event.value);
}

bool ProcessingInfoVoc::Resample(const OutputRegion& out, unsigned& produced) {
    const std::int64_t end = rates.GetOutputEnd();
    std::int64_t dropped = 0;
    // The number of frames that the samples yield, cut off at the end of the output. With 1000
    // frames reached, 300 samples at a ratio of 2 give 150, but only 100 if the end is at 1100. It
    // captures the two counters by reference, and so sees what Run() has added to them.
    const auto framesFor = [&](double samples, double ratio) {
        const std::int64_t reached = outputPosition_ + produced + dropped;
        return std::min(RoundPosition(static_cast<double>(reached) + samples / ratio), end) - reached;
    };
    const bool delivered = resampling_.Run(synthesis_, vocoder.GetOutputCount(), vocoder.PitchChanges(), out,
                                           produced, dropped, framesFor);
    // Dropped frames count as well: they take up output time although the host does not get them.
    outputPosition_ += produced + dropped;
    finished = outputPosition_ >= end;
    return delivered;
}

}  // namespace dsp::stretch::dezido
