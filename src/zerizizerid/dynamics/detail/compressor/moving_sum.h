#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <utility>
#include <vector>

namespace dsp::dynamics::detail {

/// The sum of the latest values, none of them negative; those not yet given count as 0.
class MovingSum {
public:
    std::size_t Length() const { return history_.size(); }

    /// Keeps the history when it grows, and clears it when it shrinks. The length is at least 1.
    void Resize(std::size_t length) {
        if (length < history_.size()) Clear();
        history_.resize(std::max<std::size_t>(length, 1));
    }

    void Clear() {
        std::ranges::fill(history_, 0.0f);
        position_ = 0;
        sum_ = 0;
    }

    /// Returns the sum with `value` in place of the oldest.
    float Add(float value) {
        sum_ = std::max(0.0, sum_ + (double{value} - std::exchange(history_[position_], value)));

        // Starting afresh on each lap sheds the rounding that a huge value has left behind.
        if (++position_ == history_.size()) {
            position_ = 0;
            sum_ =
                std::reduce(history_.begin(), history_.end(), 0.0, [](double a, double b) { return a + b; });
        }
        return static_cast<float>(sum_);
    }

private:
    std::vector<float> history_;
    std::size_t position_ = 0;
    double sum_ = 0;
};

}  // namespace dsp::dynamics::detail
