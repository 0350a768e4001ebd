/*
 * Holds digital filter designs to the analog prototypes they come from. DesignEveryShape builds
 * six pairs of second-order sections, one digital and one analog, from the same parameters, and
 * the tests compare them three ways: by filtering tones, by evaluating the response formula, and
 * by running the prototype through BilinearTransform. First-order sections get the same treatment
 * with and without prewarping. The remaining tests pin what happens at and past the edges: corners
 * at 0 Hz or from half the rate up, DC blocker poles across sample rates, and slope or Q values
 * out of range.
 */
#include <zerizizerid/filters/biquad_design.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/filters/analog_design.h>
#include <zerizizerid/filters/iir_filter.h>

#include <array>
#include <cmath>
#include <numbers>

namespace dsp::test {
namespace {

using std::numbers::pi;
using Biquad = std::array<double, 6>;
using FirstOrder = std::array<double, 4>;

constexpr double kRate = 48000;
constexpr double kCorner = 3000;

/// Where the analog prototype has the response that the digital section has at `hz`.
double WarpedHz(double hz) {
    // The bilinear transform squeezes the whole analog axis below half the rate, and prewarping
    // makes the two axes agree at kCorner. There the tangents cancel and 3000 Hz maps to itself,
    // while 20000 Hz maps to 3000 * 3.732 / 0.1989, about 56.3 kHz.
    return kCorner * std::tan(pi * hz / kRate) / std::tan(pi * kCorner / kRate);
}

// Measures the gain by filtering a real tone. The first 2000 of the 6000 samples are dropped so
// that the start-up transient doesn't count as part of the steady level.
double MeasuredDb(const double* section, unsigned order, double hz) {
    IIRFilter filter(order, section, 1);
    Samples tone = Sine(6000, hz, kRate);
    filter.ProcessInPlace(6000, tone.data());
    return ToneDb(Slice(tone, 2000), hz, kRate);
}

// Both arrays hold the numerator first and then the denominator, lowest power first: powers of 1/z
// in the digital section, powers of s in the analog one.
struct Twins {
    Biquad digital, analog;
};

// The order is relied on by index elsewhere: 0 low-pass, 1 high-pass, 2 band-pass, 3 bell, 4 low
// shelf, 5 high shelf.
std::array<Twins, 6> DesignEveryShape() {
    constexpr double kQ = 1.7, kGainDb = -7, kSlope = 0.6;
    constexpr double kOmega = 2 * pi * kCorner;
    std::array<Twins, 6> shapes{};
    LowpassCoefficients(shapes[0].digital.data(), kRate, kCorner, kQ);
    AnalogLowpassCoefficients(shapes[0].analog.data(), kCorner, kQ);
    HighpassCoefficients(shapes[1].digital.data(), kRate, kCorner, kQ);
    AnalogHighpassCoefficients(shapes[1].analog.data(), kCorner, kQ);
    BandpassCoefficients(shapes[2].digital.data(), kRate, kCorner, kQ);
    // The band-pass prototype is written out by hand as (w/Q)s / (w^2 + (w/Q)s + s^2). At s = jw
    // the outer denominator terms cancel, which leaves a gain of exactly 1 at the corner.
    shapes[2].analog = {0, kOmega / kQ, 0, kOmega * kOmega, kOmega / kQ, 1};
    PeakingEQCoefficients(shapes[3].digital.data(), kRate, kCorner, kGainDb, kQ);
    AnalogPeakingEQCoefficients(shapes[3].analog.data(), kCorner, kGainDb, kQ);
    LowShelfCoefficients(shapes[4].digital.data(), kRate, kCorner, kGainDb, kSlope);
    AnalogLowShelfCoefficients(shapes[4].analog.data(), kCorner, kGainDb, kSlope);
    HighShelfCoefficients(shapes[5].digital.data(), kRate, kCorner, kGainDb, kSlope);
    AnalogHighShelfCoefficients(shapes[5].analog.data(), kCorner, kGainDb, kSlope);
    return shapes;
}

TEST(BiquadDesign, TonesFollowTheAnalogPrototype) {
    for (const auto& [digital, analog] : DesignEveryShape()) {
        for (const double hz : {200., 2000., kCorner, 5000., 20000.}) {
            const double wantDb = ToDb(EvaluateAnalogMagnitudeResponse(analog.data(), WarpedHz(hz)));
            // Radians per sample: 3000 Hz at 48000 is pi / 8, about 0.393.
            const auto w = static_cast<float>(2 * pi * hz / kRate);
            EXPECT_NEAR(MeasuredDb(digital.data(), 2, hz), wantDb, 0.001) << hz;
            EXPECT_NEAR(ToDb(IIRFilter::GetMagnitudeResponse(w, digital.data(), 2, 1)), wantDb, 0.001) << hz;
        }
    }
}

TEST(BiquadDesign, IsTheBilinearTransformOfItsPrototype) {
    for (const auto& [digital, analog] : DesignEveryShape()) {
        Biquad mapped{};
        // The last argument is the frequency at which analog and digital must agree. It has to be
        // the design corner, or the coefficients would belong to a shifted filter.
        BilinearTransform(mapped.data(), analog.data(), 2, kRate, kCorner);
        for (std::size_t i = 0; i < mapped.size(); ++i) EXPECT_NEAR(mapped[i], digital[i], 1e-6);

        // An order of 3 must write nothing, so the zeros it starts with have to survive.
        Biquad untouched{};
        BilinearTransform(untouched.data(), analog.data(), 3, kRate, kCorner);
        EXPECT_EQ(untouched, Biquad{});
    }
}

TEST(BiquadDesign, ShelvesReachTwiceTheGainOfABell) {
    const auto shapes = DesignEveryShape();
    // Takes radians per sample, so 0 is DC and pi is half the rate.
    const auto gainDb = [&](int shape, double w) {
        return ToDb(
            IIRFilter::GetMagnitudeResponse(static_cast<float>(w), shapes[shape].digital.data(), 2, 1));
    };
    // The same -7 dB setting gives the bell -7 dB at its centre but takes a shelf's plateau to -14
    // dB.
    EXPECT_NEAR(gainDb(3, 2 * pi * kCorner / kRate), -7, 1e-4);
    EXPECT_NEAR(gainDb(4, 0), -14, 1e-4);
    EXPECT_NEAR(gainDb(4, pi), 0, 1e-4);
    EXPECT_NEAR(gainDb(5, 0), 0, 1e-4);
    EXPECT_NEAR(gainDb(5, pi), -14, 1e-4);
}

TEST(BiquadDesign, FirstOrderSectionsMatchTheirPrototypes) {
    // The time constant in the prototypes 1 / (1 + sT) and sT / (1 + sT).
    constexpr double kSeconds = 1 / (2 * pi * kCorner);
    for (const bool prewarp : {false, true}) {
        FirstOrder lowpass{}, highpass{}, wantLowpass{1, 0, 1, kSeconds},
            wantHighpass{0, kSeconds, 1, kSeconds};
        // The type of the last argument picks the design: a bool asks for a four-coefficient
        // section with or without prewarping, a double is the Q of a six-coefficient one.
        LowpassCoefficients(lowpass.data(), kRate, kCorner, prewarp);
        HighpassCoefficients(highpass.data(), kRate, kCorner, prewarp);
        // Transforms in place: the array goes in as the prototype and comes out as the expected
        // digital section. A frequency of 0 means no prewarping.
        BilinearTransform(wantLowpass.data(), wantLowpass.data(), 1, kRate, prewarp ? kCorner : 0);
        BilinearTransform(wantHighpass.data(), wantHighpass.data(), 1, kRate, prewarp ? kCorner : 0);
        for (std::size_t i = 0; i < lowpass.size(); ++i) {
            EXPECT_NEAR(lowpass[i], wantLowpass[i], 1e-14);
            EXPECT_NEAR(highpass[i], wantHighpass[i], 1e-14);
        }
        // Without prewarping, the digital 3000 Hz shows the prototype's response at 48000 / pi *
        // 0.1989, about 3039 Hz, so the gain there is -3.07 dB instead of -3.01 dB.
        const double analogHz = prewarp ? kCorner : kRate / pi * std::tan(pi * kCorner / kRate);
        EXPECT_NEAR(MeasuredDb(lowpass.data(), 1, kCorner), -ToDb(std::hypot(1, analogHz / kCorner)), 0.001);
    }
}

TEST(BiquadDesign, CornersOutsideTheBandPassAllOrNothing) {
    // One array serves the whole sequence, so a design must overwrite everything the previous one
    // left, such as the leading 1 of the pass-through.
    Biquad section{};
    LowpassCoefficients(section.data(), kRate, 24001, 1.0);
    EXPECT_EQ(section, (Biquad{1, 0, 0, 1, 0, 0}));
    HighpassCoefficients(section.data(), kRate, 24001, 1.0);
    EXPECT_EQ(section, (Biquad{0, 0, 0, 1, 0, 0}));
    HighShelfCoefficients(section.data(), kRate, 24001, 6, 1);
    EXPECT_EQ(section, (Biquad{1, 0, 0, 1, 0, 0}));
    // At exactly 24000 Hz the design is still computed: the second coefficient is 2, where a
    // pass-through would have 0.
    LowpassCoefficients(section.data(), kRate, 24000, 1.0);
    EXPECT_NEAR(section[1], 2, 1e-12);

    // Exactly half the rate is still a corner: unwarped, each first-order section there is its prototype's
    // bilinear transform.
    constexpr double kHalfRateSeconds = 1 / (pi * kRate);
    FirstOrder halfLowpass{}, halfHighpass{}, wantLowpass{1, 0, 1, kHalfRateSeconds},
        wantHighpass{0, kHalfRateSeconds, 1, kHalfRateSeconds};
    LowpassCoefficients(halfLowpass.data(), kRate, kRate / 2, false);
    HighpassCoefficients(halfHighpass.data(), kRate, kRate / 2, false);
    // Prewarping has to stay off here, since its tangent has no finite value at half the rate.
    BilinearTransform(wantLowpass.data(), wantLowpass.data(), 1, kRate, 0);
    BilinearTransform(wantHighpass.data(), wantHighpass.data(), 1, kRate, 0);
    for (std::size_t i = 0; i < halfLowpass.size(); ++i) {
        EXPECT_NEAR(halfLowpass[i], wantLowpass[i], 1e-14);
        EXPECT_NEAR(halfHighpass[i], wantHighpass[i], 1e-14);
    }

    // Below the band the roles swap: at 0 Hz the low-pass blocks everything and the high-pass
    // passes everything, at 24001 Hz the reverse.
    for (const double hz : {0., 24001.}) {
        FirstOrder lowpass{}, highpass{};
        LowpassCoefficients(lowpass.data(), kRate, hz, true);
        HighpassCoefficients(highpass.data(), kRate, hz, true);
        EXPECT_EQ(lowpass, (FirstOrder{hz > 0 ? 1. : 0., 0, 1, 0}));
        EXPECT_EQ(highpass, (FirstOrder{hz > 0 ? 0. : 1., 0, 1, 0}));
    }
}

TEST(BiquadDesign, DCBlockerIsStableAtEveryRate) {
    // The expected poles follow 0.995 * rate / 44100 up to 44100 Hz and 1 - 0.005 * 44100 / rate
    // above it. At 48000 that is 1 - 0.00459375 = 0.99540625, while the first rule would already
    // have passed 1.
    const struct {
        double rate, pole;
    } cases[] = {{22050, 0.4975},
                 {44100, 0.995},
                 {44321.608040201005, 0.995025},  // where the pole would fall on the unit circle
                 {48000, 0.99540625},
                 {88200, 0.9975}};
    for (const auto& c : cases) {
        Biquad section{};
        DCBlockingCoefficients(section.data(), c.rate);
        // A double zero at z = 1 over a double pole: a pole of 0.4975 gives -0.995 and 0.24750625.
        const Biquad want{1, -2, 1, 1, -2 * c.pole, c.pole * c.pole};
        for (std::size_t i = 0; i < want.size(); ++i) EXPECT_NEAR(section[i], want[i], 1e-12) << c.rate;
    }
}

TEST(BiquadDesign, SlopeAndQConvertBothWays) {
    EXPECT_NEAR(MapShelfSlopeToQ(1, 9), std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(MapShelfSlopeToQ(MapQToShelfSlope(0.5, 6), 6), 0.5, 1e-12);
    // Slope 1 already belongs to a Q of sqrt(0.5), so a larger Q is capped at slope 1.
    EXPECT_EQ(MapQToShelfSlope(1, 6), 1);
    // NaN compares false with everything, so a plain clamp could let it through; the result must
    // be 0.
    EXPECT_EQ(MapQToShelfSlope(std::nan(""), 6), 0);
}

}  // namespace
}  // namespace dsp::test
