// Every other test trusts these signals and measures, so they are held against closed forms.

#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <support/twins.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

constexpr double kRate = 48000;

TEST(Signals, RandomGivesThePublishedSplitMix64Sequence) {
    Random random(1234567);
    EXPECT_EQ(random.Bits(), 6457827717110365317u);
    EXPECT_EQ(random.Bits(), 3203168211198807973u);
}

// Uniform noise between -0.5 and 0.5 has an RMS of 0.5 / sqrt(3), about 0.289, so the level of
// NoiseSignal() is a peak, while that of GaussianNoise() is an RMS. Chance correlation over 100000
// samples is about 0.003, well inside the tolerance.
TEST(Signals, NoiseHasItsStatedLevelAndUnrelatedChannels) {
    const Signal noise = NoiseSignal(2, 100000, 0.5);
    EXPECT_NEAR(Rms(noise[0]), 0.5 / std::sqrt(3), 0.002);
    EXPECT_NEAR(Correlation(noise[0], noise[1]), 0, 0.01);
    EXPECT_NEAR(Rms(GaussianNoise(100000, 0.1)), 0.1, 0.001);
    EXPECT_LT(Peak(Programme(2, 100000, kRate)), 0.9);
}

TEST(Signals, SweepsPassTheMeanOfTheirEndsHalfWay) {
    const auto halfWayHz = [](const Samples& sweep) {
        // The window is centred on the middle of the sweep: 23744 + 512 / 2 = 24000. There a
        // linear sweep is at the arithmetic mean, 2500, and a logarithmic one at the geometric
        // mean, sqrt(1000 * 4000) = 2000.
        return DominantFrequency(Slice(sweep, 23744, 512), kRate);
    };
    EXPECT_NEAR(halfWayHz(LinearSweep(48000, 1000, 4000, kRate)), 2500, 1);
    EXPECT_NEAR(halfWayHz(LogSweep(48000, 1000, 4000, kRate)), 2000, 1);
}

TEST(Measures, NaNOrAWrongLengthPassesNoComparison) {
    const Samples clean = {1, 2, 3};
    const Samples damaged = {1, std::numeric_limits<float>::quiet_NaN(), 3};
    EXPECT_FALSE(AllFinite(damaged));
    // Written as a negated pass condition because a comparison with NaN is false, so a test that
    // asks for a small difference fails on damaged input.
    EXPECT_FALSE(MaxDifference(clean, damaged) < 1);
    EXPECT_FALSE(MaxDifference(clean, Slice(clean, 0, 2)) < 1);
    EXPECT_FALSE(SnrDb(clean, damaged) > 0);
}

TEST(Measures, DelayHasASignAndIgnoresPolarity) {
    const Samples noise = Noise(3000);
    // Positive when the second signal lags the first. The factor of -0.1 also flips and weakens
    // the copy, which must not move the result.
    EXPECT_EQ(MeasureDelay(noise, Scaled(Delayed(noise, 1234), -0.1)), 1234);
    EXPECT_EQ(MeasureDelay(Delayed(noise, 7), noise), -7);
}

TEST(Measures, PitchIsTheFundamentalEvenWhenThatIsWeak) {
    for (const double hz : {82.4, 220.0, 523.3, 1400.0}) {
        EXPECT_NEAR(Cents(MeasurePitch(Vowel(8000, hz, kRate), kRate), hz), 0, 1) << hz;
        // The second partial is over three times as strong as the fundamental. Picking it instead
        // would be an octave, 1200 cents, off.
        EXPECT_NEAR(Cents(MeasurePitch(HarmonicTone(8000, hz, kRate, {0.3, 1}), kRate), hz), 0, 1) << hz;
    }
    EXPECT_EQ(MeasurePitch(Noise(8000), kRate), 0);
}

TEST(Spectrum, SeparatesAToneFromItsDistortion) {
    // The added third harmonic has 0.005 / 0.5 = 0.01 of the tone's amplitude, which is the
    // expected distortion and, as 20 log10(0.01), the residual of -40 dB.
    const Samples sound = Mixed(Sine(5000, 997, kRate, 0.5, 1), Sine(5000, 3 * 997, kRate, 0.005));
    const ToneFit tone = MeasureTone(sound, 997, kRate);
    EXPECT_NEAR(tone.amplitude, 0.5, 1e-7);
    EXPECT_NEAR(tone.phase, 1, 1e-7);
    EXPECT_NEAR(Thd(sound, 997, kRate), 0.01, 1e-6);
    EXPECT_NEAR(ResidualDb(sound, 997, kRate), -40, 0.02);

    const PowerSpectrum spectrum(sound, kRate);
    EXPECT_NEAR(spectrum.BandDb(900, 1100), ToDb(0.5 / std::numbers::sqrt2), 1e-4);
    EXPECT_LT(spectrum.BandDb(1100, 2800), -150);
    EXPECT_NEAR(spectrum.PeakHz(2000, 4000), 3 * 997, 0.01);
}

TEST(Twins, AOnePoleFilterHasItsClosedFormResponse) {
    // Divided by a[0] = 2, the filter is y[n] = x[n] + 0.5 y[n - 1], so the response is 1, 0.5,
    // 0.25, 0.125 and so on. At a quarter of the rate, which is bin 16 of 64, the delay term is
    // -i, giving 1 / (1 + 0.5i). The tail cut off after 64 samples is near 0.5^64, far below the
    // tolerance.
    const Samples response = DirectIir(Impulse(64), {2}, {2, -1});
    const Complex atQuarterRate = 1.0 / Complex(1, 0.5);
    EXPECT_LT(std::abs(FrequencyResponse(response, 0.25, 1) - atQuarterRate), 1e-12);
    EXPECT_LT(std::abs(DirectDft(response)[16] - atQuarterRate), 1e-12);
    EXPECT_LT(std::abs(ReferenceFft({response.begin(), response.end()})[16] - atQuarterRate), 1e-12);
    EXPECT_LT(std::abs(DirectInverseDft(DirectDft(response))[3] - 0.125), 1e-12);
    // The taps 1, -0.5 cancel the pole and leave the impulse, with 64 + 2 - 1 = 65 samples.
    EXPECT_LT(MaxDifference(DirectConvolution(response, Samples{1, -0.5}), Impulse(65)), 1e-12);
}

}  // namespace
}  // namespace dsp::test
