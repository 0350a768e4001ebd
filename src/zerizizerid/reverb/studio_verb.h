#pragma once

#include <kivcore/export.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <cstddef>
#include <vector>

namespace dsp {

/// A reverb that band-limits each channel and feeds it to eight combs and four all-passes of its own.
///
/// It starts with 2 channels at 44100 Hz, and builds itself in Resume() or in the first Process() after a
/// change of format, room size or all-pass size. Only that allocates, and it ends the tail. Other parameters
/// take effect, unsmoothed, at the next Process(). No latency. One thread at a time.
class ZERIZIZERID_API StudioVerb {
public:
    enum Parameter : int {
        kLowCut,       ///< 20 to 4000 Hz, default 880.
        kHighCut,      ///< 20 to 20000 Hz, default 13800.
        kRoomSize,     ///< 1 to 100 %, default 70.
        kWidth,        ///< 0 to 100 %, default 25. At 100 no channel hears another's reverb.
        kTapBlend,     ///< 0 to 100 %, default 50: how much of the less diffused signal is heard.
        kDampingHF,    ///< 0 to 100 %, default 50.
        kDecayTime,    ///< 200 to 10000 ms, default 2500. Nominal: the default falls 60 dB in about 1 s.
        kDiffusion,    ///< 0 to 100 %, default 52.
        kAllPassSize,  ///< 0 to 100 %, default 50.
        kDryLevel,     ///< 0 to 100 %, default 75.
        kWetLevel,     ///< 0 to 100, default 25; 20 is unit gain.
        kRunning,      ///< 1 after Resume() and 0 after Suspend(). It has no effect.
        kReserved,     ///< Always 0.
        kParameterCount
    };

    StudioVerb();
    ~StudioVerb();

    /// A copy takes the format and the parameters, but not the tail.
    StudioVerb(const StudioVerb& other);
    StudioVerb& operator=(const StudioVerb& other);

    /// Each refuses more than 1024 channels or a rate beyond 1 Hz to 768 kHz, and keeps its own; a channel
    /// count of 0 or less leaves it without channels.
    void SetChannels(int channels);
    void SetSampleRate(int sampleRate);

    /// A value outside its bounds, or NaN, becomes their midpoint. Unknown indices are ignored and read 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const { return parameters_.Get(index); }
    void GetBounds(int index, float& minimum, float& maximum) {
        parameters_.GetBounds(index, minimum, maximum);
    }

    int GetLatency() const { return 0; }

    /// Builds the reverb afresh. Process() works with or without these two.
    void Resume();
    void Suspend();

    /// `in` and `out` may be the same arrays. A NaN, an infinity or a sample beyond 2^20 in magnitude counts
    /// as silence.
    void Process(float** in, float** out, int frames);

private:
    struct Channel;

    struct MixGains {
        float dry = 0;
        float direct = 0;
        float cross = 0;
        float tap = 0;
    };

    void Initialize();
    void Deinitialize();
    void AssignLines();
    void SetRuntimeParams();
    void Mix(std::size_t channel, const float* dry, float* out, std::size_t frames) const;

    int channelCount_ = 2;
    int sampleRate_ = 44100;
    IndexedParameters<kParameterCount> parameters_;
    bool needsInitialization_ = true;
    bool runtimeDirty_ = true;
    bool redesignLowPass_ = true;
    bool redesignHighPass_ = true;
    MixGains gains_;
    std::vector<Channel> channels_;
    std::vector<float> delayMemory_;
};

}  // namespace dsp
