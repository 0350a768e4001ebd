#pragma once

#include <kivcore/export.h>

namespace dsp {

/// Writes `count` samples of a sine that starts at phase 0. Its level moves evenly in decibels (relative to
/// 1.0) and its frequency evenly in hertz, to reach the end values one sample after the last.
/// A count of 0 or less writes nothing.
ZERIZIZERID_API void GenerateSineSweep(float* dst, int count, double startLevelDb, double endLevelDb,
                                       double startHz, double endHz, double sampleRate);

}  // namespace dsp
