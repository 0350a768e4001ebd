#pragma once

#include <kivcore/export.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <vector>

namespace dsp {

class HardLimit;

namespace detail {
class HardLimitChannel;

/// HardLimit::Process() for the library's processors that run the limiter as a stage of their own: their
/// signal, admitted already, is limited as it is, however loud.
void ProcessAdmitted(HardLimit& limiter, float** in, float** out, int frames);
}  // namespace detail

/// A brick-wall look-ahead peak limiter.
///
/// The envelope climbs to each coming peak along a straight line, meets it just as the peak leaves a delay
/// of 20 ms, and then falls exponentially. No output sample exceeds the ceiling beyond float rounding.
/// A NaN, an infinity or a sample beyond 2^20 in magnitude counts as silence.
///
/// Call SetChannels() and SetSampleRate(), then Resume(), then Process() for each block. Parameters may
/// change between blocks. Construction, copying, Resume() and the first Process() after a change of format
/// allocate. One thread at a time.
class ZERIZIZERID_API HardLimit {
public:
    enum Parameter : int {
        kCeilingDb,    ///< -100 to 0; -0.1 by default.
        kInputGainDb,  ///< -100 to 50; 0 by default. A change is ramped over the next block.
        kLookAheadMs,  ///< 5 to 20; 7 by default. It does not change the latency.
        kReleaseMs,    ///< 40 to 200; 100 by default. The time in which the envelope falls to 15 %.

        /// One gain for all channels; on by default.
        kLinkChannels,

        /// On by default: the envelope eases toward the ceiling or the coming peak. Off, it decays freely.
        kReleaseToCeiling,

        /// Also catches peaks between samples; off by default. Switching it on switches kReleaseToCeiling on.
        kOversampledDetection,

        kNumParameters
    };

    /// Two channels at 44100 Hz.
    HardLimit();
    HardLimit(const HardLimit& other);
    HardLimit& operator=(const HardLimit& other);
    ~HardLimit();

    /// A new value takes effect, from silence, at the next Resume() or Process(). Each refuses more than 1024
    /// channels or a rate beyond 1 Hz to 768 kHz, and keeps its own; a channel count of 0 or less leaves it
    /// without channels.
    void SetChannels(int count);
    void SetSampleRate(int rate);

    /// In frames: 20 ms, and a few more with oversampled detection. It follows a new rate only once that has
    /// taken effect.
    int GetLatency() const;

    /// A value outside its bounds, or NaN, becomes their midpoint, which is off for a switch. An unknown
    /// index is ignored and reads as 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const { return parameters_.Get(index); }
    void GetBounds(int index, float& min, float& max) const { parameters_.GetBounds(index, min, max); }

    /// Starts a run from silence.
    void Resume();
    void Suspend() {}

    /// `out` may be `in`.
    void Process(float** in, float** out, int frames);

private:
    friend void detail::ProcessAdmitted(HardLimit&, float**, float**, int);

    struct GainRamp;

    void Initialize();
    void InitializeParameters();
    int LookAheadFrames() const;
    /// Process() with `admit(chunk, frames)` giving the input that each chunk takes in.
    template <class Admit>
    void ProcessChunks(float** in, float** out, int frames, Admit admit);
    void ProcessChunk(const float* const* in, float** out, int first, int frames, const GainRamp& ramp);
    void LinkEnvelopes(int frames);

    IndexedParameters<kNumParameters> parameters_;
    int numChannels_ = 2;
    int sampleRate_ = 44100;
    bool needsInit_ = true;
    bool paramsDirty_ = true;

    int delayFrames_ = 0;
    int alignmentFrames_ = 0;
    float ceiling_ = 1;
    float currentGain_ = 1;
    float targetGain_ = 1;
    std::vector<detail::HardLimitChannel> channels_;
    std::vector<const float*> chunkIn_;
    detail::OrdinaryInput ordinary_;
};

}  // namespace dsp
