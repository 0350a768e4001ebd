#include <zerizizerid/dynamics/excitation.h>

#include <dynamics/limiter_twins.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

#include <gtest/gtest.h>

namespace dsp::test {
namespace {

struct Outputs {
    Signal excitation, past, future, delayed;
};

/// Walks through whole signals by means of the offsets, in blocks of up to three times the maximum.
Outputs Detect(Signal input, float sampleRate, float windowTime, unsigned order, float hopTime) {
    Excitation detector;
    detector.StartNewStream(static_cast<unsigned>(input.Channels()), sampleRate, 700);
    detector.SetMode(windowTime, order, hopTime);
    EXPECT_EQ(detector.GetLatency(), Excitation::GetLatencySafe(sampleRate, windowTime, order));
    Outputs out{input, input, input, input};
    BlockSizes::RandomUpTo(2100).ForEach(input.Frames(), [&](std::size_t first, int frames) {
        const auto offset = static_cast<unsigned>(first);
        detector.Process(input.Pointers(), static_cast<unsigned>(frames), out.excitation.Pointers(),
                         out.past.Pointers(), out.future.Pointers(), out.delayed.Pointers(), offset, offset,
                         offset);
    });
    return out;
}

TEST(Excitation, SinglesOutAClickOnATone) {
    const Samples tone = Mixed(Sine(12000, 440, 44100, 0.5), Noise(12000, 1e-3));
    const Signal input{Mixed(tone, Impulse(12000, 6000, 0.3)), Silence(12000)};
    const Outputs out = Detect(input, 44100, 0.05f, 15, 0.02f);
    EXPECT_EQ(PeakPosition(out.excitation[0]), 6000u + 2205);
    EXPECT_NEAR(Peak(out.excitation[0]), 0.3, 0.02);
    EXPECT_LT(Peak(Slice(out.excitation[0], 4500, 2000)), 0.01);
    EXPECT_EQ(Peak(out.excitation[1]), 0);
    EXPECT_EQ(out.delayed[0], Delayed(input[0], 2205));
}

/// Noise through a fourth-order Butterworth low-pass at 0.3 of the rate: steep enough that a fit of order
/// 15 takes coefficients above 5, yet not so steep that it needs one above 10.
Samples SteepNoise(std::size_t frames) {
    const double w = 2 * std::numbers::pi * 0.3;
    Samples out = Noise(frames);
    for (const double q : {0.5412, 1.3066}) {
        const double alpha = std::sin(w) / (2 * q);
        const double c = std::cos(w);
        out = DirectIir(out, {(1 - c) / 2, 1 - c, (1 - c) / 2}, {1 + alpha, -2 * c, 1 - alpha});
    }
    return out;
}

TEST(Excitation, RunsTheFitOfEachHopInBothDirections) {
    constexpr int kWindow = 65, kHop = 30;
    const struct {
        Samples input;
        int order;
        double largestAbove, tolerance;
    } cases[] = {{Mixed(Vowel(1500, 100, 4000), Noise(1500, 0.1)), 2, 0, 1e-5},
                 {SteepNoise(1500), 15, 5, 3e-3}};
    for (const auto& [input, order, largestAbove, tolerance] : cases) {
        const Outputs out = Detect({input}, 1000, 0.065f, static_cast<unsigned>(order), 0.03f);
        std::vector<float> c(order + 1);
        double largest = 0;
        for (int n = 0; n < 1500; ++n) {
            if (n % kHop == 0) {
                const int start = n - kWindow - kWindow / 2;
                const auto windowed = [&](int i) {
                    return At(input, start + i) * (1 - std::cos(std::numbers::pi * (2 * i + 1) / kWindow));
                };
                std::vector<float> r;
                for (int lag = 0; lag <= order; ++lag) {
                    double sum = 0;
                    for (int i = lag; i < kWindow; ++i) sum += windowed(i) * windowed(i - lag);
                    r.push_back(static_cast<float>(sum));
                }
                LpcCoeffs::RunLevinsonRecursion(order, r.data(), c.data());
                for (const float value : std::span(c).subspan(1))
                    largest = std::max<double>(largest, std::abs(value));
            }
            const int t = n - kWindow;
            double past = -At(input, t), future = -At(input, t);
            for (int j = 1; j <= order; ++j) {
                past += c[j] * At(input, t - j);
                future += c[j] * At(input, t + j);
            }
            ASSERT_NEAR(out.past[0][n], past, tolerance) << n;
            ASSERT_NEAR(out.future[0][n], future, tolerance) << n;
            ASSERT_NEAR(out.excitation[0][n],
                        2 * std::abs(past * future) / (std::abs(past) + std::abs(future) + 1e-9),
                        2 * tolerance);
        }
        // A fit is sound, and kept, while no coefficient exceeds 10.
        EXPECT_GT(largest, largestAbove) << order;
        EXPECT_LE(largest, 10) << order;
    }
}

TEST(Excitation, StaysBoundedWhereTheFitIsIllConditioned) {
    const Outputs out = Detect({LogSweep(60000, 20, 3000, 44100, 0.9)}, 44100, 0.05f, 15, 0.002f);
    EXPECT_LT(Peak(Slice(out.excitation[0], 5000)), 0.9);
    EXPECT_EQ(Excitation::GetLatencySafe(44100, 0, 3), 8u);
    EXPECT_EQ(Excitation::GetLatencySafe(44100, 0, 12), 12u);
}

}  // namespace
}  // namespace dsp::test
