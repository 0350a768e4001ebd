/*
 * Tests FIR design from magnitudes: linear phase, minimum phase and a mix of the two. The expected
 * taps come from a slow direct inverse DFT, or from short filters whose zeros are known. An FIR
 * object is given its transform sizes at construction, the design sizes first and the
 * minimum-phase sizes second, and several tests check that a call needing a size it lacks leaves
 * the taps alone. The static Run functions need no such object.
 */
#include <zerizizerid/filters/fir.h>

#include <support/allocations.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <support/twins.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace dsp::test {
namespace {

// Fills output arrays beforehand, so a call that writes nothing can be told from one that writes
// zeros.
constexpr float kUntouched = 42;

/// One period of the impulse response, by the direct inverse DFT.
Samples Period(const Samples& magnitudes, const Samples& phases, std::size_t size) {
    std::vector<Complex> bins(size);
    for (std::size_t k = 0; k <= size / 2; ++k) {
        bins[k] = double{magnitudes[k]} * std::polar<double>(1, phases[k]);
        // Mirrors each bin as its conjugate so that the inverse is real: for size 16, bin 3 sets
        // bin 13. The modulo maps bin 0 to itself and keeps the index in range.
        bins[(size - k) % size] = std::conj(bins[k]);
    }
    Samples period;
    for (const Complex& sample : DirectInverseDft(bins)) period.push_back(static_cast<float>(sample.real()));
    return period;
}

TEST(FIRDesign, UnwindowedTapsAreTheCentredInverseDft) {
    FIR fir({1024, 1000, 16}, {});
    // Three of the eight sizes are named to the constructor; the others must give exact taps as
    // well.
    for (const int size : {1, 2, 3, 16, 64, 1000, 1001, 1024}) {
        const Samples magnitudes = Noise(size / 2 + 1);
        const Samples phases = Noise(size / 2 + 1, 3, 2);
        const Samples period = Period(magnitudes, phases, size);
        for (const int numTaps : {0, 7, 8, size + 5}) {
            // With numTaps 0 an even size gives an odd number of taps: size 16 fills 15, centred
            // on tap 7, and leaves the last at zero.
            const int length = numTaps != 0 ? numTaps : size - 1 + size % 2;
            Samples expected(numTaps != 0 ? numTaps : size);
            // Both ends are included. For size 16 the lags -8 and 8 read the same sample, and with
            // 21 taps it appears at taps 2 and 18; beyond them the taps stay zero.
            for (int lag = -size / 2; lag <= size / 2; ++lag) {
                if (const int tap = length / 2 + lag; tap >= 0 && tap < length)
                    expected[tap] = period[(lag + size) % size];
            }
            Samples taps = Constant(expected.size(), kUntouched);
            fir.DesignFIR(magnitudes.data(), size, 0, taps.data(), phases.data(), numTaps);
            EXPECT_LT(MaxDifference(taps, expected), 1e-6) << size << " " << numTaps;
        }
    }
}

TEST(FIRDesign, TheWindowBuysStopBandInPlaceAndWithoutAllocating) {
    FIR fir({256}, {});
    Samples taps = Padded(Constant(32, 1), 224);
    // The same array is input and output, so the magnitudes must be read before taps overwrite
    // them.
    EXPECT_EQ(CountAllocations([&] { fir.DesignFIR(taps.data(), 256, 9, taps.data(), nullptr, 0); }), 0);
    EXPECT_EQ(PeakPosition(taps), 127u);
    // With 256 as the rate, frequencies are counted in bins. The passband covers bins 0 to 31, and
    // the window needs a few more before the stop band is reached.
    EXPECT_NEAR(ResponseDb(taps, 16.5, 256), 0, 0.001);
    for (double bin = 36; bin <= 128; bin += 0.25) EXPECT_LT(ResponseDb(taps, bin, 256), -85) << bin;
}

TEST(FIRDesign, LongOddSizesStayExact) {
    constexpr unsigned kSize = 99'999;
    Samples taps = Constant(kSize, 1);
    FIR::RunDesignFIR(taps.data(), kSize, 5, taps.data(), nullptr, 0);
    // A flat magnitude is a single centred impulse, which the window leaves at 1.
    EXPECT_LT(MaxDifference(taps, Impulse(kSize, kSize / 2)), 1e-7);
}

TEST(FIRMinPhase, MovesZerosInsideTheUnitCircle) {
    FIR fir({}, {256, 64, 100, 2});
    // 0.5 + 1/z has its zero at -2. Reflecting it to -0.5 keeps the magnitude and reverses the
    // taps to 1, 0.5.
    std::vector<double> exact{0.5, 1};
    fir.ConvertToMinPhase(exact.data(), 2, 64);
    EXPECT_NEAR(exact[0], 1, 1e-6);
    EXPECT_NEAR(exact[1], 0.5, 1e-6);

    const Samples mixed = DirectConvolution(Samples{0.4f, -1}, Samples{1, 0.5f});
    Samples taps = mixed;
    // 128 wasn't named to the constructor, 100 is no power of two, and 2 is less than the three
    // taps.
    for (const unsigned unusable : {128, 100, 2}) fir.ConvertToMinPhase(taps.data(), 3, unusable);
    EXPECT_EQ(taps, mixed);
    fir.ConvertToMinPhase(taps.data(), 3, 256);
    // The zero at 2.5 moves to 0.4, and the one at -0.5, already inside, stays.
    EXPECT_LT(MaxDifference(taps, DirectConvolution(Samples{1, -0.4f}, Samples{1, 0.5f})), 1e-6);
}

TEST(FIRMinPhase, DesignRecoversAMinimumPhaseFilterFromItsMagnitude) {
    for (const unsigned size : {128, 127}) {
        // Both zeros have radius 0.5, so this filter is already minimum phase and its magnitude
        // alone determines it.
        const Samples filter = Padded(Samples{1, -0.5f, 0.25f}, size - 3);
        Samples magnitudes;
        for (const Complex& bin : DirectDft(filter)) magnitudes.push_back(static_cast<float>(std::abs(bin)));
        Samples taps = Constant(size, kUntouched);
        // The object has no minimum-phase size of 512, so nothing is written; the static call
        // below succeeds with the same arguments.
        FIR({size}, {}).DesignFIRMinPhase(magnitudes.data(), size, 0, taps.data(), 512);
        EXPECT_EQ(taps, Constant(size, kUntouched));
        FIR::RunDesignFIRMinPhase(magnitudes.data(), size, 0, taps.data(), 512);
        EXPECT_LT(MaxDifference(taps, filter), 1e-6) << size;
    }
}

Samples MixedPhaseTaps(FIR& fir, float phaseMix, unsigned size = 512) {
    const NodeFR band{.frequency = 6000, .weight = 1, .width = 1, .gain = 9, .phaseMix = phaseMix};
    Samples taps = Constant(size, kUntouched);
    fir.DesignFIRMixedPhase(&band, 1, size, 48000, 2, taps.data());
    return taps;
}

TEST(FIRMixedPhase, TheMixMovesTheRingingAndKeepsTheMagnitude) {
    FIR fir({512}, {2048});
    std::vector<double> lateShare;
    for (const float mix : {-1.0f, -0.5f, 0.0f, 0.5f, 1.0f}) {
        const Samples taps = MixedPhaseTaps(fir, mix);
        EXPECT_NEAR(ResponseDb(taps, 6000, 48000), 9, 0.02) << mix;
        EXPECT_NEAR(ResponseDb(taps, 500, 48000), 0, 0.02) << mix;
        // 512 taps hold a response of 511 centred on tap 255, so the last tap is zero.
        EXPECT_EQ(taps.back(), 0);
        const double late = Energy(Slice(taps, 256));
        // Leaves out the centre tap, so a symmetric response splits evenly and mix 0 gives 0.5. At
        // -1 all the ringing comes after the centre, at 1 before it.
        lateShare.push_back(late / (late + Energy(Slice(taps, 0, 255))));
    }
    EXPECT_TRUE(std::ranges::is_sorted(lateShare, std::greater{}));
    EXPECT_NEAR(lateShare[0], 1, 1e-6);
    EXPECT_NEAR(lateShare[2], 0.5, 1e-5);
    EXPECT_NEAR(lateShare[4], 0, 1e-6);
}

TEST(FIRMixedPhase, NeedsItsTransformSizes) {
    FIR fir({}, {2000});
    // Without a usable minimum-phase size, a mix of -1 gives the same taps as a mix of 0.
    EXPECT_LT(MaxDifference(MixedPhaseTaps(fir, -1), MixedPhaseTaps(fir, 0)), 1e-6);
    EXPECT_EQ(MixedPhaseTaps(fir, 0, 500), Constant(500, kUntouched));
}

}  // namespace
}  // namespace dsp::test
