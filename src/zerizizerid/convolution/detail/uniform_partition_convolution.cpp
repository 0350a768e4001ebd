/*
 * Convolves each channel in place with its own response, one fixed-size block at a time. Init()
 * shapes a single convolver that all channels share and loads the responses into it, and Process()
 * runs the channels not marked silent before moving that convolver on by one block.
 */
#include <zerizizerid/convolution/detail/uniform_partition_convolution.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

namespace dsp::convolution {

void UniformPartitionConvolution::Init(unsigned channels, unsigned length, const float* const* taps,
                                       unsigned partitionSize) {
    convolver_.Configure({.channels = channels, .responses = channels, .frames = partitionSize}, length);
    for (std::size_t c = 0; c < channels; ++c) convolver_.LoadResponse(c, {taps[c], length});
}

void UniformPartitionConvolution::Process(float* const* io, const kivcore::utility::ChannelFlags& silence) {
    const kivaccelerate::DenormalGuard guard;
    const std::size_t frames = convolver_.Format().frames;
    for (std::size_t c = 0; c < convolver_.Format().channels; ++c) {
        if (silence.Test(c)) continue;
        dsp::detail::SilenceBadSamples({io[c], frames});
        convolver_.ProcessChannel(c, io[c], io[c]);
    }
    // Advance() takes no channel, so it runs once per block, after the loop, even when all
    // channels were skipped.
    convolver_.Advance();
}

}  // namespace dsp::convolution
