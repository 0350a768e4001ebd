/*
 * Converts between interleaved or 16-bit samples and one float buffer per channel. Each Load fills
 * the buffers from their start and each Store reads them from there, while a Store's offset
 * applies to the destination alone. Reserve must have made room for the frames first, as neither
 * checks. Two-channel float data goes through the vector routines, and other interleaved layouts
 * through the generic loops.
 */
#include <zerizizerid/stretch/zavor/detail/planar_scratch.h>

#include <kivaccelerate/conversion.h>
#include <zerizizerid/utils/rounding.h>

#include <functional>
#include <span>

namespace dsp::stretch::zavor {
namespace {

namespace vec = kivaccelerate::utility;

constexpr int kShortExponent = 15;
// 16-bit samples are divided by 32768, so -32768 becomes -1 and 16384 becomes 0.5.
constexpr float kShortFullScale = 1 << kShortExponent;

template <class Sample, class Convert>
void Deinterleave(const Sample* in, std::span<float* const> channels, std::size_t frames, Convert convert) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (float* channel : channels) channel[frame] = convert(*in++);
    }
}

template <class Sample, class Convert>
void Interleave(std::span<float* const> channels, Sample* out, std::size_t frames, Convert convert) {
    for (std::size_t frame = 0; frame < frames; ++frame) {
        for (const float* channel : channels) *out++ = convert(channel[frame]);
    }
}

}  // namespace

PlanarScratch::PlanarScratch(unsigned channels, std::size_t frames)
    : buffers_(channels), pointers_(channels) {
    // Also fills pointers_, which hold nulls until then.
    Reserve(frames);
}

void PlanarScratch::Reserve(std::size_t frames) {
    for (std::size_t channel = 0; channel < buffers_.size(); ++channel) {
        if (buffers_[channel].size() < frames) buffers_[channel].resize(frames);
        // Set again on every call, since a resize may move the buffer.
        pointers_[channel] = buffers_[channel].data();
    }
}

void PlanarScratch::Load(const float* interleaved, std::size_t frames) {
    if (pointers_.size() == 2)
        vec::Deinterleave(frames, interleaved, pointers_[0], pointers_[1]);
    else
        Deinterleave(interleaved, pointers_, frames, std::identity{});
}

void PlanarScratch::Load(const std::int16_t* interleaved, std::size_t frames) {
    Deinterleave(interleaved, pointers_, frames,
                 [](std::int16_t sample) { return sample / kShortFullScale; });
}

void PlanarScratch::Load(const std::int16_t* const* planar, std::size_t frames) {
    // Passes the exponent for the same scale of 32768 in place of a division; Store passes it
    // negated for the way back.
    for (std::size_t channel = 0; channel < pointers_.size(); ++channel)
        vec::Convert(frames, planar[channel], pointers_[channel], kShortExponent);
}

void PlanarScratch::Store(float* interleaved, std::size_t offset, std::size_t frames) const {
    // The offset counts frames, so 10 frames into stereo output is 20 samples.
    float* const out = interleaved + offset * pointers_.size();
    if (pointers_.size() == 2)
        vec::Interleave(frames, pointers_[0], pointers_[1], out);
    else
        Interleave(pointers_, out, frames, std::identity{});
}

/// One channel is rounded like planar output; several are truncated.
void PlanarScratch::Store(std::int16_t* interleaved, std::size_t offset, std::size_t frames) const {
    // One interleaved channel is laid out like planar data, so the address of the pointer serves
    // as a list of one channel.
    if (pointers_.size() == 1) return Store(&interleaved, offset, frames);
    // A sample of 1.0 scales to 32768, one more than 16 bits can hold, hence the saturating cast.
    Interleave(pointers_, interleaved + offset * pointers_.size(), frames,
               [](float sample) { return SaturatingCast<std::int16_t>(sample * kShortFullScale); });
}

void PlanarScratch::Store(std::int16_t* const* planar, std::size_t offset, std::size_t frames) const {
    for (std::size_t channel = 0; channel < pointers_.size(); ++channel)
        vec::Convert(frames, pointers_[channel], planar[channel] + offset, -kShortExponent);
}

}  // namespace dsp::stretch::zavor
