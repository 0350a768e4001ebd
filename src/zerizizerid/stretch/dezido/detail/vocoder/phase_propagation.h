#pragma once

#include <zerizizerid/stretch/dezido/detail/vocoder/frame.h>

namespace dsp::stretch::dezido {

/// Advances the synthesis phases by the output hop, each region from the strongest bin that it had in the
/// previous frame, so that a gliding partial keeps its phase. Bins outside the regions advance at their
/// centre frequency. `scratch` has a value for every bin. Not for the first frame.
void PropagatePhases(const Frame& frame, ChannelSpectrum& spectrum, BinValues& scratch);

/// From 0 when the last hops were equal to 1 when the output's was four times the input's.
float StretchSeverity(const Frame& frame);

/// Gives the bins of each region the phase offsets from their peak that they had in the input. The more the
/// frame is stretched, the peakier a region must be for that to happen in full.
void LockRegionsToPeaks(const Frame& frame, float thresholdDivisor, ChannelSpectrum& spectrum);

}  // namespace dsp::stretch::dezido
