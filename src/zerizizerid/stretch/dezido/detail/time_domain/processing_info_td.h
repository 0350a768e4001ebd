#pragma once

#include <zerizizerid/stretch/dezido/detail/stream/look_ahead.h>
#include <zerizizerid/stretch/dezido/detail/stream/rate_state.h>
#include <zerizizerid/stretch/dezido/detail/stream/resampling_stage.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/formant_stage.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/segment_scheduler.h>

namespace dsp::stretch::dezido {

/// A time-domain stream: look-ahead, segments, formant correction, resampling.
struct ProcessingInfoTD final : ProcessingInfo {
    ProcessingInfoTD(const StreamFormat& format, const Resampler& resampler);

    /// See DezidoImpl::ProcessBlock().
    bool ProcessBlock(const InputRegion& piece, const OutputRegion& out, unsigned& produced);

    /// The formant shift less the latest pitch shift asked for: what the corrector does ahead of the
    /// resampler.
    double GetCorrectorShift() { return formantShift - rates.Pending().pitch.value_or(pitch); }
    void UpdateFormantRatio();

    const SegmentGeometry geometry;
    RateState rates;
    double pitch = 0;  ///< In semitones, like the next.
    double formantShift = 0;
    bool formantPreserve = false;
    bool finished = false;

    BarkSpectrum barkSpectrum;
    LookAhead lookAhead;
    FormantStage formantStage;

private:
    double TotalRatio() const { return rates.GetStretch() * pitchRatio_; }
    void ChangePitch(double semitones);
    void ApplyPendingChanges();
    void ApplyDueEvents();
    bool ProcessSegments(const InputRegion& piece, const OutputRegion& out, unsigned& produced);
    void RunSegments();
    bool Resample(const OutputRegion& out, unsigned& produced);
    unsigned CutAtEnd(unsigned frames);

    SegmentScheduler segments_;
    ResamplingStage resampling_;

    /// That of the segments. An event reaches the resampling later, through the queue.
    double pitchRatio_ = 1;
    RatioChanges ratioChanges_;
    std::int64_t outputPosition_ = 0;
};

}  // namespace dsp::stretch::dezido
