#pragma once

#include <kivaccelerate/arithmetic.h>

#include <algorithm>

namespace dsp::crossover::detail {

/// A faint square wave that keeps the states of a recursive filter from decaying into subnormal numbers.
class DenormalOffset {
public:
    static constexpr float kAmplitude = 1e-10f;

    /// Adds the next `frames` of the wave, and stays where it is so that other channels get the same.
    void AddTo(unsigned frames, float* samples, float amplitude = kAmplitude) const {
        for (unsigned done = 0; done < frames;) {
            const unsigned phase = (phase_ + done) % kPeriod;
            const unsigned run = std::min(frames - done, kHalfPeriod - phase % kHalfPeriod);
            kivaccelerate::utility::AddConstant(run, samples + done, samples + done,
                                                phase < kHalfPeriod ? amplitude : -amplitude);
            done += run;
        }
    }

    void Advance(unsigned frames) { phase_ = (phase_ + frames) % kPeriod; }

private:
    static constexpr unsigned kPeriod = 256;
    static constexpr unsigned kHalfPeriod = kPeriod / 2;

    unsigned phase_ = 0;
};

}  // namespace dsp::crossover::detail
