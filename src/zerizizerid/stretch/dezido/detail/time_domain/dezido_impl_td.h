/*
 * Gives access to time-domain streams whose state the caller holds. CreateProcessingInfo() makes
 * that state for a format, and the other methods take it back as `info`, so it has to come first.
 * All methods are const and the one field is a reference to a resampler, so nothing about a
 * particular stream is kept here.
 */
#pragma once

#include <zerizizerid/stretch/dezido/detail/resampler.h>
#include <zerizizerid/stretch/dezido/detail/stream/dezido_impl.h>

namespace dsp::stretch::dezido {

/// Serves the time-domain streams.
class DezidoImplTD final : public DezidoImpl {
public:
    float GetTransientSensitivity(ProcessingInfo* info) const override;
    void SetTransientSensitivity(ProcessingInfo* info, float sensitivity) const override;
    double GetStretchFactor(ProcessingInfo* info) const override;
    void SetStretchFactor(ProcessingInfo* info, double factor) const override;
    void AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) const override;
    double GetPitchShift(ProcessingInfo* info) const override;
    void SetPitchShift(ProcessingInfo* info, double semitones) const override;
    void AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) const override;
    bool GetFormantPreserve(ProcessingInfo* info) const override;
    void SetFormantPreserve(ProcessingInfo* info, bool preserve) const override;
    float GetFormantAmount(ProcessingInfo* info) const override;
    void SetFormantAmount(ProcessingInfo* info, float amount) const override;
    float GetFormantShift(ProcessingInfo* info) const override;
    void SetFormantShift(ProcessingInfo* info, float semitones) const override;
    float GetFormantSmoothing(ProcessingInfo* info) const override;
    void SetFormantSmoothing(ProcessingInfo* info, float smoothing) const override;
    float GetVocoderControlA(ProcessingInfo* info) const override;
    void SetVocoderControlA(ProcessingInfo* info, float coherence) const override;
    std::int64_t GetOutputFrameEstimate(ProcessingInfo* info, unsigned frames, float ratio) const override;
    // In ProcessingInfoTD this counts input frames, with the look-ahead added, whereas the
    // estimate above counts output frames.
    std::int64_t GetWorstCaseFrames(ProcessingInfo* info, unsigned frames, float ratio) const override;
    // The caller owns the result and must keep it alive for as long as it passes it to the other
    // methods.
    std::unique_ptr<ProcessingInfo> CreateProcessingInfo(const StreamFormat& format) const override;
    unsigned SetTransientMarkers(ProcessingInfo* info,
                                 std::span<const TransientMarker> markers) const override;
    bool ProcessBlock(ProcessingInfo* info, const InputRegion& piece, const OutputRegion& out,
                      unsigned& produced, std::span<TransientMarker> markers) const override;
    bool IsFinished(ProcessingInfo* info) const override;

private:
    // Held by reference, so the resampler has to outlive this object, and the class can't be
    // copy-assigned.
    const Resampler& resampler_ = Resampler::ForTimeDomain();
};

}  // namespace dsp::stretch::dezido
