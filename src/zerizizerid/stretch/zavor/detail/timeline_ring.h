#pragma once

#include <zerizizerid/buffering/internal/ring_region.h>
#include <zerizizerid/framework/data_tail.h>
#include <zerizizerid/stretch/zavor/detail/sound.h>

#include <algorithm>

namespace dsp::stretch::zavor {

/// The latest stretch of a time line, addressed by absolute position. It starts silent.
class TimelineRing {
public:
    TimelineRing(unsigned channels, Frames capacity)
        : store_(static_cast<int>(channels), static_cast<int>(capacity)), capacity_(capacity) {}

    Frames Capacity() const { return capacity_; }
    const float* const* Channels() const { return store_.GetPointer(); }

    /// Where `position`, which may be negative, lies in a channel.
    Frames IndexOf(Frames position) const { return (position % capacity_ + capacity_) % capacity_; }

    float& At(unsigned channel, Frames position) { return Data(channel)[IndexOf(position)]; }
    float At(unsigned channel, Frames position) const { return Channels()[channel][IndexOf(position)]; }

    void Read(unsigned channel, Frames position, Frames count, float* out) const {
        Region(position, count).Read(Channels()[channel], out);
    }
    void Write(unsigned channel, Frames position, Frames count, const float* in) {
        Region(position, count).Write(in, Data(channel));
    }
    void Zero(unsigned channel, Frames position, Frames count) {
        Region(position, count).Zero(Data(channel));
    }

    /// Adds `in` times `gain`.
    void Add(unsigned channel, Frames position, Frames count, const float* in, float gain);

    /// Writes 0 over each bad sample (see dsp::detail::OrdinaryInput) of the `count` frames from `position`.
    void SilenceBadSamples(unsigned channel, Frames position, Frames count);

private:
    float* Data(unsigned channel) { return store_.GetPointer()[channel]; }
    dsp::detail::RingRegion Region(Frames position, Frames count) const {
        return dsp::detail::RingRegion(IndexOf(position), count, capacity_);
    }

    DataTail store_;
    Frames capacity_;
};

}  // namespace dsp::stretch::zavor
