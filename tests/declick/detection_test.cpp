/*
 * Tests click detection from its parts up to the whole engine: the prediction model that turns
 * audio into a residual, the marker that thresholds it, the period estimator, and CClickRemover,
 * which reports runs of damaged samples. Engine tests go through Detected, whose window holds
 * kHistoryLength samples ahead of the examined block. Runs count from the start of that block and
 * exclude their end, so a lone pulse at window[kHistoryLength + n] gives {n - 2, n + 3}.
 */
#include <gtest/gtest.h>
#include <support/twins.h>
#include <zerizizerid/declick/detail/click_marker.h>
#include <zerizizerid/declick/detail/click_remover.h>
#include <zerizizerid/declick/detail/engine_scale.h>
#include <zerizizerid/declick/detail/period_estimator.h>

#include <algorithm>
#include <limits>

#include "clicky_signals.h"

namespace dsp::declick {
namespace {

using namespace test;
using Runs = std::vector<Run>;

Runs Detected(const Samples& window, int order = 28) {
    CClickRemover engine;
    EXPECT_TRUE(engine.Init({}, order, kExaminedLength, 44100));
    // This stale run must be gone afterwards: Detect replaces the contents of the list and does
    // not add to them.
    Runs runs = {{1, 2}};
    engine.Detect(Scaled(window, kToEngineScale).data(), kExaminedLength, &runs);
    return runs;
}

TEST(PredictionModel, RecoversTheFilterAndExcitationOfAResonance) {
    const Samples excitation = GaussianNoise(8000);
    const Samples resonance = DirectIir(excitation, {1}, {1, -1.2, 0.7});
    PredictionModel model(2, 8000);
    ASSERT_TRUE(model.Fit(resonance));

    // The error filter is {1, -1.2, 0.7}, so its autocorrelation is 2.93, -2.04 and 0.7 at lags 0
    // to 2.
    const double want[] = {1 + 1.2 * 1.2 + 0.7 * 0.7, -1.2 - 1.2 * 0.7, 0.7};
    for (int lag = 0; lag <= 2; ++lag) EXPECT_NEAR(model.ErrorFilterAutocorrelation()[lag], want[lag], 0.06);

    Samples residual(100);
    // Predicting sample 50 takes samples 48 and 49, so the pointer needs as many samples before it
    // as the model's order.
    model.AbsoluteResidual(&resonance[50], residual);
    for (int n = 0; n < 100; ++n) EXPECT_NEAR(residual[n], std::abs(excitation[50 + n]), 0.1);
}

TEST(ClickMarker, JoinsCloseMarksWithinASegmentAtTheirStrongest) {
    // Against a level of 100, a click starts at 801 and a strong one at 1001.
    Samples residual = Constant(3072, 100);
    // Marks 10 apart join and marks 11 apart do not. 1022 and 1025 are only 3 apart but stay
    // separate, as a segment boundary falls between them.
    for (const int n : {100, 110, 300, 311, 500, 1022, 1025}) residual[n] = 900;
    residual[505] = 9900;
    residual[700] = 790;
    std::vector want(3072, Mark::kClean);
    std::fill_n(&want[100], 11, Mark::kClick);
    std::fill_n(&want[500], 6, Mark::kStrongClick);
    for (const int n : {300, 311, 1022, 1025}) want[n] = Mark::kClick;

    ClickMarker marker(3072, 44100);
    std::vector<Mark> marks(3072);
    const std::span starts = marker.MarkClicks(residual, 8, marks);
    EXPECT_EQ(std::vector(starts.begin(), starts.end()), (std::vector{100, 300, 311, 500, 1022, 1025}));
    EXPECT_EQ(marks, want);
}

// A sample is a click when it reaches `factor` times the RMS residual within 30 samples either side, plus one
// step of 16-bit audio. The loudest percent of the block is taken at the median level.
TEST(ClickMarker, JudgesEachSampleAgainstItsNeighbourhood) {
    const auto marked = [](const Samples& residual, float factor) {
        ClickMarker marker(3072, 44100);
        std::vector<Mark> marks(residual.size());
        marker.MarkClicks(residual, factor, marks);
        std::vector<int> at;
        for (std::size_t n = 0; n < marks.size(); ++n)
            if (marks[n] != Mark::kClean) at.push_back(static_cast<int>(n));
        return at;
    };
    const auto spikes = [](int count, float height) {
        Samples residual = Constant(3072, 100);
        // At 76 apart, no spike lies in another's neighbourhood. One percent of the block is 30.72
        // samples, so 20 spikes are taken at level 100 and stand over 801, while 40 count in full:
        // the RMS is then about 275 and the threshold near 2198, which 2000 does not reach.
        for (int i = 0; i < count; ++i) residual[40 + 76 * i] = height;
        return residual;
    };
    // Past 40 samples at 1000, which set the top of the distribution, the residual steps up to 1000 at 2000.
    const auto beforeStep = [](int distance) {
        Samples residual = Concatenated({Constant(40, 1000), Constant(1960, 100), Constant(1072, 1000)});
        // At distance 31 the neighbourhood ends at 1999 and the threshold is about 4 * 134 + 1 =
        // 537, under 700. At 30 it takes in one sample of the step, which lifts the threshold to
        // about 740.
        residual[2000 - distance] = 700;
        return residual;
    };
    const struct {
        const char* what;
        Samples residual;
        float factor;
        std::vector<int> want;
    } cases[] = {
        {"one step on silence", Impulse(3072, 500, 1.5), 8, {500}},
        {"under one step", Impulse(3072, 500, 0.9), 8, {}},
        {"31 samples before the step", beforeStep(31), 4, {1969}},
        {"30 samples before the step", beforeStep(30), 4, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(marked(c.residual, c.factor), c.want) << c.what;

    std::vector<int> rare;
    for (int i = 0; i < 20; ++i) rare.push_back(40 + 76 * i);
    EXPECT_EQ(marked(spikes(20, 2000), 8), rare) << "under a percent of the block";
    EXPECT_EQ(marked(spikes(40, 2000), 8), std::vector<int>{}) << "over a percent of the block";
}

TEST(PeriodEstimator, FindsThePeriodOfAVowelAndNoneInNoise) {
    PeriodEstimator estimator;
    for (const int period : {21, 37, 100, 173, 260})
        EXPECT_EQ(estimator.Estimate(Vowel(PeriodEstimator::kReach, 44100.0 / period, 44100).data()), period);
    EXPECT_FALSE(estimator.Estimate(Noise(PeriodEstimator::kReach).data()));
    // Two vowels with periods of 5n and 8n samples repeat together every 40n.
    for (const int n : {4, 5}) {
        // For n = 4 the periods are 20 and 32 samples, and the answer is 160, not either vowel's
        // own.
        const Samples mix = Mixed(Vowel(PeriodEstimator::kReach, 44100.0 / (5 * n), 44100),
                                  Vowel(PeriodEstimator::kReach, 44100.0 / (8 * n), 44100, 0.3));
        EXPECT_EQ(estimator.Estimate(mix.data()), 40 * n) << n;
    }
    EXPECT_FALSE(estimator.Estimate(Silence(PeriodEstimator::kReach).data()));
}

TEST(ClickEngine, SparesPeriodicPulsesButNotIrregularOnes) {
    const Samples floor = GaussianNoise(kWindowLength, 0.001);
    Samples periodic = Mixed(floor, Clicks(kWindowLength, kHistoryLength + 20, 100, 0.5));
    // This pulse lies halfway between those at 1020 and 1120, off their grid.
    periodic[kHistoryLength + 1070] += 0.5f;
    Runs found = Detected(periodic);
    // Run needs its namespace here, because inside a test body the plain name finds
    // testing::Test::Run. Runs that start in the last 256 samples are left out of the comparison.
    std::erase_if(found, [](declick::Run run) { return run.start >= kExaminedLength - 256; });
    EXPECT_EQ(found, (Runs{{1068, 1073}}));

    Samples irregular = floor;
    Runs want;
    Random random;
    // Gaps from 80 to 220 leave no common period, and stopping before 3000 keeps the widened runs
    // clear of the block's end.
    for (int n = 20; n < 3000; n += random.Integer(80, 220)) {
        irregular[kHistoryLength + n] += 0.5f;
        want.push_back({n - 2, n + 3});
    }
    EXPECT_EQ(Detected(irregular), want);
}

// Within a frame of 1024 samples, four or more pulses count as periodic when fewer than a third of them,
// rounded down, miss a grid of the waveform's period by a twentieth of it or more; those on the grid are
// spared. Four strays among 13 pulses are not fewer than 13 / 3 rounded down.
TEST(ClickEngine, SparesPulsesOnTheGridOfTheirPeriod) {
    const auto found = [](std::vector<int> strong, std::vector<int> weak) {
        Samples window = GaussianNoise(kWindowLength, 0.001);
        for (const int n : strong) window[kHistoryLength + n] += 0.5f;
        for (const int n : weak) window[kHistoryLength + n] += 0.05f;
        Runs runs = Detected(window);
        std::vector<int> at;
        for (const declick::Run run : runs) at.push_back(run.start + 2);
        return at;
    };
    const std::vector<int> grid = {100, 200, 300, 400, 500, 600, 700, 800, 900};
    const auto with = [](std::vector<int> a, std::vector<int> b) {
        a.insert(a.end(), b.begin(), b.end());
        std::ranges::sort(a);
        return a;
    };
    // With a period of 100, a twentieth is 5: pulses 4 off count as on the grid, while pulses 5
    // off are reported though the other seven are spared. Three strays among 12 pulses are fewer
    // than 12 / 3 = 4, so only they are reported.
    const struct {
        const char* what;
        std::vector<int> strong, weak, want;
    } cases[] = {
        {"three", {300, 500, 700}, {}, {300, 500, 700}},
        {"four", {300, 500, 700, 900}, {}, {}},
        {"two 4 off the grid", {100, 200, 300, 404, 500, 600, 696, 800, 900}, {}, {}},
        {"two 5 off the grid", {100, 200, 300, 405, 500, 600, 695, 800, 900}, {}, {405, 695}},
        {"three strays", grid, {130, 370, 780}, {130, 370, 780}},
        {"four strays", grid, {130, 370, 540, 780}, with(grid, {130, 370, 540, 780})},
    };
    for (const auto& c : cases) EXPECT_EQ(found(c.strong, c.weak), c.want) << c.what;
}

TEST(ClickEngine, WidensShortRegionsWithinTheBlock) {
    // Away from the block's end, a region of 11 samples still grows by 2 on each side and one of
    // 12 stays as it is. 3 samples from 100 become 98 to 105, and 1 sample at 1 is cut off at 0
    // and becomes 0 to 4.
    const struct {
        int start, length;
        Runs want;
    } cases[] = {{100, 3, {{98, 105}}},     {100, 12, {{100, 112}}},    {1, 1, {{0, 4}}},
                 {3070, 1, {{3068, 3072}}}, {3060, 11, {{3060, 3072}}}, {3071, 1, {}},
                 {100, 11, {{98, 113}}}};
    for (const auto& c : cases) {
        // Without a model the residual is the signal itself.
        Samples window = Noise(kWindowLength, 0.01);
        std::fill_n(&window[kHistoryLength + c.start], c.length, 0.5f);
        EXPECT_EQ(Detected(window, 0), c.want) << c.start;
    }
}

TEST(ClickEngine, LeavesAloneWhatItCannotModelOrHold) {
    Samples window = WithClicks(CleanTones(kWindowLength), 1);
    EXPECT_FALSE(Detected(window, kMaxOrder).empty());
    EXPECT_TRUE(Detected(Silence(kWindowLength)).empty());

    CClickRemover engine;
    // Neither Process call may change the window: the first follows only failed Init calls, and
    // the second gets a block one sample longer than Init was told.
    const Samples before = window = Scaled(window, kToEngineScale);
    for (const int order : {-1, kMaxOrder + 1}) EXPECT_FALSE(engine.Init({}, order, kExaminedLength, 44100));
    engine.Process(window.data(), kExaminedLength);
    ASSERT_TRUE(engine.Init({}, 28, kExaminedLength - 1, 44100));
    engine.Process(window.data(), kExaminedLength);
    EXPECT_EQ(window, before);

    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // One sample that is not finite is enough to leave the whole window without runs.
        window[1000] = bad;
        EXPECT_TRUE(Detected(window).empty());
    }
}

}  // namespace
}  // namespace dsp::declick
