/*
 * Resizes region lists to a channel count and carries the handled flag from repaired regions back
 * to the found ones.
 */
#include <zerizizerid/declick/internal/region_bookkeeping.h>

#include <algorithm>
#include <cstddef>

namespace dsp::utils {
namespace {

void MarkMatch(const Range& repaired, std::vector<Range>& found) {
    // The binary search needs `found` sorted by CompareLowerBound, as FindClicks::Done() leaves
    // it. Of several identical entries only the first is flagged.
    const auto match = std::lower_bound(found.begin(), found.end(), repaired, CompareLowerBound);
    if (match != found.end() && match->start == repaired.start && match->length == repaired.length)
        match->handled = 1;
}

}  // namespace

RegionLists ListsForChannels(const RegionLists& lists, int numChannels) {
    // A negative count converted directly to an unsigned size would become huge, so it is raised
    // to 0 first.
    RegionLists copy(static_cast<std::size_t>(std::max(numChannels, 0)));
    std::copy_n(lists.begin(), std::min(lists.size(), copy.size()), copy.begin());
    return copy;
}

void MarkFoundAsHandled(const RegionLists& toRepair, RegionLists& found) {
    for (std::size_t channel = 0; channel < std::min(toRepair.size(), found.size()); ++channel)
        for (const Range& region : toRepair[channel])
            if (region.handled != 0) MarkMatch(region, found[channel]);
}

}  // namespace dsp::utils
