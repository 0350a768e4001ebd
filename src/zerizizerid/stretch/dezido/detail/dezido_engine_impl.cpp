#include <zerizizerid/stretch/dezido/detail/dezido_engine_impl.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/stream/piece_driver.h>

namespace dsp::stretch::dezido {
namespace {

/// Clamps its argument; NaN gives the upper bound.
template <class T>
struct Bounds {
    T low;
    T high;

    constexpr T operator()(T value) const { return utility::Clamped(value, low, high); }
};

constexpr Bounds<float> kSensitivity{0.3f, 2};
constexpr Bounds<double> kStretch{1.0 / kMaxStretch, kMaxStretch};
constexpr Bounds<double> kPitchShift{-36, 36};
constexpr Bounds<float> kFormantShift{-36, 36};
constexpr Bounds<float> kFormantAmount{0, 1.1f};
constexpr Bounds<float> kFormantSmoothing{0.7f, 4};
constexpr Bounds<float> kCoherence{0, 4};
constexpr Bounds<float> kTransientAmount{0, 4};
constexpr Bounds<float> kNoiseAmount{0, 2};
constexpr Bounds<float> kSegmentMs{10, 100};

std::optional<unsigned> EndOf(unsigned endOffset) {
    if (endOffset == DezidoEngine::kNoEnd) return {};
    return endOffset;
}

}  // namespace

const DezidoImpl& DezidoEngineImpl::ImplFor(bool vocoder) const {
    if (vocoder) return vocoder_;
    return timeDomain_;
}

float DezidoEngineImpl::GetTransientSensitivity(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : vocoder_.GetTransientSensitivity(info);
}

void DezidoEngineImpl::SetTransientSensitivity(ProcessingInfo* info, float sensitivity) {
    ImplOf(info).SetTransientSensitivity(info, kSensitivity(sensitivity));
}

std::int64_t DezidoEngineImpl::GetSuggestedOutputSize(unsigned frames) {
    return RoundToInt(1.5f * static_cast<float>(frames));
}

double DezidoEngineImpl::GetStretchFactor(ProcessingInfo* info) {
    return ImplOf(info).GetStretchFactor(info);
}

void DezidoEngineImpl::SetStretchFactor(ProcessingInfo* info, double factor) {
    ImplOf(info).SetStretchFactor(info, kStretch(factor));
}

void DezidoEngineImpl::AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) {
    ImplOf(info).AddStretchEvent(info, position, kStretch(factor));
}

double DezidoEngineImpl::GetPitchShift(ProcessingInfo* info) {
    return ImplOf(info).GetPitchShift(info);
}

void DezidoEngineImpl::SetPitchShift(ProcessingInfo* info, double semitones) {
    ImplOf(info).SetPitchShift(info, kPitchShift(semitones));
}

void DezidoEngineImpl::AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) {
    ImplOf(info).AddPitchEvent(info, position, kPitchShift(semitones));
}

bool DezidoEngineImpl::GetFormantPreserve(ProcessingInfo* info) {
    return ImplOf(info).GetFormantPreserve(info);
}

void DezidoEngineImpl::SetFormantPreserve(ProcessingInfo* info, bool preserve) {
    ImplOf(info).SetFormantPreserve(info, preserve);
}

float DezidoEngineImpl::GetFormantShift(ProcessingInfo* info) {
    return ImplOf(info).GetFormantShift(info);
}

void DezidoEngineImpl::SetFormantShift(ProcessingInfo* info, float semitones) {
    ImplOf(info).SetFormantShift(info, kFormantShift(semitones));
}

float DezidoEngineImpl::GetFormantAmount(ProcessingInfo* info) {
    return ImplOf(info).GetFormantAmount(info);
}

void DezidoEngineImpl::SetFormantAmount(ProcessingInfo* info, float amount) {
    ImplOf(info).SetFormantAmount(info, kFormantAmount(amount));
}

float DezidoEngineImpl::GetFormantSmoothing(ProcessingInfo* info) {
    return info->isTimeDomain ? timeDomain_.GetFormantSmoothing(info) : 1;
}

