/*
 * Runs the frame loop of a phase vocoder: frames of input are analysed, given new phases and
 * corrected formants, and resynthesised into an output ring at a different spacing. One frame
 * record carries geometry, positions, ratio, hops and plan through the stages. Streamed input
 * arrives block by block through Process(), while ProcessFrame() also serves input that is held
 * whole. A change of ratio turns the timeline's map first, and the hops, windows and input
 * position then follow it between frames. Mode and block size must be chosen before Init(), and
 * Init() must come before any frame.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder/vocoder.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>

#include <algorithm>
#include <cassert>
#include <limits>

namespace dsp::stretch::dezido {
namespace {

constexpr float kLookAheadSeconds = 0.2f;
constexpr int kOnsetBlockSize = 1024;
constexpr float kProgressStepPercent = 0.5f;

}  // namespace

// Init() reads this choice when it sets up the input bands, so a later call has no effect on them
// until the next Init().
void Vocoder::SetMaxBlockSize(int maxBlockSize) {
    maxBlockSize_ = maxBlockSize;
    streaming_ = true;
}

void Vocoder::SetMode(int mode) {
    assert(mode >= 0);
    mode_ = mode;
}

void Vocoder::Init(const float* const* input, int numChannels, int sampleRate, int totalInputLength,
                   float* const* outputRing, int outputRingSize, double stretchRatio, double pitchRatio,
                   float formantFactor) {
    const kivaccelerate::DenormalGuard guard;
    // Three settings survive a new start and the formant factor is given anew; any other control
    // falls back to its default.
    controls_ = {.channelCoherence = controls_.channelCoherence,
                 .harmonicLock = controls_.harmonicLock,
                 .formantCorrection = controls_.formantCorrection,
                 .formantFactor = formantFactor};
    timeline_.Init(stretchRatio, pitchRatio);

    frame_ = {};
    frame_.geometry = FrameGeometry::For(mode_, numChannels, sampleRate);
    frame_.timeRatio = timeline_.GetMap().timeRatio;
    frame_.hops = NominalHops::AtStart(frame_.geometry, frame_.timeRatio);

    if (streaming_)
        bands_.InitStream(frame_.geometry, maxBlockSize_);
    else
        bands_.InitWhole(frame_.geometry, maxBlockSize_, input, totalInputLength);
    InitStages(outputRing, outputRingSize);

    lookAheadSamples_ = RoundToInt32(frame_.geometry.Rate() * kLookAheadSeconds);
    totalInputLength_ = totalInputLength;
    reanchorPending_ = false;
    outputCount_ = 0;
    lastProgress_ = -1;
}

void Vocoder::InitStages(float* const* outputRing, int outputRingSize) {
    const FrameGeometry& geometry = frame_.geometry;
    spectra_.resize(geometry.numChannels);
    for (ChannelSpectrum& spectrum : spectra_) spectrum.Init(geometry.numBins);
    scheduler_.Init(frame_.hops);
    lookAhead_.Init(geometry);
    analyzer_.Init(geometry);
    // The phase stage analyses noise with the borrowed bands and analyzer during this call, so
    // both must be initialised before it.
    phases_.Init(geometry, frame_.hops, bands_, analyzer_);
    formants_.Init(geometry);
    synthesizer_.Init(frame_, analyzer_.GetWindows(), outputRing, outputRingSize);
}

void Vocoder::AnalyzeBarkSpectrum(const float* const* data, int numChannels, int factor, int sampleRate) {
    barkSpectrum_.Init(numChannels, static_cast<float>(sampleRate), static_cast<float>(factor));
    for (int block = 0; block < sampleRate / kOnsetBlockSize; ++block)
        barkSpectrum_.Analyze(data, kOnsetBlockSize, block * kOnsetBlockSize);
}

// The map turns at the centre of the next frame to be run, not at the end of the published output,
// so output that is already made keeps its timing.
void Vocoder::SetStretchRatio(double stretch) {
    if (timeline_.SetStretchRatio(stretch, frame_.outputPos)) ApplyTimeRatio();
}

void Vocoder::SetPitchRatio(double pitch) {
    if (timeline_.SetPitchRatio(pitch, frame_.outputPos)) ApplyTimeRatio();
}

void Vocoder::SetTimeRatio(double ratio) {
    if (timeline_.SetTimeRatio(ratio, frame_.outputPos)) ApplyTimeRatio();
}

void Vocoder::AddStretchEvent(std::uint64_t position, double stretch) {
    timeline_.AddEvent(position, {RatioEvent::Kind::kStretch, stretch});
}

void Vocoder::AddPitchEvent(std::uint64_t position, double pitch) {
    timeline_.AddEvent(position, {RatioEvent::Kind::kPitch, pitch});
}

/// Follows a turn of the position map.
void Vocoder::ApplyTimeRatio() {
    // At input 0 the opening passage is still to come, so its state is kept and the input stays
    // put. Within a lead-in or passage a jump would upset hops already planned, so the move waits
    // for ApplyDueRatioEvents(). The ratio, hops and windows below change at once in all three
    // cases.
    if (frame_.inputPos == 0)
        scheduler_.SetState(TransientState::kTransient);
    else if (scheduler_.IsCommitted())
        reanchorPending_ = true;
    else
        Reanchor();

    frame_.timeRatio = timeline_.GetMap().timeRatio;
    frame_.hops = NominalHops::For(frame_.geometry, frame_.timeRatio);
    synthesizer_.UpdateWindows(frame_);
    lookAhead_.ResetMicroTransients();
}

/// Puts the input back on the map, which makes any recovery needless.
void Vocoder::Reanchor() {
    scheduler_.SetState(TransientState::kNormal);
    MoveInputTo(RoundPosition(timeline_.GetMap().OutputToInput(static_cast<double>(frame_.outputPos))));
}

void Vocoder::MoveInputTo(std::int64_t position) {
    frame_.inputPos = std::max(position, bands_.GetEarliestCentre());
}

int Vocoder::Process(const float* const* input, int frames, int unread) {
    assert(streaming_ && unread >= 0);
    const kivaccelerate::DenormalGuard guard;
    bands_.Append(input, frames);
    if (bands_.GetAvailable() <= 0) return 0;

    // The block may have overwritten what a change of ratio went back to.
    MoveInputTo(frame_.inputPos);
    const std::int64_t countBefore = outputCount_;
    RunStreamFrames(bands_.GetAvailable(), unread, nullptr);
    return static_cast<int>(outputCount_ - countBefore);
}

void Vocoder::ProcessFrame(int requested, std::int64_t available, ProgressCallback progress) {
    const kivaccelerate::DenormalGuard guard;
    if (streaming_) return RunStreamFrames(available, 0, progress);

    // Every frame that starts before the end of the request adds to it.
    const std::int64_t end = outputCount_ + requested;
    // The limit is a whole frame past the request because RunFrames() tests where a frame ends.
    // With a frame of 4096 and a request ending at 1000, the limit is 5096: frames run while their
    // centre is below 3048, which means while they start before 1000. The input sets no limit
    // here, so frames go on past its end until the request is met.
    RunFrames(std::numeric_limits<std::int64_t>::max(), end + frame_.geometry.frameSize, progress);
    Publish(end);
}

void Vocoder::RunStreamFrames(std::int64_t available, int unread, ProgressCallback progress) {
    // One frame of the ring is kept back for the tail that later frames still add to, and `unread`
    // protects output not yet fetched. A ring of 16384, a frame of 4096 and 2000 unread samples
    // leave room for 10288.
    const int room = std::max(0, synthesizer_.GetRingSize() - frame_.geometry.frameSize - unread);
    const std::int64_t roomEnd = outputCount_ + room;
    RunFrames(available, roomEnd, progress);
    // The next frame adds from half a frame before its centre, so what lies before that is final:
    // a centre at 3000 with a half frame of 2048 completes 952 samples. The clamp keeps the count
    // from falling back, as it would near the start, and from passing the room after a long hop.
    Publish(std::clamp(frame_.outputPos - frame_.geometry.halfFrameSize, outputCount_, roomEnd));
}

/// Runs the frames that end before both of these positions.
void Vocoder::RunFrames(std::int64_t inputEnd, std::int64_t outputEnd, ProgressCallback progress) {
    const int half = frame_.geometry.halfFrameSize;
    const auto fits = [&] {
        return frame_.inputPos + half < inputEnd && frame_.outputPos + half < outputEnd;
    };
    while (fits()) {
        if (progress != nullptr) ReportProgress(progress);
        ApplyDueRatioEvents();

        // A change of ratio can move the frame beyond the input.
        if (fits()) RunFrame();
    }
}

void Vocoder::Publish(std::int64_t outputCount) {
    // After a hop of more than a frame, the gap would play what the ring held a lap ago.
    synthesizer_.ClearUpTo(outputCount);
    outputCount_ = outputCount;
}

void Vocoder::ReportProgress(ProgressCallback progress) {
    const float percent = static_cast<float>(frame_.inputPos) * 100 / static_cast<float>(totalInputLength_);
    // Init() sets the last value to -1, so the first frame reports even at 0 percent. After a
    // report at 10, the next needs more than 10.5.
    if (percent > lastProgress_ + kProgressStepPercent) {
        progress(percent);
        lastProgress_ = percent;
    }
}

// Repeats until no event is due, since re-anchoring can carry the input past the next one.
void Vocoder::ApplyDueRatioEvents() {
    while (timeline_.ApplyDueEvent(frame_.inputPos, frame_.outputPos)) ApplyTimeRatio();
    // The postponed move reads the map as it stands now, so several changes during one passage end
    // in a single jump.
    if (reanchorPending_ && !scheduler_.IsCommitted()) {
        reanchorPending_ = false;
        Reanchor();
    }
}

void Vocoder::RunFrame() {
    const BandSignals& input = bands_.GetSignals();
    const int numChannels = frame_.geometry.numChannels;

    // The plan is stored in the frame before the other stages run, because they are handed that
    // frame. The scheduler has by then moved on to the state for the next one.
    frame_.plan = scheduler_.Schedule(frame_, timeline_.GetMap(), barkSpectrum_);
    lookAhead_.Advance(input, frame_.inputPos,
                       !frame_.geometry.IsSingleBand() && controls_.harmonicLock != 0);
    for (int c = 0; c < numChannels; ++c) analyzer_.Analyze(frame_, input, c, spectra_[c]);
    // Phases are derived from all channels together, so the analysis loop has to finish first.
    // This step may also raise magnitudes, and the formant correction then works on the raised
    // ones.
    phases_.Process(frame_, controls_, {pitchTracker_, lookAhead_, barkSpectrum_}, spectra_);
    for (int c = 0; c < numChannels; ++c) formants_.Process(frame_, controls_, c, spectra_[c].magnitude);
    synthesizer_.Process(frame_, spectra_);
    frame_.Advance();
    MoveInputTo(frame_.inputPos);
}

}  // namespace dsp::stretch::dezido
