/*
 * Checks the lookups that turn a loudness standard's number into its target, tolerance, true-peak
 * limit and unit strings, and the test for custom settings. The values that the lookups write go
 * straight into the custom-settings check, so one row of the table covers both.
 */
#include <gtest/gtest.h>
#include <zerizizerid/loudness/loudness_standards.h>

#include <cmath>

namespace dsp::loudness {
namespace {

TEST(LoudnessStandards, GiveThePublishedLimitsAndUnits) {
    // Matches none of the published figures, so a refused lookup that writes to its output anyway
    // shows up as a changed value.
    constexpr double kUntouched = 99;
    const struct {
        int standard;
        bool known;
        double target, tolerance, truePeak;
        std::u16string absolute, relative;
    } cases[] = {{0, true, -24, 2, -2, u"LKFS", u"LK"},
                 {1, true, -23, 0.5, -1, u"LUFS", u"LU"},
                 {2, false, kUntouched, kUntouched, kUntouched, u"LKFS", u"LK"},
                 {-1, false, kUntouched, kUntouched, kUntouched, u"LKFS", u"LK"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.standard);
        double target = kUntouched, tolerance = kUntouched, truePeak = kUntouched;
        EXPECT_EQ(GetTargetLoudnessForLoudnessStandard(c.standard, target), c.known);
        EXPECT_EQ(GetLoudnessToleranceForLoudnessStandard(c.standard, tolerance), c.known);
        EXPECT_EQ(GetMaxTruePeakLevelForLoudnessStandard(c.standard, truePeak), c.known);
        EXPECT_EQ(std::tie(target, tolerance, truePeak), std::tie(c.target, c.tolerance, c.truePeak));

        const int unit = GetUnitForLoudnessStandard(c.standard);
        EXPECT_TRUE(GetLoudnessUnitString(unit, true) == c.absolute);
        EXPECT_TRUE(GetLoudnessUnitString(unit, false) == c.relative);

        EXPECT_FALSE(AreCustomLoudnessSettings(c.standard, tolerance, truePeak));
        // A step of 1e-7 or a NaN makes the settings of a known standard custom, while an unknown
        // standard still gives false.
        EXPECT_EQ(AreCustomLoudnessSettings(c.standard, tolerance + 1e-7, truePeak), c.known);
        EXPECT_EQ(AreCustomLoudnessSettings(c.standard, tolerance, std::nan("")), c.known);
    }
}

}  // namespace
}  // namespace dsp::loudness
