/*
 * Checks that ranges sort by start alone and that shrinking cuts empty ranges off the end of a
 * vector.
 */
#include <zerizizerid/utils/range.h>

#include <gtest/gtest.h>

#include <vector>

namespace dsp::utils {
namespace {

TEST(Range, OrdersBySignedStartAlone) {
    EXPECT_TRUE(CompareLowerBound({-1, 9}, {0, 1}));
    // Cut to 32 bits, the second start would be 0 and sort first.
    EXPECT_TRUE(CompareLowerBound({1, 1}, {1LL << 32, 1}));
    EXPECT_FALSE(CompareLowerBound({5, 1}, {5, 2}));
}

TEST(Range, ShrinkingDropsOnlyTheEmptyEnd) {
    std::vector<Range> ranges{{0, 5}, {1, 0}, {2, 3}, {3, 0}, {4, 0}};
    ShrinkRangeVector(ranges);
    EXPECT_EQ(ranges.size(), 3u);
    ranges = {{1, 0}, {2, 0}};
    ShrinkRangeVector(ranges);
    EXPECT_TRUE(ranges.empty());
}

}  // namespace
}  // namespace dsp::utils
