/*
 * Compares a block-based FIR filter with direct convolution and pins what happens to its taps and
 * history when coefficients are missing or replaced.
 */
#include <zerizizerid/filters/block_fir_filter.h>

#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

namespace dsp::test {
namespace {

TEST(BlockFIRFilter, ConvolvesBlocksOfAnyLength) {
    const Samples taps = Noise(37, 1, 2), in = Noise(1000);
    // Full convolution yields 1036 samples; the filter returns as many as it gets, so the tail is
    // cut.
    const Samples want = Slice(DirectConvolution(in, taps), 0, in.size());
    for (const int blockSize : {0, 8}) {
        BlockFIRFilter filter(taps.data(), 37, blockSize);
        // Uneven chunks make the 37-tap history span calls, including a call of a single frame.
        const Samples out = RunMono(in, {64, 1, 300}, [&](float* from, float* to, int frames) {
            filter.Process(static_cast<unsigned>(frames), from, to);
        });
        EXPECT_LT(MaxDifference(out, want), 1e-5 * Peak(want));
    }
}

TEST(BlockFIRFilter, WritesNothingUntilItHasTaps) {
    BlockFIRFilter filter(8);
    float sample = 7;
    // Neither a null pointer nor a count of zero installs taps.
    filter.SetCoefficients(nullptr, 4, false);
    filter.SetCoefficients(&sample, 0, false);
    filter.ProcessInPlace(1, &sample);
    EXPECT_EQ(sample, 7);
    EXPECT_EQ(filter.ProcessSingle(1), 0);
}

TEST(BlockFIRFilter, KeepsItsHistoryOnlyForTheSameNumberOfTaps) {
    const float delay[] = {0, 1}, louder[] = {0, 2, 0};
    const struct {
        unsigned taps;
        bool keepState;
        float want;
    } cases[] = {{2, true, 2}, {2, false, 0}, {3, true, 0}};
    for (const auto& c : cases) {
        BlockFIRFilter filter(delay, 2, 0);
        filter.ProcessSingle(1);
        filter.SetCoefficients(louder, c.taps, c.keepState);
        EXPECT_EQ(filter.ProcessSingle(0), c.want);
    }
}

}  // namespace
}  // namespace dsp::test
