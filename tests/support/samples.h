#pragma once

/// @file
/// The containers that tests keep audio in. Nothing in this folder's signals, measures and twins
/// calls the library, so a fault there cannot hide itself.

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

namespace dsp::test {

/// One channel of audio, and a borrowed view of one.
using Samples = std::vector<float>;
using SampleSpan = std::span<const float>;

/// A count that means "as many as there are".
inline constexpr std::size_t kToEnd = std::dynamic_extent;

/// Copies `count` samples from `first` on, or as many of them as exist.
Samples Slice(SampleSpan samples, std::size_t first, std::size_t count = kToEnd);

/// One channel pointer for each channel. It converts to the pointer array that processors take,
/// so a temporary can be passed straight to a call: `effect.Process(signal.Pointers(), frames)`.
class ChannelPointers {
public:
    explicit ChannelPointers(std::vector<float*> pointers);

    float** Get() { return pointers_.data(); }
    const float** GetConst() { return constPointers_.data(); }
    operator float**() { return Get(); }

private:
    std::vector<float*> pointers_;
    std::vector<const float*> constPointers_;
};

/// Planar audio. Every channel is its own allocation, so the sanitizers see an overrun of any one.
class Signal {
public:
    Signal() = default;

    /// Silence.
    Signal(int channels, std::size_t frames);

    /// The given channels, which must be of one length: `Signal{left, right}`.
    Signal(std::initializer_list<Samples> channels);
    explicit Signal(std::vector<Samples> channels);

    /// The same samples on every channel.
    static Signal Repeated(int channels, SampleSpan samples);

    int Channels() const { return static_cast<int>(channels_.size()); }
    std::size_t Frames() const { return channels_.empty() ? 0 : channels_.front().size(); }

    Samples& operator[](std::size_t channel) { return channels_.at(channel); }
    const Samples& operator[](std::size_t channel) const { return channels_.at(channel); }
    auto begin() { return channels_.begin(); }
    auto end() { return channels_.end(); }
    auto begin() const { return channels_.begin(); }
    auto end() const { return channels_.end(); }

    /// Points at frame `first` of every channel. Allocates the array.
    ChannelPointers Pointers(std::size_t first = 0);

    /// Copies `count` frames from `first` on, or as many of them as exist.
    Signal Slice(std::size_t first, std::size_t count = kToEnd) const;

    /// Cuts every channel to `frames`, or pads it with silence.
    void Resize(std::size_t frames);

    /// Adds `more`, which must have as many channels, to the end.
    void Append(const Signal& more);

    bool operator==(const Signal&) const = default;

private:
    std::vector<Samples> channels_;
};

}  // namespace dsp::test
