#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace dsp::declick {

/// The verdict on one sample of a block. Both kinds of click are repaired alike.
enum class Mark : std::uint8_t { kClean, kClick, kStrongClick };

/// The samples of a block from `start` up to but excluding `end`.
struct Run {
    int start = 0;
    int end = 0;

    int Length() const { return end - start; }
    bool operator==(const Run&) const = default;
};

/// The first run of marks that starts at or after `from`. The mark of the last sample is not consulted: no
/// run starts there, and one that gets that far includes it.
std::optional<Run> NextRun(std::span<const Mark> marks, int from);

}  // namespace dsp::declick
