#pragma once

#include <kivaccelerate/aligned_vector.h>
#include <kivaccelerate/copy.h>

#include <cassert>
#include <cstddef>

namespace kivaccelerate::detail {

/// The recent input of an FIR filter, kept in one piece with the block being filtered.
///
/// Blocks are appended until the store is full and only then does the history move back to the front, so a
/// short block does not pay for a long history.
class InputHistory {
public:
    InputHistory() = default;
    InputHistory(std::size_t historyLength, std::size_t maxBlock)
        : samples_(historyLength + maxBlock), historyLength_(historyLength) {}

    /// Appends at most `maxBlock` samples. The result points at the history, which the new samples follow.
    const float* Append(std::size_t count, const float* in) {
        assert(historyLength_ + count <= samples_.size());
        if (start_ + historyLength_ + count > samples_.size()) {
            utility::Move(historyLength_, samples_.data() + start_, samples_.data());
            start_ = 0;
        }
        float* history = samples_.data() + start_;
        utility::Copy(count, in, history + historyLength_);
        start_ += count;
        return history;
    }

    void Clear() {
        utility::Zero(historyLength_, samples_.data());
        start_ = 0;
    }

private:
    AlignedVector<float> samples_;
    std::size_t historyLength_ = 0;
    std::size_t start_ = 0;
};

}  // namespace kivaccelerate::detail
