#include <zerizizerid/buffering/audio_sub_buffer.h>

#include <kivaccelerate/copy.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace dsp {

namespace kernels = kivaccelerate::utility;

namespace {

constexpr int kUnknownAlignment = -1;

/// The channels that have a mask bit of their own.
unsigned NumMarkedChannels(const AudioBuffer& buffer) {
    constexpr unsigned kMaskBits = 64;
    return std::min(buffer.GetNumChannels(), kMaskBits);
}

}  // namespace

AudioSubBuffer::~AudioSubBuffer() = default;

void AudioSubBuffer::Init(unsigned numChannels) {
    InitChannelTable(tableStorage_, numChannels);
}

void AudioSubBuffer::Assign(AudioBuffer& parent, unsigned offset) {
    if (layout_.numChannels > parent.GetNumChannels()) return;
    parent_ = &parent;
    if (offset >= parent.GetCapacity()) return MakeEmpty();

    std::copy_n(parent.GetFloatBuffers(), layout_.numChannels, layout_.channels);
    layout_.capacity = parent.GetCapacity();
    layout_.useSize = parent.GetBufferSize();
    Advance(offset);

    if (LayoutOf(parent).alignment > 0) {
        UpdateAlignment();
        layout_.vectorAligned &= layout_.useSize % kVectorAlignment == 0;
    } else {
        layout_.alignment = kUnknownAlignment;
        layout_.vectorAligned = false;
    }
    SetChannelsZero(MarksOf(parent));
}

void AudioSubBuffer::ShiftOffset(unsigned frames) {
    if (frames >= layout_.capacity) return MakeEmpty();

    Advance(frames);
    if (layout_.alignment > 0) UpdateAlignment();
    if (parent_) SetChannelsZero(MarksOf(*parent_));
}

void AudioSubBuffer::SetChannelZero(unsigned channel) {
    if (CoversParent(channel)) parent_->SetChannelZero(channel);
    AudioBuffer::SetChannelZero(channel);
}

void AudioSubBuffer::SetChannelsZero(const ChannelFlags& channels) {
    // Channel by channel, so that the parent hears nothing about channels outside the view.
    for (unsigned channel = 0; channel < NumMarkedChannels(*this); ++channel) {
        if (channels.Test(channel))
            SetChannelZero(channel);
        else if (!CoversParent(channel))
            SetChannelNonZero(channel);
    }
    ForceSilenceMask(channels);
}

void AudioSubBuffer::SetNonZero() {
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel) SetChannelNonZero(channel);
}

void AudioSubBuffer::SetChannelNonZero(unsigned channel) {
    const bool isViewed = parent_ && channel < std::min(layout_.numChannels, parent_->GetNumChannels());
    if (isViewed && parent_->IsChannelZero(channel)) {
        ZeroParentAroundWindow(channel);
        parent_->SetChannelNonZero(channel);
    }
    AudioBuffer::SetChannelNonZero(channel);
}

void AudioSubBuffer::SetChannelsNonZero(const ChannelFlags& channels) {
    if (channels == ChannelFlags{}) return SetChannelsZero(ChannelFlags::All());

    for (unsigned channel = 0; channel < NumMarkedChannels(*this); ++channel) {
        if (channels.Test(channel))
            SetChannelNonZero(channel);
        else
            SetChannelZero(channel);
    }
}

void AudioSubBuffer::Zero() {
    if (IsZero()) return;
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel) SetChannelZero(channel);
}

void AudioSubBuffer::ZeroChannel(unsigned channel, unsigned) {
    SetChannelZero(channel);
}

void AudioSubBuffer::Advance(unsigned frames) {
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel) layout_.channels[channel] += frames;
    layout_.capacity -= frames;
    layout_.useSize -= std::min(frames, layout_.useSize);
}

void AudioSubBuffer::MakeEmpty() {
    layout_.capacity = 0;
    layout_.useSize = 0;
}

void AudioSubBuffer::UpdateAlignment() {
    const auto start = reinterpret_cast<std::uintptr_t>((*this)[0]);
    layout_.vectorAligned = start % (kVectorAlignment * sizeof(float)) == 0;
    layout_.alignment = layout_.vectorAligned ? kVectorAlignment : 1;
}

bool AudioSubBuffer::CoversParent(unsigned channel) const {
    return parent_ && channel < layout_.numChannels && layout_.useSize == parent_->GetBufferSize() &&
           layout_.channels[channel] == (*parent_)[channel];
}

void AudioSubBuffer::ZeroParentAroundWindow(unsigned channel) {
    float* samples = (*parent_)[channel];
    const std::ptrdiff_t parentEnd = parent_->GetBufferSize();

    // The pointers of an empty view may be left over from another parent.
    if (layout_.capacity == 0) return kernels::Zero(parentEnd, samples);

    const std::ptrdiff_t windowBegin = layout_.channels[channel] - samples;
    const std::ptrdiff_t windowEnd = std::max<std::ptrdiff_t>(windowBegin + layout_.useSize, 0);
    if (windowBegin > 0) kernels::Zero(windowBegin, samples);
    if (windowEnd < parentEnd) kernels::Zero(parentEnd - windowEnd, samples + windowEnd);
}

}  // namespace dsp
