/*
 * Compares a filler that limits the spectrum around each sample of a stretch with a slow direct
 * form of the same arithmetic. The direct form takes a whole transform each way for each output
 * sample, limits its bins by reference spectra taken beside the stretch, and carries its gains
 * from one sample to the next. Further tests cover samples that are not finite, a steady tone and
 * calls that must be refused. FillInNow works in place and needs Init first.
 */
#include <zerizizerid/declick/fill_in.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

constexpr int kFrame = 16, kHalf = kFrame / 2, kStart = 100, kEnd = 130;

std::vector<Complex> SpectrumAround(SampleSpan x, int centre) {
    std::vector<double> frame(kFrame);
    // Starting at 1 leaves frame[0] at zero, where the window formula would give 0.0002. The
    // weight at kHalf is 1, so the middle output of an inverse transform is the centre sample with
    // no window to divide out.
    for (int i = 1; i < kFrame; ++i)
        frame[i] = x[centre - kHalf + i] * (0.5001 - 0.4999 * std::cos(std::numbers::pi * i / kHalf));
    return DirectDft(std::span<const double>(frame));
}

/// The mean magnitudes of the frames at `count` centres `hop` apart from `first` on.
std::vector<double> MeanMagnitudes(SampleSpan x, int first, int count, int hop) {
    std::vector<double> mean(kFrame);
    for (int i = 0; i < count; ++i) {
        const auto bins = SpectrumAround(x, first + i * hop);
        for (int k = 0; k < kFrame; ++k) mean[k] += abs(bins[k]) / count;
    }
    return mean;
}

/// With every bin of a complex transform each way. Each side's reference is the mean magnitude of frames a
/// hop apart, before the stretch from `span` samples out and after it from its end on. The span is cut into 8
/// hops for each frame length it holds (at least 4), and the frames number one more than the hops, or than a
/// hop's length where that is fewer.
Samples DirectFillIn(SampleSpan x, bool twoSided, int span = 0) {
    const int lo = kStart - kHalf, hi = kEnd + kHalf;
    // A span of 0 gives 4 steps, a hop of 0 and one frame a side, centred on lo and hi. A span of
    // 40 gives 20 steps, a hop of 2 and 3 frames, centred on 52, 54 and 56 before the stretch and
    // on 138, 140 and 142 after it.
    const int steps = std::max(8 * span / kFrame, 4), hop = span / steps, count = std::min(hop, steps) + 1;
    const auto before = MeanMagnitudes(x, lo - span, count, hop), after = MeanMagnitudes(x, hi, count, hop);
    // The gains outlive each pass of the loop over t, so the samples have to be visited in
    // ascending order.
    std::vector<double> gains(kFrame, 1);
    Samples out(x.begin(), x.end());
    for (int t = lo + 1; t <= hi - 2; ++t) {
        auto bins = SpectrumAround(x, t);
        for (int k = twoSided ? 1 : 2; k < kFrame; ++k) {
            const double ceiling =
                twoSided ? std::lerp(before[k], after[k], double(t - lo) / (hi - lo)) : 2.4 * before[k];
            // A gain can halve in no less than 8 samples and double in no less than 20, and it
            // stays at 1 or below. For an empty bin under a zero ceiling, 0 / 0 is NaN, and
            // std::min with 1.0 first then yields 1.
            gains[k] = std::clamp(std::min(1.0, ceiling / abs(bins[k])), gains[k] / std::exp2(1. / 8),
                                  gains[k] * std::exp2(1. / 20));
            bins[k] *= gains[k];
        }
        // The fade is 0 at t = 93 and t = 136 and reaches 1 after 8 samples, so the output can
        // differ from the input only from 94 to 135.
        const double fade =
            (1 - std::cos(std::numbers::pi * std::min({t - lo - 1, hi - 2 - t, kHalf}) / kHalf)) / 2;
        out[t] = static_cast<float>(fade * DirectInverseDft(bins)[kHalf].real() + (1 - fade) * x[t]);
    }
    return out;
}

// The last test compares a buffer with a second call, so each call has to return the same samples.
Samples NoiseWithBurst() {
    return Mixed(Noise(256, 0.05), Bursts(256, kStart, 1000, kEnd - kStart, 0.5));
}

