#pragma once

#include <algorithm>
#include <cstddef>

namespace dsp::convolution::detail {

/// What passes through a block convolver.
struct BlockFormat {
    std::size_t channels = 0;
    std::size_t responses = 1;
    std::size_t frames = 0;

    /// Channels beyond the last response share that one.
    std::size_t ResponseOf(std::size_t channel) const { return std::min(channel, responses - 1); }

    BlockFormat Doubled() const { return {channels, responses, 2 * frames}; }

    bool operator==(const BlockFormat&) const = default;
};

}  // namespace dsp::convolution::detail
