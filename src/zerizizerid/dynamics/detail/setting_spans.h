#pragma once

/// @file
/// How far the dynamics processors take a level setting. Beyond these a gain would no longer be a finite
/// float, or would carry the loudest sample that they admit, 2^20, past the largest one.

#include <zerizizerid/utils/detail/finite_settings.h>

namespace dsp::detail {

/// Of a limiter's threshold, whose make-up gain grows as it falls. -400 dB is also the level that the
/// limiters take for silence.
inline constexpr float kLowestThresholdDb = -400;
inline constexpr float kHighestThresholdDb = 400;

/// TakeWithin() for a limiter's threshold.
inline bool TakeThresholdDb(float& settingDb, float valueDb) {
    return TakeWithin(settingDb, valueDb, kLowestThresholdDb, kHighestThresholdDb);
}

/// TakeAtMost() for an output gain or a margin above the threshold, up to kHighestGainDb.
inline bool TakeGainDb(float& settingDb, float valueDb) {
    return TakeAtMost(settingDb, valueDb, kHighestGainDb);
}

}  // namespace dsp::detail
