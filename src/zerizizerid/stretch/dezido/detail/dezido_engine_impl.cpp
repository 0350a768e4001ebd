/*
 * Turns the host's calls into changes to one stream, a ProcessingInfo, after bounding the numbers.
 * Range-checked setters pass a finite value through a Bounds constant and drop any other; stretch
 * and pitch go to the stream's pending rates or its events, other settings to the stream's setters
 * or straight into info->controls. CreateProcessingInfo() picks the time-domain or the vocoder
 * kind, which isTimeDomain tells apart from then on. Process() and ProcessBuffered() wrap the
 * stream in a PieceDriver that lasts for one call, so whatever must survive until the next block
 * has to live in the stream.
 */
#include <zerizizerid/stretch/dezido/detail/dezido_engine_impl.h>

#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>
#include <zerizizerid/stretch/dezido/detail/stream/piece_driver.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/processing_info_td.h>
#include <zerizizerid/stretch/dezido/detail/vocoder_front/processing_info_voc.h>
#include <zerizizerid/utils/detail/format_range.h>

#include <cmath>
#include <memory>

namespace dsp::stretch::dezido {
namespace {

/// The range of a setting. A host's finite value is clamped into it; NaN and the infinities are refused, so
/// that the setting keeps the value it had.
template <class T>
struct Bounds {
    // Both ends are themselves allowed values, and low must not exceed high.
    T low;
    T high;

    /// NaN gives the upper bound.
    constexpr T Clamp(T value) const { return utility::Clamped(value, low, high); }

    /// Hands `take` the clamped value, unless `value` is not finite.
    template <class Take>
    void operator()(T value, Take take) const {
        // The test has to come before the clamp, which would turn an infinity into one of the
        // bounds. With kPitchShift, 50 reaches `take` as 36, while an infinity never reaches it.
        if (std::isfinite(value)) take(Clamp(value));
    }

    /// Stores the clamped value in `setting`, unless `value` is not finite.
    void Set(T value, T& setting) const {
        if (std::isfinite(value)) setting = Clamp(value);
    }
};

constexpr Bounds<float> kSensitivity{0.3f, 2};
// The ends are reciprocals, so a stream can be shortened by as large a factor as it can be
// lengthened.
constexpr Bounds<double> kStretch{1.0 / kMaxStretch, kMaxStretch};
// In semitones: 36 of them are three octaves, a frequency ratio of 8 upwards or 1/8 downwards.
constexpr Bounds<double> kPitchShift{-36, 36};
constexpr Bounds<float> kFormantShift{-36, 36};
constexpr Bounds<float> kFormantAmount{0, 1.1f};
constexpr Bounds<float> kFormantSmoothing{0.7f, 4};
constexpr Bounds<float> kCoherence{0, 4};
constexpr Bounds<float> kTransientAmount{0, 4};
constexpr Bounds<float> kNoiseAmount{0, 2};
// Applied through Clamp() alone, so a segment length that is not finite is replaced and not
// refused: NaN gives 100 ms.
constexpr Bounds<float> kSegmentMs{10, 100};

/// The formats of the formant corrector and of the short-time transient detector.
constexpr dsp::detail::FormatRange kTimeDomainFormats{.lowestRate = 8000};
constexpr dsp::detail::FormatRange kVocoderFormats{.lowestRate = 4001};

bool Admits(const dsp::detail::FormatRange& formats, const StreamFormat& format) {
    return formats.HasChannels(format.channels) && formats.HasRate(format.sampleRate);
}

// Turns the interface's marker value into an empty optional; every other value is passed on as a
// real end.
std::optional<unsigned> EndOf(unsigned endOffset) {
    if (endOffset == DezidoEngine::kNoEnd) return {};
    return endOffset;
}

}  // namespace

float DezidoEngineImpl::GetTransientSensitivity(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : info->Onsets().GetSensitivity();
}

void DezidoEngineImpl::SetTransientSensitivity(ProcessingInfo* info, float sensitivity) {
    kSensitivity(sensitivity, [&](float taken) { info->Onsets().SetSensitivity(taken); });
}

// Looks at the frame count alone, not at a stream's stretch factor: 1000 frames give 1500. Above
// 2^24 frames the conversion to float may round the count first.
std::int64_t DezidoEngineImpl::GetSuggestedOutputSize(unsigned frames) {
    return RoundToInt(1.5f * static_cast<float>(frames));
}

double DezidoEngineImpl::GetStretchFactor(ProcessingInfo* info) {
    return info->GetStretchFactor();
}

void DezidoEngineImpl::SetStretchFactor(ProcessingInfo* info, double factor) {
    kStretch(factor, [&](double taken) { info->rates.Pending().stretch = taken; });
}

// Only the factor is bounded; the position goes on as given. A factor that is not finite adds no
// event at all.
void DezidoEngineImpl::AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) {
    kStretch(factor, [&](double taken) { info->AddStretchEvent(position, taken); });
}

