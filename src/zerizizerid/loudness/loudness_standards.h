#pragma once

/// @file
/// What the broadcast standards ask of a programme, and the ranges that a host offers for such settings.
///
/// | Standard      | Target   | Tolerance | True peak | Unit        |
/// |---------------|----------|-----------|-----------|-------------|
/// | 0: ATSC A/85  | -24 LKFS | 2 LU      | -2 dBTP   | 1: LKFS, LK |
/// | 1: EBU R 128  | -23 LUFS | 0.5 LU    | -1 dBTP   | 0: LUFS, LU |

#include <kivcore/export.h>

#include <string>

namespace dsp::loudness {

ZERIZIZERID_API extern const double kTargetLoudnessMin;     ///< -36 LKFS
ZERIZIZERID_API extern const double kTargetLoudnessMax;     ///< -6 LKFS
ZERIZIZERID_API extern const double kLoudnessToleranceMin;  ///< 0 LU
ZERIZIZERID_API extern const double kLoudnessToleranceMax;  ///< 6 LU
ZERIZIZERID_API extern const double kTruePeakLevelMin;      ///< -12 dBTP
ZERIZIZERID_API extern const double kTruePeakLevelMax;      ///< -0.1 dBTP
ZERIZIZERID_API extern const double kLookAheadTimeMin;      ///< 5 ms
ZERIZIZERID_API extern const double kLookAheadTimeMax;      ///< 20 ms
ZERIZIZERID_API extern const double kLookAheadTimeDefault;  ///< 12 ms
ZERIZIZERID_API extern const double kReleaseTimeMin;        ///< 40 ms
ZERIZIZERID_API extern const double kReleaseTimeMax;        ///< 200 ms
ZERIZIZERID_API extern const double kReleaseTimeDefault;    ///< 200 ms

/// An unknown standard has unit 1.
ZERIZIZERID_API int GetUnitForLoudnessStandard(int standard);

/// The label of a unit for absolute (LKFS, LUFS) or relative (LK, LU) readings, from the host's localiser.
/// An unknown unit counts as 0.
ZERIZIZERID_API std::u16string GetLoudnessUnitString(int unit, bool absolute);

/// For an unknown standard these return false and leave the value as it was.
ZERIZIZERID_API bool GetTargetLoudnessForLoudnessStandard(int standard, double& target);
ZERIZIZERID_API bool GetLoudnessToleranceForLoudnessStandard(int standard, double& tolerance);
ZERIZIZERID_API bool GetMaxTruePeakLevelForLoudnessStandard(int standard, double& level);

/// Whether either setting differs at all from the standard's. False for an unknown standard.
ZERIZIZERID_API bool AreCustomLoudnessSettings(int standard, double tolerance, double maxTruePeak);

}  // namespace dsp::loudness
