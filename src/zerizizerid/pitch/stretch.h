#pragma once

#include <kivcore/export.h>
#include <zerizizerid/pitch/mono_buffer_ring.h>

#include <memory>

namespace dsp {

namespace pitch {
class LagSearch;
struct ShifterState;
}  // namespace pitch

/// Shifts the pitch by up to an octave either way and keeps the duration: an overlap-add stretch by the
/// ratio, in series with resampling by the same ratio.
///
/// Call SetChannels(), SetSampleRate() and SetParameter(), then Resume(), Process() for each block and
/// Suspend(). Channels are spliced independently, so the phase between them is not kept. Qualities 1 and
/// 2 scale the level by 0.935 and 0.968. Resume() and Initialize() allocate; so does Process() after a
/// change of format, and at the first search with a new transform size. One thread at a time.
class ZERIZIZERID_API Stretch {
public:
    enum Parameter {
        kRatio,           ///< The pitch factor, 0.5 to 2; default 1.
        kQuality,         ///< 0 (default): fixed splices, cubic. 1 and 2: searched splices, 16 and 32 taps.
        kSegmentRateHz,   ///< 5 to 500; default 20. A segment is at most 32700 frames long.
        kOverlapPercent,  ///< Of a segment, 0 to 50; default 10.
        kAutomatic,       ///< A switch, off by default: setting the ratio also sets the two above.
        kParameterCount
    };

    /// Two channels at 44100 Hz.
    Stretch();

    /// The copy is independent and goes on exactly as its source would. It takes over the source's
    /// transform, which the source makes again when it needs one.
    Stretch(Stretch& other);
    Stretch& operator=(Stretch& other);
    virtual ~Stretch();

    /// A new value discards all audio. It runs 1 Hz to 768 kHz and 1 to 1024 channels; each setter refuses a
    /// value beyond those and keeps its own, but a channel count of 0 or less leaves it without channels.
    void SetChannels(int channels);
    void SetSampleRate(int sampleRate);

    /// Takes effect at the next Process(). NaN or a value out of bounds gives the midpoint of the bounds.
    /// An unknown index is ignored, and reads as 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& min, float& max);

    /// The frames of silence that start the output, fixed from Resume() to Suspend(). The delay of the
    /// sound is near this, not equal to it; at segment rates of about 10 Hz and below it may be longer.
    int GetLatency() const;

    /// Discards all audio and fixes the latency.
    void Resume();
    void Suspend();

    /// Kept for the host; processing does not use it.
    void SetDuration(long long frames);
    double GetDuration() const;

    /// `in` and `out` may be the same arrays. A NaN, an infinity or a sample beyond 2^20 in magnitude counts
    /// as 0.
    void Process(float** in, float** out, int frames);

    /// One sample through the last channel, after Resume() or Process(). Follow a parameter change with
    /// one of those (0 frames will do), or a new ratio reaches only the resampling. The two ways of
    /// processing are not meant to alternate. A bad `in` counts as 0, as in Process(). Unlike Process(), it
    /// leaves the flushing of denormals to the caller.
    void ProcessOneSample(float& out, float in);

    /// Allocates every channel's state, or releases it.
    void Initialize();
    void Deinitialize();

protected:
    /// Makes `channel` the one that the steps work on, and stores their progress back.
    void ChangeParameterForChannel(int channel);
    void SaveParameterForChannel(int channel);

    /// Sets the segment rate and the overlap that suit the ratio.
    void AutomaticSetDefaults();

    /// Each step moves one segment, or returns false with nothing changed if it lacks samples or room.
    bool DoStretch(MONOBUFFERRING* source, MONOBUFFERRING* target);
    bool DoFirstStretch(MONOBUFFERRING* source, MONOBUFFERRING* target);
    bool DoResample(MONOBUFFERRING* source, MONOBUFFERRING* target);

    /// Where in `source` the next segment starts.
    int GetNewOffset(MONOBUFFERRING* source);

    /// The value `frac` of a sample after `p`, which has 15 samples before it and 17 after.
    float GetInterp(float frac, float* p);

    /// The same at `index` samples from the read index of a ring, across its seam.
    void GetInterpSafe(float frac, MONOBUFFERRING* ring, int index, float& out);

    /// Writes `phases` rows of `taps` coefficients, and returns true.
    bool BuildInterpArray(int phases, int taps, float* table);

private:
    void InitializeParameters();
    int ComputeLatency() const;
    void ApplyPendingChanges();
    void ProcessCurrentChannel(const float* in, float* out, int frames);
    int FramesUntilNextStep() const;
    void RunSteps();

    std::unique_ptr<pitch::ShifterState> state_;
    std::unique_ptr<pitch::LagSearch> search_;
};

}  // namespace dsp
