#pragma once

/// @file
/// A voice whose harmonics drift apart in a stretch, and how much of its waveform comes through.

#include <support/measures.h>
#include <support/samples.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace dsp::stretch::dezido {

/// A third of a second at 44.1 kHz.
inline constexpr int kGlideFrames = 14700;

/// Pulses of 30 harmonics that glide up to a period of `period` frames from 0.8 of their pitch over the first
/// kGlideFrames, and hold it after. The glide sets free harmonics adrift, so a stretch keeps the steady
/// waveform only as far as it holds them to their fundamental.
inline test::Samples GlidingPulses(std::size_t frames, int period, double fundamental = 1.0 / 30,
                                   double others = 1.0 / 30) {
    test::Samples pulses(frames);
    double phase = 0;
    for (std::size_t i = 0; i < frames; ++i) {
        const auto glided = static_cast<double>(std::min<std::size_t>(i, kGlideFrames));
        phase += 2 * std::numbers::pi / period * (0.8 + 0.2 * glided / kGlideFrames);
        for (int harmonic = 1; harmonic <= 30; ++harmonic)
            pulses[i] +=
                static_cast<float>((harmonic == 1 ? fundamental : others) * std::cos(harmonic * phase));
    }
    return pulses;
}

/// How much of the steady waveform of `pulses` `output` keeps: their best correlation over one period of
/// lags.
inline double WaveformLikeness(test::SampleSpan output, test::SampleSpan pulses, int period) {
    double best = 0;
    for (int lag = 0; lag < period; ++lag)
        best =
            std::max(best, test::Correlation(output, test::Slice(pulses, kGlideFrames + lag, output.size())));
    return best;
}

}  // namespace dsp::stretch::dezido
