/*
 * Makes test signals from formulas or seeded random numbers, and derives new signals from given
 * ones. Most tones, sweeps and noises hand Generate() a function of the frame number; the sines
 * among them fold their phase to one cycle first. Each random signal starts its own generator from
 * the seed and draws in a fixed order, so equal arguments give equal samples. Programme() and
 * Spoilt() work on whole multichannel signals, the first by layering notes on noise, the second by
 * overwriting chosen frames.
 */
#include <support/signals.h>

#include <support/measures.h>
#include <support/processor.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

/// Calls `sampleAt` with the frame numbers 0, 1, 2, ... in order.
template <class Function>
Samples Generate(std::size_t frames, Function sampleAt) {
    Samples samples(frames);
    // The order matters to callers such as Noise(), whose function ignores the frame number and
    // draws the next random value.
    for (std::size_t i = 0; i < frames; ++i)
        samples[i] = static_cast<float>(sampleAt(static_cast<double>(i)));
    return samples;
}

/// Dropping the whole cycles first keeps long tones exact, and fast where range reduction is slow.
double SineOfCycles(double cycles, double phase = 0) {
    return std::sin(kTwoPi * (cycles - std::floor(cycles)) + phase);
}

// The product of three resonances, each with gain 1 at 0 Hz and `formantHz / 100` at its centre,
// so 7.3 at 730 Hz. The bandwidth term keeps the divisor above 0 there.
double FormantGain(double hz) {
    constexpr double kBandwidthHz = 100;
    double gain = 1;
    for (const double formantHz : kVowelFormantsHz)
        gain *= formantHz * formantHz / std::hypot(formantHz * formantHz - hz * hz, kBandwidthHz * hz);
    return gain;
}

/// Adds a note of three harmonics that rises within a tenth of its length and then dies away.
void AddNote(std::span<float> out, double cyclesPerSample, double amplitude) {
    // One complex multiplication per frame turns the phasor, in place of a sine for each harmonic.
    const std::complex<double> turn = std::polar(1.0, kTwoPi * cyclesPerSample);
    std::complex<double> phasor = 1;
    for (std::size_t i = 0; i < out.size(); ++i, phasor *= turn) {
        const double age = static_cast<double>(i) / static_cast<double>(out.size());
        // The two lines cross at age 0.1, where both are 1. Squared below, the envelope is 0.25 at
        // age 0.05 and again at 0.55, and it starts from 0, so a note begins without a click.
        const double envelope = std::min(10 * age, (1 - age) / 0.9);
        // Expands to 0.6 z + 0.3 z^2 + 0.1 z^3, whose imaginary part is the three sines. The
        // weights add up to 1, which keeps the note within `amplitude`.
        const double tone = (phasor * (0.6 + phasor * (0.3 + phasor * 0.1))).imag();
        out[i] += static_cast<float>(amplitude * envelope * envelope * tone);
    }
}

}  // namespace

std::size_t FramesIn(double seconds, double sampleRate) {
    // Halves round away from zero: 0.5 s at 11025 Hz is 5512.5, so 5513 frames. `seconds` must not
    // be negative, as the result is unsigned.
    return static_cast<std::size_t>(std::llround(seconds * sampleRate));
}

Samples Silence(std::size_t frames) {
    return Samples(frames);
}

Samples Constant(std::size_t frames, double value) {
    return Samples(frames, static_cast<float>(value));
}

Samples Ramp(std::size_t frames, double first, double step) {
    return Generate(frames, [&](double frame) { return first + step * frame; });
}

Samples Impulse(std::size_t frames, std::size_t position, double amplitude) {
    Samples samples(frames);
    // at() throws if `position` is not below `frames`, rather than return silence.
    samples.at(position) = static_cast<float>(amplitude);
    return samples;
}

Samples Clicks(std::size_t frames, std::size_t first, std::size_t period, double amplitude) {
    Samples samples(frames);
    for (std::size_t i = first; i < frames; i += period) samples[i] = static_cast<float>(amplitude);
    return samples;
}

Samples Bursts(std::size_t frames, std::size_t first, std::size_t period, std::size_t length,
               double deviation, std::uint64_t seed) {
    // One generator serves all the bursts, so they differ from each other. The last is cut off at
    // the end of the signal, and `period` must be at least 1 for the loop to advance.
    Random random(seed);
    Samples samples(frames);
    for (std::size_t start = first; start < frames; start += period)
        for (std::size_t i = start; i < std::min(frames, start + length); ++i)
            samples[i] = static_cast<float>(deviation * random.Gaussian());
    return samples;
}

