#include <zerizizerid/denoise/detail/level_compander.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>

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

}  // namespace
}  // namespace dsp::test
