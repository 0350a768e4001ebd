/*
 * Declares the engine behind the DezidoEngine interface as a set of calls on streams. A
 * ProcessingInfo comes from CreateProcessingInfo(), is the first argument of the setters, getters
 * and processing calls, and ends in DestroyProcessingInfo(). What changes while audio runs lives
 * in that object and not in the engine, whose only members are references bound at construction.
 */
#pragma once

#include <zerizizerid/stretch/dezido/detail/resampler.h>
#include <zerizizerid/stretch/dezido/dezido_engine.h>

namespace dsp::stretch::dezido {

/// Checks and clamps what the host asks for, and applies it to the stream, whose kind does the rest. The
/// engine itself holds only the two resampling tables, which the first engine of a process builds and
/// streams only read.
class DezidoEngineImpl final : public DezidoEngine {
public:
    float GetTransientSensitivity(ProcessingInfo* info) override;
    void SetTransientSensitivity(ProcessingInfo* info, float sensitivity) override;
    // Takes no stream, so a host can size its buffers before it creates one.
    std::int64_t GetSuggestedOutputSize(unsigned frames) override;
    double GetStretchFactor(ProcessingInfo* info) override;
    // Leaves the factor pending in the stream, as SetPitchShift() does with the pitch; the two
    // event calls tie a change to a position instead.
    void SetStretchFactor(ProcessingInfo* info, double factor) override;
    void AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) override;
    double GetPitchShift(ProcessingInfo* info) override;
    void SetPitchShift(ProcessingInfo* info, double semitones) override;
    void AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) override;
    bool GetFormantPreserve(ProcessingInfo* info) override;
    void SetFormantPreserve(ProcessingInfo* info, bool preserve) override;
    float GetFormantShift(ProcessingInfo* info) override;
    void SetFormantShift(ProcessingInfo* info, float semitones) override;
    float GetFormantAmount(ProcessingInfo* info) override;
    void SetFormantAmount(ProcessingInfo* info, float amount) override;
    float GetFormantSmoothing(ProcessingInfo* info) override;
    // Stored for time-domain streams only, whereas the two vocoder controls and the transient
    // amount are stored for vocoder streams only.
    void SetFormantSmoothing(ProcessingInfo* info, float smoothing) override;
    float GetVocoderControlA(ProcessingInfo* info) override;
    void SetVocoderControlA(ProcessingInfo* info, float coherence) override;
    float GetTransientAmount(ProcessingInfo* info) override;
    void SetTransientAmount(ProcessingInfo* info, float amount) override;
    float GetVocoderControlB(ProcessingInfo* info) override;
    void SetVocoderControlB(ProcessingInfo* info, float noiseAmount) override;
    // Does nothing when `out` is null. `blockSize` has no influence on the stream.
    void CreateProcessingInfo(ProcessingInfo** out, int channels, int sampleRate, int mode, bool vocoder,
                              bool lowLatency, float segmentMs, unsigned blockSize) override;
    std::int64_t GetOutputFrameEstimate(ProcessingInfo* info, unsigned frames, float ratio) override;
    std::int64_t GetWorstCaseFrames(ProcessingInfo* info, unsigned frames, float ratio) override;
    unsigned SetTransientMarkers(ProcessingInfo* info, unsigned count,
                                 const TransientMarker* markers) override;
    bool Process(ProcessingInfo* info, const float* const* in, unsigned inFrames, unsigned inOffset,
                 float* const* out, unsigned outCapacity, unsigned outOffset, unsigned endOffset,
                 unsigned* produced, unsigned markerCount, TransientMarker* markers) override;
    // `consumed` and `produced` are dereferenced without a check, so neither may be null; the same
    // holds for `produced` in Process().
    bool ProcessBuffered(ProcessingInfo* info, const float* const* in, unsigned inFrames, unsigned* consumed,
                         unsigned inOffset, float* const* out, unsigned outCapacity, unsigned* produced,
                         unsigned outOffset, unsigned endOffset, unsigned markerCount,
                         TransientMarker* markers) override;
    bool IsFinished(ProcessingInfo* info) override;
    // The pointer must not be passed to any call afterwards.
    void DestroyProcessingInfo(ProcessingInfo* info) override;

private:
    // Passed to each new time-domain stream, as the next one is to each new vocoder stream.
    // Reference members cannot be rebound, so an engine cannot be assigned to.
    const Resampler& timeDomainResampler_ = Resampler::ForTimeDomain();
    const Resampler& vocoderResampler_ = Resampler::ForVocoder();
};

}  // namespace dsp::stretch::dezido
