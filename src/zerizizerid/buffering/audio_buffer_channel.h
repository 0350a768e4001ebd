#pragma once

#include <kivcore/export.h>
#include <zerizizerid/buffering/audio_buffer.h>

namespace dsp {

/// One channel of a parent buffer, as a one-channel buffer. It copies no samples and never allocates.
///
/// The parent must outlive the view and keep its layout. The silence mark lives in the parent: operations
/// that take a channel number act on the viewed channel whatever the number, while masks, given or
/// returned, are in the parent's numbering. An unassigned view is silent and ignores marks.
class ZERIZIZERID_API AudioBufferChannel : public AudioBuffer {
public:
    AudioBufferChannel();

    /// A copy views the same channel.
    AudioBufferChannel(const AudioBufferChannel& other);
    AudioBufferChannel& operator=(const AudioBufferChannel& other);

    ~AudioBufferChannel() override;

    /// Views `channel` of `parent`. When there is no such channel the view is unassigned and has no channels.
    void Assign(AudioBuffer& parent, unsigned channel);

    bool IsZero() const override;
    bool IsChannelZero(unsigned channel) const override;
    void SetChannelZero(unsigned channel) override;
    void SetChannelsZero(const ChannelFlags& parentChannels) override;
    void SetNonZero() override;
    void SetChannelNonZero(unsigned channel) override;
    void SetChannelsNonZero(const ChannelFlags& parentChannels) override;

private:
    void Unassign();
    void MirrorParentMask();

    AudioBuffer* parent_ = nullptr;
    float* samples_ = nullptr;  ///< Serves as the channel table, of one entry.
    unsigned parentChannel_ = 0;
};

}  // namespace dsp
