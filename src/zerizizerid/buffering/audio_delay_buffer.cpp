#include <zerizizerid/buffering/audio_delay_buffer.h>

#include <kivaccelerate/copy.h>
#include <zerizizerid/buffering/internal/ring_region.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/pieces.h>

#include <algorithm>

namespace dsp {
namespace {

/// Minutes at any rate.
constexpr unsigned kLongestDelay = 1 << 24;

}  // namespace

void AudioDelayBuffer::Init(unsigned numChannels, unsigned delay, unsigned blockSize) {
    constexpr auto kFormats = detail::kMaskedFormats;
    const bool fits = numChannels <= static_cast<unsigned>(kFormats.mostChannels) &&
                      kFormats.HasMaximum(blockSize) && delay <= kLongestDelay;
    if (fits) Allocate(numChannels, delay, blockSize);
}

void AudioDelayBuffer::SetDelay(unsigned delay) {
    if (delay <= kLongestDelay) Allocate(GetNumChannels(), delay, GetBufferSize());
}

void AudioDelayBuffer::Allocate(unsigned numChannels, unsigned delay, unsigned blockSize) {
    AudioBuffer::Init(numChannels, detail::UsableMaximum(blockSize) + delay);
    ZeroBuffers();
    SetChannelsZero(ChannelFlags::All());
    delay_ = delay;
    readPosition_ = 0;
    writePosition_ = delay;
}

void AudioDelayBuffer::Write(const AudioBuffer& src) {
    if (GetNumChannels() == 0) return;

    const detail::RingRegion region(writePosition_, src.GetBufferSize(), GetBufferSize());
    for (unsigned channel = 0; channel < GetNumChannels(); ++channel) {
        if (HasSignal(src, channel))
            region.Write(src[channel], layout_.channels[channel]);
        else
            region.Zero(layout_.channels[channel]);
    }
    writePosition_ = static_cast<unsigned>(region.End());
}

void AudioDelayBuffer::Read(AudioBuffer& dst) {
    // The ring has nothing for these, and marking them as signal would expose their stale samples.
    for (unsigned channel = GetNumChannels(); channel < dst.GetNumChannels(); ++channel)
        if (dst.IsChannelZero(channel)) kivaccelerate::utility::Zero(dst.GetBufferSize(), dst[channel]);

    if (GetNumChannels() > 0) {
        const detail::RingRegion region(readPosition_, dst.GetBufferSize(), GetBufferSize());
        for (unsigned channel = 0; channel < std::min(GetNumChannels(), dst.GetNumChannels()); ++channel)
            region.Read(layout_.channels[channel], dst[channel]);
        readPosition_ = static_cast<unsigned>(region.End());
    }
    dst.SetNonZero();
}

}  // namespace dsp
