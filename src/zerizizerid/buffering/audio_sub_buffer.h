#pragma once

#include <kivcore/export.h>
#include <kivcore/memory_recycler.h>
#include <zerizizerid/buffering/audio_buffer.h>

namespace dsp {

/// A window of frames on the first channels of a parent buffer. It copies no samples.
///
/// Call Init(), then Assign(); the parent must outlive the view and keep its layout. Only Init() allocates.
///
/// The view keeps silence marks of its own, and takes the parent's only in Assign() and ShiftOffset().
/// A silence mark reaches the parent only while the view covers the parent's whole use size. A signal mark
/// on a channel that the parent holds as silent zeroes that channel around the window and marks it there too.
class ZERIZIZERID_API AudioSubBuffer : public AudioBuffer {
public:
    AudioSubBuffer() = default;
    AudioSubBuffer(const AudioSubBuffer&) = delete;
    AudioSubBuffer& operator=(const AudioSubBuffer&) = delete;
    ~AudioSubBuffer() override;

    /// Sets the channel count. The view must be assigned (again) before use.
    void Init(unsigned numChannels);

    /// Views `parent` from frame `offset` to the end of its use size; SetUseSize() can move that end as far
    /// as the parent's capacity. An offset at or beyond that capacity gives an empty view. Does nothing when
    /// the parent has fewer channels than the view.
    void Assign(AudioBuffer& parent, unsigned offset);

    /// Moves the start of the window forward by `frames`, which come off the use size and the capacity.
    void ShiftOffset(unsigned frames);

    void SetChannelZero(unsigned channel) override;

    /// Unlike the base class, this also marks every channel outside `channels` as signal.
    void SetChannelsZero(const ChannelFlags& channels) override;

    void SetNonZero() override;
    void SetChannelNonZero(unsigned channel) override;

    /// Unlike the base class, this also marks every channel outside `channels` as silent.
    void SetChannelsNonZero(const ChannelFlags& channels) override;

    /// Marks every channel silent and writes no sample, so the parent of a shorter view reads what it read
    /// before. AudioBuffer::Zero() is not virtual: called through the base class, it does write zeros.
    virtual void Zero();

    /// The same for one channel. The frame count has no effect.
    virtual void ZeroChannel(unsigned channel, unsigned frames);

private:
    void Advance(unsigned frames);
    void MakeEmpty();
    void UpdateAlignment();
    bool CoversParent(unsigned channel) const;
    void ZeroParentAroundWindow(unsigned channel);

    AudioBuffer* parent_ = nullptr;
    kivcore::utility::RecycledMemory tableStorage_;
};

}  // namespace dsp
