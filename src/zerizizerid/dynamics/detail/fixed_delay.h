#pragma once

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

namespace dsp::detail {

/// Delays one channel by a whole number of frames, for blocks of any length. It starts with no delay.
class FixedDelay {
public:
    /// Fills a delay of `frames` with silence.
    void Init(std::size_t frames) {
        ring_.assign(frames, 0.0f);
        next_ = 0;
    }

    /// Lets Init() make delays of up to `frames` without allocating.
    void Reserve(std::size_t frames) { ring_.reserve(frames); }

    std::size_t Frames() const { return ring_.size(); }

    float Push(float sample) {
        if (ring_.empty()) return sample;
        std::swap(sample, ring_[next_]);
        Advance(1);
        return sample;
    }

    void ProcessInPlace(std::span<float> block) {
        if (ring_.empty()) return;
        while (!block.empty()) {
            const std::size_t run = std::min(block.size(), ring_.size() - next_);
            std::swap_ranges(block.data(), block.data() + run, ring_.data() + next_);
            Advance(run);
            block = block.subspan(run);
        }
    }

private:
    void Advance(std::size_t frames) {
        next_ += frames;
        if (next_ == ring_.size()) next_ = 0;
    }

    std::vector<float> ring_;
    std::size_t next_ = 0;
};

}  // namespace dsp::detail
