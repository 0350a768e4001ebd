/*
 * Convolves in partitions of 1024 frames behind one staging buffer per channel that serves both
 * directions. Process() takes finished output from the front of the buffer and puts new input in
 * the place it frees. When the buffer is full of input, ConvolvePartition() turns it into the next
 * output and starts again at the front.
 */
#include <zerizizerid/guitarsuite/detail/tail_convolver.h>

#include <kivaccelerate/copy.h>

#include <algorithm>

namespace dsp::guitarsuite::detail {

using kivaccelerate::utility::Copy;
using kivaccelerate::utility::Zero;

TailConvolver::TailConvolver(std::size_t channels, std::span<const float> taps)
    : staging_(channels, kivaccelerate::AlignedVector<float>(kPartitionFrames)), inputEnds_(channels) {
    const std::vector<const float*> channelTaps(channels, taps.data());
    convolver_.Init(static_cast<unsigned>(channels), static_cast<unsigned>(taps.size()), channelTaps.data(),
                    kPartitionFrames);
    // The pointers stay valid because staging_ is never resized and the class cannot be copied.
    for (auto& buffer : staging_) stagingPointers_.push_back(buffer.data());
}

void TailConvolver::Reset() {
    convolver_.Reset();
    for (float* buffer : stagingPointers_) Zero(kPartitionFrames, buffer);
    position_ = 0;
    std::ranges::fill(inputEnds_, 0u);
}

void TailConvolver::Process(unsigned frames, const float* const* in, float* const* out,
                            kivcore::utility::ChannelFlags silent) {
    for (unsigned done = 0; done < frames;) {
        // 1500 frames from position 0 run as 1024, a convolution, then 476. Between calls
        // position_ is below kPartitionFrames, so a chunk is never empty.
        const unsigned chunk = std::min(kPartitionFrames - position_, frames - done);
        for (std::size_t channel = 0; channel < staging_.size(); ++channel) {
            if (silent.Test(channel)) continue;
            // Output that a silent spell left unplayed must not pass for input.
            Zero(position_ - inputEnds_[channel], stagingPointers_[channel] + inputEnds_[channel]);
            inputEnds_[channel] = position_ + chunk;

            float* staged = stagingPointers_[channel] + position_;
            // The old output must leave before the input lands on the same frames.
            Copy(chunk, staged, out[channel] + done);
            Copy(chunk, in[channel] + done, staged);
        }
        done += chunk;
        position_ += chunk;
        if (position_ == kPartitionFrames) ConvolvePartition(silent);
    }
}

void TailConvolver::ConvolvePartition(kivcore::utility::ChannelFlags silent) {
    dsp::detail::ProcessAdmitted(convolver_, stagingPointers_.data(), silent);

    // A channel that fell silent part of the way through would play its unfiltered input on its return.
    for (std::size_t channel = 0; channel < staging_.size(); ++channel)
        if (silent.Test(channel) && inputEnds_[channel] != 0)
            Zero(kPartitionFrames, stagingPointers_[channel]);

    position_ = 0;
    std::ranges::fill(inputEnds_, 0u);
}

}  // namespace dsp::guitarsuite::detail
