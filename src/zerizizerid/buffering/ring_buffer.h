#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivcore/export.h>

#include <atomic>
#include <vector>

namespace dsp {

/// A lock-free queue of multichannel audio between one producer thread and one consumer thread.
///
/// A ring of size S holds at most S - 1 frames. No transfer checks for room or for data: ask
/// CanBeWritten() or CanBeRead() first. A transfer touches the channels that both sides have. Samples come
/// out as they went in, bit for bit, NaNs, infinities and huge values too.
///
/// Allocate(), Deallocate(), Reset() and copying need both threads idle. Only Allocate() and copying
/// allocate.
class ZERIZIZERID_API RingBuffer {
public:
    RingBuffer() = default;

    /// A copy has its own samples and indices.
    RingBuffer(const RingBuffer& other);
    RingBuffer& operator=(const RingBuffer& other);

    /// Makes an empty ring of `size` frames.
    void Allocate(int numChannels, int size);

    /// Frees the samples. GetSize() keeps its value, but nothing can be read or written.
    void Deallocate();

    /// Empties the ring.
    void Reset();

    int GetSize() const { return size_; }

    /// @name The producer's side
    /// @{

    /// The frames there is room for; 0 when the ring is not allocated.
    int CanBeWritten() const;

    /// Appends `frames` from `src[channel] + srcOffset`.
    void Write(float** src, int srcOffset, int numChannels, int frames);

    /// Appends `frames` of silence to every channel.
    void FillZeroes(int frames);

    /// @}
    /// @name The consumer's side
    /// @{

    /// The frames waiting; 0 when the ring is not allocated.
    int CanBeRead() const;

    /// Copies the oldest `frames` and consumes `step`. A smaller step gives overlapping reads.
    void Read(float** dst, int numChannels, int frames, int step);

    /// Consumes `frames` without reading them.
    void AdvanceBy(int frames);

    /// Overwrites the oldest `frames` from `src[channel] + srcOffset`, and consumes nothing.
    void Replace(float** src, int srcOffset, int numChannels, int frames);

    /// @}

private:
    int SharedChannels(int numChannels) const;
    int CopyIn(int index, float** src, int srcOffset, int numChannels, int frames);

    std::vector<kivaccelerate::AlignedVector<float>> channels_;
    int size_ = 0;
    bool allocated_ = false;

    // Each side moves its index only after it is done with the samples. Both lie in [0, size_], where
    // size_ is the same frame as 0.
    std::atomic<int> writeIndex_ = 0;
    std::atomic<int> readIndex_ = 0;
};

}  // namespace dsp
