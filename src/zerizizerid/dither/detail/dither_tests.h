#pragma once

#include <zerizizerid/dither/dither.h>

namespace dsp {

/// The fixture of the built-in suite, which can measure what a Dither makes of a test signal.
struct DitherTests {
    static constexpr int kSilence = 0;
    static constexpr int kSquareWave = 1;

    /// Runs 65536 frames through `dither` and fills in the results. Returns 0 if it could not, else 1.
    int RunDither(int signal);

    double outputLevelDb = 0;  ///< RMS, with a floor of -200.
    double errorLevelDb = 0;
    double bitsUsed = 0;
    double peak = 0;  ///< The output's range from lowest to highest, in steps of the target word.

    int channels = 1;
    int targetBits = 16;
    double levelDb = 0;  ///< Of the square wave.
    Dither* dither = nullptr;
};

}  // namespace dsp
