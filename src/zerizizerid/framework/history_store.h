#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/copy.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace dsp {

/// What a store does with the memory of channels that a new mode no longer has.
enum class DroppedChannels { kKeep, kFree };

/// The operations that DataTail, DataTailT and DataTail1D share; use one of those.
///
/// Each channel is one aligned array: a tail of past samples, then room for a block. The total counts
/// the valid samples from the front and is the same for every channel.
///
///     store.SetTailMode(channels, rate, maxBlock, tail, true);  // The history is silence.
///     store.Append(in, frames, 0);                              // History and block lie in one piece.
///     store.Shift(frames);                                      // The newest samples are the history.
///
/// The arrays can serve as rings instead, with the total as the write position.
///
/// Only copying and the sizing operations allocate or move the channel pointers, and only to grow.
/// Staying within the capacity is the caller's duty. One thread at a time.
template <class Sample, DroppedChannels kDropped>
class HistoryStore {
public:
    /// The `channel` of ExtractCircular() that stands for all of them.
    static constexpr unsigned kAllChannels = 0xFFFFFFFF;

    /// Sizes every channel to `tailSize` + `maxBlockSize` samples. With `reset` it then calls Reset();
    /// without, the total and the samples that still fit stay, and new samples are 0.
    void SetTailMode(int numChannels, int sampleRate, int maxBlockSize, int tailSize, bool reset);

    /// Silent channels with no tail.
    void SetMode(int numChannels, int sampleRate, int maxBlockSize) {
        SetTailMode(numChannels, sampleRate, maxBlockSize, 0, true);
    }

    /// Sets memory aside, so that later modes of up to `size` samples a channel do not allocate. The
    /// mode stays, but channels from `numChannels` up are freed: after that, set a mode before use.
    void ReserveMemory(int numChannels, int size);

    /// Changes the block size between two blocks. Only the tail survives, whatever the total was. The
    /// capacity is at least 1 afterwards.
    void ChangeBufferSize(int maxBlockSize);

    /// Changes the tail size by putting silence before the oldest samples or by dropping them; the
    /// total changes by as much and must not fall below 0.
    void ChangeTailSize(int tailSize);

    /// Fills the whole capacity with 0 or with `value`, and sets the total to the tail size.
    void Reset();
    void ResetToVal(Sample value);

    /// Copies `n` samples of every channel from `src[c] + srcOffset` to the total, and advances it.
    void Append(const Sample* const* src, unsigned n, int srcOffset);

    /// Drops `n` samples, at most the total, from the front. Of the rest only the first tail size
    /// survive: to consume part of what is held, use ShiftAll().
    void Shift(int n);

    /// Drops `n` samples from the front, or all there are, and keeps all the others.
    void ShiftAll(unsigned n);

    /// Append() with wrapping; of more samples than fit, only the newest are written. A write that ends
    /// exactly at the capacity leaves the total there, not at 0.
    void AppendCircular(const Sample* const* src, unsigned n, int srcOffset);

    /// Copies `n` samples, at most the capacity, from the ring position total + `offset` to
    /// `dst[c] + dstOffset`; an offset of -n gives the newest. A single `channel` also goes to
    /// `dst[channel]`.
    void ExtractCircular(Sample* const* dst, unsigned n, int offset, int dstOffset, unsigned channel) const;

    /// The channel pointers advanced by `offset`, in an array that the next call overwrites.
    Sample** MakeOffsetPointer(unsigned offset);

    /// One pointer for each channel; they are null while the capacity is 0.
    Sample** GetPointer() { return pointers_.data(); }
    const Sample* const* GetPointer() const { return pointers_.data(); }

    /// The whole capacity of one channel.
    std::span<Sample> GetChannel(std::size_t channel) { return {pointers_[channel], GetTotalSize()}; }
    std::span<const Sample> GetChannel(std::size_t channel) const {
        return {pointers_[channel], GetTotalSize()};
    }

    /// The total, which a caller that writes into the arrays itself must keep up to date.
    unsigned GetTotal() const { return total_; }
    void SetTotal(unsigned total) { total_ = total; }
    void AddTotal(unsigned n) { total_ += n; }
    void ResetTotal() { total_ = 0; }

    int GetNumChannels() const { return mode_.numChannels; }
    int GetSamplingRate() const { return mode_.sampleRate; }
    int GetMaxBlockSize() const { return mode_.maxBlockSize; }
    unsigned GetTailSize() const { return static_cast<unsigned>(mode_.tailSize); }

    /// The capacity of a channel: tail size plus maximum block size.
    unsigned GetTotalSize() const { return GetTailSize() + static_cast<unsigned>(mode_.maxBlockSize); }

protected:
    HistoryStore() = default;
    HistoryStore(const HistoryStore& other) { *this = other; }
    HistoryStore(HistoryStore&& other) noexcept { Swap(other); }
    HistoryStore& operator=(const HistoryStore& other);
    HistoryStore& operator=(HistoryStore&& other) noexcept {
        Swap(other);
        return *this;
    }
    ~HistoryStore() = default;

private:
    struct Mode {
        int numChannels = 0;
        int sampleRate = 0;
        int maxBlockSize = 0;
        int tailSize = 0;
    };

    std::span<Sample* const> Channels() const {
        assert(std::cmp_less_equal(mode_.numChannels, pointers_.size()));
        return {pointers_.data(), static_cast<std::size_t>(mode_.numChannels)};
    }

    void Write(const Sample* const* src, std::ptrdiff_t srcOffset, unsigned n, unsigned position);
    void MoveSamples(unsigned from, unsigned n, unsigned to);
    void ZeroSamples(unsigned from, unsigned end);
    void KeepOnly(unsigned from, unsigned n);
    void Swap(HistoryStore& other) noexcept;

    std::vector<Sample*> pointers_;
    std::vector<kivaccelerate::AlignedVector<Sample>> arrays_;
    std::vector<Sample*> offsetPointers_;
    Mode mode_;
    unsigned total_ = 0;
};

}  // namespace dsp

#include <zerizizerid/framework/detail/history_store_inl.h>
