/*
 * Keeps the channel pointers and samples of a buffer in one block of storage, and the silence
 * marks in a separate mask. Init() lays out that block, and construction, copying and growth all
 * go through it. Because it may replace the block, growth first saves the samples in a temporary
 * copy. Views use the same layout but point it at memory they do not own.
 */
#include <zerizizerid/buffering/audio_buffer.h>

#include <kivaccelerate/copy.h>
#include <zerizizerid/buffering/detail/planar_block.h>

#include <algorithm>
#include <utility>

namespace dsp {

namespace kernels = kivaccelerate::utility;
using kivcore::utility::RecycledMemory;
using kivcore::utility::SmallBlockAllocator;

namespace {

template <typename Pointer>
SmallBlockAllocator::vector<Pointer> ChannelsAt(const AudioBuffer& buffer, int offset) {
    SmallBlockAllocator::vector<Pointer> pointers(buffer.GetNumChannels());
    // A null channel is skipped, since adding an offset would make it look like a usable pointer.
    for (unsigned channel = 0; channel < buffer.GetNumChannels(); ++channel)
        if (float* samples = buffer[channel]) pointers[channel] = samples + offset;
    return pointers;
}

}  // namespace

AudioBuffer::AudioBuffer(unsigned numChannels, unsigned frames) {
    layout_.vectorAligned = false;
    if (frames > 0) Init(numChannels, frames);
}

// The marks go through MarksOf() because the copy numbers its channels from 0 even when `other` is
// a channel view. The alignment must be set before Init(), which spaces the channels by it.
AudioBuffer::AudioBuffer(const AudioBuffer& other) : silenceMask_(MarksOf(other)) {
    layout_.alignment = other.layout_.alignment;
    Init(other.GetNumChannels(), other.GetBufferSize());
    // Marks are not consulted here, so the stale samples of silent channels are copied as well.
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel)
        if (other[channel]) kernels::Copy(layout_.useSize, other[channel], layout_.channels[channel]);
}

AudioBuffer& AudioBuffer::operator=(const AudioBuffer& other) {
    if (this == &other) return *this;

    // By way of a copy, because `other` may be a view into the storage that is replaced.
    AudioBuffer copy(other);
    // The channel table lies inside the copy's storage, so layout and storage have to be taken
    // over together.
    layout_ = copy.layout_;
    silenceMask_ = copy.silenceMask_;
    storage_ = std::move(copy.storage_);
    return *this;
}

AudioBuffer::~AudioBuffer() = default;

bool AudioBuffer::IsZero() const {
    return silenceMask_.Contains(ChannelFlags::FirstBits(layout_.numChannels));
}

bool AudioBuffer::IsChannelZero(unsigned channel) const {
    return silenceMask_.Test(channel);
}

void AudioBuffer::SetChannelZero(unsigned channel) {
    silenceMask_.Set(channel);
}

void AudioBuffer::SetChannelsZero(const ChannelFlags& channels) {
    silenceMask_ |= channels;
}

void AudioBuffer::SetNonZero() {
    // Clears only the bits of existing channels; those that Init() set for the others stay.
    silenceMask_ &= ~ChannelFlags::FirstBits(layout_.numChannels);
}

void AudioBuffer::SetChannelNonZero(unsigned channel) {
    silenceMask_.Clear(channel);
}

void AudioBuffer::SetChannelsNonZero(const ChannelFlags& channels) {
    silenceMask_ &= ~channels;
}

AudioBuffer::ChannelFlags AudioBuffer::GetChannelZeroMask() const {
    return silenceMask_;
}

AudioBuffer::ChannelFlags AudioBuffer::MarksOf(const AudioBuffer& buffer) {
    if (buffer.maskNumbering_ == MaskNumbering::kOwn) return buffer.GetChannelZeroMask();
    // A view of parent channel 5 has its state in bit 5, but as a buffer of its own it needs it in
    // bit 0. The view is therefore asked for its state, and the remaining bits are set as for
    // channels that do not exist.
    return buffer.IsZero() ? ChannelFlags::All() : ~ChannelFlags::Bit(0);
}

bool AudioBuffer::HasSignal(const AudioBuffer& buffer, unsigned channel) {
    return channel < buffer.GetNumChannels() && !buffer.IsChannelZero(channel);
}

void AudioBuffer::Init(unsigned numChannels, unsigned frames) {
    const detail::PlanarBlock block(numChannels, layout_.alignment);
    // Storage is replaced only when too small and never shrinks. Replacing it gives up the old
    // samples and pointer table.
    if (const std::size_t bytes = block.BytesFor(frames); bytes > storage_.GetSize())
        storage_ = RecycledMemory(bytes);
    if (numChannels > 0) layout_.capacity = block.FramesIn(storage_.GetSize());

    // Channels are spaced by the full capacity, not by `frames`, so the use size can later rise to
    // the capacity without moving them.
    layout_.channels = block.PlaceChannels(storage_.GetPointer(), layout_.capacity);
    layout_.numChannels = numChannels;
    SetUseSizeWithinCapacity(frames);
    // Only adds marks: with 2 channels, bits 2 and up are set while bits 0 and 1 keep their state.
    silenceMask_ |= ~ChannelFlags::FirstBits(numChannels);
}

void AudioBuffer::InitChannelTable(RecycledMemory& tableStorage, unsigned numChannels) {
    tableStorage = RecycledMemory(numChannels * sizeof(float*));
    layout_.channels = static_cast<float**>(tableStorage.GetPointer());
    std::fill_n(layout_.channels, numChannels, nullptr);
    layout_.numChannels = numChannels;
    layout_.capacity = 0;
}

void AudioBuffer::SetUseSize(unsigned frames) {
    // Init() puts the channel table at the start of the storage, whereas a view's table lies
    // elsewhere. A view with capacity 512 that is asked for 600 frames thus ends at 512.
    const bool ownsSamples = layout_.channels == storage_.GetPointer();
    if (frames > layout_.capacity && layout_.useSize > 0 && ownsSamples)
        Grow(frames);
    else
        SetUseSizeWithinCapacity(frames);
}

void AudioBuffer::SetUseSizeWithinCapacity(unsigned frames) {
    layout_.useSize = std::min(frames, layout_.capacity);
    layout_.vectorAligned = layout_.alignment % kVectorAlignment == 0;
}

void AudioBuffer::Grow(unsigned frames) {
    // A deep copy, needed because Init() may discard the storage. It keeps the old use size, so
    // growing from 512 to 1024 frames copies back 512.
    const AudioBuffer contents(*this);
    Init(layout_.numChannels, frames);
    for (unsigned channel = 0; channel < layout_.numChannels; ++channel)
        kernels::Copy(contents.GetBufferSize(), contents[channel], layout_.channels[channel]);
}

SmallBlockAllocator::vector<float*> AudioBuffer::GetBuffersAsFloats(int offset) const {
    return ChannelsAt<float*>(*this, offset);
}

SmallBlockAllocator::vector<void*> AudioBuffer::GetBuffersAsVoid(int offset) const {
    return ChannelsAt<void*>(*this, offset);
}

}  // namespace dsp
