#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Operations that apply only where a test holds, without a branch for each element: a test that noise
/// decides would make such branches unpredictable. See utility.h for the rules common to all operations.

namespace kivaccelerate::utility {

/// io[i] = io[i] / divisors[i] where tested[i] > level, and io[i] as it is elsewhere, NaN in `tested` too.
ZERIZIZERID_API void DivideWhereGreater(std::size_t count, const float* tested, float level,
                                        const float* divisors, float* io);

}  // namespace kivaccelerate::utility
