#include <zerizizerid/buffering/audio_buffer.h>

#include <kivaccelerate/arithmetic.h>
#include <kivaccelerate/copy.h>

#include <algorithm>
#include <cassert>

namespace dsp {

namespace kernels = kivaccelerate::utility;

namespace {

/// The samples of a source channel, of which `frames` are about to be read.
const float* Source(const AudioBuffer& src, unsigned channel, [[maybe_unused]] unsigned frames) {
    assert(frames <= src.GetCapacity());
    return src[channel];
}

}  // namespace

void AudioBuffer::ZeroChannel(unsigned channel, unsigned frames) {
    if (!HasSignal(*this, channel)) return;
    kernels::Zero(std::min(frames, layout_.useSize), layout_.channels[channel]);
    if (frames >= layout_.useSize) SetChannelZero(channel);
}

void AudioBuffer::Zero() {
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel)
        ZeroChannel(channel, layout_.useSize);

    // In a parent's numbering, all bits would silence channels that this buffer does not view.
    if (maskNumbering_ == MaskNumbering::kOwn) SetChannelsZero(ChannelFlags::All());
}

void AudioBuffer::ZeroBuffers() {
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel)
        std::fill_n((*this)[channel], layout_.useSize, 0.0f);
}

void AudioBuffer::operator*=(float gain) {
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel)
        if (!IsChannelZero(channel))
            kernels::MulConstant_InPlace(layout_.useSize, layout_.channels[channel], gain);
}

void AudioBuffer::Reverse() {
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel) {
        if (IsChannelZero(channel)) continue;
        float* samples = layout_.channels[channel];
        std::reverse(samples, samples + layout_.useSize);
    }
}

void AudioBuffer::CopyFrom(const AudioBuffer& src) {
    if (src.IsZero())
        Zero();
    else
        CopyFrom(src, src.GetBufferSize());
}

void AudioBuffer::CopyFrom(const AudioBuffer& src, unsigned frames) {
    CopyCertainChannelsFrom(src, frames, ChannelFlags::All());
}

void AudioBuffer::CopyFrom(const AudioBuffer& src, unsigned, unsigned frames) {
    CopyFrom(src, frames);
}

void AudioBuffer::CopyCertainChannelsFrom(const AudioBuffer& src, unsigned frames,
                                          const ChannelFlags& channels) {
    frames = std::min(frames, layout_.useSize);
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel) {
        if (channels.Test(channel) && HasSignal(src, channel))
            WriteChannel(channel, Source(src, channel, frames), frames);
        else
            ZeroChannel(channel, frames);
    }
}

void AudioBuffer::CopyFromScale(const AudioBuffer& src, float scale) {
    if (scale == 1.0f) return CopyFrom(src);
    if (scale == 0.0f) return Zero();

    const unsigned frames = layout_.useSize;
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel) {
        if (HasSignal(src, channel)) {
            kernels::MulConstant(frames, Source(src, channel, frames), (*this)[channel], scale);
            SetChannelNonZero(channel);
        } else {
            ZeroChannel(channel, frames);
        }
    }
}

void AudioBuffer::CopyChannel(unsigned srcChannel, unsigned dstChannel) {
    CopyChannel(*this, srcChannel, dstChannel);
}

void AudioBuffer::CopyChannel(const AudioBuffer& src, unsigned srcChannel, unsigned dstChannel) {
    if (dstChannel >= layout_.numChannels) return;
    if (HasSignal(src, srcChannel))
        WriteChannel(dstChannel, Source(src, srcChannel, layout_.useSize), layout_.useSize);
    else
        ZeroChannel(dstChannel, layout_.useSize);
}

void AudioBuffer::Mix(const AudioBuffer& src) {
    // Taken first, because marking a channel also marks those that share its bit.
    const ChannelFlags wasSilent = MarksOf(*this);

    const unsigned frames = layout_.useSize;
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel) {
        if (!HasSignal(src, channel)) continue;
        if (wasSilent.Test(channel))
            kernels::Copy(frames, Source(src, channel, frames), (*this)[channel]);
        else
            kernels::Add_InPlace(frames, Source(src, channel, frames), (*this)[channel]);
        SetChannelNonZero(channel);
    }
}

void AudioBuffer::WriteChannel(unsigned channel, const float* samples, unsigned frames) {
    float* target = (*this)[channel];
    kernels::Copy(frames, samples, target);

    // Clearing the mark would otherwise expose the stale samples behind a short copy.
    if (frames < layout_.useSize && IsChannelZero(channel))
        kernels::Zero(layout_.useSize - frames, target + frames);
    SetChannelNonZero(channel);
}

}  // namespace dsp
