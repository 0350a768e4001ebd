#pragma once

#include <cstddef>
#include <vector>

namespace dsp::convolution::detail {

/// How a response is cut into partitions that double in size.
///
/// The first partition is applied to the input at once. Each of the doubling ones that follow starts at
/// the tap whose index is its own size, so its result is due just as a block of that size is complete.
/// Those of the largest allowed size come last and share a delay line of spectra.
struct PartitionLayout {
    std::vector<std::size_t> sizes;  ///< In taps; never empty.
    std::size_t numDelayed = 0;      ///< How many partitions, at the end, go through the delay line.

    std::size_t Smallest() const { return sizes.front(); }
    std::size_t Largest() const { return sizes.back(); }
    std::size_t FirstDelayed() const { return sizes.size() - numDelayed; }
};

/// Covers `numTaps` taps with partitions of 2^minLog2 to 2^maxLog2 taps.
PartitionLayout LayOutPartitions(std::size_t numTaps, unsigned minLog2, unsigned maxLog2);

}  // namespace dsp::convolution::detail
