/*
 * Checks small helpers for ranges, bit masks and phase unwrapping, mainly at the edges of their
 * value ranges.
 */
#include <zerizizerid/fft/bit_field.h>
#include <zerizizerid/fft/range.h>
#include <zerizizerid/fft/unwrap_phase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::utils {
namespace {

constexpr double kTurn = 2 * std::numbers::pi;

TEST(Range, OrdersBySignedStartAlone) {
    EXPECT_TRUE(CompareLowerBound({-1, 9}, {0, 1}));
    // The second start would become 0 if it were cut to 32 bits, and the comparison would then
    // fail.
    EXPECT_TRUE(CompareLowerBound({1, 1}, {1LL << 32, 1}));
    EXPECT_FALSE(CompareLowerBound({5, 1}, {5, 2}));
}

TEST(Range, ShrinkingDropsOnlyTheEmptyEnd) {
    std::vector<Range> ranges{{0, 5}, {1, 0}, {2, 3}, {3, 0}, {4, 0}};
    ShrinkRangeVector(ranges);
    // The empty range at index 1 stays, because a non-empty one follows it; only the last two go.
    EXPECT_EQ(ranges.size(), 3u);
    ranges = {{1, 0}, {2, 0}};
    ShrinkRangeVector(ranges);
    EXPECT_TRUE(ranges.empty());
}

TEST(BitField, RoundTripsAndStopsAt32Bits) {
    std::vector<bool> mask(9, true);
    FillMaskFromBitField(4, 0b11010, mask);
    // The lowest bit comes first. Of 26 = 16 + 8 + 2, the 16 has no place in a mask of four, so
    // reading back gives 10.
    EXPECT_EQ(mask, (std::vector{false, true, false, true}));
    EXPECT_EQ(GetBitFieldFromMask(mask), 10u);

    FillMaskFromBitField(40, 0xFFFFFFFF, mask);
    EXPECT_EQ(mask.size(), 40u);
    // Entries past the 32nd have no bit to come from and stay false.
    EXPECT_EQ(std::count(mask.begin(), mask.end(), true), 32);
    EXPECT_EQ(GetBitFieldFromMask(std::vector(40, true)), 0xFFFFFFFF);
}

TEST(UnwrapPhase, RestoresAWrappedRamp) {
    // Both steps are smaller than half a turn, without which the direction of a wrap would be
    // ambiguous.
    for (const double slope : {2.5, -1.0}) {
        std::vector<float> phase(50);
        for (int i = 0; i < 50; ++i) phase[i] = static_cast<float>(std::remainder(slope * i, kTurn));
        UnwrapPhase(50, phase.data());
        for (int i = 0; i < 50; ++i) ASSERT_NEAR(phase[i], slope * i, 1e-4);
    }
}

TEST(UnwrapPhase, GivesUpAfterFifteenTurns) {
    float phase = 100;
    UnwrapPhase(1, &phase);
    EXPECT_NEAR(phase, 100 - 15 * kTurn, 1e-4);
}

}  // namespace
}  // namespace dsp::utils
