#pragma once

#include <concepts>
#include <cstdint>
#include <utility>

namespace dsp::detail {

/// The formats that a processor can run: its rates, channel counts and maximum block sizes.
///
/// A call that sets a whole format asks Has() before it changes anything. Where the answer is no, the
/// processor keeps the format it had, and a call with a result says so. A setter of one part asks of that
/// part alone, and one of the channel count takes 0 or fewer as none (TooManyChannels()). A constructor has
/// no format to keep: it takes the class's fallback (no channels, kFallbackRate, the least maximum) in place
/// of each part of the host's format that the range does not have.
///
/// Each family gives its own range, narrower where its buffers or its analysis need it, and states it in its
/// header. These defaults hold where it gives none.
struct FormatRange {
    /// In Hz, both included. NaN is within no range.
    double lowestRate = 1;
    double highestRate = 768000;
    /// The most that a silence mask of 64 bits describes.
    int mostChannels = 64;
    /// The largest maximum block size that a host may promise. A maximum of 0 or less counts as 1, so it
    /// needs no check; the limit keeps every buffer that a processor sizes from it, times its channels and
    /// the oversampling of its longest stage, well within reach of a 32-bit index.
    std::int64_t longestBlock = 1 << 20;

    constexpr bool HasRate(double hz) const { return hz >= lowestRate && hz <= highestRate; }

    template <std::integral Count>
    constexpr bool HasChannels(Count count) const {
        return std::cmp_greater_equal(count, 1) && std::cmp_less_equal(count, mostChannels);
    }

    template <std::integral Count>
    constexpr bool HasMaximum(Count maxFrames) const {
        return std::cmp_less_equal(maxFrames, longestBlock);
    }

    /// Whether a setter of the channel count alone refuses `count`. It takes 0 or fewer as none, since a
    /// host's buffers hold as many channels as it says, and a processor must never read more.
    template <std::integral Count>
    constexpr bool TooManyChannels(Count count) const {
        return std::cmp_greater(count, mostChannels);
    }

    template <std::integral Channels, std::integral Frames>
    constexpr bool Has(Channels channels, double hz, Frames maxFrames) const {
        return HasChannels(channels) && HasRate(hz) && HasMaximum(maxFrames);
    }

    /// The parts of a host's format that a constructor takes, each in place of the class's fallback.
    constexpr double RateOr(double hz, double fallback) const { return HasRate(hz) ? hz : fallback; }

    template <std::integral Count>
    constexpr Count ChannelsOrNone(Count count) const {
        return HasChannels(count) ? count : Count{0};
    }

    /// A channel layout, or none.
    template <class Layout>
    Layout LayoutOrNone(const Layout& layout) const {
        return HasChannels(layout.size()) ? layout : Layout{};
    }
};

/// The rate that a processor built without one that it can run works at, so that its settings stay finite.
inline constexpr double kFallbackRate = 44100;

}  // namespace dsp::detail
