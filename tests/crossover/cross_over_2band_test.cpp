#include <zerizizerid/crossover/cross_over_2band.h>

#include <crossover/bands.h>
#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/spectrum.h>

#include <cmath>
#include <complex>
#include <numbers>

namespace dsp::test {
namespace {

using crossover::CrossOver2Band;

constexpr float kRate = 48000;
constexpr int kBlock = 256;

struct Outputs {
    Signal low, high, highDirect;
};

Outputs Split(CrossOver2Band& split, Signal input) {
    const Signal silence(input.Channels(), input.Frames());
    Outputs out{silence, silence, silence};
    BlockSizes::RandomUpTo(kBlock).ForEach(input.Frames(), [&](std::size_t first, int frames) {
        split.Process(input.Pointers(first), frames, out.low.Pointers(first), out.high.Pointers(first),
                      out.highDirect.Pointers(first));
    });
    return out;
}

/// The group delay in samples of a fourth-order Linkwitz-Riley low-pass: two bilinear Butterworth sections.
double LinkwitzRileyGroupDelay(double hz, double cutoff, double rate) {
    const double k = std::tan(std::numbers::pi * cutoff / rate), norm = 1 + std::sqrt(2) * k + k * k;
    const double a1 = 2 * (k * k - 1) / norm, a2 = (1 - std::sqrt(2) * k + k * k) / norm;
    const auto phase = [&](double w) {
        const std::complex<double> z = std::polar(1.0, -w);
        return std::arg((1.0 + z) * (1.0 + z) / (1.0 + a1 * z + a2 * z * z));
    };
    const double w = 2 * std::numbers::pi * hz / rate, dw = 1e-6;
    return -(phase(w + dw) - phase(w - dw)) / dw;
}

// The compensation is the share 0.95 - 0.5 f / (rate / 2) of the low band's group delay at the alignment
// frequency f, rounded; below about 1 kHz the design reads the group delay short, as its header says. The
// design holds a cutoff to 0.499 of the rate, and takes one that is not positive as 20 Hz.
TEST(CrossOver2Band, TheBandsMeasureWhatTheResponsesSay) {
    constexpr int kFromGroupDelay = -1;
    const struct {
        float cutoff, designed, align;
        unsigned inputLatency;
        int compensation;
    } cases[] = {{1000, 1000, 500, 0, kFromGroupDelay},
                 {1000, 1000, 500, 37, kFromGroupDelay},
                 {1300, 1300, 1300, 0, kFromGroupDelay},
                 {3000, 3000, 4500, 0, kFromGroupDelay},
                 {30000, 0.499f * kRate, 10000, 0, kFromGroupDelay},
                 {120, 120, 60, 0, 8},
                 {0, 20, 10, 0, kFromGroupDelay},
                 {-5, 20, 10, 0, kFromGroupDelay}};
    for (const auto& c : cases) {
        CrossOver2Band split(1, kRate, kBlock);
        split.SetAdditionalInputLatency(c.inputLatency, true);
        split.SetCutoff(c.cutoff, c.align, true);
        CrossOver2Band asDesigned(1, kRate, kBlock);
        asDesigned.SetCutoff(c.designed, c.align, true);
        const double share = 0.95 - 0.5 * c.align / (kRate / 2);
        const auto compensation = c.compensation != kFromGroupDelay ? static_cast<unsigned>(c.compensation)
                                  : c.designed < 1000
                                      ? asDesigned.GetLatency()
                                      : static_cast<unsigned>(std::lround(
                                            share * LinkwitzRileyGroupDelay(c.align, c.designed, kRate)));
        EXPECT_EQ(split.GetLatency(), compensation + c.inputLatency) << c.cutoff;

        const Outputs out = Split(split, {Impulse(c.designed < 100 ? 65536 : 4096)});
        for (const float hz : {c.designed / 2, c.designed, std::min(3 * c.designed, 23000.0f)}) {
            const double lowDb = ResponseDb(out.low[0], hz, kRate);
            // Float coefficients skew a design at 20 Hz by some tenths of a dB.
            const double toleranceDb = c.designed < 100 ? 0.5 : 0.01;
            EXPECT_NEAR(lowDb, ToDb(LinkwitzRileyLowPass(hz, c.designed, kRate)), toleranceDb)
                << c.cutoff << " " << hz;
            EXPECT_NEAR(ToDb(split.GetFrequencyResponseLP(hz)), lowDb, 0.001);
            EXPECT_NEAR(ToDb(split.GetFrequencyResponseHP(hz)), ResponseDb(out.high[0], hz, kRate), 0.001);
        }
    }
}

TEST(CrossOver2Band, BuiltForAMaximumOf0TakesLongBlocksAsForTheUsualOneWithoutAllocating) {
    const Signal input = NoiseSignal(2, 4000);
    Outputs out[2];
    for (const unsigned maxFrames : {0u, unsigned{kBlock}}) {
        CrossOver2Band split(2, kRate, maxFrames);
        split.SetCutoff(1000, 500, true);
        Outputs& o = out[maxFrames == 0 ? 0 : 1];
        o = {Signal(2, input.Frames()), Signal(2, input.Frames()), Signal(2, input.Frames())};
        Signal in = input;
        for (std::size_t first = 0; first < input.Frames(); first += kBlock) {
            auto from = in.Pointers(first);
            auto low = o.low.Pointers(first), high = o.high.Pointers(first),
                 direct = o.highDirect.Pointers(first);
            const auto frames = static_cast<unsigned>(std::min<std::size_t>(kBlock, input.Frames() - first));
            EXPECT_EQ(CountAllocations([&] { split.Process(from.GetConst(), frames, low, high, direct); }),
                      0);
        }
    }
    EXPECT_EQ(out[0].low, out[1].low);
    EXPECT_EQ(out[0].high, out[1].high);
    EXPECT_EQ(out[0].highDirect, out[1].highDirect);
}

TEST(CrossOver2Band, EachDelayActsOnItsOwnPaths) {
    const std::vector<double> quarter = {0.5, 0, 0, 1, 0, 0, 0.5, 0, 0, 1, 0, 0};
    const Signal input = NoiseSignal(2, 1000);
    CrossOver2Band split(2, kRate, kBlock);
    split.SetCoefficients({1, 0, 0, 1, 0, 0}, 1, 1, 1, true);
    EXPECT_EQ(Peak(Split(split, input).low), 0) << "still unconfigured";

    split.SetCoefficients(quarter, 10, 5, 3, true);
    EXPECT_EQ(split.GetLatency(), 18u);
    const Outputs out = Split(split, input);
    const Samples low = Scaled(Delayed(input[1], 3), 0.25);
    const Samples high = Difference(Delayed(input[1], 13), low);
    EXPECT_EQ(out.low[1], Delayed(low, 5));
    EXPECT_EQ(out.high[1], Delayed(high, 5));
    EXPECT_EQ(out.highDirect[1], high);
}

TEST(CrossOver2Band, ASetterKeepsTheFilterStateAndClearsTheDelayOnRequest) {
    const Signal input = NoiseSignal(1, 600);
    const auto secondHalf = [&](auto between) {
        CrossOver2Band split(1, kRate, kBlock);
        split.SetCutoff(1000, 500, true);
        Split(split, input.Slice(0, 300));
        between(split);
        return Split(split, input.Slice(300));
    };
    const Outputs undisturbed = secondHalf([](CrossOver2Band&) {});
    const Outputs kept = secondHalf([](CrossOver2Band& split) { split.SetCutoff(1000, 500, false); });
    const Outputs cleared = secondHalf([](CrossOver2Band& split) { split.SetCutoff(1000, 500, true); });
    EXPECT_EQ(kept.high, undisturbed.high);
    EXPECT_EQ(cleared.low, undisturbed.low);
    EXPECT_EQ(Peak(Slice(Mixed(cleared.low[0], cleared.high[0]), 0, 24)), 0);
}

TEST(CrossOver2Band, ADelayBeyondTheLongestIsTakenAsTheLongest) {
    constexpr unsigned kLongest = 1 << 20;
    const Signal input = NoiseSignal(2, 3 * kBlock);
    for (const unsigned frames : {kLongest + 1, 0x80000000u, 0xFFFFFFFFu}) {
        CrossOver2Band split(2, kRate, kBlock);
        split.SetCutoff(1000, 500, true);
        const unsigned compensation = split.GetLatency();
        split.SetAdditionalInputLatency(frames, true);
        split.SetAdditionalOutputLatency(frames, false);
        EXPECT_EQ(split.GetLatency(), compensation + 2 * kLongest) << frames;
        EXPECT_EQ(Peak(Split(split, input).low), 0) << frames;

        split.SetCoefficients({1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}, frames, frames, 0, true);
        EXPECT_EQ(split.GetLatency(), 2 * kLongest) << frames;
        EXPECT_EQ(Peak(Split(split, input).high), 0) << frames;
    }
}

TEST(CrossOver2Band, AnyCutoffAndAlignmentGiveAStableSplit) {
    const Signal input = NoiseSignal(1, 4000, 0.5);
    for (const float cutoff : {20000.0f, 16000.0f, 1000.0f, 0.0f, -3.0f, NAN}) {
        for (const float align : {-10.0f, 0.0f, 15900.0f, 15999.0f, 16000.0f, 17000.0f, NAN}) {
            CrossOver2Band split(1, 32000, kBlock);
            split.SetCutoff(cutoff, align, true);
            ASSERT_LT(split.GetLatency(), 3200u) << cutoff << ", " << align;
            const Outputs out = Split(split, input);
            EXPECT_LT(Peak(out.low), 1);
            EXPECT_LT(MaxDifference(Mixed(out.low[0], out.high[0]), Delayed(input[0], split.GetLatency())),
                      2e-7);
        }
    }
}

}  // namespace
}  // namespace dsp::test
