/*
 * Feeds ramps and noise through LinearResample, in one block or many, and checks the values, the
 * number of outputs and the state carried between blocks. StreamThrough passes a signal on in
 * blocks of given sizes and collects the output. On a ramp, linear interpolation has a known
 * result, so an output value also tells the position it was read from.
 */
#include <zerizizerid/resample/linear_resample.h>

#include <resample/stream_through.h>
#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace dsp::test {
namespace {

TEST(LinearResample, ARampComesOutOneInputSampleLate) {
    for (const float inputRate : {8000.0f, 44099.0f, 44100.01f, 48000.0f, 192000.0f, 1e6f}) {
        for (const BlockSizes& sizes : {BlockSizes{1}, BlockSizes{1001}, BlockSizes::RandomUpTo(20)}) {
            LinearResample resample(inputRate, 44100);
            // The first output, at position -1, is kept here. Setting the carried sample to -1
            // extends the ramp backwards, so the ideal starts at -1 without a jump. From 48000 Hz,
            // 1001 inputs give 920 outputs, 919.67 rounded up.
            resample.SetEatLatency(false);
            resample.SetState(-1);
            const Samples out = StreamThrough(resample, Ramp(1001), sizes);
            const double step = inputRate / 44100.0;
            const Samples ideal = Ramp(static_cast<std::size_t>(std::ceil(1001 / step)), -1, step);
            EXPECT_LT(MaxDifference(out, ideal), 1e-4) << inputRate;
        }
    }
}

TEST(LinearResample, EatingLatencyDropsTheFirstOutputOfEachStream) {
    LinearResample resample(24000, 48000);
    for (const int blockSize : {1, 4}) {
        // Doubling the rate of four samples would give eight outputs; the first is dropped. The
        // second pass expects the same seven, so Reset must clear the carried sample and arm the
        // dropping again.
        EXPECT_EQ(StreamThrough(resample, Ramp(4), blockSize), (Samples{0, 0, 0.5, 1, 1.5, 2, 2.5}));
        resample.Reset();
    }
}

TEST(LinearResample, SpeedChangesKeepThePosition) {
    LinearResample resample(48000, 48000);
    EXPECT_EQ(StreamThrough(resample, Ramp(3, 10), 3), Ramp(3, 10));
    // The sample 12 is carried over from the block before, so steps of 3 read 12 and 15. The next
    // position is 18, where the half steps begin after the second change.
    resample.UpdateSampleRatesWhileProcessing(3, 1);
    EXPECT_EQ(StreamThrough(resample, Ramp(4, 13), 4), (Samples{12, 15}));
    resample.UpdateSampleRatesWhileProcessing(1, 2);
    EXPECT_EQ(StreamThrough(resample, Ramp(4, 17), 4), (Samples{18, 18.5, 19, 19.5}));
}

TEST(LinearResample, ConvertsDownwardInPlace) {
    Samples samples = Noise(500);
    LinearResample resample(48000, 44100);
    resample.SetEatLatency(false);
    // The expected output comes from a copy of the converter, which leaves the original in its
    // starting state, and is computed before the samples are overwritten.
    const Samples expected = [&, copy = resample]() mutable { return StreamThrough(copy, samples, 500); }();
    samples.resize(resample.Process(samples.data(), samples.data(), 500));
    EXPECT_EQ(samples, expected);
}

TEST(LinearResample, RatesSetWithoutResetStayWithinTheOutputSize) {
    LinearResample resample;
    resample.SetInputSampleRate(24000);
    // With one rate set there is no output yet.
    EXPECT_TRUE(StreamThrough(resample, Ramp(100), 100).empty());
    resample.SetOutputSampleRate(48000);
    EXPECT_EQ(StreamThrough(resample, Ramp(100), 100).size(), 199u);
    // Without a Reset the doubling goes on: 200 outputs, where 24000 to 8000 Hz would give about
    // 33. The run before had one fewer because its first output was dropped.
    resample.SetOutputSampleRate(8000);
    EXPECT_EQ(StreamThrough(resample, Ramp(100), 100).size(), 200u);

    // The sizes leave some room above the exact ratios, which are 918.75 outputs and about 1088.4
    // inputs.
    EXPECT_EQ(LinearResample(48000, 44100).GetOutputBufferSize(1000), 921);
    EXPECT_EQ(LinearResample(48000, 44100).GetInputBufferSizeForOutput(1000), 1091);
}

// A host need not flush subnormals itself. The sample carried over from the block before is read as those
// within a block are, so that no split of faint input, such as the pieces that a bad sample makes the
// converter take, changes a bit of the output, nor even the sign of a zero.
TEST(LinearResample, GivesTheSameBitsForAnySplitOfSubnormalInput) {
    // Comparing floats with == would take 0 and -0 as equal, so the bit patterns are compared.
    const auto bits = [](const Samples& samples) {
        std::vector<std::uint32_t> words(samples.size());
        std::ranges::transform(samples, words.begin(),
                               [](float x) { return std::bit_cast<std::uint32_t>(x); });
        return words;
    };
    // Scaling by 1e-39 puts the noise below the smallest normal float, about 1.18e-38.
    const Samples faint = Scaled(Noise(1000), 1e-39);
    for (const float inputRate : {22050.0f, 48000.0f}) {
        LinearResample whole(inputRate, 44100);
        // Copied before either converter has run, so both start in the same state.
        LinearResample split = whole;
        EXPECT_EQ(bits(StreamThrough(split, faint, BlockSizes::RandomUpTo(20))),
                  bits(StreamThrough(whole, faint, 1000)))
            << inputRate;
    }
}

TEST(LinearResample, RunsPastTwoBillionInputSamples) {
    constexpr int kBlock = 1 << 20;
    const Samples input = Ramp(kBlock);
    LinearResample resample(kBlock / 2, 1);
    resample.SetEatLatency(false);
    Samples out;
    // The 4100 blocks of 2^20 samples also pass 2^32, which is reached after 4096 blocks. The step
    // is half a block, so each block gives two outputs: the carried last sample of the previous
    // block, then the one at index 2^19 - 1.
    for (int block = 0; block < 4100; ++block) out = StreamThrough(resample, input, kBlock);
    EXPECT_EQ(out, (Samples{kBlock - 1, kBlock / 2 - 1}));
}

}  // namespace
}  // namespace dsp::test
