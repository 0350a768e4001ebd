/*
 * Pins the numeric helpers at inputs where a plain cast, clamp or division goes wrong, such as
 * NaN, values out of range and empty ranges, and checks the position map and the random numbers
 * against worked values. The tests share no state.
 */
#include <zerizizerid/stretch/dezido/detail/lcg_random.h>
#include <zerizizerid/stretch/dezido/detail/numeric_helpers.h>
#include <zerizizerid/stretch/dezido/detail/position_map.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dsp::stretch::dezido {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

TEST(DezidoHelpers, RoundHalvesAwayFromZeroAndSaturate) {
    const struct {
        float x;
        int want;
    } cases[] = {{2.5f, 3}, {-2.5f, -3}, {-0.4f, 0}, {0.49f, 0}, {kNaN, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt32(c.x), c.want);
        EXPECT_EQ(RoundToInt(c.x), c.want);
        EXPECT_EQ(RoundPosition(c.x), c.want);
    }
    // 2^40 is too large for 32 bits but fits 64, where it takes -1e30 to saturate.
    EXPECT_EQ(RoundToInt32(0x1p40f), std::numeric_limits<std::int32_t>::max());
    EXPECT_EQ(RoundToInt(0x1p40f), std::int64_t{1} << 40);
    EXPECT_EQ(RoundToInt(-1e30f), std::numeric_limits<std::int64_t>::min());
}

TEST(DezidoHelpers, PositionsLeaveTheFloatGridWhenItGetsCoarse) {
    EXPECT_EQ(RoundPosition(5000000.4), 5000001);  // The nearest float is the half.
    EXPECT_EQ(RoundPosition(8388609.0), 8388609);
    // 2^24 + 1 has no float of its own, so a detour through one would give 16777216.
    EXPECT_EQ(RoundPosition(16777217.0), 16777217);
    EXPECT_EQ(RoundPosition(-10000000000.5), -10000000001);
}

TEST(DezidoHelpers, RampsAndClampsPreferTheLowerLimit) {
    EXPECT_EQ(LinearRamp(2, 2, 6), 0);
    EXPECT_EQ(LinearRamp(3, 2, 6), 0.25f);
    EXPECT_EQ(LinearRamp(6, 2, 6), 1);
    // An empty range acts as a step, 0 at the limit and 1 above it, where a plain division would
    // be 0 / 0.
    EXPECT_EQ(LinearRamp(0.5f, 0.5f, 0.5f), 0);
    EXPECT_EQ(LinearRamp(0.6f, 0.5f, 0.5f), 1);
    EXPECT_EQ(ClampInt(5, 3, 1), 3);
    EXPECT_EQ(ClampFloat(kNaN, 0, 4), 4);
}

TEST(DezidoHelpers, WrapPhaseRemovesWholeTurns) {
    constexpr float kPi = std::numbers::pi_v<float>;
    // Half a turn counts as a whole one, so pi - 2 pi gives -pi and the two ends swap signs.
    EXPECT_EQ(WrapPhase(kPi), -kPi);
    EXPECT_EQ(WrapPhase(-kPi), kPi);
    for (const float x : {0.3f, 1.5f * kPi, -7.0f, 100.0f, -1000.0f})
        EXPECT_NEAR(WrapPhase(x), std::remainder(x, 2 * std::numbers::pi), 1e-7 * std::abs(x)) << x;
}

TEST(PositionMap, IsALineThroughItsAnchor) {
    const PositionMap map{.anchorInputPos = 1000, .anchorOutputPos = 3e9, .timeRatio = 1.5};
    EXPECT_EQ(map.InputToOutput(999), 3e9 - 1.5);
    // 1000 + 3 / 1.5 = 1002.
    EXPECT_EQ(map.OutputToInput(3e9 + 3), 1002);
}

TEST(LcgRandom, GivesTheKnownSequenceOfASeed) {
    utility::LcgRandom random;
    random.Seed(1);
    for (const unsigned want : {41, 18467, 6334, 26500, 19169}) EXPECT_EQ(random.NextInt(), want);
    EXPECT_EQ(utility::LcgRandom(0).NextInt(), 38u);
    // The scale is 1 / 32767, so a draw of 32767 would map to exactly 1.
    EXPECT_FLOAT_EQ(utility::LcgRandom(1).NextFloat(), 41.0f / 32767);
    EXPECT_EQ(32767 * random.GetScale(), 1.0f);
}

}  // namespace
}  // namespace dsp::stretch::dezido
