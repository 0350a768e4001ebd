#pragma once

#include <zerizizerid/convolution/detail/spectra.h>

#include <cassert>

namespace dsp::convolution::detail {

/// The sum of the partial results that are still to be played, as a ring that starts at the next sample.
class PendingOutput {
public:
    explicit PendingOutput(std::size_t capacity) : ring_(capacity) {}

    void Reset() {
        Clear(ring_);
        next_ = 0;
    }

    /// Adds `samples` from the next sample on.
    void Add(std::span<const float> samples) {
        assert(samples.size() <= ring_.size());
        const std::size_t head = std::min(samples.size(), ring_.size() - next_);
        kivaccelerate::utility::Add_InPlace(head, samples.data(), ring_.data() + next_);
        kivaccelerate::utility::Add_InPlace(samples.size() - head, samples.data() + head, ring_.data());
    }

    /// Moves the next samples to `out`. They must not straddle the end of the ring.
    void Take(std::span<float> out) {
        assert(next_ + out.size() <= ring_.size());
        std::copy_n(ring_.data() + next_, out.size(), out.data());
        std::fill_n(ring_.data() + next_, out.size(), 0.0f);
        next_ += out.size();
        if (next_ == ring_.size()) next_ = 0;
    }

private:
    Samples ring_;
    std::size_t next_ = 0;
};

}  // namespace dsp::convolution::detail
