#pragma once

#include <zerizizerid/stretch/dezido/detail/stream/piece.h>
#include <zerizizerid/stretch/dezido/detail/stream/processing_info.h>
#include <zerizizerid/stretch/dezido/transient_marker.h>

#include <cstdint>
#include <memory>
#include <span>

namespace dsp::stretch::dezido {

/// What a stream is created with. Each kind reads the fields that concern it.
struct StreamFormat {
    int channels;
    int sampleRate;
    int mode;
    bool lowLatency;
    float segmentMs;
};

/// One kind of stream. The operations are those of DezidoEngine, which has clamped their arguments, and take
/// only streams that the same class created. An implementation has no state that they change.
class DezidoImpl {
public:
    virtual float GetTransientSensitivity(ProcessingInfo* info) const = 0;
    virtual void SetTransientSensitivity(ProcessingInfo* info, float sensitivity) const = 0;
    virtual double GetStretchFactor(ProcessingInfo* info) const = 0;
    virtual void SetStretchFactor(ProcessingInfo* info, double factor) const = 0;
    virtual void AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) const = 0;
    virtual double GetPitchShift(ProcessingInfo* info) const = 0;
    virtual void SetPitchShift(ProcessingInfo* info, double semitones) const = 0;
    virtual void AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) const = 0;
    virtual bool GetFormantPreserve(ProcessingInfo* info) const = 0;
    virtual void SetFormantPreserve(ProcessingInfo* info, bool preserve) const = 0;
    virtual float GetFormantAmount(ProcessingInfo* info) const = 0;
    virtual void SetFormantAmount(ProcessingInfo* info, float amount) const = 0;
    virtual float GetFormantShift(ProcessingInfo* info) const = 0;
    virtual void SetFormantShift(ProcessingInfo* info, float semitones) const = 0;
    virtual float GetFormantSmoothing(ProcessingInfo* info) const = 0;
    virtual void SetFormantSmoothing(ProcessingInfo* info, float smoothing) const = 0;
    virtual float GetVocoderControlA(ProcessingInfo* info) const = 0;
    virtual void SetVocoderControlA(ProcessingInfo* info, float coherence) const = 0;
    virtual std::int64_t GetOutputFrameEstimate(ProcessingInfo* info, unsigned frames, float ratio) const = 0;
    virtual std::int64_t GetWorstCaseFrames(ProcessingInfo* info, unsigned frames, float ratio) const = 0;

    /// Null for a format that this kind cannot process.
    virtual std::unique_ptr<ProcessingInfo> CreateProcessingInfo(const StreamFormat& format) const = 0;

    virtual unsigned SetTransientMarkers(ProcessingInfo* info,
                                         std::span<const TransientMarker> markers) const = 0;

    /// Takes all of a piece of finite samples, and fails only for want of output room. The transients that
    /// have become certain go to `markers`, followed by an end mark if there is room for one.
    virtual bool ProcessBlock(ProcessingInfo* info, const InputRegion& piece, const OutputRegion& out,
                              unsigned& produced, std::span<TransientMarker> markers) const = 0;

    virtual bool IsFinished(ProcessingInfo* info) const = 0;

    virtual ~DezidoImpl() = default;

protected:
    static constexpr float kMaxFormantAmount = 2;

    /// The two estimates, unrounded and without look-ahead, for a kind that works on windows of this length.
    static float OutputFramesFor(unsigned frames, float ratio, int windowLength) {
        return (ratio + 2) * static_cast<float>(windowLength) + static_cast<float>(frames) * ratio;
    }
    static float InputFramesFor(unsigned frames, float ratio, int windowLength) {
        const float compression = ratio > 1 ? 1 / ratio : ratio;
        return static_cast<float>(frames) / compression +
               (1 / compression + 2) * static_cast<float>(windowLength);
    }
};

}  // namespace dsp::stretch::dezido