Samples Sine(std::size_t frames, double hz, double sampleRate, double amplitude, double phase) {
    return Generate(frames,
                    [&](double frame) { return amplitude * SineOfCycles(frame * hz / sampleRate, phase); });
}

Samples HarmonicTone(std::size_t frames, double fundamentalHz, double sampleRate,
                     const std::vector<double>& amplitudes) {
    // Rounding up and taking 1 away leaves out a harmonic right at the Nyquist frequency: 1000 Hz
    // at 48 kHz gives 24 - 1 = 23. A fundamental at or above it leaves none, and so silence.
    const auto belowNyquist = static_cast<std::size_t>(std::ceil(sampleRate / 2 / fundamentalHz)) - 1;
    const std::size_t harmonics = std::min(amplitudes.size(), belowNyquist);
    return Generate(frames, [&](double frame) {
        const double cycles = frame * fundamentalHz / sampleRate;
        const std::complex<double> phasor = std::polar(1.0, kTwoPi * (cycles - std::floor(cycles)));
        std::complex<double> sum;
        // Horner's scheme from the highest harmonic down: amplitudes a and b give (b z + a) z = a
        // z + b z^2, with one sine and cosine per frame however many harmonics there are.
        for (std::size_t k = harmonics; k-- > 0;) sum = (sum + amplitudes[k]) * phasor;
        return sum.imag();
    });
}

Samples LinearSweep(std::size_t frames, double fromHz, double toHz, double sampleRate, double amplitude) {
    const double hzPerFrame = (toHz - fromHz) / static_cast<double>(frames);
    return Generate(frames, [&](double frame) {
        // The phase is the integral of the frequency, hence the half. From 100 to 300 Hz in one
        // second it runs through 100 + 200 / 2 = 200 cycles.
        return amplitude * SineOfCycles(frame * (fromHz + hzPerFrame * frame / 2) / sampleRate);
    });
}

Samples LogSweep(std::size_t frames, double fromHz, double toHz, double sampleRate, double amplitude) {
    // Equal ends would make `growth` 0, and the phase below 0 / 0.
    if (fromHz == toHz) return Sine(frames, fromHz, sampleRate, amplitude);
    const double growth = std::log(toHz / fromHz) / static_cast<double>(frames);
    return Generate(frames, [&](double frame) {
        // The integral of an exponential glide. expm1 keeps its precision where `growth * frame`
        // is tiny, as it is at the start.
        return amplitude * SineOfCycles(fromHz / sampleRate * std::expm1(growth * frame) / growth);
    });
}

Samples Vowel(std::size_t frames, double fundamentalHz, double sampleRate, double peak) {
    constexpr double kHighestHz = 5000;
    std::vector<double> amplitudes;
    for (int harmonic = 1; harmonic * fundamentalHz < kHighestHz; ++harmonic)
        amplitudes.push_back(FormantGain(harmonic * fundamentalHz) / harmonic);
    const Samples tone = HarmonicTone(frames, fundamentalHz, sampleRate, amplitudes);
    // The sum of the harmonics has no peak known beforehand, so it is measured. The fundamental
    // must be low enough to leave at least one harmonic, or there is nothing to scale.
    return Scaled(tone, peak / Peak(tone));
}

Samples Noise(std::size_t frames, double amplitude, std::uint64_t seed) {
    Random random(seed);
    return Generate(frames, [&](double) { return random.Uniform(-amplitude, amplitude); });
}

Samples GaussianNoise(std::size_t frames, double deviation, std::uint64_t seed) {
    Random random(seed);
    return Generate(frames, [&](double) { return deviation * random.Gaussian(); });
}

Signal NoiseSignal(int channels, std::size_t frames, double amplitude, std::uint64_t seed) {
    Random seeds(seed);
    Signal signal(channels, frames);
    // Seeds are drawn in channel order, so asking for more channels leaves the earlier ones as
    // they were.
    for (Samples& channel : signal) channel = Noise(frames, amplitude, seeds.Bits());
    return signal;
}

