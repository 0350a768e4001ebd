#pragma once

#include <zerizizerid/generators/tones_parameters.h>
#include <zerizizerid/utils/indexed_parameters.h>

#include <array>
#include <span>

namespace dsp::tones::detail {

/// The levels are held as linear amplitudes.
using ToneParameters = IndexedParameters<kNumParameters>;

inline constexpr int kPhaseUnitsPerCycle = 100000;
inline constexpr int kMaxPhaseStep = kPhaseUnitsPerCycle / 2;

/// `phase` is in cycles, from 0 up to 1, and `type` is a Waveform.
double GetWaveform(double phase, int type, double shape);

/// The running state of a tone. Phases are in phase units and increments in phase units a frame.
class ToneSynth {
public:
    /// Starts every phase and sweep. `duration` is in frames.
    ToneSynth(const ToneParameters& p, double sampleRate, double duration);

    /// Only the partials' switches and the output mode are read from `p`.
    void Process(const ToneParameters& p, const float* const* in, float* const* out, int channels,
                 int frames);

private:
    /// A value that moves by the same amount at every frame, without end.
    struct Ramp {
        void Advance() { value += step; }

        double value = 0;
        double step = 0;
    };

    struct Partial {
        double phase = 0;
        Ramp amplitude;
        Ramp ratio;
    };

    void StartPartials(const ToneParameters& p, double duration);
    void StartFundamental(const ToneParameters& p, double sampleRate, double duration);
    double SumOf(std::span<const Partial* const> partials, double phaseOffset) const;
    double Combine(OutputMode mode, double tone, double input) const;
    void Advance();
    void AdvanceFundamental();

    int waveform_;
    Ramp shape_;
    double gain_;
    double dcOffset_;
    Ramp secondChannelPhase_;

    std::array<Partial, kNumPartials> partials_;
    double amplitudeSum_ = 0;  ///< Of all partials, on or off.

    double increment_ = 0;  ///< Of the fundamental.
    double startIncrement_ = 0;
    double endIncrement_ = 0;
    double logExponent_ = 0;  ///< The decades of a logarithmic sweep; 0 for a linear one.
    Ramp centre_;
    Ramp depth_;
    Ramp modulationRate_;  ///< Radians a frame.
    double modulationPhase_ = 0;
};

}  // namespace dsp::tones::detail
