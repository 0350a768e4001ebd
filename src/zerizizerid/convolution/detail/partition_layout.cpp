/*
 * Cuts a response into partitions by making each new one as long as all those before it together,
 * up to the largest size allowed.
 */
#include <zerizizerid/convolution/detail/partition_layout.h>

#include <algorithm>
#include <cassert>

namespace dsp::convolution::detail {

PartitionLayout LayOutPartitions(std::size_t numTaps, unsigned minLog2, unsigned maxLog2) {
    assert(minLog2 <= maxLog2 && maxLog2 < 31);
    const std::size_t smallest = std::size_t{1} << minLog2;
    const std::size_t largest = std::size_t{1} << maxLog2;

    PartitionLayout layout{.sizes = {smallest}};
    for (std::size_t covered = smallest; covered < numTaps; covered += layout.Largest()) {
        // 1000 taps with logs 6 and 8 give 64, 64, 128, 256, 256, 256, the last three delayed.
        layout.sizes.push_back(std::min(covered, largest));
        if (layout.Largest() == largest) ++layout.numDelayed;
    }
    return layout;
}

}  // namespace dsp::convolution::detail
