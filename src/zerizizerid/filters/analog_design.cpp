/*
 * Writes second-order analog sections, evaluates them along the imaginary axis and maps sections
 * to digital ones. The prototypes share one layout, so their output goes straight into
 * EvaluateAnalogMagnitudeResponse() or, with order 2, into BilinearTransform(). That function
 * sends both halves of a section through ToDigital() with the same scale.
 */
#include <zerizizerid/filters/analog_design.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>

#include <zerizizerid/filters/internal/design_math.h>
#include <zerizizerid/utils/decibels.h>

namespace dsp {
namespace {

using detail::kRadiansPerCycle;
using Section = std::array<double, 6>;

/// What the two shelves have in common.
struct ShelfTerms {
    ShelfTerms(double frequency, double gainDB, double slope)
        : omega(kRadiansPerCycle * frequency),
          gain(std::pow(10.0f, static_cast<float>(gainDB) / 20)),
          damping(std::sqrt(gain) * omega * std::sqrt((1 / gain + gain) * (1 / slope - 1) + 2)) {}

    // The order matters: damping is computed from the other two, and the structured bindings below
    // take the members by position.
    double omega;
    double gain;
    double damping;
};

/// Substitutes s = scale (1 - 1/z) / (1 + 1/z) in one polynomial of order 1 or 2.
std::array<double, 3> ToDigital(const double* analog, unsigned order, double scale) {
    // The polynomial is also multiplied by (1 + 1/z)^order, a factor that cancels between
    // numerator and denominator.
    const double linear = analog[1] * scale;
    if (order == 1) return {analog[0] + linear, analog[0] - linear, 0};
    const double quadratic = analog[2] * (scale * scale);
    return {analog[0] + linear + quadratic, 2 * (analog[0] - quadratic), analog[0] - linear + quadratic};
}

}  // namespace

void AnalogLowpassCoefficients(double* out, double frequency, double q) {
    const double omega = kRadiansPerCycle * frequency;
    std::ranges::copy(Section{1, 0, 0, 1, 1 / (q * omega), 1 / (omega * omega)}, out);
}

void AnalogHighpassCoefficients(double* out, double frequency, double q) {
    const double omega = kRadiansPerCycle * frequency;
    std::ranges::copy(Section{0, 0, 1, omega * omega, omega / q, 1}, out);
}

void AnalogLowShelfCoefficients(double* out, double frequency, double gainDB, double slope) {
    // The response is gain squared at 0 Hz and tends to 1 at high frequencies. For 6 dB, gain is
    // 1.995 and the plateau 3.98, or 12 dB.
    const auto [omega, gain, damping] = ShelfTerms(frequency, gainDB, slope);
    std::ranges::copy(
        Section{(omega * gain) * (omega * gain), gain * damping, gain, omega * omega, damping, gain}, out);
}

void AnalogHighShelfCoefficients(double* out, double frequency, double gainDB, double slope) {
    const auto [omega, gain, damping] = ShelfTerms(frequency, gainDB, slope);
    const double constant = omega * omega * gain;
    std::ranges::copy(Section{constant, gain * damping, gain * gain, constant, damping, 1}, out);
}

void AnalogPeakingEQCoefficients(double* out, double frequency, double gainDB, double q) {
    const double omega = kRadiansPerCycle * frequency;
    // At `frequency` the constant and squared terms cancel, which leaves rootGain / (1 /
    // rootGain): for 12 dB, 1.995 squared, or 3.98.
    const double rootGain = DbToGain(gainDB / 2);
    std::ranges::copy(
        Section{omega * omega, omega * rootGain / q, 1, omega * omega, omega / (rootGain * q), 1}, out);
}

double EvaluateAnalogMagnitudeResponse(const double* in, double frequency) {
    const double omega = kRadiansPerCycle * frequency;
    const auto evaluate = [omega](const double* polynomial) {
        return std::complex{polynomial[0] - polynomial[2] * omega * omega, polynomial[1] * omega};
    };
    return std::abs(detail::Quotient(evaluate(in), evaluate(in + 3)));
}

void BilinearTransform(double* out, const double* in, unsigned order, double sampleRate,
                       double prewarpFrequency) {
    if (order != 1 && order != 2) return;
    const double omega = kRadiansPerCycle * prewarpFrequency;
    // The tangent makes s equal j * omega exactly at the matched frequency. For 12000 Hz at a rate
    // of 48000 it is 1, and the scale is 75398 instead of 96000.
    const double scale = prewarpFrequency > 0 ? omega / std::tan(omega / (2 * sampleRate)) : 2 * sampleRate;
    // Both polynomials are computed before the first write, so `out` may be `in`.
    const auto numerator = ToDigital(in, order, scale);
    const auto denominator = ToDigital(in + order + 1, order, scale);
    for (unsigned k = 0; k <= order; ++k) {
        out[k] = numerator[k] / denominator[0];
        out[order + 1 + k] = denominator[k] / denominator[0];
    }
}

}  // namespace dsp
