/*
 * Moves frames through one circular array per channel, with a write index and a read index that
 * all channels share. Each transfer builds a RingRegion, which splits the run at the array's end
 * and yields the index behind it. That index is stored only after the samples are done, because
 * storing it hands the frames to the other thread.
 */
#include <zerizizerid/buffering/ring_buffer.h>

#include <zerizizerid/buffering/internal/ring_region.h>

#include <algorithm>
#include <cassert>

namespace dsp {

using detail::RingRegion;

RingBuffer::RingBuffer(const RingBuffer& other) {
    *this = other;
}

RingBuffer& RingBuffer::operator=(const RingBuffer& other) {
    channels_ = other.channels_;
    size_ = other.size_;
    allocated_ = other.allocated_;
    // Atomics cannot be copied, so each index is loaded and stored by itself, which rules out a
    // defaulted operator.
    writeIndex_ = other.writeIndex_.load();
    readIndex_ = other.readIndex_.load();
    return *this;
}

void RingBuffer::Allocate(int numChannels, int size) {
    assert(numChannels >= 0 && size >= 0);
    Deallocate();
    channels_.resize(numChannels);
    for (auto& samples : channels_) samples.resize(size);
    size_ = size;
    // A ring of size 0 counts as unallocated, so CanBeWritten() gives 0 for it and not -1.
    allocated_ = size > 0;
    Reset();
}

void RingBuffer::Deallocate() {
    channels_.clear();
    channels_.shrink_to_fit();
    allocated_ = false;
}

void RingBuffer::Reset() {
    readIndex_ = 0;
    writeIndex_ = 0;
}

int RingBuffer::CanBeWritten() const {
    // One frame stays free, because equal indices already mean an empty ring. With size 8 and 7
    // frames waiting, this gives 0.
    return allocated_ ? size_ - 1 - CanBeRead() : 0;
}

void RingBuffer::Write(float** src, int srcOffset, int numChannels, int frames) {
    writeIndex_ = CopyIn(writeIndex_, src, srcOffset, numChannels, frames);
}

void RingBuffer::FillZeroes(int frames) {
    const RingRegion region(writeIndex_, frames, size_);
    for (auto& samples : channels_) region.Zero(samples.data());
    writeIndex_ = static_cast<int>(region.End());
}

int RingBuffer::CanBeRead() const {
    if (!allocated_) return 0;
    const int readIndex = readIndex_;
    const int distance = writeIndex_ - readIndex;
    // A negative distance means that the writer has wrapped and the reader has not: with size 8,
    // write index 2 and read index 6, -4 + 8 gives 4 frames.
    return distance >= 0 ? distance : distance + size_;
}

void RingBuffer::Read(float** dst, int numChannels, int frames, int step) {
    const RingRegion region(readIndex_, frames, size_);
    for (int channel = 0; channel < SharedChannels(numChannels); ++channel)
        region.Read(channels_[channel].data(), dst[channel]);
    AdvanceBy(step);
}

void RingBuffer::AdvanceBy(int frames) {
    readIndex_ = static_cast<int>(RingRegion(readIndex_, frames, size_).End());
}

void RingBuffer::Replace(float** src, int srcOffset, int numChannels, int frames) {
    // The returned index is dropped, so the replaced frames are still waiting to be read.
    CopyIn(readIndex_, src, srcOffset, numChannels, frames);
}

int RingBuffer::SharedChannels(int numChannels) const {
    return std::min(numChannels, static_cast<int>(channels_.size()));
}

/// Returns the index behind the frames copied.
int RingBuffer::CopyIn(int index, float** src, int srcOffset, int numChannels, int frames) {
    const RingRegion region(index, frames, size_);
    // Ring channels beyond `numChannels` keep their old samples, although the caller may move the
    // index for all of them.
    for (int channel = 0; channel < SharedChannels(numChannels); ++channel)
        region.Write(src[channel] + srcOffset, channels_[channel].data());
    return static_cast<int>(region.End());
}

}  // namespace dsp
