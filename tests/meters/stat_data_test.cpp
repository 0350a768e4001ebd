/*
 * Checks the questions a statistics record answers from its histogram of window levels, in percent
 * of the tallest bin or of the total, and the summary of such a histogram in decibels. Bins are
 * 0.05 dB wide and start at -180 dB, so a level lands in bin (level + 180) * 20: 3400 for -10 dB,
 * 3600 for 0 dB.
 */
#include <gtest/gtest.h>
#include <zerizizerid/meters/detail/level_histogram.h>
#include <zerizizerid/meters/stat_data.h>

#include <climits>

namespace dsp {
namespace {

/// 10 windows at -10 dB and 30 at 0 dB.
StatData TwoLevels() {
    StatData data;
    data.histogram[3400] = 10;
    data.histogram[3600] = 30;
    return data;
}

TEST(StatData, AnswersForLevelRanges) {
    StatData data = TwoLevels();
    // Heights are relative to the tallest bin, 10 / 30, and not to the total of 40.
    EXPECT_DOUBLE_EQ(data.GetHistogramValue(-11, -9), 100. / 3);
    // Levels on either end of the range are left out.
    EXPECT_EQ(data.GetHistogramValue(-10, 0), 0);
    EXPECT_EQ(data.GetHistogramValue(-0.03, -50), 100);
    EXPECT_EQ(data.GetHistogramValue(-1e300, 1e300), 100);
    EXPECT_EQ(data.GetHistogramValue(1e300, -1e300), 0);
    // The argument acts as a gain: the answer is the share of windows it lifts to 0 dB or above,
    // 30 / 40 at 0 dB and 40 / 40 at 10 dB.
    for (const auto& [db, percent] : {std::pair{0., 75.f}, {10, 100}, {-20, 0}, {1e300, 100}, {-1e300, 0}})
        EXPECT_EQ(data.GetClippingPercent(db), percent) << db;
}

TEST(StatData, AnswersForSlicesOfTheRegion) {
    StatData data = TwoLevels();
    EXPECT_EQ(data.GetHistogramData(0), 0);
    data.SetHistogramRegion(-20, 0, 20);
    EXPECT_DOUBLE_EQ(data.GetHistogramData(10), 100. / 3);
    for (const int index : {9, 19, INT_MIN, INT_MAX}) EXPECT_EQ(data.GetHistogramData(index), 0) << index;

    data.SetHistogramRegion(0, 1, 100);
    EXPECT_EQ(data.GetHistogramData(1), 100);
    data.SetHistogramRegion(0, -20, 20);
    EXPECT_EQ(data.GetHistogramData(0), 0);
}

TEST(StatData, ClearForgetsTheCountsAndTheCachedHeight) {
    StatData data;
    StatData other = TwoLevels();
    other.clipOffsets = {0, 5};
    other.peakPosition = 7;
    data.swap(other);
    data.swap(data);
    EXPECT_EQ(data.clipOffsets.size(), 2u);
    EXPECT_EQ(data.GetHistogramValue(-1, 1), 100);

    data.Clear();
    EXPECT_TRUE(data.clipOffsets.empty());
    EXPECT_EQ(data.peakPosition, 7);
    EXPECT_EQ(data.GetHistogramValue(-1, 1), 0);
    EXPECT_EQ(data.GetClippingPercent(1), 0);
    // A single window is now the tallest bin; against a height of 30 kept from before it would
    // read about 3.3.
    data.histogram[3600] = 1;
    EXPECT_EQ(data.GetHistogramValue(-1, 1), 100);
}

TEST(LevelHistogram, SummarizesRangeModeAndLevel) {
    // The mean takes levels down to whole decibels, -9.5 as -10. In the second row 140 * 6.19 =
    // 867 outweighs 860, so the mode is -10; in the third 138 * 6.19 = 854 falls short of 862.
    const struct {
        std::vector<std::pair<double, int>> counts;
        double rangeDb, modeDb, meanDb, loudDb;
    } cases[] = {
        {{{-9.5, 1000}}, 0, -9.5, -10, -9.5},
        // Ten decibels are worth a factor of 6.19.
        {{{-20, 860}, {-10, 140}}, 10, -10, -18.6, -10},
        {{{-20, 862}, {-10, 138}}, 10, -20, -18.62, -10},
        // The outermost 0.5 % and 0.1 % are outliers.
        {{{-60, 5}, {-50, 1}, {-20, 983}, {-18, 1}, {-16, 9}, {-4, 1}}, 34, -20, -20.176, -18},
    };
    for (const auto& c : cases) {
        StatData::Histogram histogram{};
        for (const auto& [levelDb, count] : c.counts)
            for (int n = 0; n < count; ++n) detail::CountLevel(histogram, levelDb);
        const detail::HistogramSummary summary = detail::Summarize(histogram);
        EXPECT_NEAR(summary.rangeDb, c.rangeDb, 1e-9);
        EXPECT_NEAR(summary.modeDb, c.modeDb, 1e-9);
        EXPECT_NEAR(summary.levelDb, 0.8 * c.modeDb + 0.1 * (c.meanDb + c.loudDb), 1e-9);
    }
}

}  // namespace
}  // namespace dsp