// Reads the stream's own pitch, whereas SetPitchShift() writes the pending one, so a shift just
// set may not show here at once.
double DezidoEngineImpl::GetPitchShift(ProcessingInfo* info) {
    return info->pitch;
}

void DezidoEngineImpl::SetPitchShift(ProcessingInfo* info, double semitones) {
    kPitchShift(semitones, [&](double taken) { info->rates.Pending().pitch = taken; });
}

// Bounded like a direct setting: an event of 40 semitones is added as one of 36.
void DezidoEngineImpl::AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) {
    kPitchShift(semitones, [&](double taken) { info->AddPitchEvent(position, taken); });
}

bool DezidoEngineImpl::GetFormantPreserve(ProcessingInfo* info) {
    return info->controls.formantPreserve;
}

void DezidoEngineImpl::SetFormantPreserve(ProcessingInfo* info, bool preserve) {
    info->controls.formantPreserve = preserve;
}

float DezidoEngineImpl::GetFormantShift(ProcessingInfo* info) {
    return info->GetFormantShift();
}

// The stream's own setter takes the value, unlike the amount below, which is written straight into
// info->controls.
void DezidoEngineImpl::SetFormantShift(ProcessingInfo* info, float semitones) {
    kFormantShift(semitones, [&](float taken) { info->SetFormantShift(taken); });
}

float DezidoEngineImpl::GetFormantAmount(ProcessingInfo* info) {
    return info->controls.formantAmount;
}

void DezidoEngineImpl::SetFormantAmount(ProcessingInfo* info, float amount) {
    kFormantAmount.Set(amount, info->controls.formantAmount);
}

// The controls of one kind alone read back as constants in the other, which ignores them.

float DezidoEngineImpl::GetFormantSmoothing(ProcessingInfo* info) {
    return info->isTimeDomain ? info->controls.formantSmoothing : 1;
}

// The kind is checked before the value, so a vocoder stream keeps its stored smoothing whatever is
// passed.
void DezidoEngineImpl::SetFormantSmoothing(ProcessingInfo* info, float smoothing) {
    if (info->isTimeDomain) kFormantSmoothing.Set(smoothing, info->controls.formantSmoothing);
}

// The 0 of a time-domain stream is also a legal coherence, so the result does not tell the two
// kinds apart. The same goes for GetTransientAmount() and GetVocoderControlB().
float DezidoEngineImpl::GetVocoderControlA(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : info->controls.coherence;
}

void DezidoEngineImpl::SetVocoderControlA(ProcessingInfo* info, float coherence) {
    if (!info->isTimeDomain) kCoherence.Set(coherence, info->controls.coherence);
}

float DezidoEngineImpl::GetTransientAmount(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : info->controls.transientAmount;
}

void DezidoEngineImpl::SetTransientAmount(ProcessingInfo* info, float amount) {
    if (!info->isTimeDomain) kTransientAmount.Set(amount, info->controls.transientAmount);
}

float DezidoEngineImpl::GetVocoderControlB(ProcessingInfo* info) {
    return info->isTimeDomain ? 0 : info->controls.noiseAmount;
}