TEST(FillIn, MatchesTheDirectFormAndLeavesTheSurroundingsAlone) {
    for (const FillInMode mode : {kFillInTwoSided, kFillInFromBefore}) {
        const Samples in = NoiseWithBurst();
        Samples out = in;
        CFillIn fillIn;
        fillIn.SetMode(mode);
        // A frame size of 21 has to act as 16, the size that the direct form uses.
        fillIn.Init(kFrame + 5, 0);
        ASSERT_TRUE(fillIn.FillInNow(kStart, kEnd, out.data(), nullptr, 0, 100, nullptr));
        EXPECT_LT(MaxDifference(out, DirectFillIn(in, mode == kFillInTwoSided)), 1e-5);
        EXPECT_EQ(Slice(out, 0, kStart - kHalf + 2), Slice(in, 0, kStart - kHalf + 2));
        EXPECT_EQ(Slice(out, kEnd + kHalf - 2), Slice(in, kEnd + kHalf - 2));

        for (const int span : {8, 40, 64}) {
            out = in;
            fillIn.Init(kFrame, span);
            ASSERT_TRUE(fillIn.FillInNow(kStart, kEnd, out.data(), nullptr, 0, 100, nullptr));
            EXPECT_LT(MaxDifference(out, DirectFillIn(in, mode == kFillInTwoSided, span)), 1e-5) << span;
        }
    }
}

// Wherever a stretch reads it, a bad sample counts as silence; outside the treated samples it stays as it
// was.
TEST(FillIn, ReadsABadSampleAsSilenceAndWritesOnlyTheTreatedSamples) {
    const struct {
        FillInMode mode;
        int span, lastRead;
    } cases[] = {{kFillInTwoSided, 0, kEnd + kFrame - 1},
                 {kFillInTwoSided, 8, kEnd + kFrame + 7},
                 {kFillInFromBefore, 8, kEnd + kFrame - 2}};
    for (const auto& c : cases) {
        CFillIn fillIn;
        fillIn.SetMode(c.mode);
        fillIn.Init(kFrame, c.span);
        for (const int at : {kStart - kFrame - c.span, kStart + 10, c.lastRead}) {
            for (const float bad :
                 {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
                Samples clean = NoiseWithBurst();
                clean[at] = 0;
                Samples spoilt = clean;
                spoilt[at] = bad;
                ASSERT_TRUE(fillIn.FillInNow(kStart, kEnd, clean.data(), nullptr, 0, 100, nullptr));
                ASSERT_TRUE(fillIn.FillInNow(kStart, kEnd, spoilt.data(), nullptr, 0, 100, nullptr));
                // Samples 94 to 135 are rewritten. A bad sample outside them must survive, and it
                // is compared by its bits because NaN is unequal to itself.
                if (at < kStart - kHalf + 2 || at > kEnd + kHalf - 3) {
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(spoilt[at]), std::bit_cast<std::uint32_t>(bad))
                        << at;
                    spoilt[at] = 0;
                }
                EXPECT_EQ(spoilt, clean) << c.mode << " " << c.span << " " << at << " " << bad;
            }
        }
    }
}

TEST(FillIn, KeepsASteadyToneUnderAnAveragedReference) {
    // The tone has a period of 4 samples and lies on bin 4, so each frame has nearly the same
    // magnitudes, the ceilings match the bins and the gains stay near 1.
    const Samples in = Sine(256, 4, kFrame, 0.5);
    Samples out = in;
    CFillIn fillIn;
    fillIn.Init(kFrame, 64);
    float progress = 0;
    ASSERT_TRUE(fillIn.FillInNow(kStart, kEnd, out.data(), &progress, 0.5f, 100, nullptr));
    EXPECT_LT(MaxDifference(out, in), 1e-3);
    EXPECT_EQ(progress, 97.5f);
}

TEST(FillIn, ChangesNothingWhenUnpreparedTooEarlyOrCancelled) {
    Samples samples = NoiseWithBurst();
    CFillIn fillIn;
    float progress = 0;
    bool cancel = true;
    EXPECT_FALSE(fillIn.FillInNow(kStart, kEnd, samples.data(), nullptr, 0, 100, nullptr));
    fillIn.Init(kFrame, 8);
    // With a frame of 16 and a span of 8, a stretch from 23 would put the start of its earliest
    // frame at 23 - 8 - 8 - 8 = -1.
    EXPECT_FALSE(fillIn.FillInNow(kFrame + 7, kEnd, samples.data(), nullptr, 0, 100, nullptr));
    EXPECT_FALSE(fillIn.FillInNow(kStart, kEnd, samples.data(), &progress, 0, 100, &cancel));
    EXPECT_EQ(samples, NoiseWithBurst());
}

}  // namespace
}  // namespace dsp::test
