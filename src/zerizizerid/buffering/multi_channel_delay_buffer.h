#pragma once

#include <kivcore/export.h>
#include <kivcore/small_block_allocator.h>
#include <zerizizerid/buffering/delay_buffer.h>

#include <vector>

namespace dsp {

/// One DelayBuffer a channel, written and read together or singly, under the same rules: samples come out as
/// they went in, bit for bit, NaNs, infinities and huge values too.
///
/// Only Init(), GetWorkChunks() and copying allocate. One thread at a time.
class ZERIZIZERID_API MultiChannelDelayBuffer {
public:
    /// Makes room for `size` frames a channel and empties the history.
    void Init(int numChannels, int size);

    /// Empties the history.
    void Reset();

    /// Appends `frames` to every channel.
    void Write(float** src, int frames);

    /// Appends to one channel. Does nothing when there is no such channel or `src` is null.
    void Write(int channel, float* src, int frames);

    /// Reads every channel, and returns the frames copied from the last one.
    int Read(float** dst, int frames, int offset) const;

    /// Reads one channel, and returns the frames copied: 0 when there is no such channel or `dst` is null.
    int Read(int channel, float* dst, int frames, int offset) const;

    /// The frames of history that channel 0 holds; 0 without channels.
    int GetValidDataSize() const;

    /// Each channel's history in place, without its `offset` oldest frames.
    kivcore::utility::SmallBlockAllocator::vector<DelayBuffer::WorkChunks> GetWorkChunks(int offset) const;

private:
    bool HasChannel(int channel) const;

    std::vector<DelayBuffer> channels_;
};

}  // namespace dsp
