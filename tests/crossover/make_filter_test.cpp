/*
 * Checks MakeFilter in two ways: the power response of the filter it designs is held against the
 * Linkwitz-Riley formula, and the coefficients, counts and gain it writes are held against known
 * numbers. PowerGain evaluates one filter on the unit circle, so the first test needs no audio.
 * The second test calls MakeFilter directly on a prefilled struct.
 */
#include <zerizizerid/crossover/make_filter.h>

#include <crossover/bands.h>
#include <gtest/gtest.h>

#include <complex>

namespace dsp::test {
namespace {

using namespace crossover;

// The stored gain multiplies the squared magnitude, not the amplitude: a low-pass at 0.25 has 4 /
// 1.17157 = 3.4142 at zero frequency, and its square, 11.657, times 0.0857864 is 1. feedback[0]
// belongs to the oldest output, hence the constant term.
double PowerGain(FilterType type, double cutoff, double frequency) {
    Filter filter{};
    MakeFilter(filter, type, cutoff, 0);
    const std::complex<double> z = std::polar(1.0, 2 * std::numbers::pi * frequency);
    return filter.gain *
           std::norm((filter.numerator[0] + filter.numerator[1] * z + filter.numerator[2] * z * z) /
                     (z * z - filter.feedback[1] * z - filter.feedback[0]));
}

TEST(MakeFilter, TwoCopiesMakeALinkwitzRileyFilter) {
    for (const double cutoff : {0.002, 0.1, 0.25, 0.49}) {
        for (const double frequency : {0.0, 0.001, 0.002, 0.07, 0.3, 0.495}) {
            const double lowPass = LinkwitzRileyLowPass(frequency, cutoff, 1);
            EXPECT_NEAR(PowerGain(kFilterTypeLowPass, cutoff, frequency), lowPass, 1e-9);
            EXPECT_NEAR(PowerGain(kFilterTypeHighPass, cutoff, frequency), 1 - lowPass, 1e-9);
        }
    }
}

TEST(MakeFilter, WritesTheKnownPolynomialsAndNothingBeyondThem) {
    const struct {
        FilterType type;
        double f1, f2;
        std::vector<double> numerator, feedback;
        double gain;
    } cases[] = {
        {kFilterTypeLowPass, 0.25, 0.4, {1, 2, 1}, {-0.1715728753, 0}, 0.0857864376},
        {kFilterTypeHighPass, 0.1, 0.4, {1, -2, 1}, {-0.4128015981, 1.1429805025}, 0.4082513841},
        {kFilterTypeBandPass,
         0.1,
         0.2,
         {1, 0, -2, 0, 1},
         {-0.4128015981, 1.2166516355, -2.1192023971, 1.9424687765},
         0.0045510118},
        {static_cast<FilterType>(5), 0.3, 0, {1, 2, 1}, {-0.2773958090, 0.7664374854}, 1},
    };
    // A zero that belongs to the filter, such as feedback[1] in the first case, has to be written
    // over this value, and the resized expectations below demand it in the slots past the
    // polynomials.
    constexpr double kUntouched = 77;
    for (auto c : cases) {
        SCOPED_TRACE(c.type);
        Filter filter{};
        std::ranges::fill(filter.numerator, kUntouched);
        std::ranges::fill(filter.feedback, kUntouched);
        MakeFilter(filter, c.type, c.f1, c.f2);

        EXPECT_EQ(filter.numPoles, std::ssize(c.feedback));
        EXPECT_EQ(filter.numZeros, filter.numPoles);
        EXPECT_NEAR(filter.gain, c.gain, 1e-10);
        c.numerator.resize(16, kUntouched);
        c.feedback.resize(16, kUntouched);
        for (int i = 0; i < 16; ++i) {
            EXPECT_NEAR(filter.numerator[i], c.numerator[i], 1e-10);
            EXPECT_NEAR(filter.feedback[i], c.feedback[i], 1e-10);
        }
    }
}

}  // namespace
}  // namespace dsp::test
