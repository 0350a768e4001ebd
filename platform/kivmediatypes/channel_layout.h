#pragma once

#include <kivcore/small_block_allocator.h>

#include <cstdint>

namespace kivmediatypes {

/// The role of one channel. Hosts may use other 32-bit labels too, which are only ever compared.
enum class AudioChannelDescription : std::uint32_t {
    kLeft = 100,
    kRight = 101,
    kCenter = 102,
    kLowFrequency = 103,
    kLeftSurround = 104,
    kRightSurround = 105,
};

/// One description for each channel, in the order of the channel pointers.
using AudioChannelLayout = kivcore::utility::SmallBlockAllocator::vector<AudioChannelDescription>;

/// L R
inline AudioChannelLayout CreateStereoChannelLayout() {
    using enum AudioChannelDescription;
    return {kLeft, kRight};
}

/// L R C LFE Ls Rs
inline AudioChannelLayout CreateBroadcast51ChannelLayout() {
    using enum AudioChannelDescription;
    return {kLeft, kRight, kCenter, kLowFrequency, kLeftSurround, kRightSurround};
}

/// L R Ls Rs C LFE
inline AudioChannelLayout CreateLegacy51ChannelLayout() {
    using enum AudioChannelDescription;
    return {kLeft, kRight, kLeftSurround, kRightSurround, kCenter, kLowFrequency};
}

}  // namespace kivmediatypes
