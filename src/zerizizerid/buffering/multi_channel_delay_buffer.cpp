/*
 * Keeps one history per channel by handing each call on to a vector of DelayBuffer objects. Calls
 * for all channels walk the vector and take one pointer per channel from the caller's array, which
 * therefore needs as many entries as Init() made channels. Calls for one channel check the index
 * first and leave the other histories alone, so channels can come to hold different amounts.
 */
#include <zerizizerid/buffering/multi_channel_delay_buffer.h>

#include <cassert>
#include <iterator>

namespace dsp {

using kivcore::utility::SmallBlockAllocator;

void MultiChannelDelayBuffer::Init(int numChannels, int size) {
    assert(numChannels >= 0);
    channels_.resize(numChannels);
    for (DelayBuffer& history : channels_) history.Init(size);
}

void MultiChannelDelayBuffer::Reset() {
    for (DelayBuffer& history : channels_) history.Reset();
}

void MultiChannelDelayBuffer::Write(float** src, int frames) {
    for (DelayBuffer& history : channels_) history.Write(*src++, frames);
}

void MultiChannelDelayBuffer::Write(int channel, float* src, int frames) {
    if (HasChannel(channel) && src) channels_[channel].Write(src, frames);
}

int MultiChannelDelayBuffer::Read(float** dst, int frames, int offset) const {
    int copied = 0;
    // Each pass overwrites `copied`, so a shorter history in an earlier channel does not show in
    // the result.
    for (const DelayBuffer& history : channels_) copied = history.Read(*dst++, frames, offset);
    return copied;
}

int MultiChannelDelayBuffer::Read(int channel, float* dst, int frames, int offset) const {
    return HasChannel(channel) && dst ? channels_[channel].Read(dst, frames, offset) : 0;
}

int MultiChannelDelayBuffer::GetValidDataSize() const {
    return channels_.empty() ? 0 : channels_.front().GetValidDataSize();
}

SmallBlockAllocator::vector<DelayBuffer::WorkChunks> MultiChannelDelayBuffer::GetWorkChunks(
    int offset) const {
    SmallBlockAllocator::vector<DelayBuffer::WorkChunks> chunks;
    chunks.reserve(channels_.size());
    for (const DelayBuffer& history : channels_) chunks.push_back(history.GetWorkChunks(offset));
    return chunks;
}

bool MultiChannelDelayBuffer::HasChannel(int channel) const {
    // std::ssize() is signed, which keeps the comparison with an int free of unsigned conversion.
    return channel >= 0 && channel < std::ssize(channels_);
}

}  // namespace dsp
