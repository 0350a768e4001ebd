#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace dsp::detail {

static_assert(std::endian::native == std::endian::little,
              "Headers and samples are stored as they lie in memory");

/// The first bytes of a float sound file.
struct AuHeader {
    static constexpr std::uint32_t kMagic = 0x2E736E64;
    static constexpr std::uint32_t kBytes = 24;
    static constexpr std::uint32_t kUnknownSize = 0xFFFFFFFF;
    static constexpr std::uint32_t kFloatEncoding = 6;

    std::uint32_t magic = kMagic;
    std::uint32_t dataOffset = kBytes;
    std::uint32_t dataSize = kUnknownSize;
    std::uint32_t encoding = kFloatEncoding;
    std::uint32_t sampleRate = 0;
    std::uint32_t numChannels = 0;

    bool IsValid() const {
        return magic == kMagic && encoding == kFloatEncoding && sampleRate != 0 && numChannels != 0;
    }
};

static_assert(sizeof(AuHeader) == AuHeader::kBytes);

/// Carries planar audio to or from the file. It is counted in samples, so a frame may be wider than it.
using AuChunk = std::array<float, 2048>;

/// Walks planar channels in the file's order.
template <typename Sample>
class InterleavingCursor {
public:
    InterleavingCursor(Sample* const* channels, std::size_t numChannels)
        : channels_(channels), numChannels_(numChannels) {}

    /// Whether the array and every pointer in it are there.
    bool IsValid() const {
        return channels_ && std::count(channels_, channels_ + numChannels_, nullptr) == 0;
    }

    Sample& Next() {
        Sample& sample = channels_[channel_][frame_];
        if (++channel_ == numChannels_) {
            channel_ = 0;
            ++frame_;
        }
        return sample;
    }

private:
    Sample* const* channels_;
    std::size_t numChannels_;
    std::size_t channel_ = 0;
    std::size_t frame_ = 0;
};

}  // namespace dsp::detail
