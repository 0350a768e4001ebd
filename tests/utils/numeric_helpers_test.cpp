/*
 * Covers small numeric helpers at the inputs where plain C++ arithmetic is undefined or
 * surprising: float to integer conversion, powers of two, decibels, clamping and a table of
 * bounded parameters. Most tests run a table of inputs with the expected results beside them. The
 * parameter tests share one constant table, from which each builds its own IndexedParameters, so
 * no value carries over between them.
 */
#include <zerizizerid/utils/clamp.h>
#include <zerizizerid/utils/decibels.h>
#include <zerizizerid/utils/indexed_parameters.h>
#include <zerizizerid/utils/power_of_two.h>
#include <zerizizerid/utils/rounding.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace dsp {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr int kIntMin = std::numeric_limits<int>::min();
constexpr int kIntMax = std::numeric_limits<int>::max();

TEST(Rounding, IsDefinedForEveryFloat) {
    // The two roundings differ only on negative halves: -2.5 goes up to -2 or away from zero to
    // -3. 2147483520 is the largest float below 2^31; from 2^31 on, results stop at the int
    // limits. NaN gives 0.
    const struct {
        float x;
        int truncated, halfUp, halfAway;
    } cases[] = {{1.49f, 1, 1, 1},
                 {2.5f, 2, 3, 3},
                 {-2.5f, -2, -2, -3},
                 {-0.75f, 0, -1, -1},
                 {2147483520.0f, 2147483520, 2147483520, 2147483520},
                 {0x1p31f, kIntMax, kIntMax, kIntMax},
                 {-0x1p31f, kIntMin, kIntMin, kIntMin},
                 {kInfinity, kIntMax, kIntMax, kIntMax},
                 {-kInfinity, kIntMin, kIntMin, kIntMin},
                 {kNan, 0, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(SaturatingCast(c.x), c.truncated) << c.x;
        EXPECT_EQ(RoundHalfUp(c.x), c.halfUp) << c.x;
        EXPECT_EQ(RoundHalfAway(c.x), c.halfAway) << c.x;
    }
    EXPECT_EQ(SaturatingCast<unsigned>(-3.0f), 0u);
    EXPECT_EQ(SaturatingCast<unsigned>(4e9), 4000000000u);
    // 2^63 is one more than the largest 64-bit integer.
    EXPECT_EQ(SaturatingCast<std::int64_t>(0x1p63), std::numeric_limits<std::int64_t>::max());
}

TEST(PowerOfTwo, AgreesWithRepeatedDoubling) {
    for (int n = -2; n <= 1030; ++n) {
        int order = 0;
        while ((1 << order) < n) ++order;
        const bool exact = (1 << order) == n;
        EXPECT_EQ(CeilLog2(n), order) << n;
        EXPECT_EQ(NextPowerOfTwo(n), 1 << order) << n;
        EXPECT_EQ(IsPowerOfTwo(n), exact) << n;
        // For n = 5 the order is 3 and the floor 2; for n = 8 both are 3. Below 1 both are 0, as
        // for n = 1.
        EXPECT_EQ(FloorLog2(n), exact || n < 1 ? order : order - 1) << n;
    }
}

TEST(Decibels, ConvertBothWaysAndRestOnTheFloor) {
    EXPECT_NEAR(DbToGain(-60.0f), 1e-3f, 1e-9f);
    EXPECT_DOUBLE_EQ(DbToGain(40.0), 100);
    // A power ratio of 100 is 20 dB; as a gain it would be 40 dB.
    EXPECT_DOUBLE_EQ(PowerToDb(100.0), 20);
    EXPECT_FLOAT_EQ(GainToDb(0.1f, -96), -20);
    // 1e-6 would be -120 dB, below the floor. The others have no finite logarithm and rest on the
    // floor too.
    for (const float gain : {1e-6f, 0.0f, -1.0f, kNan}) EXPECT_EQ(GainToDb(gain, -96), -96) << gain;
}

TEST(Clamp, IsDefinedForCrossedLimitsAndNan) {
    // With crossed limits the lower one wins, and NaN becomes the upper one.
    const struct {
        float x, lo, hi, want;
    } cases[] = {{5, 0, 1, 1}, {-5, 0, 1, 0}, {0.3f, 0, 1, 0.3f}, {0.5f, 2, 1, 2}, {kNan, 0, 1, 1}};
    for (auto c : cases) {
        utility::Clamp(c.x, c.lo, c.hi);
        EXPECT_EQ(c.x, c.want);
    }
}

enum Index { kLevelDb, kOrder, kLink, kCount };
// Rows follow the order of Index and hold minimum, maximum, default and kind.
constexpr ParameterTable<kCount> kTable{{
    {-100, 0, -6},
    {1, 8, 2, ParameterKind::kDiscrete},
    {0, 0.99f, 1, ParameterKind::kSwitch},
}};

TEST(IndexedParameters, SetTakesTheMidpointBeforeItRounds) {
    // A value out of bounds is replaced by the midpoint, not the nearest bound, and then rounded:
    // order 0.9 gives (1 + 8) / 2 = 4.5, stored as 5. For the link, 2 gives 0.495 and so 0; an
    // upper bound of 1 would make that 0.5 and switch it on.
    const struct {
        Index index;
        float given, stored;
    } cases[] = {{kLevelDb, -100, -100}, {kLevelDb, 0, 0},  {kLevelDb, 3, -50},
                 {kLevelDb, kNan, -50},  {kOrder, 2.5f, 3}, {kOrder, 0.9f, 5},
                 {kLink, 0.49f, 0},      {kLink, 0.5f, 1},  {kLink, 2, 0}};
    for (const auto& c : cases) {
        IndexedParameters parameters{kTable};
        // Set reports whether the stored value changed, so a link of 0.5, stored as its default 1,
        // returns false.
        EXPECT_EQ(parameters.Set(c.index, c.given), c.stored != kTable[c.index].defaultValue) << c.given;
        EXPECT_EQ(parameters.Get(c.index), c.stored) << c.given;
    }
}

TEST(IndexedParameters, IgnoresIndicesOutsideTheTable) {
    IndexedParameters parameters{kTable};
    for (const int index : {-1, int{kCount}}) {
        // Values that GetBounds must leave as they are for a bad index.
        float min = 7, max = 9;
        EXPECT_FALSE(parameters.Set(index, 1));
        EXPECT_FALSE(parameters.Store(index, 1));
        parameters.SetBounds(index, 0, 1);
        parameters.GetBounds(index, min, max);
        EXPECT_EQ(parameters.Get(index), 0);
        EXPECT_TRUE(min == 7 && max == 9);
    }
}

TEST(IndexedParameters, NewBoundsGovernOnlyLaterCallsOfSet) {
    IndexedParameters parameters{kTable};
    parameters.SetBounds(kLevelDb, 10, 20);
    EXPECT_EQ(parameters[kLevelDb], -6);
    parameters.Set(kLevelDb, 0);
    EXPECT_EQ(parameters[kLevelDb], 15);
    // Store skips the bounds: 0 is kept, where Set just turned it into 15.
    parameters.Store(kLevelDb, 0);
    EXPECT_EQ(parameters[kLevelDb], 0);
}

}  // namespace
}  // namespace dsp
