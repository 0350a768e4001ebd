#pragma once

/// @file
/// Test signals, computed in double and rounded once. The length comes first, amplitudes are peak
/// values and phases are in radians. For frequencies in cycles per sample, give a sample rate of 1.

#include <support/random.h>
#include <support/samples.h>

#include <cstdint>

namespace dsp::test {

/// The nearest whole number of frames.
std::size_t FramesIn(double seconds, double sampleRate);

Samples Silence(std::size_t frames);
Samples Constant(std::size_t frames, double value);

/// `first`, `first + step`, ...: shows at a glance where a sample came from.
Samples Ramp(std::size_t frames, double first = 0, double step = 1);

Samples Impulse(std::size_t frames, std::size_t position = 0, double amplitude = 1);

/// Single-sample spikes at `first`, `first + period`, ...
Samples Clicks(std::size_t frames, std::size_t first, std::size_t period, double amplitude = 1);

/// Bursts of Gaussian noise, `length` frames each, that start at `first`, `first + period`, ...
Samples Bursts(std::size_t frames, std::size_t first, std::size_t period, std::size_t length,
               double deviation, std::uint64_t seed = 1);

Samples Sine(std::size_t frames, double hz, double sampleRate, double amplitude = 1, double phase = 0);

/// Sines at 1, 2, 3, ... times the fundamental, without those from the Nyquist frequency up.
Samples HarmonicTone(std::size_t frames, double fundamentalHz, double sampleRate,
                     const std::vector<double>& amplitudes);

/// A sine that glides at a steady rate in hertz, or in octaves.
Samples LinearSweep(std::size_t frames, double fromHz, double toHz, double sampleRate, double amplitude = 1);
Samples LogSweep(std::size_t frames, double fromHz, double toHz, double sampleRate, double amplitude = 1);

/// The formants of Vowel().
inline constexpr double kVowelFormantsHz[] = {730, 1090, 2440};

/// A steady sung "ah": every harmonic of the fundamental, shaped by three formants.
Samples Vowel(std::size_t frames, double fundamentalHz, double sampleRate, double peak = 0.5);

/// White noise, uniform within ±`amplitude`. A seed gives the same samples on every platform.
Samples Noise(std::size_t frames, double amplitude = 1, std::uint64_t seed = 1);
Samples GaussianNoise(std::size_t frames, double deviation = 1, std::uint64_t seed = 1);

/// Noise() that differs from channel to channel.
Signal NoiseSignal(int channels, std::size_t frames, double amplitude = 1, std::uint64_t seed = 1);

/// Something like music, peaking below 0.9: notes that swell and die away over a quiet noise floor,
/// related but not equal on the channels. It gives level- and pitch-dependent processors work to do.
Signal Programme(int channels, std::size_t frames, double sampleRate, std::uint64_t seed = 1);

Samples Scaled(SampleSpan samples, double gain);
Samples Clipped(SampleSpan samples, double limit);

/// With raised-cosine fades of `fadeFrames` at both ends.
Samples Faded(SampleSpan samples, std::size_t fadeFrames);

/// Later by `frames` and of the same length, as it would leave a delay line.
Samples Delayed(SampleSpan samples, std::size_t frames);

/// Followed by `frames` of silence.
Samples Padded(SampleSpan samples, std::size_t frames);

Samples Concatenated(std::initializer_list<SampleSpan> parts);

/// `signal` with bad samples where a guard is easiest to miss, for a host that sends it in blocks of
/// `blockFrames`: in the first frame of a block on every channel, in the last frame on the last channel, and
/// in a burst of 1,000 frames on every channel, across the end of a block. Each kind of bad sample comes at
/// each place: NaN, both infinities, and finite values from just past the limit to 1e30. They begin in the
/// first block from `from` on, and end within seven blocks and 1,000 frames.
Signal Spoilt(Signal signal, std::size_t from, int blockFrames);

/// `signal` with 0 in place of each bad sample, which is what a processor should make of it.
Signal Admitted(Signal signal);

/// `a + b` and `a - b`, as long as the longer of the two.
Samples Mixed(SampleSpan a, SampleSpan b);
Samples Difference(SampleSpan a, SampleSpan b);

}  // namespace dsp::test
