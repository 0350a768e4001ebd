#pragma once

#include <algorithm>
#include <cassert>
#include <vector>

namespace dsp::pitch {

/// Planar audio that is added at the back and removed from the front, and stays contiguous. It grows when
/// it must.
class ChannelQueue {
public:
    ChannelQueue() = default;
    ChannelQueue(int channels, int capacity) : channels_(channels, std::vector<float>(capacity)) {}

    int Channels() const { return static_cast<int>(channels_.size()); }
    int Fill() const { return fill_; }
    float* operator[](int channel) { return channels_[channel].data(); }
    const float* operator[](int channel) const { return channels_[channel].data(); }

    /// Makes room for `frames` after the fill.
    void Reserve(int frames) {
        for (std::vector<float>& channel : channels_)
            channel.resize(std::max(channel.size(), static_cast<std::size_t>(fill_) + frames));
    }

    /// Lets `frames` of silence be read after the fill, without counting them.
    void Pad(int frames) {
        Reserve(frames);
        for (std::vector<float>& channel : channels_) std::fill_n(channel.data() + fill_, frames, 0.0f);
    }

    /// Counts `frames` that have been written after the fill.
    void Commit(int frames) { fill_ += frames; }

    /// `source` is an array of channel pointers, or another queue.
    template <class Planar>
    void Append(const Planar& source, int first, int frames) {
        Reserve(frames);
        for (int c = 0; c < Channels(); ++c) std::copy_n(source[c] + first, frames, (*this)[c] + fill_);
        Commit(frames);
    }

    /// Forgets the newest `frames`.
    void TakeBack(int frames) {
        assert(frames >= 0 && frames <= fill_);
        fill_ -= frames;
    }

    void Drop(int frames) {
        assert(frames >= 0 && frames <= fill_);
        for (std::vector<float>& channel : channels_)
            std::shift_left(channel.data(), channel.data() + fill_, frames);
        fill_ -= frames;
    }

    /// Moves up to `frames` to `out`, from its frame `first` on, and returns how many there were.
    int MoveTo(float* const* out, int first, int frames) {
        const int moved = std::min(frames, fill_);
        for (int c = 0; c < Channels(); ++c) std::copy_n((*this)[c], moved, out[c] + first);
        Drop(moved);
        return moved;
    }

private:
    std::vector<std::vector<float>> channels_;
    int fill_ = 0;
};

}  // namespace dsp::pitch
