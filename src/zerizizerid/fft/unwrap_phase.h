#pragma once

#include <kivcore/export.h>

namespace dsp::utils {

/// Removes the jumps of whole turns from `count` phase values in radians, in place.
///
/// The first value is compared with 0. At most 15 turns are taken out of any one jump.
ZERIZIZERID_API void UnwrapPhase(unsigned count, float* phase);

}  // namespace dsp::utils
