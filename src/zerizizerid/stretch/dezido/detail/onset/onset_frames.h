#pragma once

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <span>
#include <vector>

namespace dsp::stretch::dezido {

/// One value for each of a run of analysis frames, addressed by frame number.
class FrameList {
public:
    /// Empty at frame 0, with room for `capacity` values.
    void Init(std::size_t capacity) {
        first_ = 0;
        values_.clear();
        values_.reserve(capacity);
    }

    /// It holds the frames from First() up to, but without, End().
    std::int64_t First() const { return first_; }
    std::int64_t End() const { return first_ + Size(); }
    std::int64_t Size() const { return std::ssize(values_); }
    bool Holds(std::int64_t frame) const { return first_ <= frame && frame < End(); }

    float& operator[](std::int64_t frame) { return values_[IndexOf(frame)]; }
    float operator[](std::int64_t frame) const { return values_[IndexOf(frame)]; }

    /// The values of those frames from `first` to `last`, both included, that are held.
    std::span<const float> Between(std::int64_t first, std::int64_t last) const {
        first = std::max(first, first_);
        last = std::min(last, End() - 1);
        if (last < first) return {};
        return {&values_[IndexOf(first)], static_cast<std::size_t>(last - first + 1)};
    }

    /// Cuts the list, or lengthens it with zeros.
    void SetEnd(std::int64_t end) {
        values_.resize(static_cast<std::size_t>(std::max(end, first_) - first_));
    }

    /// Makes `frame` the first one, unless that is later already.
    void DropBefore(std::int64_t frame) {
        if (frame <= first_) return;
        values_.erase(values_.begin(), values_.begin() + std::min(frame - first_, Size()));
        first_ = frame;
    }

private:
    std::size_t IndexOf(std::int64_t frame) const {
        assert(Holds(frame));
        return static_cast<std::size_t>(frame - first_);
    }

    std::int64_t first_ = 0;
    std::vector<float> values_;
};

/// What the onset analysis knows of the recent frames. All lists start at the same frame.
struct OnsetFrames {
    void Init(std::size_t capacity) {
        for (FrameList* list : {&level, &shortFlux, &detection, &detectionCopy, &strengths})
            list->Init(capacity);
        detectedEnd = 0;
    }

    void DropBefore(std::int64_t frame) {
        for (FrameList* list : {&level, &shortFlux, &detection, &detectionCopy, &strengths})
            list->DropBefore(frame);
    }

    /// These three reach to the newest frame analysed; the last two are filled in below detectedEnd.
    FrameList level;
    FrameList shortFlux;
    FrameList detection;  ///< The picker thins it out in place.
    std::int64_t detectedEnd = 0;

    FrameList detectionCopy;  ///< The detection less its running mean, before the threshold.
    FrameList strengths;      ///< Final; 0 where there is no onset.
};

}  // namespace dsp::stretch::dezido
