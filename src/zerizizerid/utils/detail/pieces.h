#pragma once

#include <algorithm>
#include <concepts>

namespace dsp::detail {

/// The maximum block size that a processor sets itself up for when a host promises `maxFrames`. A maximum of
/// 0 (or less) leaves no room for any block, so it counts as 1, and longer blocks are taken as the processor
/// takes any block beyond its maximum.
template <std::integral Count>
constexpr Count UsableMaximum(Count maxFrames) {
    return std::max(maxFrames, Count{1});
}

/// The frames that a processor which takes long blocks in pieces makes room for, when a host promises
/// `maxFrames`. Were the room no larger than the promise, a host that promised 0 would have each of its
/// blocks taken one frame at a time.
template <std::integral Count>
constexpr Count PieceRoom(Count maxFrames) {
    constexpr Count kLeastPieceFrames = 64;
    return std::max(maxFrames, kLeastPieceFrames);
}

/// Calls `process(first, frames)` for consecutive pieces of at most `largest` frames that cover `total`.
///
/// A processor whose buffers hold one maximum block takes a longer block this way, and gives what the same
/// stream in blocks of the maximum would give. An empty block is one empty piece, so that it does what it
/// did before there were pieces. Only an empty block is processed when `largest` is 0.
template <std::unsigned_integral Count, class Process>
void ForEachPiece(Count total, Count largest, Process process) {
    if (total == 0) process(Count{0}, Count{0});
    if (largest == 0) return;
    for (Count first = 0; first < total;) {
        const Count frames = std::min(largest, total - first);
        process(first, frames);
        first += frames;
    }
}

}  // namespace dsp::detail
