/*
 * Mixes into a ring and cleans it, splitting each span that runs over the ring's end into two
 * straight runs.
 */
#include <zerizizerid/stretch/zavor/detail/timeline_ring.h>

#include <kivaccelerate/arithmetic.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <cassert>

namespace dsp::stretch::zavor {

void TimelineRing::Add(unsigned channel, Frames position, Frames count, const float* in, float gain) {
    assert(count <= capacity_);
    const Frames index = IndexOf(position);
    // With capacity 1000, 300 frames from position 900 give a head of 100, and the other 200 go to
    // the start of the channel.
    const Frames head = std::min(count, capacity_ - index);
    kivaccelerate::utility::AddProductConstant(head, in, Data(channel) + index, gain);
    if (head < count)
        kivaccelerate::utility::AddProductConstant(count - head, in + head, Data(channel), gain);
}

void TimelineRing::SilenceBadSamples(unsigned channel, Frames position, Frames count) {
    assert(count <= capacity_);
    const Frames index = IndexOf(position);
    const Frames head = std::min(count, capacity_ - index);
    dsp::detail::SilenceBadSamples({Data(channel) + index, static_cast<std::size_t>(head)});
    // Without a wrap, head equals count and this span is empty.
    dsp::detail::SilenceBadSamples({Data(channel), static_cast<std::size_t>(count - head)});
}

}  // namespace dsp::stretch::zavor
