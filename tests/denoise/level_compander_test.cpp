#include <zerizizerid/denoise/detail/level_compander.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>

#include <cmath>

namespace dsp::test {
namespace {

TEST(LevelCompander, BoostsEachChannelByItsOwnLevel) {
    constexpr int kFrames = 2000;
    Samples pairs;
    for (int i = 0; i < kFrames; ++i) pairs.insert(pairs.end(), {1.0f, 0.005f});
    CLevelCompander compander;
    compander.channels = 2;
    EXPECT_EQ(compander.Compress(pairs.data(), 0, kFrames), kFrames);
    EXPECT_NEAR(ToDb(pairs[2 * kFrames - 2]), 11.25, 0.05);
    EXPECT_EQ(pairs.back(), 0.005f);

    compander.enabled = false;
    EXPECT_EQ(compander.Compress(nullptr, kFrames, 1), 0);
    EXPECT_EQ(compander.Expand(nullptr, 0, 1, false), 0);
}

TEST(LevelCompander, ItsEnvelopeRisesBy60DbIn2Milliseconds) {
    // A step to full scale: the envelope, which starts at -40 dB, comes nearer to the step by 60 dB each 2 ms
    // at 44.1 kHz, and the boost is the cube of a quarter of the envelope's decibels above -45 dB, scaled
    // to 11.25 dB at full scale.
    constexpr int kFrames = 400;
    Samples samples(kFrames, 1.0f);
    CLevelCompander compander;
    compander.Compress(samples.data(), 0, kFrames);
    for (const int frame : {0, 10, 44, 88, 200}) {
        const double envelope = 1 - 0.99 * std::pow(0.001, (frame + 1) / (0.002 * 44100));
        const double excess = (ToDb(envelope) + 45) / 4;
        EXPECT_NEAR(ToDb(samples[frame]), 11.25 * std::pow(excess / 11.25, 3), 1e-3) << frame;
    }
}

TEST(LevelCompander, ExpandUndoesCompressAcrossALagAndALongStream) {
    constexpr int kBlock = 10000;
    constexpr int kBlocks = 16;
    constexpr int kStart = 777;
    for (const int channels : {1, 2}) {
        const Samples in = Noise(kBlock * kBlocks * channels);
        Samples out = in;
        CLevelCompander compander;
        compander.channels = channels;
        for (int at = 0; at <= kBlock * kBlocks; at += kBlock) {
            if (at < kBlock * kBlocks) compander.Compress(&out[at * channels], kStart + at, kBlock);
            if (at > 0) compander.Expand(&out[(at - kBlock) * channels], kStart + at - kBlock, kBlock, false);
        }
        EXPECT_LT(MaxDifference(in, out), 1e-6);
    }
}

TEST(LevelCompander, RepairsOnlyBurstsWellInsideTheBlock) {
    const struct {
        int frame;
        bool repaired;
    } cases[] = {{105, false}, {106, true}, {909, true}, {910, false}};
    for (const auto& c : cases) {
        Samples samples = Silence(1000);
        CLevelCompander compander;
        compander.Compress(samples.data(), 0, 1000);
        samples[c.frame] = 1;
        compander.Expand(samples.data(), 0, 1000, true);
        // The spike is frame 61 of a raised cosine of 151.
        EXPECT_NEAR(samples[c.frame], c.repaired ? 0.0883 : 1, 1e-3) << c.frame;
    }
}

TEST(LevelCompander, TakesAnErrorAsABurstFromEightTimesItsBackground) {
    // Every frame off its dry copy by d, and one by s: the running mean of the squared errors is then
    // 0.9975 d^2 + 0.0025 s^2 at the spike, and a burst is an error above 55 times that, s > 7.98 d.
    constexpr double kOffset = 0.01;
    for (const double ratio : {7.7, 8.3}) {
        Samples samples = Silence(1000);
        CLevelCompander compander;
        compander.Compress(samples.data(), 0, 1000);
        for (float& sample : samples) sample = kOffset;
        samples[500] = static_cast<float>(ratio * kOffset);
        compander.Expand(samples.data(), 0, 1000, true);
        if (ratio < 7.98)
            EXPECT_EQ(samples[500], static_cast<float>(ratio * kOffset));
        else
            EXPECT_LT(samples[500], 0.5 * ratio * kOffset);
    }
}

}  // namespace
}  // namespace dsp::test
