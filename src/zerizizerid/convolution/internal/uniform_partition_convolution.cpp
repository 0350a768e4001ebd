/*
 * Convolves each channel in place with its own response, in blocks of one partition. Process()
 * silences unusable samples and passes the block to ProcessAdmitted(), which other processors call
 * directly when their signal has been through that step already.
 */
#include <zerizizerid/convolution/internal/uniform_partition_convolution.h>

#include <kivaccelerate/denormal_guard.h>
#include <zerizizerid/utils/detail/format_range.h>
#include <zerizizerid/utils/detail/ordinary_input.h>
#include <zerizizerid/utils/power_of_two.h>

namespace dsp::convolution {

void UniformPartitionConvolution::Init(unsigned channels, unsigned length, const float* const* taps,
                                       unsigned partitionSize) {
    constexpr auto kFormats = dsp::detail::kMaskedFormats;
    // The checks come before the convolver is touched, so a refused call leaves the earlier format
    // and responses in use. A partition of 48 frames is refused, for example, as it is no power of
    // two.
    if (!kFormats.HasChannels(channels) || !kFormats.HasMaximum(partitionSize) ||
        !IsPowerOfTwo(partitionSize))
        return;
    convolver_.Configure({.channels = channels, .responses = channels, .frames = partitionSize}, length);
    for (std::size_t c = 0; c < channels; ++c) convolver_.LoadResponse(c, {taps[c], length});
}

void UniformPartitionConvolution::Process(float* const* io, const kivcore::utility::ChannelFlags& silence) {
    dsp::detail::SilenceBadSamples(io, convolver_.Format().channels, convolver_.Format().frames, silence);
    dsp::detail::ProcessAdmitted(*this, io, silence);
}

}  // namespace dsp::convolution

void dsp::detail::ProcessAdmitted(convolution::UniformPartitionConvolution& convolver, float* const* io,
                                  const kivcore::utility::ChannelFlags& silence) {
    const kivaccelerate::DenormalGuard guard;
    auto& channels = convolver.convolver_;
    for (std::size_t c = 0; c < channels.Format().channels; ++c)
        if (!silence.Test(c)) channels.ProcessChannel(c, io[c], io[c]);
    // The position is shared by all channels, so it moves once per block, whether or not a channel
    // was skipped.
    channels.Advance();
}
