/*
 * Keeps the samples of a channel in one array and edits them through small helpers: Write() copies
 * in, MoveSamples() slides and ZeroSamples() silences. Append() writes at the total, while Shift()
 * and ShiftAll() slide what they keep to the front through KeepOnly(). AppendCircular() and
 * ExtractCircular() read the same total as a ring's write position, so one history should not mix
 * the two styles. The helpers take the channel count from the mode, so a mode has to be set before
 * samples are touched.
 */
#pragma once

/// @file
/// The definitions of HistoryStore's operations; history_store.h includes them.

#include <zerizizerid/framework/history_store.h>

namespace dsp {

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::SetTailMode(int numChannels, int sampleRate, int maxBlockSize,
                                                 int tailSize, bool reset) {
    const auto channels = static_cast<std::size_t>(numChannels);
    // The sum is formed in the wider type, since two large int sizes could overflow.
    const auto capacity = static_cast<std::size_t>(std::ptrdiff_t{tailSize} + maxBlockSize);
    // With kKeep the arrays never become fewer here, so a later return to more channels finds
    // their memory again.
    if (channels > arrays_.size() || kDropped == DroppedChannels::kFree) arrays_.resize(channels);
    pointers_.resize(channels);
    offsetPointers_.resize(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        arrays_[c].resize(capacity);
        // Resizing may move an array, so its pointer is fetched anew each time.
        pointers_[c] = capacity > 0 ? arrays_[c].data() : nullptr;
    }
    mode_ = {numChannels, sampleRate, maxBlockSize, tailSize};
    if (reset) Reset();
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::ReserveMemory(int numChannels, int size) {
    const auto channels = static_cast<std::size_t>(numChannels);
    arrays_.resize(channels);
    pointers_.resize(channels);
    offsetPointers_.reserve(channels);
    for (std::size_t c = 0; c < channels; ++c) {
        arrays_[c].reserve(static_cast<std::size_t>(size));
        // One sample gives the array real storage to point at, even when `size` is 0.
        if (arrays_[c].empty()) arrays_[c].push_back(0);
        pointers_[c] = arrays_[c].data();
    }
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::ChangeBufferSize(int maxBlockSize) {
    // Keeps tail plus block at 1 or more: with a tail of 0, a block size of 0 becomes 1; with a
    // tail of 64 it stays 0.
    const int blockSize = maxBlockSize < 1 - mode_.tailSize ? 1 : maxBlockSize;
    SetTailMode(mode_.numChannels, mode_.sampleRate, blockSize, mode_.tailSize, false);
    total_ = GetTailSize();
    ZeroSamples(total_, GetTotalSize());
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::ChangeTailSize(int tailSize) {
    const auto dropped = static_cast<unsigned>(std::max(mode_.tailSize - tailSize, 0));
    const auto added = static_cast<unsigned>(std::max(tailSize - mode_.tailSize, 0));
    assert(dropped <= total_);
    // Dropping comes before the resize, which cuts samples off the end, not the front. Going from
    // a tail of 8 to 5 with a total of 10 first removes the 3 oldest and leaves a total of 7.
    ShiftAll(dropped);
    SetTailMode(mode_.numChannels, mode_.sampleRate, mode_.maxBlockSize, tailSize, false);
    // Growing needs the new room first. From a tail of 5 to 8 with a total of 5, the samples move
    // up by 3, the total becomes 8 and the first 3 samples are silenced.
    MoveSamples(0, total_, added);
    total_ += added;
    ZeroSamples(0, added);
    ZeroSamples(total_, GetTotalSize());
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::Reset() {
    ZeroSamples(0, GetTotalSize());
    total_ = GetTailSize();
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::ResetToVal(Sample value) {
    for (Sample* channel : Channels()) std::fill_n(channel, GetTotalSize(), value);
    total_ = GetTailSize();
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::Append(const Sample* const* src, unsigned n, int srcOffset) {
    Write(src, srcOffset, n, total_);
    total_ += n;
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::Shift(int n) {
    // Going on with 0 would still cut the total down to the tail size.
    if (n == 0) return;
    assert(n > 0 && std::cmp_less_equal(n, total_));
    // SetTotal() and AddTotal() do not check the total, so it is limited to what the arrays can
    // hold.
    const unsigned held = std::min(total_, GetTotalSize());
    const unsigned dropped = std::min(static_cast<unsigned>(n), held);
    // With a tail of 4 and a total of 12, Shift(8) keeps samples 8 to 11. Shift(3) keeps only 3 to
    // 6, and the 5 newest are lost.
    KeepOnly(dropped, std::min(held - dropped, GetTailSize()));
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::ShiftAll(unsigned n) {
    const unsigned dropped = std::min(n, total_);
    if (dropped > 0) KeepOnly(dropped, total_ - dropped);
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::AppendCircular(const Sample* const* src, unsigned n, int srcOffset) {
    const unsigned capacity = GetTotalSize();
    assert(total_ <= capacity);
    const unsigned count = std::min(n, capacity);
    // Skips the oldest input when it exceeds the ring: 20 samples into a capacity of 8 start 12
    // further on.
    const std::ptrdiff_t first = std::ptrdiff_t{srcOffset} + (n - count);
    const unsigned beforeWrap = std::min(count, capacity - total_);
    const unsigned afterWrap = count - beforeWrap;
    Write(src, first, beforeWrap, total_);
    Write(src, first + beforeWrap, afterWrap, 0);
    // With a capacity of 8 and a total of 6, 5 samples go 2 to the end and 3 to the front, and the
    // total becomes 3. After an exact fill the total is 8; the next call then has no room before
    // the wrap and starts at 0.
    total_ = afterWrap > 0 ? afterWrap : total_ + count;
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::ExtractCircular(Sample* const* dst, unsigned n, int offset,
                                                     int dstOffset, unsigned channel) const {
    // This also keeps a capacity of 0 away from the modulo below.
    if (n == 0) return;
    const std::ptrdiff_t capacity = GetTotalSize();
    assert(n <= capacity);
    const std::ptrdiff_t remainder = (std::ptrdiff_t{total_} + offset) % capacity;
    // The % operator keeps the sign of its left side. With a capacity of 8, a total of 3 and an
    // offset of -5, the remainder -2 becomes 6: 2 samples come from there and 3 from the front.
    const std::ptrdiff_t start = remainder < 0 ? remainder + capacity : remainder;
    const unsigned beforeWrap = std::min(n, static_cast<unsigned>(capacity - start));
    const auto extract = [&](std::size_t c) {
        kivaccelerate::utility::Copy(beforeWrap, pointers_[c] + start, dst[c] + dstOffset);
        kivaccelerate::utility::Copy(n - beforeWrap, pointers_[c], dst[c] + dstOffset + beforeWrap);
    };
    if (channel != kAllChannels) return extract(channel);
    for (std::size_t c = 0; c < Channels().size(); ++c) extract(c);
}

template <class Sample, DroppedChannels kDropped>
Sample** HistoryStore<Sample, kDropped>::MakeOffsetPointer(unsigned offset) {
    // Relies on SetTailMode() having sized the array to the channel count; ReserveMemory() only
    // sets its memory aside.
    std::ranges::transform(Channels(), offsetPointers_.begin(),
                           [&](Sample* channel) { return channel + offset; });
    return offsetPointers_.data();
}

template <class Sample, DroppedChannels kDropped>
auto HistoryStore<Sample, kDropped>::operator=(const HistoryStore& other) -> HistoryStore& {
    if (this == &other) return *this;
    const Mode& mode = other.mode_;
    SetTailMode(mode.numChannels, mode.sampleRate, mode.maxBlockSize, mode.tailSize, false);
    // Copies the whole capacity, not just up to the total, because a ring also holds samples
    // beyond its write position. The pointers are not copied: SetTailMode() has aimed them at this
    // store's own arrays.
    Write(other.Channels().data(), 0, GetTotalSize(), 0);
    total_ = other.total_;
    return *this;
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::Write(const Sample* const* src, std::ptrdiff_t srcOffset, unsigned n,
                                           unsigned position) {
    if (n == 0) return;
    assert(position + n <= GetTotalSize());
    const auto channels = Channels();
    for (std::size_t c = 0; c < channels.size(); ++c)
        kivaccelerate::utility::Copy(n, src[c] + srcOffset, channels[c] + position);
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::MoveSamples(unsigned from, unsigned n, unsigned to) {
    if (n == 0) return;
    assert(std::max(from, to) + n <= GetTotalSize());
    // The two ranges can overlap, as when 5 samples move up by 3, hence Move and not Copy.
    for (Sample* channel : Channels()) kivaccelerate::utility::Move(n, channel + from, channel + to);
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::ZeroSamples(unsigned from, unsigned end) {
    // The start may lie at or past the end, where the unsigned difference would wrap to a huge
    // count.
    if (from >= end) return;
    for (Sample* channel : Channels()) kivaccelerate::utility::Zero(end - from, channel + from);
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::KeepOnly(unsigned from, unsigned n) {
    // Samples past the new total are not cleared; they stay until something overwrites them.
    MoveSamples(from, n, 0);
    total_ = n;
}

template <class Sample, DroppedChannels kDropped>
void HistoryStore<Sample, kDropped>::Swap(HistoryStore& other) noexcept {
    // Swapping vectors leaves their elements where they are, so the pointers stay valid as long as
    // they travel together with the arrays.
    pointers_.swap(other.pointers_);
    arrays_.swap(other.arrays_);
    offsetPointers_.swap(other.offsetPointers_);
    std::swap(mode_, other.mode_);
    std::swap(total_, other.total_);
}

}  // namespace dsp
