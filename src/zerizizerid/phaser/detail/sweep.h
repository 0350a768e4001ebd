#pragma once

/// @file
/// The way from an LFO's phase to the frequency of the phaser's poles.

#include <span>

namespace dsp::complexphaser::detail {

/// 0 at the start of each cycle, 1 a quarter in and -1 at three quarters.
double Triangle(double cycles);

/// Replaces phases in radians by the LFO's values. An unknown shape gives 0.
void ShapeLfo(unsigned shape, double offsetHalfTurns, std::span<double> values);

/// Replaces LFO values by frequencies in Hz, with 1 at `topHz`. An unknown step gives 0.
void SweepFrequency(unsigned step, double topHz, double depthPercent, std::span<double> values);

}  // namespace dsp::complexphaser::detail
