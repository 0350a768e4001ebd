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

    /// Takes `settings` and rebuilds, as a new reducer would but for the faint noise, which goes on from
    /// this one's.
    void Assign(const AdaptiveSettings& settings);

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
    /// Every stream draws its noise from here, so that a rebuild goes on with the sequence.
    dsp::detail::AdditiveRandom noiseRandom_;
    std::optional<AdaptiveStream> stream_;
    bool rebuildPending_ = false;
};

}  // namespace dsp::denoise
