#include <zerizizerid/stretch/dezido/detail/time_domain/dezido_impl_td.h>

#include <zerizizerid/stretch/dezido/detail/time_domain/processing_info_td.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/semitones.h>

#include <cassert>

namespace dsp::stretch::dezido {
namespace {

/// That of the formant corrector.
constexpr dsp::detail::FormatRange kFormats{.lowestRate = 8000};

constexpr float kMinFormantSmoothing = 0.5f;
constexpr float kMaxFormantSmoothing = 4;

ProcessingInfoTD& Stream(ProcessingInfo* info) {
    assert(info->isTimeDomain);
    return static_cast<ProcessingInfoTD&>(*info);
}

}  // namespace

float DezidoImplTD::GetTransientSensitivity(ProcessingInfo* info) const {
    return Stream(info).barkSpectrum.GetSensitivity();
}

void DezidoImplTD::SetTransientSensitivity(ProcessingInfo* info, float sensitivity) const {
    Stream(info).barkSpectrum.SetSensitivity(sensitivity);
}

double DezidoImplTD::GetStretchFactor(ProcessingInfo* info) const {
    return Stream(info).rates.GetStretch();
}

void DezidoImplTD::SetStretchFactor(ProcessingInfo* info, double factor) const {
    Stream(info).rates.Pending().stretch = factor;
}

void DezidoImplTD::AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) const {
    Stream(info).rates.AddEvent(position, {TimelineEvent::Kind::kStretch, factor});
}

double DezidoImplTD::GetPitchShift(ProcessingInfo* info) const {
    return Stream(info).pitch;
}

void DezidoImplTD::SetPitchShift(ProcessingInfo* info, double semitones) const {
    Stream(info).rates.Pending().pitch = semitones;
}

void DezidoImplTD::AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) const {
    Stream(info).rates.AddEvent(position,
                                {TimelineEvent::Kind::kPitch, dsp::detail::SemitonesToRatio(semitones)});
}

bool DezidoImplTD::GetFormantPreserve(ProcessingInfo* info) const {
    return Stream(info).formantPreserve;
}

void DezidoImplTD::SetFormantPreserve(ProcessingInfo* info, bool preserve) const {
    Stream(info).formantPreserve = preserve;
}

float DezidoImplTD::GetFormantAmount(ProcessingInfo* info) const {
    return Stream(info).formantStage.Settings().amount;
}

void DezidoImplTD::SetFormantAmount(ProcessingInfo* info, float amount) const {
    Stream(info).formantStage.Settings().amount = ClampFloat(amount, 0, kMaxFormantAmount);
}

float DezidoImplTD::GetFormantShift(ProcessingInfo* info) const {
    return static_cast<float>(Stream(info).GetCorrectorShift());
}

void DezidoImplTD::SetFormantShift(ProcessingInfo* info, float semitones) const {
    Stream(info).formantShift = semitones;
    Stream(info).UpdateFormantRatio();
}

float DezidoImplTD::GetFormantSmoothing(ProcessingInfo* info) const {
    return Stream(info).formantStage.Settings().smoothing;
}

void DezidoImplTD::SetFormantSmoothing(ProcessingInfo* info, float smoothing) const {
    Stream(info).formantStage.Settings().smoothing =
        ClampFloat(smoothing, kMinFormantSmoothing, kMaxFormantSmoothing);
}

float DezidoImplTD::GetVocoderControlA(ProcessingInfo*) const {
    return 1;
}

void DezidoImplTD::SetVocoderControlA(ProcessingInfo*, float) const {}

std::int64_t DezidoImplTD::GetOutputFrameEstimate(ProcessingInfo* info, unsigned frames, float ratio) const {
    return RoundToInt(OutputFramesFor(frames, ratio, Stream(info).geometry.analysisLength));
}

std::int64_t DezidoImplTD::GetWorstCaseFrames(ProcessingInfo* info, unsigned frames, float ratio) const {
    const ProcessingInfoTD& stream = Stream(info);
    const std::int64_t input = RoundToInt(InputFramesFor(frames, ratio, stream.geometry.analysisLength));
    const std::int64_t lookAhead = stream.lookAhead.GetLength();
    return std::min(input, std::numeric_limits<std::int64_t>::max() - lookAhead) + lookAhead;
}

std::unique_ptr<ProcessingInfo> DezidoImplTD::CreateProcessingInfo(const StreamFormat& format) const {
    if (!kFormats.HasChannels(format.channels) || !kFormats.HasRate(format.sampleRate)) return nullptr;
    return std::make_unique<ProcessingInfoTD>(format, resampler_);
}

unsigned DezidoImplTD::SetTransientMarkers(ProcessingInfo*, std::span<const TransientMarker>) const {
    return 0;
}

bool DezidoImplTD::ProcessBlock(ProcessingInfo* info, const InputRegion& piece, const OutputRegion& out,
                                unsigned& produced, std::span<TransientMarker>) const {
    return Stream(info).ProcessBlock(piece, out, produced);
}

bool DezidoImplTD::IsFinished(ProcessingInfo* info) const {
    return Stream(info).finished;
}

}  // namespace dsp::stretch::dezido
