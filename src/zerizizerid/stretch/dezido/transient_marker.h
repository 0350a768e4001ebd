#pragma once

#include <cstdint>

namespace dsp::stretch::dezido {

/// An onset in the input of a stream. The engine writes lists of them in position order, and takes them back.
struct TransientMarker {
    /// The position and strength of the record that ends a list.
    static constexpr std::uint64_t kEndPosition = 0xFFFFFFFFFFFFFFFF;
    static constexpr float kEndStrength = -1;

    std::uint64_t position;  ///< In input frames from the start of the stream.
    float strength;          ///< From 0 to 1.
    std::uint32_t reserved;  ///< Always 0.

    constexpr bool IsEndMark() const { return position == kEndPosition; }
};

static_assert(sizeof(TransientMarker) == 16);

}  // namespace dsp::stretch::dezido
