#include <zerizizerid/stretch/dezido/detail/dezido_engine_impl.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/stream/piece_driver.h>

#include <cmath>

namespace dsp::stretch::dezido {
namespace {

/// The range of a setting. A host's finite value is clamped into it; NaN and the infinities are refused, so
/// that the setting keeps the value it had.
template <class T>
struct Bounds {
    T low;
    T high;

    /// NaN gives the upper bound.
    constexpr T Clamp(T value) const { return utility::Clamped(value, low, high); }

    /// Hands `take` the clamped value, unless `value` is not finite.
    template <class Take>
    void operator()(T value, Take take) const {
        if (std::isfinite(value)) take(Clamp(value));
    }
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
    kSensitivity(sensitivity, [&](auto taken) { ImplOf(info).SetTransientSensitivity(info, taken); });
}

std::int64_t DezidoEngineImpl::GetSuggestedOutputSize(unsigned frames) {
    return RoundToInt(1.5f * static_cast<float>(frames));
}

double DezidoEngineImpl::GetStretchFactor(ProcessingInfo* info) {
    return ImplOf(info).GetStretchFactor(info);
}

void DezidoEngineImpl::SetStretchFactor(ProcessingInfo* info, double factor) {
    kStretch(factor, [&](auto taken) { ImplOf(info).SetStretchFactor(info, taken); });
}

void DezidoEngineImpl::AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) {
    kStretch(factor, [&](auto taken) { ImplOf(info).AddStretchEvent(info, position, taken); });
}

double DezidoEngineImpl::GetPitchShift(ProcessingInfo* info) {
    return ImplOf(info).GetPitchShift(info);
}

void DezidoEngineImpl::SetPitchShift(ProcessingInfo* info, double semitones) {
    kPitchShift(semitones, [&](auto taken) { ImplOf(info).SetPitchShift(info, taken); });
}

void DezidoEngineImpl::AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) {
    kPitchShift(semitones, [&](auto taken) { ImplOf(info).AddPitchEvent(info, position, taken); });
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
    kFormantShift(semitones, [&](auto taken) { ImplOf(info).SetFormantShift(info, taken); });
}

float DezidoEngineImpl::GetFormantAmount(ProcessingInfo* info) {
    return ImplOf(info).GetFormantAmount(info);
}

void DezidoEngineImpl::SetFormantAmount(ProcessingInfo* info, float amount) {
    kFormantAmount(amount, [&](auto taken) { ImplOf(info).SetFormantAmount(info, taken); });
}

float DezidoEngineImpl::GetFormantSmoothing(ProcessingInfo* info) {
    return info->isTimeDomain ? timeDomain_.GetFormantSmoothing(info) : 1;
}

void DezidoEngineImpl::SetFormantSmoothing(ProcessingInfo* info, float smoothing) {
    if (info->isTimeDomain)
        kFormantSmoothing(smoothing, [&](auto taken) { timeDomain_.SetFormantSmoothing(info, taken); });
}

float DezidoEngineImpl::GetVocoderControlA(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : vocoder_.GetVocoderControlA(info);
}

void DezidoEngineImpl::SetVocoderControlA(ProcessingInfo* info, float coherence) {
    if (!info->isTimeDomain)
        kCoherence(coherence, [&](auto taken) { vocoder_.SetVocoderControlA(info, taken); });
}

float DezidoEngineImpl::GetTransientAmount(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : vocoder_.GetTransientAmount(info);
}

void DezidoEngineImpl::SetTransientAmount(ProcessingInfo* info, float amount) {
    if (!info->isTimeDomain)
        kTransientAmount(amount, [&](auto taken) { vocoder_.SetTransientAmount(info, taken); });
}

float DezidoEngineImpl::GetVocoderControlB(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : vocoder_.GetVocoderControlB(info);
}

void DezidoEngineImpl::SetVocoderControlB(ProcessingInfo* info, float noiseAmount) {
    if (!info->isTimeDomain)
        kNoiseAmount(noiseAmount, [&](auto taken) { vocoder_.SetVocoderControlB(info, taken); });
}

void DezidoEngineImpl::CreateProcessingInfo(ProcessingInfo** out, int channels, int sampleRate, int mode,
                                            bool vocoder, bool lowLatency, float segmentMs, unsigned) {
    if (!out) return;
    *out = nullptr;
    const DezidoImpl& impl = ImplFor(vocoder);
    auto info =
        impl.CreateProcessingInfo({channels, sampleRate, mode, lowLatency, kSegmentMs.Clamp(segmentMs)});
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
