#pragma once

#include <kivcore/export.h>

#include <memory>

namespace dsp {

namespace denoise {
class AdaptiveReducer;
}

/// AdaptiveNoise for one channel, with the same parameters, latency, rules for rebuilding and faint noise.
///
/// Call SetSampleRate() and Resume(), then Process() for each block; a new object is ready for 44.1 kHz. Only
/// a rebuild allocates. One thread at a time.
class ZERIZIZERID_API SingleChannelAdaptiveNoise {
public:
    SingleChannelAdaptiveNoise();
    SingleChannelAdaptiveNoise(const SingleChannelAdaptiveNoise&) = delete;

    /// Takes the rate and the parameters, and starts from silence.
    SingleChannelAdaptiveNoise& operator=(const SingleChannelAdaptiveNoise& other);
    ~SingleChannelAdaptiveNoise();

    /// Refuses a rate above 768 kHz, and keeps its own.
    void SetSampleRate(int sampleRate);
    void Resume();
    void Suspend();

    /// `out` may be `in`.
    void Process(float* in, float* out, int frames);

    int GetLatency() const;

    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& minimum, float& maximum);

private:
    std::unique_ptr<denoise::AdaptiveReducer> reducer_;
};

}  // namespace dsp
