#pragma once

#include <algorithm>
#include <cstddef>
#include <limits>
#include <vector>

namespace dsp {

/// The largest of the last few values of a stream, at a constant average cost for any window length.
///
/// Call Init(), then Push() for each value; until Init() the values pass through. A window of two or more
/// passes over NaNs. Only Init(), Reserve() and copying allocate.
template <class T>
class RunningMax {
public:
    RunningMax() = default;
    RunningMax(const RunningMax&) = default;
    RunningMax(RunningMax&&) noexcept = default;
    RunningMax& operator=(const RunningMax&) = default;
    RunningMax& operator=(RunningMax&&) noexcept = default;
    virtual ~RunningMax() = default;

    /// Starts a window of `size` values that all equal `initial`. A size of 0 or 1 passes values through.
    void Init(std::size_t size, T initial = 0) {
        ring_.assign(size + 1, initial);
        ring_.back() = kLowest;
        size_ = size;
        next_ = 0;
        passMax_ = kLowest;
    }

    /// Lets Init() make windows of up to `size` values without allocating.
    void Reserve(std::size_t size) { ring_.reserve(size + 1); }

    std::size_t Size() const { return size_; }

    /// Replaces the oldest value by `value` and returns the largest in the window.
    T Push(T value) {
        if (size_ <= 1) return value;
        passMax_ = std::max(passMax_, value);
        const T largest = std::max(passMax_, ring_[next_ + 1]);
        ring_[next_] = value;
        if (++next_ == size_) StartPass();
        return largest;
    }

private:
    static constexpr T kLowest = -std::numeric_limits<T>::infinity();

    void StartPass() {
        T largest = kLowest;
        for (std::size_t i = size_; i-- > 0;) ring_[i] = largest = std::max(largest, ring_[i]);
        next_ = 0;
        passMax_ = kLowest;
    }

    // Before `next_` lie the values of this pass through the ring. From there on, each entry is the largest
    // value of the previous pass from that place to its end (the van Herk and Gil-Werman method).
    std::vector<T> ring_;
    std::size_t size_ = 0;
    std::size_t next_ = 0;
    T passMax_ = kLowest;
};

}  // namespace dsp
