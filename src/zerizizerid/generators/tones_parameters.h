#pragma once

namespace dsp::tones {

inline constexpr int kNumPartials = 5;

/// The indices of TonesDSP's parameters, with their units and defaults. Switches are on from 0.5. Partial k,
/// from 0, has the indices of the first partial plus k.
enum Parameter : int {
    kWaveform = 0,        ///< A Waveform; sine. Setting it puts both shapes at that waveform's default.
    kStartFrequency = 1,  ///< Hz; 440.
    kEndFrequency = 2,
    kStartModulationDepth = 3,  ///< Hz; 0. A restart lowers it, if need be, to just below the frequency.
    kEndModulationDepth = 4,
    kStartModulationRate = 5,  ///< Hz; 10.
    kEndModulationRate = 6,
    kStartShape = 7,  ///< See Waveform.
    kEndShape = 8,
    kStartLevel = 9,  ///< dB; 0 for the first partial, and silence, which reads -120, for the others.
    kEndLevel = 14,
    kHold = 19,  ///< On: the end values are ignored, and nothing sweeps.
    kReservedValue = 20,
    kGain = 21,                    ///< dB; -6.
    kStartPhase = 22,              ///< Degrees; 0.
    kSecondChannelPhase = 23,      ///< Degrees ahead of the other channels; 0.
    kSecondChannelFrequency = 24,  ///< Hz above the other channels; 0.
    kOutputMode = 25,              ///< An OutputMode; generate.
    kStartRatio = 26,              ///< Of the partial's frequency to the fundamental; 1 to 5.
    kEndRatio = 31,
    kPartialOn = 36,         ///< Only the first is on.
    kDcOffset = 41,          ///< Percent of full scale; 0.
    kLogarithmicSweep = 42,  ///< Off.
    /// Reads the rate. Setting it scales the frequencies towards a new rate, which SetSampleRate() then sets.
    kSampleRate = 43,
    kReservedSwitch = 44,
    kNumParameters = 45,
};

/// None is band-limited. Any other value is silence.
enum Waveform : int {
    kSine = 0,       ///< The shape, 1 by default, is an exponent on the magnitude.
    kTriangle = 1,   ///< The shape is the percentage of the cycle that rises; 50.
    kPulse = 2,      ///< The shape is the percentage of the cycle that is high; 50.
    kGeometric = 3,  ///< Each harmonic is 11.44 dB below the last. The shape is as for the sine.
};

/// Any other value generates.
enum OutputMode : int {
    kGenerate = 0,
    kMultiply = 1,
    kDivide = 2,  ///< The input over the tone, times the gain; 0 where the tone is within 0.0001 of zero.
    kAdd = 3,
};

}  // namespace dsp::tones
