#pragma once

#include <kivaccelerate/copy.h>

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace dsp::detail {

/// A run of frames in a circular array: a head up to the array's end, then a tail from its start.
class RingRegion {
public:
    /// A `position` equal to `ringFrames` is the same frame as 0.
    RingRegion(std::size_t position, std::size_t frames, std::size_t ringFrames)
        : position_(position), head_(std::min(frames, ringFrames - position)), tail_(frames - head_) {
        assert(position <= ringFrames && frames <= ringFrames);
    }

    /// The position behind the region. It is `ringFrames`, not 0, when the region ends with the array.
    std::size_t End() const { return tail_ > 0 ? tail_ : position_ + head_; }

    void Write(const float* src, float* ring) const {
        kivaccelerate::utility::Copy(head_, src, ring + position_);
        if (tail_ > 0) kivaccelerate::utility::Copy(tail_, src + head_, ring);
    }

    void Read(const float* ring, float* dst) const {
        kivaccelerate::utility::Copy(head_, ring + position_, dst);
        if (tail_ > 0) kivaccelerate::utility::Copy(tail_, ring, dst + head_);
    }

    void Zero(float* ring) const {
        kivaccelerate::utility::Zero(head_, ring + position_);
        if (tail_ > 0) kivaccelerate::utility::Zero(tail_, ring);
    }

private:
    std::size_t position_;
    std::size_t head_;
    std::size_t tail_;
};

}  // namespace dsp::detail
