/*
 * Serves the host's calls for vocoder streams, whose state lies in the ProcessingInfo that
 * CreateProcessingInfo() makes and the other methods are given. The setters for stretch and pitch
 * only leave a pending change, which the stream applies when it next has samples for the vocoder;
 * the matching getters return what has been applied. Events are scheduled by input position
 * instead, and ProcessBlock() does the actual work in the stream.
 */
#include <zerizizerid/stretch/dezido/detail/vocoder_front/dezido_impl_voc.h>

#include <zerizizerid/stretch/dezido/detail/vocoder_front/processing_info_voc.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/semitones.h>

#include <cassert>

namespace dsp::stretch::dezido {
namespace {

/// That of the short-time transient detector.
constexpr dsp::detail::FormatRange kFormats{.lowestRate = 4001};

// The assert is the only check of the stream's type, and is gone under NDEBUG. The info must not
// be null, and must come from CreateProcessingInfo() below.
ProcessingInfoVoc& Stream(ProcessingInfo* info) {
    assert(!info->isTimeDomain);
    return static_cast<ProcessingInfoVoc&>(*info);
}

VocoderControls& Controls(ProcessingInfo* info) {
    return Stream(info).vocoder.Controls();
}

}  // namespace

// The onset analyser holds this value, and the stream itself sets it to 0 where the mode is too
// coarse for the stretch.
float DezidoImplVoc::GetTransientSensitivity(ProcessingInfo* info) const {
    return Stream(info).vocoder.GetBarkSpectrum().GetSensitivity();
}

void DezidoImplVoc::SetTransientSensitivity(ProcessingInfo* info, float sensitivity) const {
    Stream(info).vocoder.GetBarkSpectrum().SetSensitivity(sensitivity);
}

// ProcessFrames() refreshes this from the timeline just before it runs the vocoder, so a factor
// that was just set does not show yet.
double DezidoImplVoc::GetStretchFactor(ProcessingInfo* info) const {
    return Stream(info).stretch;
}

// Waits until the vocoder next gets samples; a second call before that replaces the first.
void DezidoImplVoc::SetStretchFactor(ProcessingInfo* info, double factor) const {
    Stream(info).rates.Pending().stretch = factor;
}

void DezidoImplVoc::AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) const {
    Stream(info).AddStretchEvent(position, factor);
}

// In semitones, as ApplyPendingChanges() last applied it. Pitch events go straight to the vocoder
// and do not show here.
double DezidoImplVoc::GetPitchShift(ProcessingInfo* info) const {
    return Stream(info).pitch;
}

void DezidoImplVoc::SetPitchShift(ProcessingInfo* info, double semitones) const {
    Stream(info).rates.Pending().pitch = semitones;
}

// The vocoder works with ratios: 12 semitones go in as 2, and -12 as 0.5.
void DezidoImplVoc::AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) const {
    Stream(info).vocoder.AddPitchEvent(position, dsp::detail::SemitonesToRatio(semitones));
}

bool DezidoImplVoc::GetFormantPreserve(ProcessingInfo* info) const {
    return Controls(info).formantCorrection;
}

void DezidoImplVoc::SetFormantPreserve(ProcessingInfo* info, bool preserve) const {
    Controls(info).formantCorrection = preserve;
}

float DezidoImplVoc::GetFormantAmount(ProcessingInfo* info) const {
    return Controls(info).formantAmount;
}

void DezidoImplVoc::SetFormantAmount(ProcessingInfo* info, float amount) const {
    Controls(info).formantAmount = ClampFloat(amount, 0, kMaxFormantAmount);
}

float DezidoImplVoc::GetFormantShift(ProcessingInfo* info) const {
    return Stream(info).formantShift;
}

// Kept in semitones, since RunVocoder() combines it anew for each block with the pitch ratio then
// in force.
void DezidoImplVoc::SetFormantShift(ProcessingInfo* info, float semitones) const {
    Stream(info).formantShift = semitones;
}

float DezidoImplVoc::GetFormantSmoothing(ProcessingInfo* info) const {
    return Controls(info).envelopeCutoffDivisor;
}

void DezidoImplVoc::SetFormantSmoothing(ProcessingInfo* info, float smoothing) const {
    Controls(info).envelopeCutoffDivisor = smoothing;
}

// Control A stands for the vocoder's channelCoherence, and control B further down for its
// noiseAmount.
float DezidoImplVoc::GetVocoderControlA(ProcessingInfo* info) const {
    return Controls(info).channelCoherence;
}

void DezidoImplVoc::SetVocoderControlA(ProcessingInfo* info, float coherence) const {
    Controls(info).channelCoherence = coherence;
}

std::int64_t DezidoImplVoc::GetOutputFrameEstimate(ProcessingInfo* info, unsigned frames, float ratio) const {
    return RoundToInt(OutputFramesFor(frames, ratio, Stream(info).vocoder.GetFrameSize()));
}

// Adds two delays to the input that the ratio asks for: samples wait in the look-ahead before the
// vocoder gets them, and its output then trails them by the crossover delay.
std::int64_t DezidoImplVoc::GetWorstCaseFrames(ProcessingInfo* info, unsigned frames, float ratio) const {
    const ProcessingInfoVoc& stream = Stream(info);
    return RoundToInt(InputFramesFor(frames, ratio, stream.vocoder.GetFrameSize()) +
                      static_cast<float>(stream.lookAhead.GetLength()) +
                      static_cast<float>(stream.vocoder.GetCrossoverDelay()));
}

std::unique_ptr<ProcessingInfo> DezidoImplVoc::CreateProcessingInfo(const StreamFormat& format) const {
    // Bad formats are turned away before construction, as the constructor does not report failure
    // and the vocoder takes only modes from 0 up.
    if (!kFormats.HasChannels(format.channels) || !kFormats.HasRate(format.sampleRate) || format.mode < 0)
        return nullptr;
    return std::make_unique<ProcessingInfoVoc>(format, resampler_);
}

unsigned DezidoImplVoc::SetTransientMarkers(ProcessingInfo* info,
                                            std::span<const TransientMarker> markers) const {
    return Stream(info).markerExchange.Load(markers, Stream(info).vocoder.GetBarkSpectrum());
}

bool DezidoImplVoc::ProcessBlock(ProcessingInfo* info, const InputRegion& piece, const OutputRegion& out,
                                 unsigned& produced, std::span<TransientMarker> markers) const {
    return Stream(info).ProcessBlock(piece, out, produced, markers);
}

// Set once the output reaches the stream's end or, in a pass without output, once the onsets cover
// the input.
bool DezidoImplVoc::IsFinished(ProcessingInfo* info) const {
    return Stream(info).finished;
}

// The host's transient amount is the vocoder's harmonicLock; at 0 the vocoder needs no pitch
// tracker.
float DezidoImplVoc::GetTransientAmount(ProcessingInfo* info) const {
    return Controls(info).harmonicLock;
}

void DezidoImplVoc::SetTransientAmount(ProcessingInfo* info, float amount) const {
    Controls(info).harmonicLock = amount;
}

float DezidoImplVoc::GetVocoderControlB(ProcessingInfo* info) const {
    return Controls(info).noiseAmount;
}

void DezidoImplVoc::SetVocoderControlB(ProcessingInfo* info, float noiseAmount) const {
    Controls(info).noiseAmount = noiseAmount;
}

}  // namespace dsp::stretch::dezido
