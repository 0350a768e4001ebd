/*
 * Runs one or two channels of stored samples through the dither. Each channel is unpacked into a
 * float vector of its own, processed in place by the stream of the same index, and packed again in
 * the output format.
 */
#include <zerizizerid/dither/detail/stream.h>
#include <zerizizerid/dither/dither.h>
#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace dsp {
namespace {

std::size_t ChannelsOf(int format) {
    // A result of 0 means that the word names no channels, and the loops over it then read or
    // write nothing.
    if (format & Dither::kFormatMono) return 1;
    return format & Dither::kFormatStereo ? 2 : 0;
}

float ReadSample(const void* samples, int format, std::size_t index) {
    if (format & Dither::kFormatFloat) return static_cast<const float*>(samples)[index];
    if (format & Dither::kFormatSigned16)
        return static_cast<float>(static_cast<const std::int16_t*>(samples)[index]) / 32768;
    // 128 is silence: 192 reads as (192 - 128) / 128 = 0.5, and WriteSample() turns 0.5 back into
    // 192.
    if (format & Dither::kFormatUnsigned8)
        return static_cast<float>(static_cast<const std::uint8_t*>(samples)[index] - 128) / 128;
    return 0;
}

void WriteSample(void* samples, int format, std::size_t index, float value) {
    // A value of 1.0 scales to 32768 or 256, one more than the integer type holds, hence the
    // saturating casts.
    if (format & Dither::kFormatFloat)
        static_cast<float*>(samples)[index] = value;
    else if (format & Dither::kFormatSigned16)
        static_cast<std::int16_t*>(samples)[index] = SaturatingCast<std::int16_t>(value * 32768);
    else if (format & Dither::kFormatUnsigned8)
        static_cast<std::uint8_t*>(samples)[index] = SaturatingCast<std::uint8_t>(value * 128 + 128);
}

}  // namespace

int Dither::ProcessTest(void* in, int inFormat, void* out, int outFormat, int frames) {
    if (!initialized_) Initialize();
    const auto count = static_cast<std::size_t>(std::max(frames, 0));
    const std::size_t inChannels = ChannelsOf(inFormat);
    const std::size_t outChannels = ChannelsOf(outFormat);

    // Both channels are read before either is written, since `out` may be `in` in another format.
    std::vector channels((inFormat | outFormat) & kFormatStereo ? 2 : 1, std::vector<float>(count));
    // The vectors start at zero, so with a mono input and a stereo output the second channel is
    // dithered silence.
    for (std::size_t c = 0; c < inChannels; ++c)
        for (std::size_t i = 0; i < count; ++i) channels[c][i] = ReadSample(in, inFormat, i * inChannels + c);
    for (std::size_t c = 0; c < channels.size(); ++c)
        streams_[c].ProcessBlock(channels[c].data(), channels[c].data(), frames);
    for (std::size_t c = 0; c < outChannels; ++c)
        for (std::size_t i = 0; i < count; ++i)
            WriteSample(out, outFormat, i * outChannels + c, channels[c][i]);
    return frames;
}

}  // namespace dsp
