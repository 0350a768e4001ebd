#pragma once

#include <zerizizerid/stretch/zavor/detail/planar_scratch.h>
#include <zerizizerid/stretch/zavor/detail/synthesis.h>

namespace dsp::stretch::zavor {

/// One pass through one sound: its stages, and the bookkeeping that tells the host what to supply.
struct Playback {
    Playback(const Sound& played, float outputRate, unsigned maxBlockSize, const GrainWindows& windows,
             const Interpolator& interpolator);

    void TakeInput(const float* const* in, unsigned frames);
    void CountOutput(unsigned frames);

    unsigned RemainingOutput() const;
    unsigned WorstCaseInput(unsigned outFrames, float stretch) const;
    unsigned RequiredInput(unsigned outFrames) const;

    const Sound sound;
    Settings settings;
    Analysis analysis;
    InputRing input;
    Synthesis synthesis;
    PlanarScratch scratch;
    /// The step of the output's closing fade that has been reached, of its 32. It never goes back.
    unsigned outputFadeStep = 0;

private:
    float SchedulerReach(unsigned outFrames, float stretch, double from) const;
    float HopsUpTo(float position) const;
    unsigned InputFor(float hops) const;

    /// The place in the sound that the output has reached.
    double sourcePosition_ = 0;
};

}  // namespace dsp::stretch::zavor
