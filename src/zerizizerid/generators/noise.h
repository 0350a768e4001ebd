#pragma once

#include <kivcore/export.h>
#include <zerizizerid/generators/detail/generator_setup.h>
#include <zerizizerid/generators/detail/grey_filter.h>
#include <zerizizerid/generators/detail/noise_sources.h>
#include <zerizizerid/generators/noise_parameters.h>
#include <zerizizerid/utils/indexed_parameters.h>

namespace dsp::noise {

/// Generates brown, pink, white or grey noise.
///
/// Set the format, the parameters and a duration other than 0, then call Process() for each block, for as
/// long as needed. Any change of a parameter restarts the sources at the next block. A restart seeds them
/// from `clock()`, so the output is not repeatable. Bounds are only advice.
///
/// Only copying and the grey filter's set-up allocate. Choosing grey sets it up, and so does a channel count
/// or a new rate while grey is chosen; the noise then begins after GetLatency(). One thread at a time.
class ZERIZIZERID_API NoiseDSP {
public:
    NoiseDSP();
    /// The copy takes the grey filter's transform. The source's grey noise dies away until its next set-up.
    NoiseDSP(NoiseDSP& source);
    NoiseDSP& operator=(NoiseDSP& source);
    ~NoiseDSP();

    /// 2 by default; a count beyond 1024 is refused, and one of 0 or less leaves it without channels.
    void SetChannels(int channels);
    /// 44100 by default. The grey filter lengthens at 96 kHz and up, and stays so at 48 kHz or less. A rate
    /// above 768 kHz is refused, and at one of 0 or less nothing is written.
    void SetSampleRate(int rate);

    /// `index` is a Parameter. Any other is ignored, and reads 0. A NaN or an infinity is refused, and a
    /// level above 240 dB is taken as 240 dB. Grey noise made at any level plays on for GetLatency() once the
    /// level is back; since a restart seeds from the clock, what is left then is not the same from run to
    /// run, even for the same level.
    void SetParameter(int index, float value);
    float GetParameter(int index) const { return parameters_.Get(index); }
    void GetBounds(int index, float& min, float& max) const { parameters_.GetBounds(index, min, max); }

    void SetDuration(long long samples) { setup_.duration = samples; }
    long long GetDuration() const { return setup_.duration; }
    /// The duration too, whatever has been processed.
    double GetProcessedDuration() const { return static_cast<double>(setup_.duration); }

    /// In frames; 0 unless the noise is grey. An input that it is added to is never delayed.
    unsigned GetLatency() const;

    /// Restarts the sources now, unless the duration or the rate is 0.
    void Initialize();
    /// Restarts them at the next block.
    void Resume() { setup_.initializePending = true; }
    /// Has no effect.
    void Suspend() {}

    /// Writes nothing while the duration is 0, or if the sources have never started. `out` may be `in`, which
    /// is read only to be added to.
    void Process(float** in, float** out, int frames);

private:
    static constexpr int kPieceFrames = 256;

    bool IsGrey() const;
    void SampleRateDependentInitialization();
    void SetRuntimeParams();
    void ProcessPiece(float** in, float** out, int first, int frames);

    dsp::detail::GeneratorSetup setup_;
    IndexedParameters<kNumParameters> parameters_;
    bool started_ = false;
    float gain_ = 0;
    float dcOffset_ = 0;
    detail::NoiseSources sources_;

    int greyLength_ = detail::GreyFilter::kBaseLength;
    detail::GreyFilter grey_;
};

}  // namespace dsp::noise
