#include <zerizizerid/dynamics/excitation.h>

#include <dynamics/limiter_twins.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>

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

TEST(Excitation, RunsTheFitOfEachHopInBothDirections) {
    constexpr int kWindow = 65, kHop = 30, kOrder = 2;
    const Samples input = Mixed(Vowel(1500, 100, 4000), Noise(1500, 0.1));
    const Outputs out = Detect({input}, 1000, 0.065f, kOrder, 0.03f);
    for (int n = 0; n < 1500; ++n) {
        const auto windowed = [&, start = n - n % kHop - kWindow - kWindow / 2](int i) {
            return At(input, start + i) * (1 - std::cos(std::numbers::pi * (2 * i + 1) / kWindow));
        };
        float r[kOrder + 1] = {};
        for (int lag = 0; lag <= kOrder; ++lag)
            for (int i = lag; i < kWindow; ++i) r[lag] += static_cast<float>(windowed(i) * windowed(i - lag));
        float c[kOrder + 1];
        LpcCoeffs::RunLevinsonRecursion(kOrder, r, c);

        const int t = n - kWindow;
        const double past = c[1] * At(input, t - 1) + c[2] * At(input, t - 2) - At(input, t);
        const double future = c[1] * At(input, t + 1) + c[2] * At(input, t + 2) - At(input, t);
        ASSERT_NEAR(out.past[0][n], past, 1e-5) << n;
        ASSERT_NEAR(out.future[0][n], future, 1e-5) << n;
        ASSERT_NEAR(out.excitation[0][n],
                    2 * std::abs(past * future) / (std::abs(past) + std::abs(future) + 1e-9), 2e-5);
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
