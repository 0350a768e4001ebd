#pragma once

#include <zerizizerid/denoise/detail/remover/bin_math.h>

#include <algorithm>
#include <cassert>

namespace dsp::denoise {

/// A window of samples of fixed length that moves forward through time. It moves its start rather than its
/// contents, and copies them back to the front of its store only when the store runs out, once in every
/// `length / distance` moves. Only construction allocates.
class SlidingSamples {
public:
    explicit SlidingSamples(int length) : store_(2 * static_cast<std::size_t>(length)), length_(length) {}

    float* data() { return store_.data() + start_; }
    const float* data() const { return store_.data() + start_; }

    /// Drops the first `distance` samples and appends as many zeros.
    void ShiftLeft(int distance) {
        assert(0 <= distance && distance <= length_);
        if (start_ + distance + length_ > std::ssize(store_)) {
            std::copy_n(data() + distance, length_ - distance, store_.data());
            start_ = 0;
        } else {
            start_ += distance;
        }
        std::fill_n(data() + length_ - distance, distance, 0.0f);
    }

private:
    FloatBins store_;
    int length_;
    std::ptrdiff_t start_ = 0;
};

}  // namespace dsp::denoise
