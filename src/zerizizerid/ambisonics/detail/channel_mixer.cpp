/*
 * Copies one chunk of each channel into its own row of doubles, then adds the rows under the gains
 * of one output at a time. A load comes first and sets the length that the following Mix() calls
 * use. Those calls share one sum buffer, so a mixer can't form two outputs at once.
 */
#include <zerizizerid/ambisonics/detail/channel_mixer.h>

#include <kivaccelerate/utility.h>
#include <zerizizerid/utils/detail/ordinary_input.h>

#include <array>
#include <cassert>

namespace dsp::ambi {

namespace kernels = kivaccelerate::utility;

ChannelMixer::ChannelMixer(int numChannels)
    : numChannels_(numChannels),
      samples_(static_cast<std::size_t>(numChannels) * kChunkFrames),
      sum_(kChunkFrames) {}

void ChannelMixer::Load(const float* const* channels, std::size_t first, std::size_t count) {
    assert(count <= kChunkFrames);
    count_ = count;
    for (int c = 0; c < numChannels_; ++c) kernels::Convert(count, channels[c] + first, Channel(c));
}

void ChannelMixer::LoadAdmitted(const float* const* channels, std::size_t first, std::size_t count) {
    assert(count <= kChunkFrames);
    count_ = count;
    std::array<float, kChunkFrames> admitted;
    for (int c = 0; c < numChannels_; ++c)
        kernels::Convert(count, dsp::detail::AdmitIntoOutput({channels[c] + first, count}, admitted.data()),
                         Channel(c));
}

void ChannelMixer::Mix(const MixMatrix& gains, int row, ChannelRange channels, float* out) {
    // The first product overwrites the sum left by the previous output, so nothing has to be
    // cleared. The range must therefore hold at least one channel.
    kernels::MulConstant(count_, Channel(channels.begin), sum_.data(), gains(row, channels.begin));
    for (int c = channels.begin + 1; c < channels.end; ++c)
        kernels::AddProductConstant(count_, Channel(c), sum_.data(), gains(row, c));
    kernels::Convert(count_, sum_.data(), out);
}

}  // namespace dsp::ambi
