#pragma once

#include <zerizizerid/utils/rounding.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace dsp {

/// The sum of the last few values of a stream, each from -1 to 1. It works in fixed point, so it never
/// drifts.
class RunningSumInt {
public:
    RunningSumInt() = default;
    RunningSumInt(const RunningSumInt&) = default;
    RunningSumInt(RunningSumInt&&) noexcept = default;
    RunningSumInt& operator=(const RunningSumInt&) = default;
    RunningSumInt& operator=(RunningSumInt&&) noexcept = default;
    virtual ~RunningSumInt() = default;

    /// Starts a window of `size` zeros, quantised in steps of size / 2^31. A size of 0 passes values through.
    void Init(std::size_t size) {
        ring_.assign(size, 0);
        next_ = 0;
        sum_ = 0;
        scale_ = size > 0 ? kFullScale / static_cast<float>(size) : 1;
        inverseScale_ = 1 / scale_;
    }

    float Push(float value) {
        if (ring_.empty()) return value;
        const auto quantised = RoundHalfAway<std::int64_t>(value * scale_);
        sum_ += quantised - ring_[next_];
        ring_[next_] = quantised;
        if (++next_ == ring_.size()) next_ = 0;
        return static_cast<float>(sum_) * inverseScale_;
    }

private:
    /// A window full of ones sums to this, which is just too much for 32 bits.
    static constexpr float kFullScale = 0x1p31f;

    std::vector<std::int64_t> ring_;
    std::size_t next_ = 0;
    std::int64_t sum_ = 0;
    float scale_ = 1;
    float inverseScale_ = 1;
};

}  // namespace dsp
