/*
 * Checks the multi-stage convolver against direct convolution over block sizes, response lengths
 * and its two switches for partitioning and nesting. SetMode gives it a format and Load its taps,
 * in either order, after which Convolve streams a signal through in place. Other tests cover what
 * resets it, what survives a change of taps, and how one convolver can use the input spectra of
 * another.
 */
#include <zerizizerid/convolution/internal/partition_convolution.h>

#include <convolution/exactness.h>
#include <support/allocations.h>
#include <support/blocks.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace dsp::convolution {
namespace {

using namespace test;

// The convolver gets pointers into a copy that lasts only for this call.
void Load(PartitionConvolution& convolver, Signal taps) {
    convolver.SetTaps(taps.Pointers(), static_cast<int>(taps.Frames()), taps.Channels());
}

// A null output makes the convolver write back into its input buffers.
Signal Convolve(PartitionConvolution& convolver, const Signal& input, const BlockSizes& sizes) {
    return RunInPlace(input, sizes,
                      [&](float** io, int frames) { convolver.ProcessBlock(io, frames, nullptr); });
}

TEST(PartitionConvolution, DoublesItsBlocksUpTo4096) {
    using detail::PlanStage;
    using detail::StagePlan;
    // Each plan takes some taps and passes on the rest: 20000 - 512 = 19488 here, which is what
    // the next stage starts from.
    EXPECT_EQ(PlanStage(512, 20000), (StagePlan{512, 19488, false}));
    EXPECT_EQ(PlanStage(1024, 19488), (StagePlan{1024, 18464, false}));
    // At 2048 the stage takes two blocks, 4096 taps, and leaves 14368. The stage at 4096 then
    // takes all of these, so none remain.
    EXPECT_EQ(PlanStage(2048, 18464), (StagePlan{4096, 14368, true}));
    EXPECT_EQ(PlanStage(4096, 14368), (StagePlan{14368, 0, true}));
}

TEST(PartitionConvolution, EqualsDirectConvolutionInEveryArrangement) {
    // Several lengths come in pairs one tap apart, such as 64 and 65 or 256 and 257, to catch an
    // extra tap being lost where the arrangement may change.
    const struct {
        int block, taps;
        bool partition = true, nest = true;
    } cases[] = {{512, 20000},
                 {64, 40000},
                 {441, 9000},
                 {64, 1},
                 {64, 64},
                 {64, 65},
                 {64, 256},
                 {64, 257},
                 {64, 576},
                 {64, 577},
                 {1, 50},
                 {4096, 20000},
                 {64, 1000, true, false},
                 {64, 300, false, true},
                 {64, 1000, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.taps << " taps in blocks of " << c.block);
        const Signal taps = NoiseSignal(2, c.taps, 1, 5);
        // The integer division makes the input a whole number of blocks: 9000 taps in blocks of
        // 441 give 40 + 6 blocks, or 20286 frames.
        const Signal input = SparseNoise(3, c.block * (2 * c.taps / c.block + 6));
        PartitionConvolution convolver;
        // Both switches are set before the format and the taps, so they are in force when the
        // stages are laid out.
        convolver.SetPartitionEnabled(c.partition);
        convolver.SetNestingEnabled(c.nest);
        convolver.SetMode(3, 48000, c.block);
        Load(convolver, taps);
        const Signal output = Convolve(convolver, input, c.block);
        // Three channels share two responses, so the third channel takes the last one.
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_LT(ConvolutionError(input[ch], taps[std::min(ch, 1)], output[ch]), kConvolutionTolerance);
    }
}

TEST(PartitionConvolution, AResponseInOnePieceTakesAnyBlocks) {
    const Signal taps = NoiseSignal(1, 30, 1, 5), input = NoiseSignal(1, 3000);
    PartitionConvolution convolver;
    // Taps loaded before the format must still be in use after it.
    Load(convolver, taps);
    convolver.SetMode(1, 48000, 200);
    const Signal output = Convolve(convolver, input, BlockSizes::RandomUpTo(200));
    EXPECT_LT(ConvolutionError(input[0], taps[0], output[0]), kConvolutionTolerance);
}

TEST(PartitionConvolution, AnotherBlockSizeStartsAfreshButAnEmptyBlockDoesNot) {
    const Signal taps = NoiseSignal(1, 2000, 1, 5), input = NoiseSignal(1, 3200);
    PartitionConvolution convolver;
    convolver.SetMode(1, 48000, 64);
    Load(convolver, taps);
    // The sizes change from 64 to 32 and then to 100, above the maximum given to SetMode. Each
    // pass is compared with a start from silence, so nothing of the pass before may linger.
    for (const int block : {64, 32, 100}) {
        const Signal output = RunInPlace(input, block, [&](float** io, int frames) {
            // If a block of 0 frames counted as a new size, it would clear the history before each
            // real block and the output would lose its tails.
            convolver.ProcessBlock(io, 0, nullptr);
            convolver.ProcessBlock(io, frames, nullptr);
        });
        EXPECT_LT(ConvolutionError(input[0], taps[0], output[0]), kConvolutionTolerance) << block;
    }
}

TEST(PartitionConvolution, TheSameFormatAgainOnlyResetsEvenForAMaximumOf0) {
    const Signal taps = NoiseSignal(1, 2000, 1, 5), input = NoiseSignal(1, 3200);
    for (const int maximum : {0, 64}) {
        PartitionConvolution convolver;
        convolver.SetMode(1, 48000, maximum);
        Load(convolver, taps);
        // A maximum of 0 still has to process sound, here one frame at a time.
        const int block = std::max(maximum, 1);
        Convolve(convolver, input, block);
        // Repeating the format must not allocate. The second pass then has to match a start from
        // silence with the same taps, so the call clears the history but keeps the response.
        EXPECT_EQ(CountAllocations([&] { convolver.SetMode(1, 48000, maximum); }), 0) << maximum;
        const Signal output = Convolve(convolver, input, block);
        EXPECT_LT(ConvolutionError(input[0], taps[0], output[0]), kConvolutionTolerance) << maximum;
    }
}

TEST(PartitionConvolution, IsSilentUntilItsFirstTapArrives) {
    const Signal input = NoiseSignal(1, 64);
    PartitionConvolution convolver;
    convolver.SetMode(1, 48000, 64);
    EXPECT_EQ(Peak(Convolve(convolver, input, 64)), 0);
    Load(convolver, Signal{Samples{0.5f}});
    // One tap has no memory, so the block that was processed before loading cannot affect this
    // result.
    EXPECT_LT(MaxDifference(Convolve(convolver, input, 64)[0], Scaled(input[0], 0.5)), 1e-6);
}

TEST(PartitionConvolution, NewTapsOfTheSameLengthTakeOverTheSoundInProgress) {
    const Signal before = NoiseSignal(1, 3000, 1, 5), after = NoiseSignal(1, 3000, 1, 6);
    const Signal input = NoiseSignal(1, 9600);
    PartitionConvolution convolver;
    convolver.SetMode(1, 48000, 64);
    Load(convolver, before);
    Signal output = Convolve(convolver, input.Slice(0, 3200), 64);
    Load(convolver, after);
    output.Append(Convolve(convolver, input.Slice(3200), 64));
    // The deepest stage has blocks of 1024; what it had under way is played out within three of them.
    EXPECT_LT(ConvolutionError(input[0], after[0], output[0], 3200 + 3 * 1024), kConvolutionTolerance);
}

TEST(PartitionConvolution, APartnerLendsItsInputSpectra) {
    for (const int length : {20, 3000}) {
        const Signal taps = NoiseSignal(1, length, 1, 5), input = NoiseSignal(2, 6400);
        PartitionConvolution lender, borrower;
        lender.SetStoreInputSpectra(true);
        borrower.SetPartner(&lender);
        for (PartitionConvolution* convolver : {&lender, &borrower}) convolver->SetMode(2, 48000, 64);
        // The lender has a different response of the same length, so the test would fail if the
        // borrower took over its taps along with its spectra.
        Load(lender, NoiseSignal(1, length, 1, 6));
        Load(borrower, taps);
        const Signal output = RunInBlocks(input, 64, [&](float** in, float** out, int frames) {
            // The lender goes first in each block, so that the spectra of that block exist when
            // the borrower asks for them.
            lender.ProcessBlock(in, frames, out);
            // Without nested stages the borrower has no use for the samples themselves.
            borrower.ProcessBlock(length <= 64 ? out : in, frames, out);
        });
        EXPECT_LT(ConvolutionError(input[1], taps[0], output[1]), kConvolutionTolerance) << length;
    }
}

}  // namespace
}  // namespace dsp::convolution
