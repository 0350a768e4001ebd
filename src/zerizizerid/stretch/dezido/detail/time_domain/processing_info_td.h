#pragma once

#include <zerizizerid/stretch/dezido/detail/stream/look_ahead.h>
#include <zerizizerid/stretch/dezido/detail/stream/processing_info.h>
#include <zerizizerid/stretch/dezido/detail/stream/rate_state.h>
#include <zerizizerid/stretch/dezido/detail/stream/resampling_stage.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/formant_stage.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/segment_scheduler.h>

namespace dsp::stretch::dezido {

/// A time-domain stream: look-ahead, segments, formant correction, resampling.
struct ProcessingInfoTD final : ProcessingInfo {
    ProcessingInfoTD(const StreamFormat& format, const Resampler& resampler);

    /// Reports no transients: it finds them only to splice around them.
    bool ProcessBlock(const InputRegion& piece, const OutputRegion& out, unsigned& produced,
                      std::span<TransientMarker>) override;
    double GetStretchFactor() const override { return rates.GetStretch(); }
    void AddStretchEvent(std::uint64_t position, double factor) override;
    void AddPitchEvent(std::uint64_t position, double semitones) override;

    /// The formant shift less the latest pitch shift asked for: what the corrector does ahead of the
    /// resampler.
    float GetFormantShift() override { return static_cast<float>(GetCorrectorShift()); }
    void SetFormantShift(float semitones) override;

    BarkSpectrum& Onsets() override { return barkSpectrum; }
    std::int64_t GetOutputFrameEstimate(unsigned frames, float ratio) const override;
    std::int64_t GetWorstCaseFrames(unsigned frames, float ratio) const override;

    const SegmentGeometry geometry;
    double formantShift = 0;  ///< In semitones, from the input's formants.

    BarkSpectrum barkSpectrum;
    LookAhead lookAhead;
    FormantStage formantStage;

private:
    double GetCorrectorShift() { return formantShift - rates.Pending().pitch.value_or(pitch); }
    void UpdateFormantRatio();
    double TotalRatio() const { return rates.GetStretch() * pitchRatio_; }
    void ChangePitch(double semitones);
    void ApplyPendingChanges();
    void ApplyDueEvents();
    bool ProcessSegments(const InputRegion& piece, const OutputRegion& out, unsigned& produced);
    void RunSegments();
    /// Counts, in `dropped`, the frames that did not fit and are lost.
    bool Resample(const OutputRegion& out, unsigned& produced, std::int64_t& dropped);

    /// Counts the frames as given, up to the end. Those of a call that failed count too: they are lost.
    std::int64_t CutAtEnd(std::int64_t frames);

    SegmentScheduler segments_;
    ResamplingStage resampling_;

    /// That of the segments. An event reaches the resampling later, through the queue.
    double pitchRatio_ = 1;
    RatioChanges ratioChanges_;
    std::int64_t outputPosition_ = 0;
};

}  // namespace dsp::stretch::dezido
