/*
 * Tests the repair of single damaged runs at three levels: the spectral repair of a long region
 * against a naive twin, the interpolation of a gap from a filter's autocorrelation, and the
 * repairer that chooses between methods. That choice is observed from outside, by comparing which
 * samples changed. A prediction model is fitted to clean samples first, and its error filter's
 * autocorrelation is then handed to the repairer.
 */
#include <gtest/gtest.h>
#include <support/twins.h>
#include <zerizizerid/declick/detail/engine_scale.h>
#include <zerizizerid/declick/detail/gap_interpolation.h>
#include <zerizizerid/declick/detail/prediction_model.h>
#include <zerizizerid/declick/detail/run_repairer.h>

#include <algorithm>
#include <numbers>
#include <optional>

#include "clicky_signals.h"

namespace dsp::declick {
namespace {

using namespace test;
using Span = Run;  // Inside a test, Run names a member of the fixture.

// Searches for the first difference from the front and the last from the back; base() turns the
// latter into an end one past it. Equal signals leave first at the end and last at the beginning,
// which gives an empty span.
Span ChangedSpan(const Samples& before, const Samples& after) {
    const auto first = std::mismatch(before.begin(), before.end(), after.begin()).first;
    const auto last = std::mismatch(before.rbegin(), before.rend(), after.rbegin()).first.base();
    return first < last
               ? Span{static_cast<int>(first - before.begin()), static_cast<int>(last - before.begin())}
               : Span{};
}

// The window is periodic: 0 at n = 0 and 1 at n = size / 2, so the middle sample of a frame keeps
// its full value.
double Hann(int n, int size) {
    return 0.5 - 0.5 * std::cos(2 * std::numbers::pi * n / size);
}

/// The long-region repair with two whole transforms for each sample.
Samples NaiveLongRepair(const Samples& block, Span region, int size) {
    const auto spectrumAround = [&](int centre) {
        std::vector<Complex> frame(size);
        for (int n = 0; n < size; ++n) frame[n] = block[centre - size / 2 + n] * Hann(n, size);
        return ReferenceFft(frame);
    };
    const int first = region.start - size / 2;
    const int last = region.end + size / 2;
    const auto before = spectrumAround(first);
    const auto after = spectrumAround(last);
    // A region of 32 samples limits bin 1 and its mirror with frames of 16, but spares them with
    // frames of 32 or 256. Bin 0 always passes.
    const int lowest = region.Length() > size ? 1 : 2;
    Samples out = block;
    for (int t = first + 1; t < last - 1; ++t) {
        auto bins = spectrumAround(t);
        for (int k = lowest; k <= size - lowest; ++k) {
            const double limit = std::lerp(abs(before[k]), abs(after[k]), 1.0 * (t - first) / (last - first));
            // The comparison also keeps an empty bin from being divided by its zero magnitude, as
            // in silence.
            if (abs(bins[k]) > limit) bins[k] *= limit / abs(bins[k]);
        }
        // For a region from 378 and a size of 16, first is 370. The share is 0 at 371, so 372 is
        // the first sample that can change, and it reaches 1 half a frame after 371.
        const double share = Hann(std::min({t - first - 1, last - 2 - t, size / 2}), size);
        out[t] = static_cast<float>(
            std::lerp(double{block[t]}, ReferenceInverseFft(bins)[size / 2].real(), share));
    }
    return out;
}

TEST(LongRegionRepairer, EqualsItsNaiveTwin) {
    LongRegionRepairer repairer;
    const Samples damaged = Scaled(Mixed(CleanTones(800), Bursts(800, 380, 800, 30, 0.3)), kToEngineScale);
    for (const int size : {16, 32, 256}) {
        Samples block = damaged;
        ASSERT_TRUE(repairer.RepairLongRegion(block, {378, 410}, size));
        EXPECT_LT(MaxDifference(block, NaiveLongRepair(damaged, {378, 410}, size)), 0.005) << size;
    }
    Samples silence = Silence(800);
    EXPECT_TRUE(repairer.RepairLongRegion(silence, {378, 410}, 64));
    EXPECT_EQ(silence, Silence(800));
    // 100 is not a power of two, and the size is refused.
    EXPECT_FALSE(repairer.RepairLongRegion(silence, {378, 410}, 100));
}

TEST(InterpolateGap, RestoresAToneThatTheModelPredictsExactly) {
    const double twiceCosine = 2 * std::cos(2 * std::numbers::pi * 0.01);
    // These are lags 0 to 2 of the filter {1, -c, 1} with c = twiceCosine: 1 + c * c + 1, then -c
    // - c, then 1. That filter cancels a sine of this frequency, since x[n] = c * x[n-1] - x[n-2].
    const double filterAutocorrelation[] = {2 + twiceCosine * twiceCosine, -2 * twiceCosine, 1};
    const Samples tone = Sine(60, 0.01, 1);
    for (const int length : {1, 5, kMaxGapLength}) {
        Samples block = tone;
        // The gap is overwritten so that nothing of the tone is left in it to lean on. The 60
        // samples must hold 20 + kMaxGapLength.
        std::fill_n(&block[20], length, 9.0f);
        InterpolateGap(block, {20, 20 + length}, filterAutocorrelation);
        EXPECT_LT(MaxDifference(block, tone), 1e-4) << length;
    }

    // Silence lies beyond both ends, and a first difference draws a straight line to it.
    const double firstDifference[] = {2, -1};
    // For the left gap the equations are 2a - b = 0 and 2b - a = 3, which give 1 and 2. The right
    // gap mirrors them.
    Samples block = {9, 9, 3, 9, 9};
    InterpolateGap(block, {0, 2}, firstDifference);
    InterpolateGap(block, {3, 5}, firstDifference);
    EXPECT_LT(MaxDifference(block, Samples{1, 2, 3, 2, 1}), 1e-6);
}

TEST(RunRepairer, ChoosesTheMethodByTheShapeOfTheDamage) {
    const Samples clean = Scaled(CleanTones(1024), kToEngineScale);
    PredictionModel model(28, 1024);
    ASSERT_TRUE(model.Fit(clean));
    // The last two cases share their damage and differ in the run: 6 samples are interpolated with
    // 3 more changed on each side, while 8 samples go to the spectral repair. Its span is that of
    // a region {494, 516} with frames of 64, whose outermost faded samples have no weight.
    const struct {
        const char* method;
        Samples damage;
        Span run, changed;
    } cases[] = {
        {"lone sample", {1}, {496, 508}, {500, 501}},
        {"narrow gap", {1, 0, 0.45f}, {499, 504}, {497, 503}},
        {"narrow gap beside a near twin", {1, 0.9f}, {499, 503}, {497, 505}},
        {"short gap", {1, 1, -1, -1, 1, 1}, {500, 506}, {497, 509}},
        {"long region", {1, 1, -1, -1, 1, 1}, {499, 507}, {494 - 32 + 2, 516 + 32 - 2}},
    };
    RunRepairer repairer;
    for (const auto& c : cases) {
        const Samples damaged = Mixed(clean, Concatenated({Silence(500), Scaled(c.damage, 30000)}));
        Samples block = damaged;
        ASSERT_TRUE(repairer.Repair(block, c.run, {}, model.ErrorFilterAutocorrelation()));
        EXPECT_GT(RepairGainDb(clean, damaged, block), 10) << c.method;

        EXPECT_EQ(ChangedSpan(damaged, block), c.changed) << c.method;
    }
}

// A lone sample is predicted from its neighbours around the middle of their range, so that an offset under
// the whole block moves the repair with it.
TEST(RunRepairer, RepairsALoneSampleAlikeOverAnyOffset) {
    const Samples tones = Scaled(CleanTones(1024), kToEngineScale);
    RunRepairer repairer;
    std::optional<double> first;
    for (const float offset : {0.0f, 5000.0f, -20000.0f}) {
        const Samples clean = Mixed(tones, Constant(1024, offset));
        PredictionModel model(28, 1024);
        ASSERT_TRUE(model.Fit(clean));
        Samples block = Mixed(clean, Impulse(1024, 500, 30000));
        ASSERT_TRUE(repairer.Repair(block, {496, 508}, {}, model.ErrorFilterAutocorrelation()));
        EXPECT_EQ(ChangedSpan(Mixed(clean, Impulse(1024, 500, 30000)), block), (Span{500, 501})) << offset;
        const double repaired = block[500] - offset;
        // The first offset sets the reference for the other two, although the model is fitted anew
        // for each.
        if (!first) first = repaired;
        EXPECT_NEAR(repaired, *first, 0.01) << offset;
    }
}

TEST(RunRepairer, UndoesAnInterpolationThatSoundsHarsher) {
    const Samples tone = Sine(400, 0.05, 1, 10000);
    // With lag 0 alone, no sample depends on its neighbours, so interpolation would put six zeros
    // into the tone. The repairer must then restore the samples and still report success.
    const double whiteNoiseModel[] = {1};
    Samples block = tone;
    EXPECT_TRUE(RunRepairer().Repair(block, {200, 206}, {}, whiteNoiseModel));
    EXPECT_EQ(block, tone);
}

TEST(RunRepairer, NeedsAFrameOfRoomOnBothSides) {
    const RepairSettings fixed{.repairFrameSize = 16, .adaptiveFrameSize = false};
    // The spike needs 70 samples before it and 75 after it by default, and 22 and 27 with a fixed
    // frame of 16. Those are 64 + 6 and 64 + 11 against 16 + 6 and 16 + 11.
    const struct {
        int spike;
        RepairSettings settings;
        bool repaired;
    } cases[] = {{69, {}, false},    {70, {}, true},    {324, {}, true},    {325, {}, false},
                 {21, fixed, false}, {22, fixed, true}, {372, fixed, true}, {373, fixed, false}};
    const std::vector<double> longestModel(kMaxOrder + 1, 1.0);
    RunRepairer repairer;
    for (const auto& c : cases) {
        Samples block = Impulse(400, c.spike, 1000);
        EXPECT_EQ(repairer.Repair(block, {c.spike, c.spike + 1}, c.settings, longestModel), c.repaired)
            << c.spike;
        // Everything around the spike is zero, so a repair leaves silence, while a refusal must
        // leave the spike at its full height.
        EXPECT_EQ(Peak(block), c.repaired ? 0 : 1000) << c.spike;
    }
}

}  // namespace
}  // namespace dsp::declick
