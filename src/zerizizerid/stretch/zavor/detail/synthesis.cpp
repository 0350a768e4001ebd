/*
 * Turns a block of output into a span of the grain time line, has it filled, and reads it back at
 * the speed that sets the pitch. Produce() runs the stages in order: scheduler, mixer, formant
 * stage if wanted, then ReadOutput(). The stages share one time line, and readPosition_ carries
 * the place on it from block to block.
 */
#include <zerizizerid/stretch/zavor/detail/synthesis.h>

#include <zerizizerid/utils/rounding.h>

#include <algorithm>

namespace dsp::stretch::zavor {
namespace {

// SetPitchShift() clamps the ratio to the same 4. The two must agree, since capacity_ has room for
// one block at this ratio and no more.
constexpr float kHighestPitchRatio = 4;

/// The spare slots hold the repeats that one step of the scheduler may place beyond its target.
std::size_t GrainSlots(Frames maxBlockSize, Frames capacity, const GrainWindows& windows) {
    const int shortestPeriod = windows.FrameLength() / kLagDivisor;
    return std::max(maxBlockSize / shortestPeriod * 4 + 24, capacity / shortestPeriod + 72);
}

}  // namespace

Synthesis::Synthesis(const Sound& sound, float rateRatio, unsigned maxBlockSize, const InputRing& input,
                     const Analysis& analysis, const GrainWindows& windows, const Interpolator& interpolator)
    : input_(input),
      interpolator_(interpolator),
      channels_(sound.channels),
      kernelReach_((interpolator.GetKernelLength() + 1) / 2 + 1),
      formantDelay_(Formant::FftSizeFor(sound.sampleRate)),
      capacity_(formantDelay_ + 2 * kernelReach_ + 1 +
                RoundHalfAway(maxBlockSize * kHighestPitchRatio * rateRatio)),
      mixer_(sound, GrainSlots(maxBlockSize, capacity_, windows), capacity_),
      scheduler_(sound, analysis, windows, mixer_),
      formant_(sound.channels, sound.sampleRate, capacity_),
      formantRing_(sound.channels, capacity_) {}

void Synthesis::Produce(const Settings& settings, unsigned frames, float* const* out, unsigned outOffset) {
    const float span = frames * settings.pitchRatio * settings.rateRatio;
    // The target lies past the span itself, because the kernel and the formant delay read ahead.
    // 512 frames at a pitch ratio of 2 and equal rates span 1024.
    const Frames target = LookAhead(settings) + static_cast<Frames>(readPosition_ + span);
    const Frames rendered = mixer_.RenderPosition();

    scheduler_.SetProduct(settings.Product(), readPosition_);
    scheduler_.Synthesize(target);
    mixer_.Render(input_, target);
    // Only the new frames, from the old render position on, go through. The target can fall behind
    // that position when the look-ahead shrinks, and the count would then be negative.
    if (settings.formantPreserve && target > rendered)
        formant_.Process(mixer_.Ring(), formantRing_, rendered, target - rendered, settings.FormantRatio());
    ReadOutput(settings, frames, out, outOffset);
}

void Synthesis::ReadOutput(const Settings& settings, unsigned frames, float* const* out, unsigned outOffset) {
    const TimelineRing& ring = settings.formantPreserve ? formantRing_ : mixer_.Ring();
    const double position = readPosition_ + FormantDelay(settings);
    const double step = settings.pitchRatio * settings.rateRatio;
    if (step == 1) {
        for (unsigned channel = 0; channel < channels_; ++channel)
            ring.Read(channel, RoundHalfUp<Frames>(position), frames, out[channel] + outOffset);
    } else {
        // Whole laps are taken off, so the interpolator gets a place inside the ring: position
        // 2500 with capacity 1000 becomes 500.
        const Frames lapStart = static_cast<Frames>(position) / capacity_ * capacity_;
        interpolator_.Interpolate(ring.Channels(), static_cast<int>(channels_), static_cast<int>(capacity_),
                                  position - static_cast<double>(lapStart), out, static_cast<int>(outOffset),
                                  static_cast<int>(frames), step);
    }
    readPosition_ += step * frames;
}

}  // namespace dsp::stretch::zavor
