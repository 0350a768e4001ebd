#pragma once

#include <kivcore/export.h>
#include <zerizizerid/stretch/dezido/transient_marker.h>

#include <cstdint>

namespace dsp::stretch::dezido {

/// All that the engine knows about one stream. Hosts only hold pointers to it.
struct ProcessingInfo;

ZERIZIZERID_API std::uint32_t GetDezidoVersion();

/// Changes the duration and the pitch of audio streams, each independently of the other.
///
/// A stream is of one of two kinds. A time-domain stream repeats and drops pitch periods: it is cheap, and
/// suits speech and solo instruments. A vocoder stream works on spectra, and suits everything else.
///
///     DezidoEngine::Create(&engine);
///     engine->CreateProcessingInfo(&stream, channels, 48000, 2, true, false, 40, 1024);
///     engine->SetStretchFactor(stream, 1.25);
///     while (!engine->IsFinished(stream)) engine->ProcessBuffered(stream, ...);
///     engine->DestroyProcessingInfo(stream);
///     DezidoEngine::Destroy(engine);
///
/// Positions are input frames from the start of the stream. The output has no delay to remove, and ends
/// exactly where the end of the input is stretched to; but it is handed out late, by most of a second unless
/// the stream is a low-latency one. It depends on how the input is split into calls, and must not overlap the
/// input. A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence. A stream cannot be
/// reset: make a new one.
///
/// A finite value outside its range is clamped. A setter refuses NaN and the infinities, and the setting
/// keeps the value it had; an event with one is not added. Creating a stream, adding or
/// reaching an event and loading markers allocate; nothing else does. A stream belongs to the engine that
/// made it and to one thread at a time, but different streams of one engine may run on different threads.
class ZERIZIZERID_API DezidoEngine {
public:
    /// The `endOffset` of a call in which the stream does not end.
    static constexpr unsigned kNoEnd = 0xFFFFFFFF;

    /// Stores a new engine, or null if there is no memory for it. The first call in a process builds the
    /// resampling tables, which takes some milliseconds.
    static void Create(DezidoEngine** out);

    /// Ignores null.
    static void Destroy(DezidoEngine* engine);

    /// How readily an attack counts as a transient: from 0.3 to 2, and 1 at first. It acts on both kinds of
    /// stream, but a time-domain stream reads it back as 0. A vocoder stream sets it to 0, and leaves it
    /// there, when its stretch is below 0.7 in mode 10 or below 0.4 in mode 11.
    virtual float GetTransientSensitivity(ProcessingInfo* info) = 0;
    virtual void SetTransientSensitivity(ProcessingInfo* info, float sensitivity) = 0;

    /// One and a half times `frames`, rounded. To size an output buffer, use GetOutputFrameEstimate().
    virtual std::int64_t GetSuggestedOutputSize(unsigned frames) = 0;

    /// Output duration over input duration: from 0.125 to 8, and 1 at first. The getter gives the factor in
    /// effect. A new one waits for the next input to leave the look-ahead, at least 32 frames after the last
    /// change, and holds from about the output position then reached.
    virtual double GetStretchFactor(ProcessingInfo* info) = 0;
    virtual void SetStretchFactor(ProcessingInfo* info, double factor) = 0;

    /// Schedules a factor. Events at one position apply in the order they were added, and those at or beyond
    /// the end are dropped. In a vocoder stream this cancels a SetStretchFactor() that is still waiting: give
    /// the first factor as an event at 0.
    virtual void AddStretchEvent(ProcessingInfo* info, std::uint64_t position, double factor) = 0;

    /// In semitones: from -36 to 36, and 0 at first. A new shift waits as a new stretch factor does. Shifts
    /// above 17 semitones alias.
    virtual double GetPitchShift(ProcessingInfo* info) = 0;
    virtual void SetPitchShift(ProcessingInfo* info, double semitones) = 0;

    /// Schedules a shift. In a vocoder stream GetPitchShift() does not follow it.
    virtual void AddPitchEvent(ProcessingInfo* info, std::uint64_t position, double semitones) = 0;

    /// Whether the formants stay in place when the pitch moves. Off at first; the three settings that follow
    /// act only while it is on.
    virtual bool GetFormantPreserve(ProcessingInfo* info) = 0;
    virtual void SetFormantPreserve(ProcessingInfo* info, bool preserve) = 0;

    /// How far the formants move from where the input has them, in semitones: from -36 to 36, and 0 at first.
    /// A time-domain stream reads it back less its pitch shift.
    virtual float GetFormantShift(ProcessingInfo* info) = 0;
    virtual void SetFormantShift(ProcessingInfo* info, float semitones) = 0;

    /// The strength of the correction: from 0 (none) to 1.1, and 1 at first.
    virtual float GetFormantAmount(ProcessingInfo* info) = 0;
    virtual void SetFormantAmount(ProcessingInfo* info, float amount) = 0;

    /// The smoothness of the spectral envelope: from 0.7 to 4, and 1 at first. Always 1 in a vocoder stream.
    virtual float GetFormantSmoothing(ProcessingInfo* info) = 0;
    virtual void SetFormantSmoothing(ProcessingInfo* info, float smoothing) = 0;

