#pragma once

#include <zerizizerid/denoise/detail/adaptive/stream.h>

#include <optional>

namespace dsp::denoise {

/// The life cycle behind AdaptiveNoise and SingleChannelAdaptiveNoise: settings, and a stream built from
/// them.
class AdaptiveReducer {
public:
    explicit AdaptiveReducer(const AdaptiveSettings& settings);

    const AdaptiveSettings& Settings() const { return settings_; }

    /// Both drop the stream.
    void SetChannels(int channels);
    void SetSampleRate(int sampleRate);

    void SetParameter(int index, float value);
    void Resume();
    void Suspend();
    void Process(const float* const* in, float* const* out, int frames);
    int GetLatency() const;

private:
    void Initialize();
    void Deinitialize();

    AdaptiveSettings settings_;
    std::optional<AdaptiveStream> stream_;
    bool rebuildPending_ = false;
};

}  // namespace dsp::denoise
