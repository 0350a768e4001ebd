/*
 * Implements planar audio as one vector for each channel. Constructors and Append() keep all
 * channels equally long, which Frames() relies on because it looks only at the first.
 */
#include <support/samples.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace dsp::test {

Samples Slice(SampleSpan samples, std::size_t first, std::size_t count) {
    // Both limits are applied to what remains, never to `first + count`, which would overflow for
    // kToEnd.
    const SampleSpan rest = samples.subspan(std::min(first, samples.size()));
    const SampleSpan part = rest.first(std::min(count, rest.size()));
    return {part.begin(), part.end()};
}

ChannelPointers::ChannelPointers(std::vector<float*> pointers)
    : pointers_(std::move(pointers)), constPointers_(pointers_.begin(), pointers_.end()) {}

Signal::Signal(int channels, std::size_t frames) : channels_(channels, Samples(frames)) {}

Signal::Signal(std::initializer_list<Samples> channels) : Signal(std::vector<Samples>(channels)) {}

Signal::Signal(std::vector<Samples> channels) : channels_(std::move(channels)) {
    for (const Samples& channel : channels_)
        if (channel.size() != Frames()) throw std::invalid_argument("channels differ in length");
}

Signal Signal::Repeated(int channels, SampleSpan samples) {
    return Signal(std::vector<Samples>(channels, Samples(samples.begin(), samples.end())));
}

ChannelPointers Signal::Pointers(std::size_t first) {
    // `first` may equal Frames(), giving pointers for a block of no frames. The pointers last only
    // until a channel reallocates, as Resize() and Append() may cause.
    if (first > Frames()) throw std::out_of_range("frame beyond the signal");
    std::vector<float*> pointers;
    pointers.reserve(channels_.size());
    for (Samples& channel : channels_) pointers.push_back(channel.data() + first);
    return ChannelPointers(std::move(pointers));
}

Signal Signal::Slice(std::size_t first, std::size_t count) const {
    Signal part;
    // The qualifier is needed because the member Slice() hides the free function.
    for (const Samples& channel : channels_) part.channels_.push_back(test::Slice(channel, first, count));
    return part;
}

void Signal::Resize(std::size_t frames) {
    for (Samples& channel : channels_) channel.resize(frames);
}

void Signal::Append(const Signal& more) {
    // Checked before anything is added, so a mismatch leaves the signal unchanged. A default
    // Signal has no channels; to collect blocks, start from Signal(channels, 0).
    if (more.Channels() != Channels()) throw std::invalid_argument("channel counts differ");
    for (std::size_t c = 0; c < channels_.size(); ++c)
        channels_[c].insert(channels_[c].end(), more[c].begin(), more[c].end());
}

}  // namespace dsp::test
