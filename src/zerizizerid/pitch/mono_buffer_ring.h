#pragma once

#include <kivcore/export.h>

#include <cstdint>
#include <vector>

namespace dsp {

/// The single-channel ring between the steps of Stretch.
///
/// Nothing checks the count: the caller asks for Room() before writing, and an empty ring gives stale
/// samples. Offsets are from the read index. Only construction and copying allocate.
struct ZERIZIZERID_API MONOBUFFERRING {
    MONOBUFFERRING() = default;

    /// Empty and zero-filled. `capacity` is a power of two.
    explicit MONOBUFFERRING(int capacity);

    int Wrap(int index) const { return index & (size - 1); }
    int Room() const { return size - count; }

    /// A negative offset reaches samples that have been consumed.
    float Peek(int offset) const { return data[Wrap(readIndex + offset)]; }

    float Take() {
        const float sample = Peek(0);
        Consume(1);
        return sample;
    }

    void Put(float sample) {
        data[writeIndex] = sample;
        Commit(1);
    }

    void Append(const float* samples, int length);
    void AppendFrom(const MONOBUFFERRING& source, int offset, int length);
    void CopyOut(int offset, int length, float* destination) const;

    /// Counts the `length` samples that already lie at the write index.
    void Commit(int length) {
        writeIndex = Wrap(writeIndex + length);
        count += length;
    }

    /// Stops counting the newest samples. They stay in the array, at the write index.
    void Withdraw(int length) { Commit(-length); }

    void Consume(int length) {
        readIndex = Wrap(readIndex + length);
        count -= length;
    }

    std::int32_t readIndex = 0;
    std::int32_t writeIndex = 0;
    std::int32_t count = 0;
    std::int32_t size = 0;
    std::vector<float> data;
};

}  // namespace dsp
