/*
 * Designs fourth-order filters and measures their response. The design functions pass the result
 * of MakeFilter through TwoSections, which writes the same second-order section twice. The
 * measuring functions rely on that: they evaluate one section and then square its response or
 * double its delay, so they are wrong for two sections that differ.
 */
#include <zerizizerid/crossover/detail/linkwitz_riley.h>

#include <zerizizerid/filters/internal/design_math.h>
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/rounding.h>

namespace dsp::crossover::detail {
namespace {

using Complex = std::complex<double>;
using dsp::detail::Quotient;

constexpr double kGroupDelayStep = 1e-4;

/// The share of the group delay that is compensated, and how much of it is lost by half the rate.
constexpr float kCompensationAtDc = 0.95f;
constexpr float kCompensationFall = 0.5f;

FilterCoefficients TwoSections(const Filter& filter, double scale) {
    // The numerator is read back to front, and the feedback terms also change sign to become a1
    // and a2 of a denominator. The scale belongs to the numerator only.
    const double section[] = {scale * filter.numerator[2], scale * filter.numerator[1],
                              scale * filter.numerator[0], 1,
                              -filter.feedback[1],         -filter.feedback[0]};
    FilterCoefficients coefficients;
    for (std::size_t i = 0; i < kFilterLength; ++i)
        coefficients[i] = static_cast<float>(section[i % std::size(section)]);
    return coefficients;
}

Complex Lag(double radians) {
    return {std::cos(radians), -std::sin(radians)};
}

Complex SectionResponse(std::span<const double> section, double omega) {
    const Complex delay = Lag(omega);
    return Quotient(section[0] + (section[1] + section[2] * delay) * delay,
                    section[3] + (section[4] + section[5] * delay) * delay);
}

}  // namespace

UnscaledFilter DesignUnscaled(FilterType type, double cyclesPerSample) {
    Filter filter{};
    MakeFilter(filter, type, cyclesPerSample, 0);
    return {TwoSections(filter, 1), filter.gain};
}

FilterCoefficients DesignUnityLowPass(double cyclesPerSample) {
    Filter filter{};
    MakeFilter(filter, kFilterTypeLowPass, cyclesPerSample, 0);
    // Both sections apply the scale, so a gain of 0.25 becomes 0.5 in each.
    return TwoSections(filter, std::sqrt(filter.gain));
}

unsigned CompensationDelay(float groupDelay, float alignHz, float sampleRate) {
    const float ofNyquist = utility::Clamped(alignHz / (0.5f * sampleRate), 0, 1);
    // A group delay of 40 samples aligned at 6000 Hz, with a rate of 48000, is a quarter of the
    // way to half the rate: 40 * (0.95 - 0.125) gives 33.
    return RoundHalfAway<unsigned>(groupDelay * (kCompensationAtDc - kCompensationFall * ofNyquist));
}

float CascadeGroupDelay(std::span<const double> coefficients, float omega) {
    // The angle of the quotient is the fall in phase over the step. Only this small difference has
    // to stay within half a turn, so the phases need no unwrapping. A section that delays by 3
    // samples falls by 3e-4, and the pair is reported as 6.
    const double phaseFall = std::arg(Quotient(SectionResponse(coefficients, omega),
                                               SectionResponse(coefficients, omega + kGroupDelayStep)));
    return static_cast<float>(2 * phaseFall / kGroupDelayStep);
}

float CascadeMagnitude(std::span<const double> coefficients, float omega) {
    double perSection = std::abs(SectionResponse(coefficients, omega));
    if (coefficients.size() == 2 * kFilterLength)
        perSection *= std::abs(SectionResponse(coefficients.subspan(kFilterLength), omega));
    // The square stands for the second section of each pair: 0.707 at the cutoff becomes 0.5.
    return static_cast<float>(perSection * perSection);
}

double RemainderMagnitude(std::span<const double> lowPass, unsigned delay, double omega) {
    const Complex section = SectionResponse(lowPass, omega);
    // The subtraction is done on complex values because the phases decide how much cancels.
    return std::abs(Lag(omega * delay) - section * section);
}

}  // namespace dsp::crossover::detail
