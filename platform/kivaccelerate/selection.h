#pragma once

#include <kivcore/export.h>

#include <cstddef>

/// \file
/// Lists of the elements that pass a test, in order, for work that only a few of them need. Each vector of
/// elements is packed, those that pass first, without a branch. See utility.h for the rules common to all
/// operations.

namespace kivaccelerate::utility {

/// For each i in order where values[i] > bounds[i] + offset, appends i to `indices` and bounds[i] + offset to
/// `limits`, and returns how many there are. A NaN passes no test. `indices` and `limits` hold `count`
/// elements; those past the returned count are left undefined. Here no array may overlap another.
ZERIZIZERID_API std::size_t ListAboveOffset(std::size_t count, const double* values, const double* bounds,
                                            double offset, std::size_t* indices, double* limits);

}  // namespace kivaccelerate::utility
