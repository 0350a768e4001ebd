/*
 * Builds a tone from partials that follow one fundamental, and generates it or combines it with
 * the input. The constructor turns start and end settings into ramps that move by a fixed step per
 * frame. Process() computes a whole frame from the current state through SumOf() and Combine(),
 * and then Advance() moves that state on. Parameters other than the switches and the mode are read
 * at construction, so changing them takes a new object.
 */
#include <zerizizerid/generators/detail/tone_synth.h>

#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::tones::detail {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
constexpr double kSmallestIncrement = 0.01;
constexpr double kSmallestDivisor = 0.0001;

// A quarter turn of 90 degrees is 25000 units.
double PhaseOf(double degrees) {
    return degrees * kPhaseUnitsPerCycle / 360;
}

// 441 Hz at 44100 Hz is 1000 units a frame, or a cycle in 100 frames.
double IncrementOf(double hz, double sampleRate) {
    return hz * kPhaseUnitsPerCycle / sampleRate;
}

double Shaped(double value, double exponent) {
    if (exponent == 1) return value;
    // The sign is taken out first because std::pow gives NaN for a negative base with a fractional
    // exponent.
    return value >= 0 ? std::pow(value, exponent) : -std::pow(-value, exponent);
}

// At 50 percent this is an even triangle, at 100 a rising sawtooth and at 0 a falling one. The
// divisors that reach zero at those ends belong to branches that no phase from 0 up to 1 then
// takes.
double Triangle(double phase, double risePercent) {
    const double crest = risePercent / 200;
    if (phase < crest) return phase / crest;
    if (phase >= 1 - crest) return (phase - (1 - crest)) / crest - 1;
    return 1 - (phase - crest) / (0.5 - crest);
}

/// The reciprocal of a raised sine, less its mean.
double Geometric(double phase) {
    constexpr double kTwoLessRootThree = 0.267949;
    // Over a cycle 3 / (sin + 2) averages the square root of three, so the bracket averages zero.
    // The result runs from about -0.55 to 0.95.
    return 0.75 * (3 / (std::sin(kTwoPi * phase) + 2) - 2 + kTwoLessRootThree);
}

OutputMode ModeOf(float value) {
    for (const OutputMode mode : {kMultiply, kDivide, kAdd})
        if (value == static_cast<float>(mode)) return mode;
    // Any value that is not exactly one of the modes above falls back to generating, which needs
    // no input.
    return kGenerate;
}

}  // namespace

// The meaning of `shape` depends on the type: an exponent for the sine and geometric waves, the
// rise in percent for the triangle, and the high part in percent for the pulse. An unknown type is
// silent.
double GetWaveform(double phase, int type, double shape) {
    switch (type) {
        case kSine: return Shaped(std::sin(kTwoPi * phase), shape);
        case kTriangle: return Triangle(phase, shape);
        case kPulse: return phase < shape / 100 ? 1 : -1;
        case kGeometric: return Shaped(Geometric(phase), shape);
        default: return 0;
    }
}

// `duration` must not be zero, as the slopes of the ramps are divided by it.
ToneSynth::ToneSynth(const ToneParameters& p, double sampleRate, double duration)
    : waveform_(SaturatingCast(p[kWaveform])),
      shape_{p[kStartShape], (p[kEndShape] - p[kStartShape]) / duration},
      gain_(DbToGain(double{p[kGain]})),
      dcOffset_(p[kDcOffset] / 100),
      secondChannelPhase_{PhaseOf(p[kSecondChannelPhase]),
                          IncrementOf(p[kSecondChannelFrequency], sampleRate)} {
    StartPartials(p, duration);
    StartFundamental(p, sampleRate, duration);
}

void ToneSynth::StartPartials(const ToneParameters& p, double duration) {
    for (int k = 0; k < kNumPartials; ++k) {
        partials_[k] = {
            .phase = PhaseOf(p[kStartPhase]),
            .amplitude = {p[kStartLevel + k],
                          (p[kEndLevel + k] - p[kStartLevel + k]) / std::max(1.0, duration)},
            .ratio = {p[kStartRatio + k], (p[kEndRatio + k] - p[kStartRatio + k]) / duration},
        };
        // Summed here already, so that Combine() does not take the first frame for a silent one.
        amplitudeSum_ += partials_[k].amplitude.value;
    }
}

