#include <zerizizerid/framework/delay_line.h>

#include <gtest/gtest.h>
#include <support/random.h>
#include <support/signals.h>

#include <algorithm>
#include <deque>
#include <limits>

namespace dsp::utility {
namespace {

TEST(DelayLine, RandomOperationsMatchADeque) {
    constexpr int kLongest = 20;
    DelayLine line{1000, kLongest};
    std::deque<float> newestFirst(kLongest + 1);
    int delay = 0;
    test::Random random;
    for (int step = 0; step < 2000; ++step) {
        const int asked = random.Integer(0, kLongest + 3);
        switch (random.Integer(0, 3)) {
            case 0:
                line.SetDelaySamples(asked);
                delay = std::min(asked, kLongest);
                break;
            case 1:
                line.SetDelayMillis(static_cast<float>(asked));
                delay = std::min(asked, kLongest);
                break;
            case 2: line.Reset(); std::ranges::fill(newestFirst, 0.0f);
        }
        const test::Samples in = test::Noise(random.Integer(0, 600), 1, step);
        test::Samples out = in;
        line.ProcessInPlace(static_cast<unsigned>(out.size()), out.data());
        for (std::size_t i = 0; i < in.size(); ++i) {
            newestFirst.pop_back();
            newestFirst.push_front(in[i]);
            ASSERT_EQ(out[i], newestFirst[delay]) << "step " << step;
        }
    }
}

// A processor that runs the line as its own stage answers for its signal, which the line delays as it is,
// where the public call takes it as silence.
TEST(DelayLine, DelaysTheSignalOfAStageAsItIsHoweverLoud) {
    DelayLine line{1000, 10};
    line.SetDelaySamples(2);
    test::Samples samples = {3e6f, -1e30f, 0.5f, 0, 0};
    detail::ProcessAdmitted(line, static_cast<unsigned>(samples.size()), samples.data());
    EXPECT_EQ(samples, (test::Samples{0, 0, 3e6f, -1e30f, 0.5f}));
}

TEST(DelayLine, ConvertsBetweenMillisecondsAndSamplesWithinItsRange) {
    const struct {
        float askedMs, storedMs;
        unsigned samples;
    } cases[] = {{20, 10, 480}, {0.01f, 0.01f, 0}, {0.011f, 0.011f, 1}, {-1, 0, 0}};
    DelayLine line{48000, 10};
    for (const auto& c : cases) {
        line.SetDelayMillis(c.askedMs);
        EXPECT_EQ(line.GetDelayMillis(), c.storedMs);
        EXPECT_EQ(line.GetDelaySamples(), c.samples);
    }
    line.SetDelaySamples(1000);
    EXPECT_EQ(line.GetDelaySamples(), 480u);
    EXPECT_FLOAT_EQ(line.GetDelayMillis(), 10);
}

// A rate that no processor runs is taken as 44.1 kHz, and the edges of the range are taken as they are: the
// delay heard in samples tells which rate the line works at.
TEST(DelayLine, WorksAtTheRateItWasGivenOrElseAt44100Hz) {
    const struct {
        float rate;
        unsigned heardAt;
    } cases[] = {{std::numeric_limits<float>::quiet_NaN(), 441}, {0, 441},       {-48000, 441}, {1e6f, 441},
                 {std::numeric_limits<float>::infinity(), 441},  {768000, 7680}, {1000, 10},    {1, 0}};
    for (const auto& c : cases) {
        DelayLine line{c.rate, 20};
        line.SetDelayMillis(10);
        test::Samples block(8000, 0.0f);
        block[0] = 1;
        line.ProcessInPlace(static_cast<unsigned>(block.size()), block.data());
        EXPECT_EQ(static_cast<unsigned>(std::ranges::find(block, 1.0f) - block.begin()), c.heardAt)
            << c.rate << " Hz";
    }
}

// The longest delay is the one asked for, rounded up to a whole sample, up to 2^24 samples.
TEST(DelayLine, DelaysAtMost2To24Samples) {
    const struct {
        float rate, maxDelayMs;
        unsigned longest;
    } cases[] = {{48000, 10.01f, 481}, {1000, 0, 0}, {1024, 16383000, 16776192}, {1024, 16385000, 1u << 24}};
    for (const auto& c : cases) {
        DelayLine line{c.rate, c.maxDelayMs};
        line.SetDelaySamples(1u << 30);
        EXPECT_EQ(line.GetDelaySamples(), c.longest) << c.rate << " Hz, " << c.maxDelayMs << " ms";
    }
}

}  // namespace
}  // namespace dsp::utility
