#pragma once

/// @file
/// The record that carries a noise floor from CaptureNoiseFloor to NoHissProcess.
///
/// The arrays are sized from `channels` (C) and `fftSize` (N) when they are created: free them before
/// changing either.

#include <kivcore/export.h>

#include <cstdint>

namespace dsp::nohiss {

/// The `outputMode` that gives the removed hiss. Any other gives the cleaned signal.
inline constexpr std::int32_t kOutputHissOnly = 2;

/// Starts as all zeros; the defaults named here are those of SetDefaultParameter(). Floors are magnitudes of
/// the unnormalised transform times 4/N, in bins 3 to N/2. The `host` fields mean nothing to the library.
struct NOHISS {
    float hostLevel = 0;               ///< Default 8.
    std::int32_t fftSize = 0;          ///< A power of two; default 4096.
    std::int32_t hostValue = 0;        ///< Default 32.
    std::int16_t overlap = 0;          ///< The reduction advances by 2N / overlap; at least 2, default 5.
    std::int32_t sampleRate = 0;       ///< In Hz; default 44100.
    std::int32_t channels = 0;         ///< Default 2.
    std::int16_t frameCount = 0;       ///< The frames captured; stops at 32767.
    float transitionDb = 0;            ///< The width of the gain ramp below the floor; default 7.
    std::int32_t outputMode = 0;       ///< Default 1.
    float reductionDb = 0;             ///< Bins below the ramp fall by half of this; default 24.
    float smoothingPercent = 0;        ///< How slowly measured magnitudes fall; default 65.
    std::int32_t hostValue2 = 0;       ///< Default 14.
    float* bandLevelDb = nullptr;      ///< [C]: the mean unscaled level from 12 to 20 kHz; -400 for silence.
    double** capturedFloor = nullptr;  ///< [C][N]: the highest smoothed magnitude of the capture.
    float** floor = nullptr;           ///< [C][N]: what the reduction compares with. Only the host fills it.
};

/// Writes every field but the arrays.
ZERIZIZERID_API void SetDefaultParameter(NOHISS* p);

/// Creates zeroed arrays, or none without channels. Does not release any that the record holds.
ZERIZIZERID_API void AllocateArrays(NOHISS* p);

/// Releases the arrays, unless `channels` is 0. May be repeated.
ZERIZIZERID_API void FreeArrays(NOHISS* p);

/// Copies everything. `dst` keeps its arrays if they have the right sizes, and gets new ones otherwise.
/// Arrays that `src` lacks read as zeros.
ZERIZIZERID_API void CopyParameter(const NOHISS* src, NOHISS* dst);

}  // namespace dsp::nohiss