void DezidoEngineImpl::SetFormantSmoothing(ProcessingInfo* info, float smoothing) {
    if (info->isTimeDomain) timeDomain_.SetFormantSmoothing(info, kFormantSmoothing(smoothing));
}

float DezidoEngineImpl::GetVocoderControlA(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : vocoder_.GetVocoderControlA(info);
}

void DezidoEngineImpl::SetVocoderControlA(ProcessingInfo* info, float coherence) {
    if (!info->isTimeDomain) vocoder_.SetVocoderControlA(info, kCoherence(coherence));
}

float DezidoEngineImpl::GetTransientAmount(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : vocoder_.GetTransientAmount(info);
}

void DezidoEngineImpl::SetTransientAmount(ProcessingInfo* info, float amount) {
    if (!info->isTimeDomain) vocoder_.SetTransientAmount(info, kTransientAmount(amount));
}

float DezidoEngineImpl::GetVocoderControlB(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : vocoder_.GetVocoderControlB(info);
}

void DezidoEngineImpl::SetVocoderControlB(ProcessingInfo* info, float noiseAmount) {
    if (!info->isTimeDomain) vocoder_.SetVocoderControlB(info, kNoiseAmount(noiseAmount));
}

void DezidoEngineImpl::CreateProcessingInfo(ProcessingInfo** out, int channels, int sampleRate, int mode,
                                            bool vocoder, bool lowLatency, float segmentMs, unsigned) {
    if (!out) return;
    *out = nullptr;
    const DezidoImpl& impl = ImplFor(vocoder);
    auto info = impl.CreateProcessingInfo({channels, sampleRate, mode, lowLatency, kSegmentMs(segmentMs)});
    if (info) PieceDriver::Prepare(impl, *info);
    *out = info.release();
}

std::int64_t DezidoEngineImpl::GetOutputFrameEstimate(ProcessingInfo* info, unsigned frames, float ratio) {
    return ImplOf(info).GetOutputFrameEstimate(info, frames, ratio);
}

std::int64_t DezidoEngineImpl::GetWorstCaseFrames(ProcessingInfo* info, unsigned frames, float ratio) {
    return ImplOf(info).GetWorstCaseFrames(info, frames, ratio);
}

unsigned DezidoEngineImpl::SetTransientMarkers(ProcessingInfo* info, unsigned count,
                                               const TransientMarker* markers) {
    return info->isTimeDomain ? 0 : vocoder_.SetTransientMarkers(info, {markers, count});
}

bool DezidoEngineImpl::Process(ProcessingInfo* info, const float* const* in, unsigned inFrames,
                               unsigned inOffset, float* const* out, unsigned outCapacity, unsigned outOffset,
                               unsigned endOffset, unsigned* produced, unsigned markerCount,
                               TransientMarker* markers) {
    PieceDriver driver{ImplOf(info), *info, {markers, markerCount}};
    return driver.Process({in, inOffset, inFrames, EndOf(endOffset)}, {out, outOffset, outCapacity},
                          *produced);
}

bool DezidoEngineImpl::ProcessBuffered(ProcessingInfo* info, const float* const* in, unsigned inFrames,
                                       unsigned* consumed, unsigned inOffset, float* const* out,
                                       unsigned outCapacity, unsigned* produced, unsigned outOffset,
                                       unsigned endOffset, unsigned markerCount, TransientMarker* markers) {
    PieceDriver driver{ImplOf(info), *info, {markers, markerCount}};
    return driver.ProcessBuffered({in, inOffset, inFrames, EndOf(endOffset)}, *consumed,
                                  {out, outOffset, outCapacity}, *produced);
}

bool DezidoEngineImpl::IsFinished(ProcessingInfo* info) {
    return info->bufferedMode ? info->bufferedFinished : ImplOf(info).IsFinished(info);
}

void DezidoEngineImpl::DestroyProcessingInfo(ProcessingInfo* info) {
    delete info;
}

}  // namespace dsp::stretch::dezido
