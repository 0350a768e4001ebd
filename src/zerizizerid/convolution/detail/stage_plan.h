#pragma once

#include <cstddef>

namespace dsp::convolution::detail {

/// The ways in which a stage may divide its response.
struct StageOptions {
    bool partition = true;
    bool nest = true;
};

/// How one stage of a chain treats the taps that reach it.
struct StagePlan {
    std::size_t ownTaps = 0;     ///< The leading taps, which it convolves itself.
    std::size_t nestedTaps = 0;  ///< The rest, for a stage with blocks twice as long.
    bool partitioned = false;    ///< Whether its own taps are cut into partitions of one block.

    bool Nests() const { return nestedTaps > 0; }
    bool operator==(const StagePlan&) const = default;
};

constexpr StagePlan PlanStage(std::size_t blockFrames, std::size_t numTaps, StageOptions options = {}) {
    const auto worthNesting = [](std::size_t frames, std::size_t taps) {
        constexpr std::size_t kNestingLimit = 8192;
        return 4 * frames <= kNestingLimit && taps > 4 * frames;
    };
    std::size_t ownTaps = numTaps;
    if (options.nest && worthNesting(blockFrames, numTaps)) {
        // The stage above the deepest keeps a second block of taps, which gives the deepest time to answer.
        ownTaps = worthNesting(2 * blockFrames, numTaps - blockFrames) ? blockFrames : 2 * blockFrames;
    }
    return {ownTaps, numTaps - ownTaps, options.partition && ownTaps > blockFrames};
}

}  // namespace dsp::convolution::detail
