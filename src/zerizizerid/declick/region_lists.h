#pragma once

/// @file
/// How a finder, the host and a repair process pass regions to one another.
///
/// Their parameter record holds two sets of lists. The finder fills `found`. The host copies the regions
/// that it wants repaired into `toRepair` and builds the repair process from the record. That process sets
/// `handled` in its own `toRepair` lists as it goes and, in Done(), on the same regions of its `found`
/// lists; of several found regions with one start, only the first can be marked so. Regions that are
/// already handled are passed over, and nothing in the library ever clears the flag.

#include <zerizizerid/utils/range.h>

#include <vector>

namespace dsp::utils {

/// One list for each channel, in ascending order of `start`. Regions may overlap or repeat.
using RegionLists = std::vector<std::vector<Range>>;

}  // namespace dsp::utils
