#pragma once

#include <span>

namespace dsp::crossover::detail {

/// A raised-cosine step on the axis of the natural logarithm of frequency. Equal ends make it a brick wall.
struct Transition {
    float start;
    float end;
};

/// The magnitude that a linear-phase band filter aims at. A band falls just as the next one rises, so
/// together they add up to 1.
struct LogBand {
    Transition rise;
    Transition fall;

    /// Writes the magnitudes of the first bins of a transform of `fftSize`, from 0 Hz up.
    void Sample(float sampleRate, int fftSize, std::span<float> magnitudes) const;
};

/// Band `band` of those that the positive, ascending `cutoffsHz` separate.
///
/// A transition is centred on its cutoff. On each side it covers the fraction `width` of the distance to the
/// nearer of the two band centres.
LogBand MakeLogBand(std::span<const float> cutoffsHz, std::size_t band, float sampleRate, float width);

}  // namespace dsp::crossover::detail
