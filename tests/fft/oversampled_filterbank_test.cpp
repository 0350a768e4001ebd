/*
 * Checks that analysis followed by synthesis gives back the input after a delay of window minus
 * hop, and looks at single spectra to pin down the window, the bandwidth and the band edges. Init
 * sets the sizes and the shape, SetMode sets the channels and the rate, and both must have been
 * called before any audio is passed. Analyze writes one spectrum per hop of input, which
 * Synthesize reads back from the same place.
 */
#include <zerizizerid/fft/internal/oversampled_filterbank.h>

#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace dsp::filters {
namespace {

using namespace test;
using Bank = OversampledFilterbank;

TEST(OversampledFilterbank, SynthesisUndoesAnalysis) {
    const struct {
        int size, window, hop;
        float shape;
        double tolerance = 1e-5;
    } cases[] = {{1024, 1024, 256, Bank::kHann},
                 {512, 256, 128, 4.0f},
                 {256, 240, 30, Bank::kBlackman},
                 {256, 256, 16, Bank::kSinc, 1e-4}};
    for (const auto& c : cases) {
        // Init and SetMode may come in either order, so each case is run both ways.
        for (const bool modeFirst : {false, true}) {
            Bank bank;
            if (modeFirst) bank.SetMode(2, 48000, 512);
            // For a window of 240 and a hop of 30 this is 60 / 240 = 0.25.
            EXPECT_FLOAT_EQ(bank.Init(c.size, c.hop, c.shape, c.window), 2.0f * c.hop / c.window);
            if (!modeFirst) bank.SetMode(2, 48000, 512);
            ASSERT_EQ(bank.GetLatency(), c.window - c.hop);

            // One spectrum takes size + 2 floats, a pair for each bin from 0 to size / 2. The
            // longest block is 20 hops, and the 3 extra floats make room for the offset given to
            // both calls.
            Signal input = NoiseSignal(2, 50 * c.hop), output(2, input.Frames()),
                   spectra(2, 3 + 20 * (c.size + 2));
            BlockSizes{c.hop, 20 * c.hop, 2 * c.hop}.ForEach(input.Frames(), [&](std::size_t first,
                                                                                 int frames) {
                bank.Analyze(input.Pointers(), frames, spectra.Pointers(), static_cast<int>(first), 3);
                bank.Synthesize(output.Pointers(), frames, spectra.Pointers(), static_cast<int>(first), 3);
            });
            EXPECT_LT(MaxDifference(output[1], Delayed(input[1], c.window - c.hop)), c.tolerance) << c.shape;
        }
    }
}

TEST(OversampledFilterbank, ASpectrumIsThatOfTheWindowedAndPaddedFrame) {
    Bank bank;
    bank.Init(32, 4, Bank::kHann, 16);
    bank.SetMode(1, 48000, 0);
    // Sixteen samples at a hop of 4 give four spectra of 34 floats. Only the last one sees a full
    // window, which is why the check starts at 3 * 34.
    Signal input = NoiseSignal(1, 16), spectra(1, 4 * 34);
    bank.Analyze(input.Pointers(), 16, spectra.Pointers());

    Samples frame(32);
    // Only the first half of the frame is filled; the rest stays zero as padding. The half-sample
    // offset makes the window symmetric, so samples 0 and 15 get the same weight.
    for (int i = 0; i < 16; ++i)
        frame[i] = static_cast<float>(input[0][i] * 4 / 3 *
                                      std::pow(std::sin(std::numbers::pi * (i + 0.5) / 16), 2));
    const auto want = DirectDft(frame);
    const float* last = spectra[0].data() + 3 * 34;
    for (int k = 0; k <= 16; ++k) EXPECT_LT(std::abs(Complex(last[2 * k], last[2 * k + 1]) - want[k]), 1e-5);
}

// The sinc pair's analysis is a band four bins wide, smoothed by a symmetric window: a tone at its edge,
// two bins from the centre, reads at half the level of one on the centre, and one twice as far reads at
// almost nothing.
TEST(OversampledFilterbank, TheSincPairsBandIsFourBinsWide) {
    constexpr int kSize = 256, kBin = 40, kFloats = kSize + 2;
    const auto level = [&](double offset) {
        Bank bank;
        bank.Init(kSize, 16, Bank::kSinc);
        bank.SetMode(1, 48000, 0);
        Signal input(1, 2 * kSize), spectra(1, 2 * kSize / 16 * kFloats);
        // One bin is 48000 / 256 = 187.5 Hz wide, so the centre tone is at 7500 Hz. The tone moves
        // with the offset while the bin that is read stays at 40.
        input[0] = Sine(2 * kSize, (kBin + offset) * 48000.0 / kSize, 48000);
        bank.Analyze(input.Pointers(), 2 * kSize, spectra.Pointers());
        const float* last = spectra[0].data() + (2 * kSize / 16 - 1) * kFloats;
        return std::hypot(last[2 * kBin], last[2 * kBin + 1]);
    };
    const double centre = level(0);
    EXPECT_NEAR(level(2) / centre, 0.5, 0.03);
    EXPECT_NEAR(level(-2) / centre, 0.5, 0.03);
    EXPECT_LT(level(4) / centre, 0.01);
}

TEST(OversampledFilterbank, PublishesItsBandEdgesEvenWithoutOverlap) {
    Bank bank;
    bank.Init(8, 8, Bank::kHann);
    bank.SetMode(1, 48000, 0);
    // With 8 points at 48 kHz the bins are 6000 Hz apart. The edges lie halfway between them, and
    // the outer ones stop at 0 and 24000 Hz.
    EXPECT_EQ(Slice(bank.GetLowerBandEdges(), 0), (Samples{0, 3000, 9000, 15000, 21000}));
    EXPECT_EQ(Slice(bank.GetUpperBandEdges(), 0), (Samples{3000, 9000, 15000, 21000, 24000}));
}

}  // namespace
}  // namespace dsp::filters
