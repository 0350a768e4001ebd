#pragma once

/// @file
/// The record that carries a noise print from CaptureNoisePrint to NoNoiseProcess.
///
/// The arrays are sized from `channels` (C) and `fftSize` (N) when they are created: free them before
/// changing either. Every copy function reads missing source arrays as zeros, and gives arrays to a
/// destination that has none.

#include <kivcore/export.h>

#include <cstdint>

namespace dsp::nonoise {

/// The `outputMode` that gives the removed noise. Any other gives the cleaned signal.
inline constexpr std::int16_t kOutputNoiseOnly = 2;

/// Starts as all zeros; the defaults named here are those of SetDefaultParameter(). Magnitudes are those of
/// the unnormalised transform times 4/N, in bins 0 to N/2. The `host` fields mean nothing to the library.
struct NONOISE {
    double curveOffset = 0;      ///< Puts the threshold at a bin's minimum (0) or maximum (1, the default).
    std::int16_t hostValue = 0;  ///< Default -1.
    std::uint8_t hostBlock[256] = {};  ///< Never read, written or copied.
    std::int16_t fftSize = 0;          ///< A power of two up to 16384; default 4096.
    std::int32_t maxFrames = 0;        ///< The most frames to capture, taken as 8 to 32767; default 4000.
    std::int16_t overlap = 0;          ///< The reduction advances by 2N / overlap; at least 2, default 7.
    std::int32_t hostValue2 = 0;
    std::int16_t channels = 0;      ///< Default 2.
    double* dcMin = nullptr;        ///< [C]: the smallest DC magnitude of any captured frame.
    double* dcMax = nullptr;        ///< [C]: the largest.
    double** binMin = nullptr;      ///< [C][N]: the smallest magnitude of any captured frame.
    double** binMax = nullptr;      ///< [C][N]: the largest.
    double** noisePrint = nullptr;  ///< [C][N]: the RMS magnitude, once the capture is done.
    std::int16_t frameCount = 0;    ///< The frames captured.
    double gainDb = 0;              ///< Raises the threshold.
    double ratioExponent = 0;       ///< Scales the threshold by (RMS / maximum) to this power; default 1.
    std::int16_t outputMode = 0;    ///< Default 1.
    std::uint8_t hostFlag1 = 0;
    std::uint8_t hostFlag2 = 0;    ///< Default 1.
    std::uint8_t hostFlag3 = 0;    ///< Default 1.
    double reductionDb = 0;        ///< The depth; 0 is a bypass. Default 40.
    double smoothingPercent = 0;   ///< How slowly measured magnitudes fall; 0 or less is off. Default 65.
    std::uint8_t printValid = 0;   ///< For the host to set; FreeArrays() clears it.
    float* curveAdjust = nullptr;  ///< [N]: added to `curveOffset` in bins 1 to N/2 - 1.
};

/// Writes the fields that have a default, and no others.
ZERIZIZERID_API void SetDefaultParameter(NONOISE* p);

/// Creates zeroed arrays, or none without channels. Does not release any that the record holds.
ZERIZIZERID_API void AllocateArrays(NONOISE* p);

/// Clears `printValid` and, unless `channels` is 0, releases the arrays. May be repeated.
ZERIZIZERID_API void FreeArrays(NONOISE* p);

/// Copies everything but `hostBlock`. With `allocate`, `dst` gets new arrays and its old ones are not
/// released; without, any that it holds must have the sizes of the source's.
ZERIZIZERID_API void CopyNoNoise(const NONOISE* src, NONOISE* dst, bool allocate);

/// The caller gives the result to FreeArrays() and then deletes it.
[[nodiscard]] ZERIZIZERID_API NONOISE* CloneNoNoise(const NONOISE* src);

/// Makes `dst` a one-channel record of `channel`. If `src` has no such channel, the statistics of `dst`'s
/// first channel stay. Arrays of another FFT size are replaced; otherwise `allocate` acts as in
/// CopyNoNoise(), and without it the surplus channels are released.
ZERIZIZERID_API void CopyMultiChannelNoNoiseToSingleChannelNoNoise(const NONOISE* src, NONOISE* dst,
                                                                   int channel, bool allocate);

}  // namespace dsp::nonoise