Signal Programme(int channels, std::size_t frames, double sampleRate, std::uint64_t seed) {
    constexpr double kNoiseFloor = 0.01;
    constexpr double kNoteSeconds = 0.12;
    const std::size_t noteFrames = std::max<std::size_t>(1, FramesIn(kNoteSeconds, sampleRate));
    Random random(seed);
    Signal signal = NoiseSignal(channels, frames, kNoiseFloor, random.Bits());
    // Room for one more note lets the last keep its full length, since AddNote() fits the envelope
    // to its span; the slice at the end cuts off the excess.
    signal.Resize(frames + noteFrames);
    for (std::size_t start = 0; start < frames; start += noteFrames) {
        // One pitch for all channels but a level for each. The loudest note and the noise reach at
        // most 0.88 + 0.01 = 0.89.
        const double hz = random.Uniform(110, 660);
        for (Samples& channel : signal)
            AddNote(std::span(channel).subspan(start, noteFrames), hz / sampleRate,
                    random.Uniform(0.4, 0.88));
    }
    return signal.Slice(0, frames);
}

Signal Spoilt(Signal signal, std::size_t from, int blockFrames) {
    using Float = std::numeric_limits<float>;
    // A test for finiteness would miss the first, which is where an analyser takes its starting level.
    constexpr float kBad[] = {
        1e30f, Float::quiet_NaN(), Float::infinity(), -Float::infinity(), kPastOrdinaryLimit, 1e7f};
    constexpr std::size_t kKinds = std::size(kBad);
    constexpr std::size_t kBurstFrames = 1000;
    const auto block = static_cast<std::size_t>(blockFrames);
    // Rounds up to the start of a block. With `from` 1000 and blocks of 512, `first` is 1024,
    // `blockEnd` 4608 and the burst covers 4108 to 5107, clear of the six blocks before it that
    // hold one kind each.
    const std::size_t first = (from + block - 1) / block * block;
    const std::size_t blockEnd = first + (kKinds + (kBurstFrames / 2 + block - 1) / block) * block;
    const std::size_t burst = blockEnd - kBurstFrames / 2;
    for (Samples& channel : signal) {
        for (std::size_t kind = 0; kind < kKinds; ++kind) channel.at(first + kind * block) = kBad[kind];
        for (std::size_t i = 0; i < kBurstFrames; ++i) channel.at(burst + i) = kBad[i % kKinds];
    }
    // Shifted by three kinds, so a block that starts with 1e30 ends with minus infinity. A signal
    // too short for all this makes at() throw.
    for (std::size_t kind = 0; kind < kKinds; ++kind)
        signal[signal.Channels() - 1].at(first + (kind + 1) * block - 1) = kBad[(kind + kKinds / 2) % kKinds];
    return signal;
}

Signal Admitted(Signal signal) {
    for (Samples& channel : signal)
        for (float& sample : channel) sample = Admitted(sample);
    return signal;
}

Samples Scaled(SampleSpan samples, double gain) {
    Samples scaled(samples.size());
    std::ranges::transform(samples, scaled.begin(), [&](float x) { return static_cast<float>(gain * x); });
    return scaled;
}

Samples Clipped(SampleSpan samples, double limit) {
    const auto ceiling = static_cast<float>(limit);
    Samples clipped(samples.size());
    std::ranges::transform(samples, clipped.begin(),
                           [&](float x) { return std::clamp(x, -ceiling, ceiling); });
    return clipped;
}

Samples Faded(SampleSpan samples, std::size_t fadeFrames) {
    Samples faded(samples.begin(), samples.end());
    // With `fadeFrames` 4 the gains are 0, 0.146, 0.5 and 0.854 from either end inwards. Fades
    // longer than half the signal overlap, and their gains multiply.
    for (std::size_t i = 0; i < std::min(fadeFrames, faded.size()); ++i) {
        const double progress = static_cast<double>(i) / static_cast<double>(fadeFrames);
        const auto gain = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * progress));
        faded[i] *= gain;
        faded[faded.size() - 1 - i] *= gain;
    }
    return faded;
}

Samples Delayed(SampleSpan samples, std::size_t frames) {
    // A delay of the whole length or more leaves only silence.
    return Slice(Concatenated({Silence(frames), samples}), 0, samples.size());
}

Samples Padded(SampleSpan samples, std::size_t frames) {
    return Concatenated({samples, Silence(frames)});
}

Samples Concatenated(std::initializer_list<SampleSpan> parts) {
    Samples whole;
    for (const SampleSpan part : parts) whole.insert(whole.end(), part.begin(), part.end());
    return whole;
}

Samples Mixed(SampleSpan a, SampleSpan b) {
    // Starts at zero, so the shorter input counts as silence past its end.
    Samples sum(std::max(a.size(), b.size()));
    std::ranges::copy(a, sum.begin());
    for (std::size_t i = 0; i < b.size(); ++i) sum[i] += b[i];
    return sum;
}

Samples Difference(SampleSpan a, SampleSpan b) {
    return Mixed(a, Scaled(b, -1));
}

}  // namespace dsp::test
