#pragma once

namespace dsp {

/// `done` as a percentage of `total`. An empty job is complete.
constexpr float ProgressPercent(long long done, long long total) {
    return total > 0 ? static_cast<float>(done) * 100.0f / static_cast<float>(total) : 100.0f;
}

}  // namespace dsp
