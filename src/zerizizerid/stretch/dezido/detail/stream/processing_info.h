#pragma once

#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/dezido/detail/stream/piece.h>
#include <zerizizerid/stretch/dezido/detail/stream/rate_state.h>
#include <zerizizerid/stretch/dezido/transient_marker.h>

#include <cstdint>
#include <span>

namespace dsp::stretch::dezido {

class BarkSpectrum;

/// What a stream is created with. Each kind reads the fields that concern it.
struct StreamFormat {
    int channels;
    int sampleRate;
    int mode;
    bool lowLatency;
    float segmentMs;
};

/// The settings that a host gives as plain values, already in their ranges. The stages read them only while
/// a piece is processed, so a kind hands its stages those that they read at the start of each piece, and
/// leaves the other kind's unread.
struct StreamControls {
    bool formantPreserve = false;
    float formantAmount = 1;
    float formantSmoothing = 1;  ///< The time domain's alone.
    float coherence = 1;         ///< This and the next two are the vocoder's alone.
    float transientAmount = 1;
    float noiseAmount = 0.2f;
};

/// All that the engine knows about one stream: what both kinds share, and, as virtual operations, what each
/// does its own way. Those named like DezidoEngine's operations take values that it has checked and clamped.
struct ProcessingInfo {
    ProcessingInfo(const ProcessingInfo&) = delete;
    ProcessingInfo& operator=(const ProcessingInfo&) = delete;
    virtual ~ProcessingInfo() = default;

    /// Takes all of a piece of finite samples, and fails only for want of output room. The transients that
    /// have become certain go to `markers`, followed by an end mark if there is room for one.
    virtual bool ProcessBlock(const InputRegion& piece, const OutputRegion& out, unsigned& produced,
                              std::span<TransientMarker> markers) = 0;

    virtual double GetStretchFactor() const = 0;
    virtual void AddStretchEvent(std::uint64_t position, double factor) = 0;
    virtual void AddPitchEvent(std::uint64_t position, double semitones) = 0;
    virtual float GetFormantShift() = 0;
    virtual void SetFormantShift(float semitones) = 0;

    /// The onset analyser, which owns the transient sensitivity.
    virtual BarkSpectrum& Onsets() = 0;

    virtual std::int64_t GetOutputFrameEstimate(unsigned frames, float ratio) const = 0;
    virtual std::int64_t GetWorstCaseFrames(unsigned frames, float ratio) const = 0;

    /// A kind that reports no transients takes none.
    virtual unsigned SetTransientMarkers(std::span<const TransientMarker>) { return 0; }

    const bool isTimeDomain;
    const unsigned channelCount;

    StreamControls controls;

    /// The stretch and the pitch that the host has asked for, and the events still to come. The kinds keep
    /// the stretch in effect their own ways.
    RateState rates;
    double pitch = 0;  ///< In effect, in semitones; a vocoder stream's does not follow its events.

    /// Whether the output has reached the end.
    bool finished = false;

    /// Whether the last call was a buffered one, and if so whether it saw the end.
    bool bufferedMode = false;
    bool bufferedFinished = false;

    /// What buffered calls have produced and not yet delivered.
    DataTail outputStash;

    /// A piece of each: the input of a flush, and the current input with its bad samples (see
    /// dsp::detail::OrdinaryInput) as silence.
    DataTail silence;
    DataTail ordinaryInput;

protected:
    ProcessingInfo(bool timeDomain, int channels)
        : isTimeDomain(timeDomain), channelCount(static_cast<unsigned>(channels)) {}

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