void ToneSynth::StartFundamental(const ToneParameters& p, double sampleRate, double duration) {
    const auto between = [duration](double start, double end) {
        return Ramp{start, (end - start) / duration};
    };

    increment_ = IncrementOf(p[kStartFrequency], sampleRate);
    // The floor keeps the quotient and its logarithm finite when a sweep starts or ends at 0 Hz.
    startIncrement_ = std::max(kSmallestIncrement, increment_);
    endIncrement_ = std::max(kSmallestIncrement, IncrementOf(p[kEndFrequency], sampleRate));
    // Equal ends give an exponent of 0, which also steers AdvanceFundamental() away from dividing
    // by their difference.
    logExponent_ = p.IsOn(kLogarithmicSweep) ? std::log10(endIncrement_ / startIncrement_) : 0;
    centre_ = between(increment_, endIncrement_);
    depth_ = between(IncrementOf(p[kStartModulationDepth], sampleRate),
                     IncrementOf(p[kEndModulationDepth], sampleRate));
    modulationRate_ =
        between(kTwoPi * p[kStartModulationRate] / sampleRate, kTwoPi * p[kEndModulationRate] / sampleRate);
}

void ToneSynth::Process(const ToneParameters& p, const float* const* in, float* const* out, int channels,
                        int frames) {
    std::array<const Partial*, kNumPartials> slots{};
    std::size_t count = 0;
    for (int k = 0; k < kNumPartials; ++k)
        if (p.IsOn(kPartialOn + k)) slots[count++] = &partials_[k];
    const std::span enabled{slots.data(), count};
    const OutputMode mode = ModeOf(p[kOutputMode]);

    for (int i = 0; i < frames; ++i) {
        const double tone = SumOf(enabled, 0);
        for (int c = 0; c < channels; ++c) {
            // The second channel needs a sum of its own just while its phase is shifted; other
            // channels share the one computed above.
            const bool offset = c == 1 && secondChannelPhase_.value != 0;
            out[c][i] =
                static_cast<float>(Combine(mode, offset ? SumOf(enabled, secondChannelPhase_.value) : tone,
                                           mode == kGenerate ? 0 : in[c][i]));
        }
        Advance();
    }
}

double ToneSynth::SumOf(std::span<const Partial* const> partials, double phaseOffset) const {
    double sum = 0;
    for (const Partial* partial : partials) {
        if (partial->amplitude.value == 0) continue;
        const double cycles = (partial->phase + phaseOffset) / kPhaseUnitsPerCycle;
        // Phases grow without being wrapped, so whole cycles are dropped here: 150000 units are
        // 1.5 cycles and read the waveform at 0.5.
        sum += GetWaveform(cycles - std::trunc(cycles), waveform_, shape_.value) * partial->amplitude.value;
    }
    return sum;
}

double ToneSynth::Combine(OutputMode mode, double tone, double input) const {
    if (amplitudeSum_ == 0) return dcOffset_;
    switch (mode) {
        case kMultiply: return (tone * gain_ + dcOffset_) * input;
        // Near a zero crossing of the tone the quotient would grow without bound, so it is
        // replaced by silence.
        case kDivide: return std::abs(tone) < kSmallestDivisor ? 0 : input / tone * gain_;
        case kAdd: return input + tone * gain_ + dcOffset_;
        default: return tone * gain_ + dcOffset_;
    }
}

void ToneSynth::Advance() {
    double amplitudeSum = 0;
    for (Partial& partial : partials_) {
        // A step stops at half a cycle, the highest frequency the rate can carry: a ratio of 3 on
        // an increment of 20000 moves 50000 and not 60000. Partials that are off move too, and so
        // come back in step.
        partial.phase += std::min<double>(kMaxPhaseStep, partial.ratio.value * increment_);
        partial.ratio.Advance();
        partial.amplitude.Advance();
        amplitudeSum += partial.amplitude.value;
    }
    amplitudeSum_ = amplitudeSum;
    secondChannelPhase_.Advance();
    shape_.Advance();
    // This comes last because the partials above must step by the increment of the frame just
    // made.
    AdvanceFundamental();
}

void ToneSynth::AdvanceFundamental() {
    modulationPhase_ += modulationRate_.value;
    modulationRate_.Advance();
    // With no sweep and no modulation rate the modulation phase stays at 0, so the increment can
    // be left as it is.
    if (modulationRate_.value != 0 || modulationRate_.step != 0 || centre_.step != 0) {
        increment_ = centre_.value + (depth_.value == 0 ? 0 : depth_.value * std::sin(modulationPhase_));
        // The linear position becomes an exponent: from 100 to 10000 the exponent is 2, so the
        // midpoint 5050 maps to 100 * 10 = 1000.
        if (logExponent_ != 0)
            increment_ = startIncrement_ * std::pow(10.0, logExponent_ * (increment_ - startIncrement_) /
                                                              (endIncrement_ - startIncrement_));
    }
    centre_.Advance();
    depth_.Advance();
}

}  // namespace dsp::tones::detail
