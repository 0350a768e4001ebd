#pragma once

/// @file
/// The stores in which block processors keep their past input. HistoryStore describes the operations.
/// A copy has the same mode, samples and total, in memory of its own.

#include <kivcore/export.h>
#include <zerizizerid/framework/history_store.h>

#include <span>

namespace dsp {

/// A store of float channels. It keeps the memory of dropped channels for when their number grows again.
class ZERIZIZERID_API DataTail : public HistoryStore<float, DroppedChannels::kKeep> {
public:
    /// No channels; allocates nothing.
    DataTail() = default;

    /// Silent channels with no tail and a sampling rate of 0.
    DataTail(int numChannels, int maxBlockSize);

    DataTail(const DataTail&) = default;
    DataTail(DataTail&&) noexcept = default;
    DataTail& operator=(const DataTail&) = default;
    DataTail& operator=(DataTail&&) noexcept = default;
    virtual ~DataTail();

    operator float**() { return GetPointer(); }
    operator const float* const*() const { return GetPointer(); }
};

/// A store of float or double channels. It frees the memory of dropped channels.
template <class Sample>
class DataTailT : public HistoryStore<Sample, DroppedChannels::kFree> {
public:
    /// No channels; allocates nothing.
    DataTailT() = default;

    /// Silent channels with no tail and a sampling rate of 0.
    DataTailT(int numChannels, int maxBlockSize) { this->SetMode(numChannels, 0, maxBlockSize); }

    DataTailT(const DataTailT&) = default;
    DataTailT(DataTailT&&) noexcept = default;
    DataTailT& operator=(const DataTailT&) = default;
    DataTailT& operator=(DataTailT&&) noexcept = default;
    virtual ~DataTailT() = default;

    virtual void ChangeBufferSize(int maxBlockSize) {
        HistoryStore<Sample, DroppedChannels::kFree>::ChangeBufferSize(maxBlockSize);
    }

    operator Sample**() { return this->GetPointer(); }
    operator const Sample* const*() const { return this->GetPointer(); }
};

/// A store of one float channel. Its sampling rate is always 0.
class ZERIZIZERID_API DataTail1D : private HistoryStore<float, DroppedChannels::kKeep> {
public:
    /// No samples; allocates nothing.
    DataTail1D() = default;

    /// Silence with no tail.
    explicit DataTail1D(int maxBlockSize);

    DataTail1D(const DataTail1D&) = default;
    DataTail1D(DataTail1D&&) noexcept = default;
    DataTail1D& operator=(const DataTail1D&) = default;
    DataTail1D& operator=(DataTail1D&&) noexcept = default;
    virtual ~DataTail1D();

    virtual void ChangeBufferSize(int maxBlockSize);

    void SetTailMode(int maxBlockSize, int tailSize, bool reset);
    void SetMode(int maxBlockSize);
    void ReserveMemory(int size);

    void Append(const float* src, int n, int srcOffset) {
        HistoryStore::Append(&src, static_cast<unsigned>(n), srcOffset);
    }

    /// The samples; null while the capacity is 0.
    float* GetPointer() { return HasArray() ? HistoryStore::GetPointer()[0] : nullptr; }
    const float* GetPointer() const { return HasArray() ? HistoryStore::GetPointer()[0] : nullptr; }
    operator float*() { return GetPointer(); }
    operator const float*() const { return GetPointer(); }

    /// The whole capacity.
    std::span<float> GetSamples() { return {GetPointer(), GetTotalSize()}; }
    std::span<const float> GetSamples() const { return {GetPointer(), GetTotalSize()}; }

    using HistoryStore::AddTotal;
    using HistoryStore::GetMaxBlockSize;
    using HistoryStore::GetSamplingRate;
    using HistoryStore::GetTailSize;
    using HistoryStore::GetTotal;
    using HistoryStore::GetTotalSize;
    using HistoryStore::Reset;
    using HistoryStore::ResetTotal;
    using HistoryStore::ResetToVal;
    using HistoryStore::SetTotal;
    using HistoryStore::Shift;
    using HistoryStore::ShiftAll;

private:
    bool HasArray() const { return GetNumChannels() > 0; }
    void EnsureArray();
};

}  // namespace dsp
