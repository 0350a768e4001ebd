/*
 * Checks the partitioned convolver by comparing its output with direct convolution, for one or
 * several inputs and responses. Load hands over the taps, and the helpers then stream signals
 * through it in place, in chosen or random block sizes. The convolver keeps its input history
 * between calls, so several tests change the form of call or the taps midway and check that the
 * history survives or is dropped.
 */
#include <zerizizerid/convolution/partition_convolution_no_lock.h>

#include <convolution/exactness.h>
#include <support/blocks.h>
#include <zerizizerid/convolution/detail/partition_layout.h>

#include <gtest/gtest.h>

#include <limits>

namespace dsp::convolution {
namespace {

using namespace test;

// The taps are a copy that is gone once this returns, so callers may change their own signal
// afterwards without touching the convolver.
void Load(PartitionConvolutionNoLock& convolver, Signal taps, bool keepState = false) {
    convolver.SetTaps(static_cast<unsigned>(taps.Frames()), taps.Pointers(), keepState, false);
}

// Uses the form that takes a single buffer, which suits only a convolver with one input.
Samples Convolve(PartitionConvolutionNoLock& convolver, const Samples& input) {
    return RunInPlace(Signal{input}, 50,
                      [&](float** io, int frames) { convolver.ProcessInPlace(frames, io[0]); })[0];
}

/// The channels are the two inputs for the first output, then the two for the second.
Signal ConvolveTwoByTwo(PartitionConvolutionNoLock& convolver, const Signal& buffers,
                        const BlockSizes& sizes) {
    // Input and output share the buffers, so callers pass each input twice, once per output.
    // Buffer r then returns input r % 2 convolved with response r / 2.
    return RunInPlace(buffers, sizes, [&](float** io, int frames) {
        float* const* outputs[] = {io, io + 2};
        convolver.ProcessInPlace(frames, outputs);
    });
}

// The limits are powers of two: 6 and 8 mean sizes 64 to 256. For 1000 taps the sizes add up to
// 1024, the first sum that covers them. In these cases the delayed partitions are those of the
// largest size, other than the very first.
TEST(PartitionLayout, DoublesThenRepeatsTheLargestSize) {
    const struct {
        unsigned taps, min, max;
        std::vector<std::size_t> sizes;
        std::size_t delayed;
    } cases[] = {{1000, 6, 8, {64, 64, 128, 256, 256, 256}, 3},
                 {64, 6, 8, {64}, 0},
                 {256, 6, 8, {64, 64, 128}, 0},
                 {129, 6, 6, {64, 64, 64}, 2}};
    for (const auto& c : cases) {
        const auto layout = detail::LayOutPartitions(c.taps, c.min, c.max);
        EXPECT_EQ(layout.sizes, c.sizes);
        EXPECT_EQ(layout.numDelayed, c.delayed);
    }
}

TEST(PartitionConvolutionNoLock, EqualsDirectConvolutionForAnyCallSizes) {
    // Lengths of 512 and 513 sit on either side of a full layout, as 64 + 64 + 128 + 256 is
    // exactly 512 and one more tap needs another partition.
    const struct {
        unsigned taps, min, max;
    } cases[] = {{40, 6, 8},   {65, 6, 8},  {256, 6, 8}, {512, 6, 8},   {513, 6, 8},
                 {1000, 6, 8}, {300, 6, 6}, {37, 0, 2},  {20000, 6, 11}};
    for (const auto& c : cases) {
        const Signal taps = NoiseSignal(2, c.taps, 1, 5), input = SparseNoise(2, 2 * c.taps + 1000);
        PartitionConvolutionNoLock convolver(512, 2, 2, c.min, c.max);
        // The second size exceeds even the longest input of 41000 frames, so the whole signal goes
        // through in one call. Reloading without keeping state clears what the first pass left.
        for (const BlockSizes& sizes : {BlockSizes::RandomUpTo(90), BlockSizes(100000)}) {
            Load(convolver, taps);
            const Signal output =
                ConvolveTwoByTwo(convolver, {input[0], input[1], input[0], input[1]}, sizes);
            for (int route = 0; route < 4; ++route)
                EXPECT_LT(ConvolutionError(input[route % 2], taps[route / 2], output[route]),
                          kConvolutionTolerance)
                    << c.taps << " taps, route " << route;
        }
    }
}

TEST(PartitionConvolutionNoLock, ARowOfBuffersTakesTheFirstResponseAndTheOthersKeepPace) {
    constexpr std::size_t kHalf = 1500;
    const Signal taps = NoiseSignal(3, 700, 1, 5), input = SparseNoise(2, 2 * kHalf);
    PartitionConvolutionNoLock convolver(700, 2, 3, 6, 8);
    Load(convolver, taps);
    // This form yields only the first response, yet the other two must still be ready to go on
    // from here with the full history.
    const Signal firstHalf =
        RunInPlace(input.Slice(0, kHalf), BlockSizes::RandomUpTo(300),
                   [&](float** io, int frames) { convolver.ProcessInPlace(frames, io); });
    const Signal later = input.Slice(kHalf);
    const Signal secondHalf = RunInPlace({later[0], later[1], later[0], later[1], later[0], later[1]}, 200,
                                         [&](float** io, int frames) {
                                             float* const* outputs[] = {io, io + 2, io + 4};
                                             convolver.ProcessInPlace(frames, outputs);
                                         });
    for (int i = 0; i < 2; ++i) {
        EXPECT_LT(ConvolutionError(Slice(input[i], 0, kHalf), taps[0], firstHalf[i]), kConvolutionTolerance);
        for (int response = 0; response < 3; ++response) {
            // The padding puts the second half back at its true position in time. Comparison
            // starts at kHalf, where the tails of the first half must already be present in each
            // response.
            const Samples whole = Concatenated({Silence(kHalf), secondHalf[2 * response + i]});
            EXPECT_LT(ConvolutionError(input[i], taps[response], whole, kHalf), kConvolutionTolerance)
                << "input " << i << ", response " << response;
        }
    }
}

TEST(PartitionConvolutionNoLock, IgnoresOneBufferForSeveralInputsAndCarriesOn) {
    constexpr std::size_t kBefore = 500;
    const Signal taps = NoiseSignal(1, 300, 1, 5), input = SparseNoise(2, 1200);
    PartitionConvolutionNoLock convolver(300, 2, 1, 6, 8);
    Load(convolver, taps);
    const auto rowOfBuffers = [&](float** io, int frames) { convolver.ProcessInPlace(frames, io); };
    const Signal before = RunInPlace(input.Slice(0, kBefore), 100, rowOfBuffers);

    // On the heap and no longer than the call, so that a read beyond it shows under the sanitizers.
    Samples lone = Noise(100);
    const Samples untouched = lone;
    // With two inputs, a single buffer cannot supply them all. The call must leave the buffer as
    // it was and must not advance the history.
    convolver.ProcessInPlace(static_cast<unsigned>(lone.size()), lone.data());
    EXPECT_EQ(lone, untouched);

    const Signal after = RunInPlace(input.Slice(kBefore), 100, rowOfBuffers);
    // Joined together, the two parts must equal one unbroken convolution, which fails if the
    // ignored call added even a frame.
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(ConvolutionError(input[i], taps[0], Concatenated({before[i], after[i]})),
                  kConvolutionTolerance)
            << "input " << i;
}

TEST(PartitionConvolutionNoLock, TakesBadSamplesAsSilenceInBothFormsForSeveralInputs) {
    const Signal taps = NoiseSignal(2, 300, 1, 5), input = SparseNoise(2, 1500);
    Signal spoilt = input, silenced = input;
    const struct {
        int channel;
        std::size_t frame;
        // The cases include 1e30, which is finite, so a test for NaN and infinity alone would let
        // it through.
        float bad;
    } cases[] = {{0, 400, std::numeric_limits<float>::quiet_NaN()},
                 {1, 700, std::numeric_limits<float>::infinity()},
                 {1, 900, 1e30f}};
    for (const auto& c : cases) {
        spoilt[c.channel][c.frame] = c.bad;
        // The reference is zero at exactly the frames that are spoilt, so any other effect of a
        // bad sample on its neighbours shows as an error.
        silenced[c.channel][c.frame] = 0;
    }

    PartitionConvolutionNoLock convolver(300, 2, 2, 6, 8);
    Load(convolver, taps);
    const Signal routes = ConvolveTwoByTwo(convolver, {spoilt[0], spoilt[1], spoilt[0], spoilt[1]}, 100);
    for (int route = 0; route < 4; ++route)
        EXPECT_LT(ConvolutionError(silenced[route % 2], taps[route / 2], routes[route]),
                  kConvolutionTolerance)
            << "route " << route;

    // Loading again clears the history, so the second form starts from silence like the first.
    Load(convolver, taps);
    const Signal row =
        RunInPlace(spoilt, 100, [&](float** io, int frames) { convolver.ProcessInPlace(frames, io); });
    for (int i = 0; i < 2; ++i)
        EXPECT_LT(ConvolutionError(silenced[i], taps[0], row[i]), kConvolutionTolerance) << "input " << i;
}

TEST(PartitionConvolutionNoLock, StartsAsAWire) {
    PartitionConvolutionNoLock convolver(1000, 1, 1, 6, 8);
    const Samples input = Noise(500);
    EXPECT_LT(MaxDifference(Convolve(convolver, input), input), 1e-6);
    // Before any taps are loaded the response is a single tap that passes the input unchanged,
    // whatever length the constructor was given.
    EXPECT_EQ(convolver.GetNumTaps(), 1u);
    EXPECT_EQ(convolver.GetTemporaryMemoryBytes(), 4104u);
}

TEST(PartitionConvolutionNoLock, AZeroedOutputSkipsOnlyTheFirstPartition) {
    Signal taps = NoiseSignal(2, 200, 1, 5);
    const Signal input = NoiseSignal(2, 600);
    PartitionConvolutionNoLock convolver(200, 2, 2, 6, 8);
    Load(convolver, taps);
    const Signal output = ConvolveTwoByTwo(convolver, {input[0], input[1], Silence(600), Silence(600)}, 64);
    // The second output's buffers hold silence instead of the input. Its first partition of 64
    // taps reads them and adds nothing, while the later partitions work from the history of the
    // first output's inputs. The expected response is therefore the second one with 64 leading
    // zeros.
    std::fill_n(taps[1].begin(), 64, 0.0f);
    EXPECT_LT(ConvolutionError(input[0], taps[1], output[2]), kConvolutionTolerance);
}

TEST(PartitionConvolutionNoLock, KeepsItsStateOnlyForTapsOfTheSameLength) {
    const Signal after = NoiseSignal(1, 2000, 1, 6), shorter = NoiseSignal(1, 700, 1, 7);
    const Samples input = Noise(2100);
    PartitionConvolutionNoLock convolver(2000, 1, 1, 4, 7);
    Load(convolver, NoiseSignal(1, 2000, 1, 5));
    const Samples first = Convolve(convolver, input);
    Load(convolver, after, true);
    const Samples both = Concatenated({first, Convolve(convolver, input)});
    // The largest partition is 2^7 = 128, and three of them are allowed for the old taps to play
    // out, so comparison starts at 2484. There, 2000 taps still reach back into the first run,
    // which proves that the history was kept.
    EXPECT_LT(ConvolutionError(Concatenated({input, input}), after[0], both, 2100 + 3 * 128),
              kConvolutionTolerance);

    // The request to keep the state cannot be met for 700 taps in place of 2000, so the output
    // must match a start from silence.
    Load(convolver, shorter, true);
    EXPECT_LT(ConvolutionError(input, shorter[0], Convolve(convolver, input)), kConvolutionTolerance);
}

}  // namespace
}  // namespace dsp::convolution
