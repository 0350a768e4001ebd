#pragma once

/// @file
/// Feeds a signal to a processor block by block, as a host would.

#include <support/samples.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace dsp::test {

/// How a signal is cut up: one size, or a list of sizes that repeats. The last block may be shorter.
class BlockSizes {
public:
    BlockSizes(int size);
    BlockSizes(std::initializer_list<int> sizes);
    explicit BlockSizes(std::vector<int> sizes);

    /// Seeded sizes from 1 to `largest`.
    static BlockSizes RandomUpTo(int largest, std::uint64_t seed = 1);

    /// Calls `visit(first, frames)` for each block of `totalFrames`.
    void ForEach(std::size_t totalFrames,
                 const std::function<void(std::size_t first, int frames)>& visit) const;

private:
    std::vector<int> sizes_;
};

/// Returns what `process` writes for `input`. The output starts as NaN, so an unwritten frame shows.
///
///     const Signal out = RunInBlocks(in, 512, [&](float** from, float** to, int frames) {
///         effect.Process(from, frames, to);
///     });
Signal RunInBlocks(Signal input, const BlockSizes& sizes,
                   const std::function<void(float** in, float** out, int frames)>& process);

/// Returns `signal` as `process` leaves it. This also serves analysers and generators.
Signal RunInPlace(Signal signal, const BlockSizes& sizes,
                  const std::function<void(float** channels, int frames)>& process);

/// RunInBlocks() for a processor of one channel.
Samples RunMono(SampleSpan input, const BlockSizes& sizes,
                const std::function<void(float* in, float* out, int frames)>& process);

}  // namespace dsp::test
