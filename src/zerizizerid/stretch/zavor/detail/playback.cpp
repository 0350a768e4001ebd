/*
 * Ties together the parts that play one sound and keeps count of how far the output has got in the
 * source. TakeInput feeds the ring and then the analysis, while CountOutput moves the source
 * position on. The input estimates take the farthest source position that rendering may touch,
 * turn it into analysis hops and turn those back into input frames with a margin.
 */
#include <zerizizerid/stretch/zavor/detail/playback.h>

#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>

namespace dsp::stretch::zavor {
namespace {

constexpr Frames kSpansInInputRing = 64;

/// Input is asked for this many longest periods early.
constexpr int kMarginPeriods = 4;

}  // namespace

// Later members are built from earlier ones: the ring's size needs the analysis, and the synthesis
// takes both. Their declaration order has to respect that, because it decides the order of
// construction.
Playback::Playback(const Sound& played, float outputRate, unsigned maxBlockSize, const GrainWindows& windows,
                   const Interpolator& interpolator)
    : sound(played),
      settings{.rateRatio = sound.sampleRate / outputRate},
      analysis(sound, windows.FrameLength()),
      input(sound, kSpansInInputRing * (analysis.Window() + 2 * windows.FrameLength())),
      synthesis(sound, settings.rateRatio, maxBlockSize, input, analysis, windows, interpolator),
      scratch(sound.channels, input.Capacity()) {}

void Playback::TakeInput(const float* const* in, unsigned frames) {
    // Worked out before Append moves the count. With 900 of 1000 frames appended, a block of 256
    // has 100 within the sound; the ring takes the whole block.
    const Frames withinSound = std::clamp<Frames>(sound.length - input.Appended(), 0, frames);
    input.Append(in, frames);
    analysis.AnalyzePitch(input, withinSound);
}

void Playback::CountOutput(unsigned frames) {
    // At a rate ratio of 1 and a stretch of 2, 480 output frames use up 240 source frames. Adding
    // up block by block means that a new stretch affects only what is played after it.
    sourcePosition_ += frames * settings.rateRatio / settings.stretch;
}

unsigned Playback::RemainingOutput() const {
    const double sourceLeft = static_cast<double>(sound.length) - sourcePosition_;
    // The inverse of CountOutput: 24000 source frames left, at a stretch of 2 and a rate ratio of
    // 0.5, give 96000 output frames.
    return RoundHalfAway<unsigned>(static_cast<float>(sourceLeft * settings.stretch / settings.rateRatio));
}

unsigned Playback::WorstCaseInput(unsigned outFrames, float stretch) const {
    const float rate = settings.rateRatio;
    const float inputPerOutput = std::exp2(1.0f / 3) * rate + rate / (stretch * 0.125f);
    const float reach = inputPerOutput * outFrames + analysis.Lead() + kMarginPeriods * analysis.MaxLag();
    // Counts from position 0 and deducts no analysed frames, unlike RequiredInput.
    return InputFor(HopsUpTo(std::max(reach, SchedulerReach(outFrames, stretch, 0))));
}

unsigned Playback::RequiredInput(unsigned outFrames) const {
    const float rate = settings.rateRatio;
    const auto sourceEnd = static_cast<float>(rate / settings.Product() * outFrames + sourcePosition_);
    const float reach = 3 * analysis.Window() * 0.125f + settings.pitchRatio * rate * outFrames + sourceEnd +
                        kMarginPeriods * analysis.MaxLag();
    // Frames already analysed need no more input, so only the hops beyond them count.
    const float hops =
        HopsUpTo(std::max(reach, SchedulerReach(outFrames, settings.stretch, sourcePosition_))) -
        analysis.FramesAnalysed();
    if (hops <= 0) return 0;
    // Never asks for more than the sound has left, even where the margin reaches past its end.
    return static_cast<unsigned>(std::clamp<Frames>(sound.length - input.Appended(), 0, InputFor(hops)));
}

/// The scheduler runs two periods beyond what is rendered, which is a long way into a compressed sound.
float Playback::SchedulerReach(unsigned outFrames, float stretch, double from) const {
    const double twoPeriods = 2 * analysis.MaxLag();
    // Synthesis time divided by the product is source time: a look-ahead of 1000 plus two periods
    // of 500, at a stretch of 0.5 and unchanged pitch, reaches 4000 source frames ahead.
    const double ahead = (synthesis.LookAhead(settings) + twoPeriods) / (stretch * settings.pitchRatio);
    const double played = settings.rateRatio * outFrames / stretch;
    return static_cast<float>(3 * analysis.Window() / 8.0 + from + ahead + played + twoPeriods);
}

float Playback::HopsUpTo(float position) const {
    // Rounds to the nearest hop: position 1000 with a hop of 256 gives 4.
    return std::trunc(std::trunc(position) / analysis.Hop() + 0.5f);
}

unsigned Playback::InputFor(float hops) const {
    // With a longest period of 500 and a hop of 100, 3 hops ask for 2000 + 300 = 2300 frames.
    return RoundHalfAway<unsigned>(kMarginPeriods * analysis.MaxLag() + hops * analysis.Hop());
}

}  // namespace dsp::stretch::zavor
