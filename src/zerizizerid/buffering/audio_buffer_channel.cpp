/*
 * Presents one channel of a parent buffer as a buffer of its own, without copying samples. Changes
 * to silence marks go to the parent first, and its whole mask is then mirrored here, in the
 * parent's channel numbers. The parent must outlive the view, and Assign() must be called again
 * once the parent's storage has moved, because the sample pointer is held by value.
 */
#include <zerizizerid/buffering/audio_buffer_channel.h>

namespace dsp {

AudioBufferChannel::AudioBufferChannel() : AudioBuffer(MaskNumbering::kParent) {
    layout_.numChannels = 1;
    MirrorParentMask();
}

// Delegates to the default constructor because copying the base would allocate and duplicate the
// samples.
AudioBufferChannel::AudioBufferChannel(const AudioBufferChannel& other) : AudioBufferChannel() {
    *this = other;
}

AudioBufferChannel& AudioBufferChannel::operator=(const AudioBufferChannel& other) {
    if (this == &other) return *this;

    parent_ = other.parent_;
    samples_ = other.samples_;
    parentChannel_ = other.parentChannel_;
    // The table must point to this object's own `samples_`; the pointer in `other` would dangle
    // once that view is gone.
    layout_ = {.channels = other.layout_.channels ? &samples_ : nullptr,
               .numChannels = 1,
               .useSize = other.layout_.useSize,
               .capacity = other.layout_.capacity};
    MirrorParentMask();
    return *this;
}

AudioBufferChannel::~AudioBufferChannel() = default;

void AudioBufferChannel::Assign(AudioBuffer& parent, unsigned channel) {
    if (channel >= parent.GetNumChannels()) return Unassign();

    parent_ = &parent;
    samples_ = parent[channel];
    parentChannel_ = channel;
    // Use size and capacity come from the parent; the table and the channel count must then be
    // narrowed to the one channel.
    layout_ = LayoutOf(parent);
    layout_.channels = &samples_;
    layout_.numChannels = 1;
    MirrorParentMask();
}

bool AudioBufferChannel::IsZero() const {
    // Asks the parent rather than the mirrored mask, which misses changes made directly on the
    // parent.
    return !parent_ || parent_->IsChannelZero(parentChannel_);
}

bool AudioBufferChannel::IsChannelZero(unsigned) const {
    return AudioBufferChannel::IsZero();
}

void AudioBufferChannel::SetChannelZero(unsigned) {
    if (!parent_) return;
    parent_->SetChannelZero(parentChannel_);
    MirrorParentMask();
}

void AudioBufferChannel::SetChannelsZero(const ChannelFlags& parentChannels) {
    if (!parent_) return;
    // The bits are parent channel numbers, so this can also mark channels other than the viewed
    // one.
    parent_->SetChannelsZero(parentChannels);
    MirrorParentMask();
}

void AudioBufferChannel::SetNonZero() {
    if (parent_) parent_->SetChannelNonZero(parentChannel_);
    AudioBuffer::SetChannelNonZero(0);
}

void AudioBufferChannel::SetChannelNonZero(unsigned) {
    if (!parent_) return;
    parent_->SetChannelNonZero(parentChannel_);
    MirrorParentMask();
}

void AudioBufferChannel::SetChannelsNonZero(const ChannelFlags& parentChannels) {
    if (!parent_) return;
    parent_->SetChannelsNonZero(parentChannels);
    MirrorParentMask();
}

void AudioBufferChannel::Unassign() {
    parent_ = nullptr;
    samples_ = nullptr;
    parentChannel_ = 0;
    // Channel count, use size and capacity drop to 0, so operator[] gives null from here on.
    layout_ = {.alignment = layout_.alignment, .vectorAligned = false};
    MirrorParentMask();
}

void AudioBufferChannel::MirrorParentMask() {
    ForceSilenceMask(parent_ ? parent_->GetChannelZeroMask() : ChannelFlags::All());
}

}  // namespace dsp
