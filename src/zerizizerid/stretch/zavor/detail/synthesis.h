#pragma once

#include <zerizizerid/resample/interpolator.h>
#include <zerizizerid/stretch/zavor/detail/formant.h>
#include <zerizizerid/stretch/zavor/detail/grain_scheduler.h>

namespace dsp::stretch::zavor {

/// Makes the output: schedules grains, mixes them, restores the formants and resamples.
/// It keeps the references that it is given.
class Synthesis {
public:
    Synthesis(const Sound& sound, float rateRatio, unsigned maxBlockSize, const InputRing& input,
              const Analysis& analysis, const GrainWindows& windows, const Interpolator& interpolator);
    Synthesis(const Synthesis&) = delete;
    Synthesis& operator=(const Synthesis&) = delete;

    /// Writes the next `frames`, at most `maxBlockSize`, to `out` from `outOffset` on.
    void Produce(const Settings& settings, unsigned frames, float* const* out, unsigned outOffset);

    /// How far the grains must be rendered beyond the last position read.
    int LookAhead(const Settings& settings) const { return FormantDelay(settings) + kernelReach_; }

private:
    int FormantDelay(const Settings& settings) const { return settings.formantPreserve ? formantDelay_ : 0; }
    void ReadOutput(const Settings& settings, unsigned frames, float* const* out, unsigned outOffset);

    const InputRing& input_;
    const Interpolator& interpolator_;
    unsigned channels_;
    int kernelReach_;
    int formantDelay_;
    Frames capacity_;
    GrainMixer mixer_;
    GrainScheduler scheduler_;
    Formant formant_;
    TimelineRing formantRing_;
    double readPosition_ = 0;
};

}  // namespace dsp::stretch::zavor
