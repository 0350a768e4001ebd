#pragma once

#include <algorithm>
#include <cstddef>

namespace dsp::detail {

/// How many of `frames` a delay line can run from `position` before it has to wrap.
constexpr std::size_t FramesBeforeWrap(std::size_t frames, std::size_t position, std::size_t length) {
    return std::min(frames, length - position);
}

/// `position` after `frames` that reach the end of the line at most.
template <class Index>
constexpr Index Advanced(Index position, std::size_t frames, std::size_t length) {
    const std::size_t next = static_cast<std::size_t>(position) + frames;
    return next < length ? static_cast<Index>(next) : Index{0};
}

}  // namespace dsp::detail
