#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

namespace dsp::detail {

/// The formats that a processor can run: its rates, channel counts and maximum block sizes.
///
/// A call that sets a whole format asks Has() before it changes anything. Where the answer is no, the
/// processor keeps the format it had, and a call with a result says so. A setter of one part asks of that
/// part alone, and of whether it fits with the others in force (Fits()); one of the channel count takes 0 or
/// fewer as none (TooManyChannels()). A constructor has no format to keep: it takes the class's fallback (no
/// channels, kFallbackRate, the least maximum) in place of each part of the host's format that the range does
/// not have, and in place of a maximum that does not fit with its channels.
///
/// Each family gives its own range, narrower where its buffers or its analysis need it, and states it in its
/// header. These defaults hold where it gives none.
struct FormatRange {
    /// In Hz, both included. NaN is within no range.
    double lowestRate = 1;
    double highestRate = 768000;
    /// More than any layout has. A silence mask describes the first 64; a channel beyond them counts as
    /// sounding. A processor that keeps something of its own per channel in a fixed table or a 64-bit mask
    /// takes fewer, and says so.
    int mostChannels = 1024;
    /// The largest maximum block size that a host may promise. A maximum of 0 or less counts as 1, so it
    /// needs no check.
    std::int64_t longestBlock = 1 << 20;
    /// The most samples that a maximum block may hold over all channels: 64 channels of the longest block.
    /// It keeps every buffer that a processor sizes from them, times the oversampling of its longest stage,
    /// well within reach of a 32-bit index.
    std::int64_t mostBlockSamples = std::int64_t{1} << 26;

    constexpr bool HasRate(double hz) const { return hz >= lowestRate && hz <= highestRate; }

    template <std::integral Count>
    constexpr bool HasChannels(Count count) const {
        return std::cmp_greater_equal(count, 1) && std::cmp_less_equal(count, mostChannels);
    }

    template <std::integral Count>
    constexpr bool HasMaximum(Count maxFrames) const {
        return std::cmp_less_equal(maxFrames, longestBlock);
    }

    /// Whether a maximum block of `maxFrames` for `channels` stays within mostBlockSamples. Both are within
    /// range already; no channels fit any maximum.
    template <std::integral Channels, std::integral Frames>
    constexpr bool Fits(Channels channels, Frames maxFrames) const {
        if (std::cmp_less_equal(channels, 0)) return true;
        const auto frames =
            std::cmp_less(maxFrames, 1) ? std::int64_t{1} : static_cast<std::int64_t>(maxFrames);
        return frames <= mostBlockSamples / static_cast<std::int64_t>(channels);
    }

    /// Whether a setter of the channel count alone refuses `count`. It takes 0 or fewer as none, since a
    /// host's buffers hold as many channels as it says, and a processor must never read more.
    template <std::integral Count>
    constexpr bool TooManyChannels(Count count) const {
        return std::cmp_greater(count, mostChannels);
    }

    /// The same, for a processor whose maximum block of `maxFrames` stays in force.
    template <std::integral Count, std::integral Frames>
    constexpr bool TooManyChannels(Count count, Frames maxFrames) const {
        return TooManyChannels(count) || !Fits(count, maxFrames);
    }

    /// Whether a setter of the maximum alone, for `channels` in force, takes `maxFrames`.
    template <std::integral Channels, std::integral Frames>
    constexpr bool HasMaximumFor(Channels channels, Frames maxFrames) const {
        return HasMaximum(maxFrames) && Fits(channels, maxFrames);
    }

    template <std::integral Channels, std::integral Frames>
    constexpr bool Has(Channels channels, double hz, Frames maxFrames) const {
        return HasChannels(channels) && HasRate(hz) && HasMaximumFor(channels, maxFrames);
    }

    /// The parts of a host's format that a constructor takes, each in place of the class's fallback.
    constexpr double RateOr(double hz, double fallback) const { return HasRate(hz) ? hz : fallback; }

    template <std::integral Count>
    constexpr Count ChannelsOrNone(Count count) const {
        return HasChannels(count) ? count : Count{0};
    }

    /// The maximum that a constructor takes for the channels that it took.
    template <std::integral Channels, std::integral Frames>
    constexpr Frames MaximumOr(Channels channels, Frames maxFrames, Frames fallback) const {
        return HasMaximumFor(channels, maxFrames) ? maxFrames : fallback;
    }

    /// A channel layout, or none.
    template <class Layout>
    Layout LayoutOrNone(const Layout& layout) const {
        return HasChannels(layout.size()) ? layout : Layout{};
    }
};

/// What a processor runs that skips the channels which the host's silence mask marks. Beyond 64 channels the
/// mask's bits would stand for the wrong ones.
inline constexpr FormatRange kMaskedFormats{.mostChannels = 64};

/// The rate that a processor built without one that it can run works at, so that its settings stay finite.
inline constexpr double kFallbackRate = 44100;

}  // namespace dsp::detail
