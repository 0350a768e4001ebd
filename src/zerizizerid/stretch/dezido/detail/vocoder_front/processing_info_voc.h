#pragma once

#include <zerizizerid/stretch/dezido/detail/stream/dezido_impl.h>
#include <zerizizerid/stretch/dezido/detail/stream/look_ahead.h>
#include <zerizizerid/stretch/dezido/detail/stream/rate_state.h>
#include <zerizizerid/stretch/dezido/detail/stream/resampling_stage.h>
#include <zerizizerid/stretch/dezido/detail/vocoder/vocoder.h>
#include <zerizizerid/stretch/dezido/detail/vocoder_front/marker_exchange.h>

namespace dsp::stretch::dezido {

/// A vocoder stream: onset and pitch analysis, look-ahead, vocoder, resampling.
struct ProcessingInfoVoc final : ProcessingInfo {
    ProcessingInfoVoc(const StreamFormat& format, const Resampler& resampler);

    /// See DezidoImpl::ProcessBlock().
    bool ProcessBlock(const InputRegion& piece, const OutputRegion& out, unsigned& produced,
                      std::span<TransientMarker> markers);

    void AddStretchEvent(std::uint64_t position, double factor);

    /// Its events are the stretch events that the vocoder has yet to reach, so that the two bend alike.
    RateState rates;

    /// The factor for the input that the vocoder was last given, which is ahead of its frames.
    double stretch = 1;

    double pitch = 0;  ///< In semitones, like the next.
    float formantShift = 0;
    bool finished = false;

    MarkerExchange markerExchange;
    LookAhead lookAhead;
    Vocoder vocoder;

private:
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
