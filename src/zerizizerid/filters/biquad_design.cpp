/*
 * Computes digital filter coefficients in closed form. The second-order pass, bell and shelf
 * designs hand their formula as a lambda to WriteBiquad(), which turns the frequency into an
 * angle, substitutes a fixed section above half the rate and divides by a0. The first-order
 * designs return values that are already normalised and share ScaledTimeConstant(). Two further
 * functions convert between a shelf's slope and its quality.
 */
#include <zerizizerid/filters/biquad_design.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include <zerizizerid/filters/internal/design_math.h>
#include <zerizizerid/utils/decibels.h>

namespace dsp {
namespace {

using detail::kRadiansPerCycle;
using Biquad = std::array<double, 6>;
using FirstOrder = std::array<double, 4>;

constexpr Biquad kPassBiquad{1, 0, 0, 1, 0, 0};
constexpr Biquad kMuteBiquad{0, 0, 0, 1, 0, 0};
constexpr FirstOrder kPassFirstOrder{1, 0, 1, 0};
constexpr FirstOrder kMuteFirstOrder{0, 0, 1, 0};

/// Writes `design(sine, cosine)` of the frequency's angle, normalised, or `beyondNyquist` if there is none.
template <typename Design>
void WriteBiquad(double* out, double sampleRate, double frequency, const Biquad& beyondNyquist,
                 Design design) {
    const double angle = kRadiansPerCycle * frequency / sampleRate;
    // Exactly half the rate is still designed, with an angle of pi. The local array keeps the
    // original a0 for every division.
    const Biquad section =
        frequency > 0.5 * sampleRate ? beyondNyquist : design(std::sin(angle), std::cos(angle));
    std::ranges::transform(section, out, [&](double value) { return value / section[3]; });
    out[3] = 1;
}

/// A high shelf is the low shelf of the mirrored frequency with z negated, which `side` = -1 selects.
void WriteShelf(double* out, double sampleRate, double frequency, double gainDB, double slope, double side) {
    WriteBiquad(out, sampleRate, frequency, kPassBiquad, [=](double sine, double cosine) {
        const double gain = DbToGain(gainDB);
        const double above = gain + 1;
        const double below = gain - 1;
        // At a slope of 1 the root is sqrt(2 * gain). Its argument turns negative once the slope
        // exceeds (gain * gain + 1) / (below * below), about 1.9 for 12 dB, and the coefficients
        // become NaN.
        const double damping = sine * std::sqrt((gain * gain + 1) / slope - below * below);
        // Mirroring the frequency about a quarter of the rate negates the cosine and keeps the
        // sine. Negating z flips b1 and a1, so `side` appears there too.
        const double position = side * cosine;
        return Biquad{
            gain * (above - below * position + damping), side * 2 * gain * (below - above * position),
            gain * (above - below * position - damping), above + below * position + damping,
            side * -2 * (below + above * position),      above + below * position - damping};
    });
}

/// The time constant of a first-order corner, in half sample periods.
double ScaledTimeConstant(double sampleRate, double frequency, bool prewarp) {
    const double doubleRate = 2 * sampleRate;
    const double radiansPerSecond = kRadiansPerCycle * frequency;
    // With prewarp, 12000 Hz at a rate of 48000 gives tan(pi / 4) = 1 and a result of 1; without
    // it the result is 96000 / 75398 = 1.273.
    const double seconds =
        1 / (prewarp ? doubleRate * std::tan(radiansPerSecond / doubleRate) : radiansPerSecond);
    return doubleRate * seconds;
}

FirstOrder FirstOrderLowpass(double sampleRate, double frequency, bool prewarp) {
    // Both limits are tested first because the time constant is infinite at 0 Hz and the prewarped
    // tangent is negative above half the rate.
    if (2 * frequency > sampleRate) return kPassFirstOrder;
    if (frequency <= 0) return kMuteFirstOrder;
    const double time = ScaledTimeConstant(sampleRate, frequency, prewarp);
    return {1 / (1 + time), 1 / (1 + time), 1, (1 - time) / (1 + time)};
}

FirstOrder FirstOrderHighpass(double sampleRate, double frequency, bool prewarp) {
    if (2 * frequency > sampleRate) return kMuteFirstOrder;
    if (frequency <= 0) return kPassFirstOrder;
    const double time = ScaledTimeConstant(sampleRate, frequency, prewarp);
    // The denominator is that of the low-pass, and the two numerators add up to it, so the outputs
    // of the pair sum to the input.
    return {time / (1 + time), -time / (1 + time), 1, (1 - time) / (1 + time)};
}

}  // namespace

void LowpassCoefficients(double* out, double sampleRate, double frequency, double q) {
    WriteBiquad(out, sampleRate, frequency, kPassBiquad, [q](double sine, double cosine) {
        const double damping = sine / (2 * q);
        // The numerator and the denominator each sum to 2 * (1 - cosine), which gives unit gain at
        // 0 Hz.
        return Biquad{(1 - cosine) / 2, 1 - cosine, (1 - cosine) / 2, 1 + damping, -2 * cosine, 1 - damping};
    });
}

void HighpassCoefficients(double* out, double sampleRate, double frequency, double q) {
    WriteBiquad(out, sampleRate, frequency, kMuteBiquad, [q](double sine, double cosine) {
        const double damping = sine / (2 * q);
        return Biquad{(1 + cosine) / 2, -(1 + cosine), (1 + cosine) / 2,
                      1 + damping,      -2 * cosine,   1 - damping};
    });
}

void BandpassCoefficients(double* out, double sampleRate, double frequency, double q) {
    WriteBiquad(out, sampleRate, frequency, kPassBiquad, [q](double sine, double cosine) {
        const double damping = sine / (2 * q);
        return Biquad{damping, 0, -damping, 1 + damping, -2 * cosine, 1 - damping};
    });
}

void PeakingEQCoefficients(double* out, double sampleRate, double frequency, double gainDB, double q) {
    WriteBiquad(out, sampleRate, frequency, kPassBiquad, [=](double sine, double cosine) {
        const double rootGain = DbToGain(gainDB / 2);
        const double damping = sine / (2 * q);
        const double ofZeros = damping * rootGain;
        const double ofPoles = damping / rootGain;
        // Opposite gains swap ofZeros and ofPoles, so a cut with the same `q` undoes a boost,
        // apart from rounding.
        return Biquad{1 + ofZeros, -2 * cosine, 1 - ofZeros, 1 + ofPoles, -2 * cosine, 1 - ofPoles};
    });
}

void LowShelfCoefficients(double* out, double sampleRate, double frequency, double gainDB, double slope) {
    WriteShelf(out, sampleRate, frequency, gainDB, slope, +1);
}

void HighShelfCoefficients(double* out, double sampleRate, double frequency, double gainDB, double slope) {
    WriteShelf(out, sampleRate, frequency, gainDB, slope, -1);
}

void LowpassCoefficients(double* out, double sampleRate, double frequency, bool prewarp) {
    std::ranges::copy(FirstOrderLowpass(sampleRate, frequency, prewarp), out);
}

void HighpassCoefficients(double* out, double sampleRate, double frequency, bool prewarp) {
    std::ranges::copy(FirstOrderHighpass(sampleRate, frequency, prewarp), out);
}

void IdentityCoefficients(double* out, unsigned order) {
    if (order == 0) return;
    const std::size_t half = std::size_t{order} + 1;
    std::fill_n(out, 2 * half, 0.0);
    out[0] = out[half] = 1;
}

void DCBlockingCoefficients(double* out, double sampleRate) {
    constexpr double kReferenceRate = 44100;
    constexpr double kReferencePole = 0.995;
    constexpr double kReferenceMargin = 0.005;
    double pole = sampleRate * kReferencePole / kReferenceRate;
    // At 22050 Hz the pole is 0.4975. At 48000 Hz the proportion would give 1.083, outside the
    // unit circle, so the distance from 1 is scaled instead: 1 - 0.005 * 44100 / 48000 = 0.9954.
    if (pole >= 1) pole = 1 - kReferenceMargin * kReferenceRate / sampleRate;
    std::ranges::copy(Biquad{1, -2, 1, 1, -2 * pole, pole * pole}, out);
}

double MapQToShelfSlope(double q, double gainDB) {
    const double gain = DbToGain(gainDB);
    const double qSquared = q * q;
    // Solves the expression in MapShelfSlopeToQ() for the slope. At 0 dB a `q` of 0.5 gives 0.25 *
    // 2 / 1 = 0.5, and the inverse returns 0.5. A `q` above 0.7071 would give more than 1 and is
    // cut to 1, so it does not survive the round trip. A NaN fails the comparison and becomes 0.
    const double slope =
        (gain * gain * qSquared + qSquared) / ((gain * gain - 2 * gain) * qSquared + (gain + qSquared));
    return slope > 0 ? std::min(slope, 1.0) : 0.0;
}

double MapShelfSlopeToQ(double slope, double gainDB) {
    const double gain = DbToGain(gainDB);
    return 1 / std::sqrt((gain + 1 / gain) * (1 / slope - 1) + 2);
}

}  // namespace dsp
