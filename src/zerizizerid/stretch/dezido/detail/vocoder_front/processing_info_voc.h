#pragma once

#include <zerizizerid/stretch/dezido/detail/stream/look_ahead.h>
#include <zerizizerid/stretch/dezido/detail/stream/processing_info.h>
#include <zerizizerid/stretch/dezido/detail/stream/rate_state.h>
#include <zerizizerid/stretch/dezido/detail/stream/resampling_stage.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/vocoder.h>
#include <zerizizerid/stretch/dezido/detail/vocoder_front/marker_exchange.h>

namespace dsp::stretch::dezido {

/// A vocoder stream: onset and pitch analysis, look-ahead, vocoder, resampling.
struct ProcessingInfoVoc final : ProcessingInfo {
    ProcessingInfoVoc(const StreamFormat& format, const Resampler& resampler);

    bool ProcessBlock(const InputRegion& piece, const OutputRegion& out, unsigned& produced,
                      std::span<TransientMarker> markers) override;
    double GetStretchFactor() const override { return stretch; }
    void AddStretchEvent(std::uint64_t position, double factor) override;
    void AddPitchEvent(std::uint64_t position, double semitones) override;
    float GetFormantShift() override { return formantShift; }
    void SetFormantShift(float semitones) override { formantShift = semitones; }
    BarkSpectrum& Onsets() override { return vocoder.GetBarkSpectrum(); }
    std::int64_t GetOutputFrameEstimate(unsigned frames, float ratio) const override;
    std::int64_t GetWorstCaseFrames(unsigned frames, float ratio) const override;
    unsigned SetTransientMarkers(std::span<const TransientMarker> markers) override;

    /// The factor for the input that the vocoder was last given, which is ahead of its frames. The events of
    /// `rates` are the stretch events that the vocoder has yet to reach, so that the two bend alike.
    double stretch = 1;

    float formantShift = 0;  ///< In semitones.

    MarkerExchange markerExchange;
    LookAhead lookAhead;
    Vocoder vocoder;

private:
    void PassControls();
    void InitPitchTracker(int sampleRate);
    bool TracksPitch() const;
    void AnalyzeOnsets(const InputRegion& piece);
    bool OnsetsCoverStream() const;
    bool ProcessFrames(const InputRegion& piece, const OutputRegion& out, unsigned& produced);
    void ApplyPendingChanges();
    void RunVocoder(const InputRegion& piece);
    bool Resample(const OutputRegion& out, unsigned& produced);

    PitchStreaming pitchStreaming_;
    DataTail synthesis_;
    ResamplingStage resampling_;
    std::int64_t vocoderPosition_ = 0;
    std::int64_t outputPosition_ = 0;
};

}  // namespace dsp::stretch::dezido
