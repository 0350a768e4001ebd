#pragma once

#include <zerizizerid/declick/region_lists.h>

namespace dsp::utils {

/// A copy with exactly `numChannels` lists (none if that is negative). Those that `lists` lacks are empty.
RegionLists ListsForChannels(const RegionLists& lists, int numChannels);

/// For each handled region of `toRepair`, flags the first found region of its channel that has the same
/// start, if it also has the same length. A channel that either set lacks is left out. Never allocates.
void MarkFoundAsHandled(const RegionLists& toRepair, RegionLists& found);

}  // namespace dsp::utils
