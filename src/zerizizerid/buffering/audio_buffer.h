#pragma once

#include <kivcore/export.h>
#include <kivcore/flags.h>
#include <kivcore/memory_recycler.h>
#include <kivcore/small_block_allocator.h>

namespace dsp {

/// Planar float audio, with a mask that remembers which channels are silent.
///
/// A channel marked silent counts as all 0.0, but its memory may hold stale samples: operations skip
/// it, and so must a caller. Whoever writes through a channel pointer calls SetChannelNonZero().
///
/// Operations cover the use size unless they take a frame count. A source buffer must hold the frames
/// that are read from it. Nothing reports an error, and only Init(), a growing SetUseSize(), copying
/// the object and the GetBuffersAs...() lists allocate. One thread at a time.
class ZERIZIZERID_API AudioBuffer {
public:
    /// Bit c serves channel c modulo 64, so channels from 64 up share their marks with lower ones.
    using ChannelFlags = kivcore::utility::ChannelFlags;

    AudioBuffer() = default;

    /// Calls Init(), unless `frames` is 0: the buffer then has no channels.
    AudioBuffer(unsigned numChannels, unsigned frames);

    /// A copy owns its samples, also when `other` is a view.
    AudioBuffer(const AudioBuffer& other);
    AudioBuffer& operator=(const AudioBuffer& other);

    virtual ~AudioBuffer();

    /// @name Silence marks
    /// These touch no samples of this buffer. Views override them to keep their parent's marks right.
    /// @{

    /// Whether every channel is marked silent; true without channels.
    virtual bool IsZero() const;
    virtual bool IsChannelZero(unsigned channel) const;
    virtual void SetChannelZero(unsigned channel);
    virtual void SetChannelsZero(const ChannelFlags& channels);
    virtual void SetNonZero();
    virtual void SetChannelNonZero(unsigned channel);
    virtual void SetChannelsNonZero(const ChannelFlags& channels);

    /// A set bit is a silent channel. Init() sets the bits of the channels that do not exist.
    virtual ChannelFlags GetChannelZeroMask() const;

    /// @}
    /// @name Shape and storage
    /// @{

    /// Lays out `numChannels` channels with a use size of `frames`, in the storage already held when
    /// they fit. Channels start on 64-byte boundaries.
    ///
    /// The samples are unspecified afterwards and the marks stay, so a fresh buffer counts as signal
    /// although nothing has been written: fill it or call Zero().
    void Init(unsigned numChannels, unsigned frames);

    /// Changes the use size, keeping marks and samples; added frames are unspecified. Beyond the capacity
    /// the channels move to new storage, but a view or a buffer of use size 0 stops at its capacity.
    void SetUseSize(unsigned frames);

    unsigned GetNumChannels() const { return layout_.numChannels; }

    /// The use size, in frames.
    unsigned GetBufferSize() const { return layout_.useSize; }

    /// The largest use size that needs no new storage.
    unsigned GetCapacity() const { return layout_.capacity; }

    /// The table of channel pointers, null before Init(). It moves only with the storage.
    float** GetFloatBuffers() const { return layout_.channels; }

    /// A channel's samples, or null when there is no such channel.
    float* operator[](unsigned channel) const {
        return layout_.channels && channel < layout_.numChannels ? layout_.channels[channel] : nullptr;
    }

    /// The channel pointers moved by `offset` frames, which may be negative and is not checked.
    kivcore::utility::SmallBlockAllocator::vector<float*> GetBuffersAsFloats(int offset) const;
    kivcore::utility::SmallBlockAllocator::vector<void*> GetBuffersAsVoid(int offset) const;

    /// @}
    /// @name Operations in place
    /// @{

    /// Zeroes the first `frames` of a channel, and marks it silent when that covers the use size.
    /// A channel that is silent already, or does not exist, is left alone.
    void ZeroChannel(unsigned channel, unsigned frames);

    /// Zeroes the channels that carry signal and marks all silent.
    void Zero();

    /// Writes 0.0 into every channel, silent or not, and changes no mark.
    void ZeroBuffers();

    /// Scales the channels that carry signal. A gain of 0 does not mark them silent.
    void operator*=(float gain);

    /// Reverses the channels that carry signal in time.
    void Reverse();

    /// @}
    /// @name Copying and mixing
    /// A copy zeroes, as ZeroChannel() does, each channel whose source is silent or missing. A copy shorter
    /// than the use size leaves the frames behind it reading as they did.
    /// @{

    /// Copies the shorter of the two use sizes. An all-silent source silences the whole buffer.
    void CopyFrom(const AudioBuffer& src);

    /// Copies `frames`, at most the use size.
    void CopyFrom(const AudioBuffer& src, unsigned frames);

    /// The same; the middle argument has no effect.
    void CopyFrom(const AudioBuffer& src, unsigned, unsigned frames);

    /// Copies `frames`, at most the use size, of the given channels and zeroes as many of the others.
    void CopyCertainChannelsFrom(const AudioBuffer& src, unsigned frames, const ChannelFlags& channels);

    /// Copies `src` times `scale`. A scale of exactly 1 is CopyFrom(), of exactly 0 Zero().
    void CopyFromScale(const AudioBuffer& src, float scale);

    /// Copies one channel; does nothing when `dstChannel` does not exist.
    void CopyChannel(unsigned srcChannel, unsigned dstChannel);
    void CopyChannel(const AudioBuffer& src, unsigned srcChannel, unsigned dstChannel);

    /// Adds `src` to the channels that both buffers have.
    void Mix(const AudioBuffer& src);

    /// @}

protected:
    static constexpr int kDefaultAlignment = 16;

    /// The floats in a 16-byte vector.
    static constexpr int kVectorAlignment = 4;

    /// Where the samples are. A view fills this in itself.
    struct Layout {
        float** channels = nullptr;
        unsigned numChannels = 0;
        unsigned useSize = 0;
        unsigned capacity = 0;
        int alignment = kDefaultAlignment;  ///< Of the channel starts, in floats; below 1 when unknown.
        bool vectorAligned = true;          ///< A hint for derived classes.
    };

    /// Whose channels the bits of the stored mask stand for.
    enum class MaskNumbering { kOwn, kParent };

    explicit AudioBuffer(MaskNumbering numbering) : maskNumbering_(numbering) {}

    int GetAlignment() const { return layout_.alignment; }

    /// Replaces the mask without telling any parent.
    void ForceSilenceMask(const ChannelFlags& mask) { silenceMask_ = mask; }

    /// Gives a view a table of null channel pointers, held by `tableStorage`, and a capacity of 0.
    void InitChannelTable(kivcore::utility::RecycledMemory& tableStorage, unsigned numChannels);

    static const Layout& LayoutOf(const AudioBuffer& buffer) { return buffer.layout_; }

    /// The marks of `buffer` by its own channel numbers, which a channel view's mask is not.
    static ChannelFlags MarksOf(const AudioBuffer& buffer);

    /// Whether `buffer` has that channel and it is not marked silent.
    static bool HasSignal(const AudioBuffer& buffer, unsigned channel);

    Layout layout_;

private:
    void SetUseSizeWithinCapacity(unsigned frames);
    void Grow(unsigned frames);
    void WriteChannel(unsigned channel, const float* samples, unsigned frames);

    ChannelFlags silenceMask_;
    MaskNumbering maskNumbering_ = MaskNumbering::kOwn;
    kivcore::utility::RecycledMemory storage_;
};

}  // namespace dsp
