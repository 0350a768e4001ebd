#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dsp::detail {

/// The geometry of one memory block that holds a table of channel pointers and then the channels.
class PlanarBlock {
public:
    /// `alignment` is that of the channel starts, in floats.
    PlanarBlock(unsigned numChannels, int alignment)
        : numChannels_(numChannels), alignment_(static_cast<std::size_t>(std::max(alignment, 1))) {}

    std::size_t BytesFor(unsigned frames) const { return TableBytes() + numChannels_ * StrideBytes(frames); }

    /// The most frames that a block of `bytes` holds. Needs at least one channel.
    unsigned FramesIn(std::size_t bytes) const {
        return static_cast<unsigned>((bytes - TableBytes()) / sizeof(float) / numChannels_ - SpareFloats());
    }

    /// Fills in the table of `block` for channels of `capacity` frames, and returns it.
    float** PlaceChannels(void* block, unsigned capacity) const {
        const auto table = static_cast<float**>(block);
        for (std::size_t channel = 0; channel < numChannels_; ++channel)
            table[channel] =
                AlignUp(static_cast<std::byte*>(block) + TableBytes() + channel * StrideBytes(capacity));
        return table;
    }

private:
    /// Lets a vector load run over the end of a channel.
    static constexpr std::size_t kGuardFloats = 4;

    std::size_t TableBytes() const { return numChannels_ * sizeof(float*); }
    std::size_t SpareFloats() const { return alignment_ + kGuardFloats; }
    std::size_t StrideBytes(unsigned frames) const { return (frames + SpareFloats()) * sizeof(float); }

    float* AlignUp(std::byte* address) const {
        const std::size_t boundary = alignment_ * sizeof(float);
        const std::size_t excess = reinterpret_cast<std::uintptr_t>(address) % boundary;
        return reinterpret_cast<float*>(address + (boundary - excess) % boundary);
    }

    std::size_t numChannels_;
    std::size_t alignment_;
};

}  // namespace dsp::detail
