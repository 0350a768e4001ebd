#include <zerizizerid/convolution/internal/uniform_partition_convolution.h>

#include <convolution/exactness.h>
#include <support/blocks.h>

#include <gtest/gtest.h>

namespace dsp::convolution {
namespace {

using namespace test;

constexpr int kBlock = 64;

void Load(UniformPartitionConvolution& convolver, Signal taps) {
    convolver.Init(taps.Channels(), static_cast<unsigned>(taps.Frames()), taps.Pointers(), kBlock);
}

Signal Convolve(UniformPartitionConvolution& convolver, const Signal& input, unsigned silence = 0) {
    return RunInPlace(input, kBlock, [&](float** io, int) { convolver.Process(io, silence); });
}

TEST(UniformPartitionConvolution, EqualsDirectConvolution) {
    const Signal input = NoiseSignal(2, 30 * kBlock);
    UniformPartitionConvolution convolver;
    for (const int length : {700, 1, kBlock, kBlock + 1}) {
        const Signal taps = NoiseSignal(2, length, 1, 5);
        Load(convolver, taps);
        convolver.Reset();
        const Signal output = Convolve(convolver, input);
        for (int c = 0; c < 2; ++c)
            EXPECT_LT(ConvolutionError(input[c], taps[c], output[c]), kConvolutionTolerance) << length;
    }
}

TEST(UniformPartitionConvolution, HistoryOutlastsSilenceAndASecondInit) {
    // Both interruptions fall on whole turns of the delay line.
    constexpr int kTurn = 3 * kBlock;
    const Signal taps = NoiseSignal(2, kTurn, 1, 5), input = NoiseSignal(2, 2 * kTurn);
    for (const int quiet : {0, 1}) {
        SCOPED_TRACE(quiet);
        const int loud = 1 - quiet;
        UniformPartitionConvolution convolver;
        Load(convolver, taps);
        Signal output = Convolve(convolver, input.Slice(0, kTurn));

        const Signal skipped = NoiseSignal(2, kTurn, 1, 9);
        const Signal meanwhile = Convolve(convolver, skipped, 1u << quiet);
        EXPECT_NE(meanwhile[loud], skipped[loud]);
        EXPECT_EQ(meanwhile[quiet], skipped[quiet]);

        Load(convolver, taps);
        output.Append(Convolve(convolver, input.Slice(kTurn)));
        EXPECT_LT(ConvolutionError(input[quiet], taps[quiet], output[quiet]), kConvolutionTolerance);
    }
}

TEST(UniformPartitionConvolution, AnEmptyResponseGivesSilence) {
    UniformPartitionConvolution convolver;
    Load(convolver, Signal(1, 0));
    EXPECT_EQ(Peak(Convolve(convolver, NoiseSignal(1, 2 * kBlock))), 0);
}

}  // namespace
}  // namespace dsp::convolution
