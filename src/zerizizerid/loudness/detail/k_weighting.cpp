#include <zerizizerid/loudness/detail/k_weighting.h>

#include <cmath>
#include <numbers>

namespace dsp::detail {
namespace {

/// H(s) = (highGain s^2 + bandGain s / q + lowGain) / (s^2 + s / q + 1), with s = j at `frequencyHz`.
struct AnalogSection {
    double highGain;
    double bandGain;
    double lowGain;
    double q;
    double frequencyHz;
};

constexpr AnalogSection kShelf{1.584864701130855, 1.258720930232562, 1, 0.7071067811865475,
                               1681.974450955533};

// Unit gain at the Nyquist frequency, where the table of BS.1770 has 0.04 dB more.
constexpr AnalogSection kHighPass{1, 0, 0, 0.5003270373238773, 38.13547087602444};

SecondOrderIIRCoefficients BilinearTransform(const AnalogSection& analog, int sampleRate) {
    const double warped = std::tan(std::numbers::pi * analog.frequencyHz / sampleRate);
    const double squared = warped * warped;
    const double damping = warped / analog.q;
    const double band = analog.bandGain * warped / analog.q;
    const double low = analog.lowGain * squared;
    const auto normalized = [a0 = 1 + damping + squared](double x) { return static_cast<float>(x / a0); };
    return {
        .a1 = normalized(2 * (squared - 1)),
        .a2 = normalized(1 - damping + squared),
        .b0 = normalized(analog.highGain + band + low),
        .b1 = normalized(2 * (low - analog.highGain)),
        .b2 = normalized(analog.highGain - band + low),
    };
}

}  // namespace

KWeighting::KWeighting(int sampleRate) {
    shelf_.SetCoefficients(BilinearTransform(kShelf, sampleRate));
    highPass_.SetCoefficients(BilinearTransform(kHighPass, sampleRate));
}

void KWeighting::Process(const float* in, float* out, std::size_t frames) {
    for (std::size_t i = 0; i < frames; ++i) out[i] = Step(in[i]);
}

void KWeighting::ProcessPair(KWeighting& first, const float* firstIn, float* firstOut, KWeighting& second,
                             const float* secondIn, float* secondOut, std::size_t frames) {
    // Copies cannot overlap each other, which lets their histories stay in registers.
    KWeighting firstCopy = first;
    KWeighting secondCopy = second;
    for (std::size_t i = 0; i < frames; ++i) {
        firstOut[i] = firstCopy.Step(firstIn[i]);
        secondOut[i] = secondCopy.Step(secondIn[i]);
    }
    first = firstCopy;
    second = secondCopy;
}

}  // namespace dsp::detail
