#pragma once

/// @file
/// Speed targets. Each is judged within one run on one machine, and missing one fails nothing.

#include <harness/workload.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace dsp::bench {

/// For Target::against: the same processor on the usual workload.
inline constexpr char kUsualWorkload[] = "usual workload";

/// With neither limit set, the row only shows the two side by side.
struct Target {
    /// A catalogue entry or a Kernel. One `*` stands for any text, and makes a row for each match.
    std::string ours;

    /// A peer, another of our benchmarks, or Memcpy(); a `*` repeats the text that it matched in `ours`.
    /// If empty, `ours` is compared with real time.
    std::string against{};

    /// Our speed over theirs.
    double speedAtLeast = 0;

    /// Our time over theirs.
    double timeAtMost = 0;

    /// What both are timed on, if they are streams.
    Workload workload{};

    /// If this target covers the benchmark called `name`, the benchmark that it is compared with
    /// (empty for real time).
    std::optional<std::string> RivalOf(const std::string& name) const;
};

/// Adds targets to AllTargets(). Define one at namespace scope.
struct Targets {
    Targets(std::initializer_list<Target> targets);
};

const std::vector<Target>& AllTargets();

}  // namespace dsp::bench
