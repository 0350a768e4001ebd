/*
 * Checks AudioProcessor's windows, decibel conversion, smoothing coefficient, maximum search and
 * soft decision against values worked out here, the windows in higher precision than float.
 * IdealKaiser and IdealHann build windows without scaling, and Norm gives the divisor that a
 * scaling mode implies, so one ideal serves several modes. ExpectKaiser multiplies a result back
 * by that divisor, while the Hann test divides the ideal by it. The second KBD test takes its
 * reference from running sums of an ideal Kaiser window. Only the first test needs a processor
 * object, to watch when Process calls SetMode.
 */
#include <zerizizerid/framework/audio_processor.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <numeric>
#include <type_traits>
#include <vector>

namespace dsp {
namespace {

using Window = std::vector<double>;

/// I0 as the mean of exp(x cos t) over a period, for which the midpoint rule converges geometrically. It is
/// summed in long double, so that it stays far more accurate than the windows it checks.
long double IntegralI0(long double x) {
    constexpr int kPoints = 200;
    long double sum = 0;
    for (int i = 0; i < kPoints; ++i)
        sum += std::exp(x * std::cos(std::numbers::pi_v<long double> * (i + 0.5L) / kPoints));
    return sum / kPoints;
}

Window IdealKaiser(int n, double beta) {
    Window window;
    for (int k = 0; k < n; ++k) {
        // Runs from -1 at the first point to 1 at the last, so both ends get I0(0) / I0(beta) = 1
        // / I0(beta). A single point would divide by zero, so it counts as the centre and gets a
        // gain of 1.
        const long double position = n > 1 ? 2.0L * k / (n - 1) - 1 : 0;
        window.push_back(
            static_cast<double>(IntegralI0(beta * std::sqrt(1 - position * position)) / IntegralI0(beta)));
    }
    return window;
}

/// A tolerance relative to `ideal`, so that it holds in the far tails too, down to where floats lose bits.
double Relative(double ideal, double share = 1e-6) {
    constexpr double kSmallestNormalFloat = 1.2e-38;
    return share * std::max(ideal, kSmallestNormalFloat);
}

// Samples the sine at half steps, so no point is 0: for n = 4 and power 1 the values are 0.146,
// 0.854, 0.854 and 0.146. Power 0.5 gives the plain sine.
Window IdealHann(int n, double power) {
    Window window;
    for (int k = 0; k < n; ++k)
        window.push_back(std::pow(std::sin(std::numbers::pi * (k + 0.5) / n), 2 * power));
    return window;
}

/// What `normMode` divides `window` by.
double Norm(const Window& window, int normMode) {
    if (normMode == AudioProcessor::kUnscaled) return 1;
    // A mode that is neither of the two constants counts as unit mean. For {1, 3} the mean gives
    // 2, and the RMS gives sqrt(5), about 2.236.
    const double exponent = normMode == AudioProcessor::kUnitRms ? 2 : 1;
    double sum = 0;
    for (const double value : window) sum += std::pow(value, exponent);
    return std::pow(sum / static_cast<double>(window.size()), 1 / exponent);
}

constexpr std::array kNormModes{0, 1, 2, 7};

TEST(AudioProcessor, OnlyABlockOverTheMaximumSetsItUpAgain) {
    using Modes = std::vector<std::array<int, 3>>;
    struct : AudioProcessor {
        void SetMode(int numChannels, int sampleRate, int maxBlockSize) override {
            AudioProcessor::SetMode(numChannels, sampleRate, maxBlockSize);
            modes.push_back({numChannels, sampleRate, maxBlockSize});
        }
        Modes modes;
    } processor;
    processor.SetMode(2, 48000, 64);
    // The maximum starts at 64, so the block of 64 fits, the first 65 brings on a second SetMode,
    // and the other 65 and the 1 fit the raised maximum. The pointers are null, so this relies on
    // the base Process leaving the samples alone.
    for (const int frames : {64, 65, 65, 1}) processor.Process(nullptr, frames, nullptr);
    EXPECT_EQ(processor.modes, (Modes{{2, 48000, 64}, {2, 48000, 65}}));
    EXPECT_EQ(processor.GetMaxBlockSize(), 65);
}

template <class Sample>
void ExpectKaiser(const Window& ideal, double beta, int normMode) {
    const auto n = static_cast<int>(ideal.size());
    SCOPED_TRACE(testing::Message() << n << " points, beta " << beta << ", mode " << normMode);
    // An input other than 1 shows that the window multiplies the samples in place rather than
    // overwriting them. Dividing by it gives back the bare gain.
    constexpr Sample kInput = -2;
    // The double form sums the series in full, so it owes nearly all of a double's digits, not a float's.
    constexpr double kShare = std::is_same_v<Sample, double> ? 1e-12 : 1e-6;
    std::vector<Sample> samples(n, kInput);
    AudioProcessor::ApplyKaiserWindow(samples.data(), n, beta, normMode);
    for (int k = 0; k < n; ++k)
        ASSERT_NEAR(samples[k] / kInput * Norm(ideal, normMode), ideal[k], Relative(ideal[k], kShare)) << k;
}

TEST(AudioProcessor, KaiserWindowsMatchTheBesselIntegral) {
    for (const int n : {1, 2, 33, 64}) {
        for (const double beta : {0.0, 1.0, 8.6, 19.9, 20.1, 33.5, 40.0, 55.0, 80.0, 100.0}) {
            // Two points are both ends, some 1e-42 of the peak at beta 100: no float holds the gain that
            // would bring them to a unit mean or power.
            const bool floatCanScale = n > 2 || beta < 100;
            const Window ideal = IdealKaiser(n, beta);
            for (const int normMode : kNormModes) {
                if (floatCanScale) ExpectKaiser<float>(ideal, beta, normMode);
                ExpectKaiser<double>(ideal, beta, normMode);
            }
        }
    }
}

TEST(AudioProcessor, KaiserWindowEndsWhenTheSeriesOverflowsOrIsNaN) {
    // The series runs until its sum stops growing, which an infinite or NaN sum must do too.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    for (const double beta : {1e3, kInfinity, std::nan("")}) {
        std::vector<double> samples(8, 1);
        // Coming back from this call is what is tested, so the sample values are not looked at.
        // I0(1000) is about 1e432, far over the largest double of about 1.8e308.
        AudioProcessor::ApplyKaiserWindow(samples.data(), 8, beta, 2);
        EXPECT_EQ(samples.size(), 8U) << beta;
    }
}

TEST(AudioProcessor, HannWindowIsASymmetricPowerOfASine) {
    for (const int n : {4, 33}) {
        for (const float power : {1.0f, 0.5f}) {
            for (const int normMode : kNormModes) {
                const Window ideal = IdealHann(n, power);
                std::vector<float> window(n);
                AudioProcessor::HanningWindow(window.data(), n, normMode, power);
                for (int k = 0; k < n; ++k) {
                    ASSERT_NEAR(window[k], ideal[k] / Norm(ideal, normMode), 2e-6) << n << " " << normMode;
                    // The two halves must mirror each other exactly, not just within the tolerance
                    // above.
                    ASSERT_EQ(window[k], window[n - 1 - k]);
                }
            }
        }
    }
}

TEST(AudioProcessor, KbdWindowIsPowerComplementary) {
    constexpr int kHalf = 128;
    for (const float alpha : {0.0f, 4.0f, 10.7f, 40.0f}) {
        std::vector<float> window(2 * kHalf);
        AudioProcessor::KBDWindow(window.data(), 2 * kHalf, alpha);
        // The squares of two points half a window apart must add up to 1. At alpha 0 the Kaiser
        // window is flat with 129 points, so k = 0 gives 1/129 + 128/129.
        for (int k = 0; k < kHalf; ++k)
            ASSERT_NEAR(std::hypot(window[k], window[k + kHalf]), 1, 5e-7) << alpha;
    }
}

TEST(AudioProcessor, KbdWindowRisesWithTheKaiserSum) {
    for (const int n : {4, 256}) {
        for (const float alpha : {0.5f, 4.0f, 10.7f, 17.5f, 25.0f, 40.0f}) {
            // One point more than half the window, because the total includes a last point that
            // the running sum never reaches. For n = 4 and alpha 0.5 the points are 0.582, 1 and
            // 0.582 with a total of 2.164, so the window starts with sqrt(0.582 / 2.164) = 0.519
            // and sqrt(1.582 / 2.164) = 0.855.
            const Window kaiser = IdealKaiser(n / 2 + 1, alpha * std::numbers::pi);
            const long double total = std::accumulate(kaiser.begin(), kaiser.end(), 0.0L);
            std::vector<float> window(n);
            AudioProcessor::KBDWindow(window.data(), n, alpha);
            long double partial = 0;
            for (int k = 0; k < n / 2; ++k) {
                partial += kaiser[k];
                const auto ideal = static_cast<double>(std::sqrt(partial / total));
                ASSERT_NEAR(window[k], ideal, Relative(ideal))
                    << n << " points, alpha " << alpha << ", " << k;
            }
        }
    }
}

TEST(AudioProcessor, DecibelsHaveAFloor) {
    EXPECT_NEAR(AudioProcessor::Amp2DB(AudioProcessor::DB2Amp(-390)), -390, 1e-3);
    EXPECT_NEAR(AudioProcessor::Amp2DB(0.5f), -6.0206, 1e-4);
    // 1e-21 would be -420 dB, and 0 and -1 have no finite logarithm, so all three must give the
    // floor.
    for (const float amplitude : {1e-21f, 0.0f, -1.0f}) EXPECT_EQ(AudioProcessor::Amp2DB(amplitude), -400);
}

TEST(AudioProcessor, SmootherFallsToOneOverEInItsTimeConstant) {
    // 1 ms at 48 kHz is 48 samples. A one-pole smoother leaves a share 1 - a of the distance after
    // each sample, so 48 of them must leave 1/e, about 0.368.
    EXPECT_NEAR(std::pow(1 - AudioProcessor::TimeToIirA(0.001f, 48000), 48), 1 / std::numbers::e, 1e-5);
    // With no time to smooth over, the coefficient is 1 and the smoother jumps straight to its
    // input.
    EXPECT_EQ(AudioProcessor::TimeToIirA(0, 48000), 1);
}

TEST(AudioProcessor, FindMaxTakesTheFirstOfEqualsAndIncludesBothEnds) {
    const float values[] = {1, 3, 3, 2, 4};
    EXPECT_EQ(AudioProcessor::FindMax(values, 0, 3), 1);
    EXPECT_EQ(AudioProcessor::FindMax(values, 2, 4), 4);
    // A range whose end lies before its start yields the start index.
    EXPECT_EQ(AudioProcessor::FindMax(values, 3, 1), 3);
}

TEST(AudioProcessor, SoftDecisionRampsOrStepsBetweenItsLimits) {
    // Between the limits the result is linear: 3 between 2 and 6 gives (3 - 2) / (6 - 2) = 0.25.
    // Where hi is not above lo there is no ramp to divide by, and the result steps from 0 to 1
    // above lo.
    const struct {
        float x, lo, hi, want;
    } cases[] = {{1, 2, 6, 0}, {3, 2, 6, 0.25f}, {7, 2, 6, 1},
                 {2, 2, 2, 0}, {1.5f, 2, 1, 0},  {2.5f, 2, 1, 1}};
    for (const auto& c : cases) EXPECT_EQ(AudioProcessor::SoftDecision(c.x, c.lo, c.hi), c.want) << c.x;
}

}  // namespace
}  // namespace dsp
