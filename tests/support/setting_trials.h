#pragma once

/// @file
/// Puts one setting of a processor through a value that a hostile host sends: the value for half a second,
/// then the usual one again. What is left once it is back must be finite and, to -60 dB, as if the value had
/// never come.

#include <support/samples.h>

#include <functional>
#include <limits>
#include <string>

namespace dsp::test {

/// NaN, both infinities, +-1e30 and -1.
inline constexpr float kBadSettingValues[] = {std::numeric_limits<float>::quiet_NaN(),
                                              std::numeric_limits<float>::infinity(),
                                              -std::numeric_limits<float>::infinity(),
                                              1e30f,
                                              -1e30f,
                                              -1};

/// A processor with one of its settings in reach.
struct SettingRig {
    std::function<void(float** in, float** out, int frames)> process;
    std::function<void(float value)> set;
    std::function<float()> get = {};  ///< Empty where the setting has no getter.
};

struct SettingCase {
    std::string name;
    std::function<SettingRig()> make;
    float usual;                 ///< A value in range, which the setting has at first and goes back to.
    bool finiteInForce = true;   ///< Whether the output stays finite while a bad value is in force.
    double settleSeconds = 0.5;  ///< How long the processor may remember, once the value is back.
    bool forgets =
        true;  ///< Whether the output returns to the clean run's; an LFO keeps the phase it reached.
    bool everySample = false;  ///< Whether each sample of that last second, not only its energy, must come
                               ///< within -60 dB of the clean run's peak.
};

struct SettingStream {
    double sampleRate = 48000;
    int channels = 2;
    int blockFrames = 512;
};

/// Plays the programme with `value` in force from 0.5 s to 1 s, and says what went wrong: an exception, a
/// getter that does not keep the usual value over a NaN or an infinity, output that is not finite (while the
/// value is in force too, where the case says so), or, where it forgets, a last second more than -60 dB from
/// the clean run's (sample by sample, where the case says so).
/// Empty if nothing did.
std::string SettingFaults(const SettingCase& setting, float value, const SettingStream& stream = {});

}  // namespace dsp::test
