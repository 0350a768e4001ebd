/*
 * Overlap-adds faded grains from the input ring into an output ring. AddGrain only files a grain
 * in a slot; its samples are read when Render reaches them, so the input must still be held by
 * then. Render clears the next stretch of the ring and adds each grain's share of it, so a grain
 * may be spread over many calls.
 */
#include <zerizizerid/stretch/zavor/detail/grain_mixer.h>

#include <kivaccelerate/arithmetic.h>

#include <algorithm>

namespace dsp::stretch::zavor {
namespace {

/// Multiplies the `samples` that begin at `first` by the `curve` that begins at `curveStart`, where they
/// meet.
void ApplyCurve(std::span<const float> curve, Frames curveStart, std::span<float> samples, Frames first) {
    // Both ranges lie on the grain's own time line. With 40 samples from 100 and a curve of 30
    // from 120, the first 20 curve values scale samples 20 to 39.
    const Frames from = std::max(first, curveStart);
    const Frames to = std::min<Frames>(first + std::ssize(samples), curveStart + std::ssize(curve));
    if (from < to)
        kivaccelerate::utility::Mul_InPlace(to - from, &curve[from - curveStart], &samples[from - first]);
}

}  // namespace

GrainMixer::GrainMixer(const Sound& sound, std::size_t slots, Frames capacity)
    : sound_(sound), ring_(sound.channels, capacity), work_(capacity), grains_(slots) {}

void GrainMixer::AddGrain(Grain grain) {
    grain.outStart = std::max(grain.outStart, renderPosition_);
    if (grain.srcStart + grain.length > sound_.length) {
        grain.length = std::max<Frames>(sound_.length - grain.srcStart, 0);
        grain.fadeOutStart = std::min(grain.fadeOutStart, grain.length - 1);
    }
    grains_[nextSlot_] = grain;
    nextSlot_ = (nextSlot_ + 1) % grains_.size();
}

void GrainMixer::Render(const InputRing& input, Frames newPosition) {
    if (newPosition <= renderPosition_) return;
    // Add sums onto what the ring holds, which is left over from a lap ago, so the new stretch is
    // cleared first.
    for (unsigned channel = 0; channel < sound_.channels; ++channel)
        ring_.Zero(channel, renderPosition_, newPosition - renderPosition_);

    for (const Grain& grain : grains_) {
        const Frames silentFrom = grain.fadeOutStart + std::ssize(grain.fadeOutCurve);
        // Counted from the grain's start: with outStart at 1000, rendering 1200 to 1264 covers its
        // frames 200 to 264. An unused slot has length 0 and drops out here.
        const Frames first = std::max(renderPosition_ - grain.outStart, grain.fadeInStart);
        const Frames end = std::min({newPosition - grain.outStart, grain.length, silentFrom});
        if (first < end) RenderGrain(input, grain, first, end);
    }
    renderPosition_ = newPosition;
}

void GrainMixer::RenderGrain(const InputRing& input, const Grain& grain, Frames first, Frames end) {
    const std::span samples = std::span{work_}.first(end - first);
    for (unsigned channel = 0; channel < sound_.channels; ++channel) {
        input.ReadInput(channel, grain.srcStart + first, samples);
        ApplyCurve(grain.fadeInCurve, grain.fadeInStart, samples, first);
        ApplyCurve(grain.fadeOutCurve, grain.fadeOutStart, samples, first);
        ring_.Add(channel, grain.outStart + first, end - first, samples.data(), grain.gain);
    }
}

}  // namespace dsp::stretch::zavor
