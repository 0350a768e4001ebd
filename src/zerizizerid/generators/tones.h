#pragma once

#include <kivcore/export.h>
#include <zerizizerid/generators/detail/generator_setup.h>
#include <zerizizerid/generators/detail/tone_synth.h>
#include <zerizizerid/generators/tones_parameters.h>

#include <optional>

namespace dsp::tones {

/// Generates a periodic waveform from up to five partials, with frequency modulation and sweeps.
///
/// Set the format, the parameters and a duration other than 0, then call Process() for each block. Any change
/// of a parameter restarts the tone at the next block; a new rate or duration waits for a restart. Bounds are
/// only advice. There is no latency, and nothing allocates. A copy continues exactly as its source would. One
/// thread at a time.
class ZERIZIZERID_API TonesDSP {
public:
    TonesDSP();

    /// 2 by default.
    void SetChannels(int channels) { setup_.channels = channels; }
    /// 44100 by default. Moves the bounds of the frequencies, but not their values. A rate above 768 kHz is
    /// refused, and at one of 0 or less nothing is written.
    void SetSampleRate(int rate);

    /// `index` is a Parameter. Any other is ignored, and reads 0. A NaN or an infinity is refused, and so is
    /// a rate for kSampleRate below 0 or above 192000. A level or gain above 240 dB is taken as 240 dB,
    /// and a negative shape, whose curve would divide by 0, as 0.
    void SetParameter(int index, float value);
    float GetParameter(int index) const;
    void GetBounds(int index, float& min, float& max) const { parameters_.GetBounds(index, min, max); }

    /// The frames in which the sweeps go from start to end. They do not stop there.
    void SetDuration(long long samples) { setup_.duration = samples; }
    long long GetDuration() const { return setup_.duration; }
    /// The duration too, whatever has been processed.
    double GetProcessedDuration() const { return static_cast<double>(setup_.duration); }

    unsigned GetLatency() const { return 0; }

    /// Restarts the tone now, unless the duration or the rate is 0.
    void Initialize();
    /// Restarts it at the next block.
    void Resume() { setup_.initializePending = true; }
    /// Has no effect.
    void Suspend() {}

    /// Writes nothing while the duration is 0, or if the tone has never started. `out` may be `in`, which is
    /// not read when generating. While all levels are silence the output is the DC offset, in every mode.
    void Process(float** in, float** out, int frames);

private:
    void SampleRateDependentInitialization();
    void RescaleFrequencies(int newRate);
    void SetupFlavor();
    void SetRuntimeParams();

    dsp::detail::GeneratorSetup setup_;
    detail::ToneParameters parameters_;
    std::optional<detail::ToneSynth> synth_;
};

}  // namespace dsp::tones
