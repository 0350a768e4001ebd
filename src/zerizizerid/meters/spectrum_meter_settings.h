#pragma once

#include <cstdint>

namespace dsp::spectrummeter {

enum class SpectrumType : std::int32_t {
    kLinear = 0,       ///< One value for each of the FFT size / 2 + 1 bins.
    kThirdOctave = 1,  ///< 32 bands.
    kCritical = 2,     ///< 26 bands. Unknown values mean this too.
};

/// The times are nominal: the sliding averages span about 1/4, 1/2, 1/2 and all of them.
enum class AverageWindowSize : std::int32_t {
    kNone = 0,  ///< Peaks are held, and fall at 120 dB a second while the host keeps taking them.
    k1Second = 1,
    k3Seconds = 2,
    k5Seconds = 3,
    k10Seconds = 4,
    kUnbounded = 5,  ///< The mean of every frame since the last reset.
};

enum class FFTSize : std::int32_t { k512 = 0, k1024 = 1, k2048 = 2, k4096 = 3, k8192 = 4 };

/// The share of a frame that is carried into the next.
enum class FFTOverlap : std::int32_t {
    kNone = 0,
    k10Percent = 1,
    k20Percent = 2,
    k30Percent = 3,
    k40Percent = 4,
    k50Percent = 5,
};

/// All are symmetric.
enum class FFTWindow : std::int32_t {
    kHamming = 0,
    kBlackman = 1,
    kBartlett = 2,
    kKaiser = 3,  ///< With beta = 0.003 (FFT size - 1).
    kHann = 4,
    kRectangular = 5,  ///< Unknown values mean this too.
};

}  // namespace dsp::spectrummeter
