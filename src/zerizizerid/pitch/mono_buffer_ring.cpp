/*
 * Moves blocks of samples in and out of the ring, splitting each copy where the array ends.
 * Writers store the samples first and then commit them, while reading leaves the indices alone
 * until the caller consumes.
 */
#include <zerizizerid/pitch/mono_buffer_ring.h>

#include <zerizizerid/utils/power_of_two.h>

#include <algorithm>
#include <cassert>

namespace dsp {

MONOBUFFERRING::MONOBUFFERRING(int capacity) : size(capacity), data(capacity) {
    assert(IsPowerOfTwo(capacity));
}

void MONOBUFFERRING::Append(const float* samples, int length) {
    assert(length <= size);
    // With size 8, write index 6 and 5 samples, 2 go to the end and 3 to the start.
    const int beforeSeam = std::min(length, size - writeIndex);
    std::copy_n(samples, beforeSeam, data.data() + writeIndex);
    std::copy_n(samples + beforeSeam, length - beforeSeam, data.data());
    Commit(length);
}

void MONOBUFFERRING::AppendFrom(const MONOBUFFERRING& source, int offset, int length) {
    const int beforeSeam = std::min(length, size - writeIndex);
    // The two rings may have their seams at different places, so CopyOut splits each part again
    // for the source.
    source.CopyOut(offset, beforeSeam, data.data() + writeIndex);
    source.CopyOut(offset + beforeSeam, length - beforeSeam, data.data());
    Commit(length);
}

void MONOBUFFERRING::CopyOut(int offset, int length, float* destination) const {
    assert(length <= size);
    const int first = Wrap(readIndex + offset);
    const int beforeSeam = std::min(length, size - first);
    std::copy_n(data.data() + first, beforeSeam, destination);
    std::copy_n(data.data(), length - beforeSeam, destination + beforeSeam);
}

}  // namespace dsp