void DezidoEngineImpl::SetVocoderControlB(ProcessingInfo* info, float noiseAmount) {
    if (!info->isTimeDomain) kNoiseAmount.Set(noiseAmount, info->controls.noiseAmount);
}

// A refused format is reported only by the null left in `*out`. On success the caller owns the
// stream until it calls DestroyProcessingInfo(). The unnamed last argument is ignored.
void DezidoEngineImpl::CreateProcessingInfo(ProcessingInfo** out, int channels, int sampleRate, int mode,
                                            bool vocoder, bool lowLatency, float segmentMs, unsigned) {
    if (!out) return;
    *out = nullptr;
    const StreamFormat format{channels, sampleRate, mode, lowLatency, kSegmentMs.Clamp(segmentMs)};
    std::unique_ptr<ProcessingInfo> info;
    // This condition and the next exclude each other, so at most one stream is built. The lowest
    // rate of 8000 agrees with what Formant::Init() asserts.
    if (!vocoder && Admits(kTimeDomainFormats, format))
        info = std::make_unique<ProcessingInfoTD>(format, timeDomainResampler_);
    // A vocoder stream also needs a mode of 0 or more; for a time-domain stream the mode is not
    // checked here.
    if (vocoder && Admits(kVocoderFormats, format) && mode >= 0)
        info = std::make_unique<ProcessingInfoVoc>(format, vocoderResampler_);
    if (!info) return;
    // Preparing comes before the release, so that if it throws, the unique_ptr still frees the
    // stream and `*out` stays null.
    PieceDriver::Prepare(*info);
    *out = info.release();
}

std::int64_t DezidoEngineImpl::GetOutputFrameEstimate(ProcessingInfo* info, unsigned frames, float ratio) {
    return info->GetOutputFrameEstimate(frames, ratio);
}

std::int64_t DezidoEngineImpl::GetWorstCaseFrames(ProcessingInfo* info, unsigned frames, float ratio) {
    return info->GetWorstCaseFrames(frames, ratio);
}

unsigned DezidoEngineImpl::SetTransientMarkers(ProcessingInfo* info, unsigned count,
                                               const TransientMarker* markers) {
    return info->SetTransientMarkers({markers, count});
}

bool DezidoEngineImpl::Process(ProcessingInfo* info, const float* const* in, unsigned inFrames,
                               unsigned inOffset, float* const* out, unsigned outCapacity, unsigned outOffset,
                               unsigned endOffset, unsigned* produced, unsigned markerCount,
                               TransientMarker* markers) {
    PieceDriver driver{*info, {markers, markerCount}};
    // Inside the braces the offset comes before the frame count, the reverse of the parameter
    // order. Both are unsigned, so a swap would still compile.
    return driver.Process({in, inOffset, inFrames, EndOf(endOffset)}, {out, outOffset, outCapacity},
                          *produced);
}

bool DezidoEngineImpl::ProcessBuffered(ProcessingInfo* info, const float* const* in, unsigned inFrames,
                                       unsigned* consumed, unsigned inOffset, float* const* out,
                                       unsigned outCapacity, unsigned* produced, unsigned outOffset,
                                       unsigned endOffset, unsigned markerCount, TransientMarker* markers) {
    PieceDriver driver{*info, {markers, markerCount}};
    return driver.ProcessBuffered({in, inOffset, inFrames, EndOf(endOffset)}, *consumed,
                                  {out, outOffset, outCapacity}, *produced);
}

// Buffered and direct processing have separate end flags, and bufferedMode decides which one
// counts.
bool DezidoEngineImpl::IsFinished(ProcessingInfo* info) {
    return info->bufferedMode ? info->bufferedFinished : info->finished;
}

// Deletes through the base class whichever kind was built, so ProcessingInfo needs a virtual
// destructor. Null does nothing.
void DezidoEngineImpl::DestroyProcessingInfo(ProcessingInfo* info) {
    delete info;
}

}  // namespace dsp::stretch::dezido