    /// How firmly the channels keep their phases together: from 0 to 4, and 1 at first. A time-domain stream
    /// ignores this control and the next two, and reads them as 0.
    virtual float GetVocoderControlA(ProcessingInfo* info) = 0;
    virtual void SetVocoderControlA(ProcessingInfo* info, float coherence) = 0;

    /// How readily the vocoder returns to the input's own phases: from 0 (never) to 4, and 1 at first.
    virtual float GetTransientAmount(ProcessingInfo* info) = 0;
    virtual void SetTransientAmount(ProcessingInfo* info, float amount) = 0;

    /// How much of a stretched spectrum is treated as noise: from 0 to 2, and 0.2 at first.
    virtual float GetVocoderControlB(ProcessingInfo* info) = 0;
    virtual void SetVocoderControlB(ProcessingInfo* info, float noiseAmount) = 0;

    /// Stores a new stream, or null for a format that it cannot run: one beyond 1 to 1024 channels or above
    /// 768 kHz, a time-domain stream below 8000 Hz, and a vocoder stream at 4000 Hz or less or with a
    /// negative mode.
    ///
    /// A vocoder stream uses `mode`: 2 is the usual one, each step from 0 to 9 halves the hops and shortens
    /// the windows, and 10 to 12 are cheap modes that stop at 14 kHz. A time-domain stream uses `segmentMs`
    /// (10 to 100; the longest period is three quarters of it) and `lowLatency`, which gives up the search
    /// for transients and its look-ahead. Whatever `blockSize` is, calls of any length work in pieces of 1024
    /// frames.
    virtual void CreateProcessingInfo(ProcessingInfo** out, int channels, int sampleRate, int mode,
                                      bool vocoder, bool lowLatency, float segmentMs, unsigned blockSize) = 0;

    /// The output room to give Process() for `frames` of input at a stretch factor of `ratio`. It is no
    /// strict bound: long segments around a transient, or a change of settings, can need more, and the call
    /// that needs more fails and loses its output. ProcessBuffered() has no such limit.
    virtual std::int64_t GetOutputFrameEstimate(ProcessingInfo* info, unsigned frames, float ratio) = 0;

    /// The input that it may take, look-ahead included, to get `frames` of output at a stretch factor of
    /// `ratio` or of its inverse. No strict bound for a time-domain stream.
    virtual std::int64_t GetWorstCaseFrames(ProcessingInfo* info, unsigned frames, float ratio) = 0;

    /// Gives a vocoder stream its transients, before it is processed, and stops it from looking for any
    /// itself. It reads up to `count` records or the first end mark, passes over impossible positions, and
    /// returns how many it took. It needs about a byte for every 32 frames before the last of them. A
    /// time-domain stream takes none.
    virtual unsigned SetTransientMarkers(ProcessingInfo* info, unsigned count,
                                         const TransientMarker* markers) = 0;

    /// Takes all `inFrames` from in[c] + inOffset, and writes `*produced` frames to out[c] + outOffset, after
    /// clearing `outCapacity` frames there. If they do not fit it returns false and leaves `*produced` alone:
    /// the output of the call is lost, and the stream goes on as though it had been given. What follows
    /// keeps its place and the stream its end, and the next call needs room only for its own output.
    ///
    /// `endOffset` is where in this call's input the stream ends, or kNoEnd. The first one holds, but a call
    /// without input does nothing. From the end on, keep giving silence until IsFinished().
    ///
    /// `markers`, unless null, receives up to `markerCount` transients that a vocoder stream has found, and
    /// then an end mark. If there is no room for that mark, some may have been lost. With a null `out` a
    /// vocoder stream only looks for transients; this analysis pass too needs silence until IsFinished().
    virtual bool Process(ProcessingInfo* info, const float* const* in, unsigned inFrames, unsigned inOffset,
                         float* const* out, unsigned outCapacity, unsigned outOffset, unsigned endOffset,
                         unsigned* produced, unsigned markerCount, TransientMarker* markers) = 0;

    /// Like Process(), but takes only the `*consumed` frames that it needs to fill `out`, which must not be
    /// null, and keeps any surplus for the next call. Offer the rest of the input again, with `endOffset`
    /// counted from there.
    ///
    /// False means that the input ran out first: both counts are valid, and the next call needs more. When
    /// the input runs out with an `endOffset` other than kNoEnd, the engine supplies the silence itself.
    virtual bool ProcessBuffered(ProcessingInfo* info, const float* const* in, unsigned inFrames,
                                 unsigned* consumed, unsigned inOffset, float* const* out,
                                 unsigned outCapacity, unsigned* produced, unsigned outOffset,
                                 unsigned endOffset, unsigned markerCount, TransientMarker* markers) = 0;

    /// Whether the output has reached the end. After ProcessBuffered() it takes a call that fell short of
    /// `outCapacity`.
    virtual bool IsFinished(ProcessingInfo* info) = 0;

    /// Ignores null.
    virtual void DestroyProcessingInfo(ProcessingInfo* info) = 0;

    virtual ~DezidoEngine();
};

}  // namespace dsp::stretch::dezido
