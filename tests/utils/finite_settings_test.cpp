#include <zerizizerid/utils/detail/finite_settings.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dsp::detail {
namespace {

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// A setting of 3 that a host sets to `value`: whether it was taken, and what the setting holds after.
struct Case {
    double value;
    bool taken;
    double after;
};

TEST(FiniteSettings, RefusesWhatIsNotFiniteAndTakesTheNearestOfTheRest) {
    const auto check = [](const char* form, auto take, std::initializer_list<Case> cases) {
        for (const Case& c : cases) {
            double setting = 3;
            EXPECT_EQ(take(setting, c.value), c.taken) << form << " " << c.value;
            EXPECT_EQ(setting, c.after) << form << " " << c.value;
        }
    };
    check("finite", [](double& s, double v) { return TakeFinite(s, v); },
          {{5, true, 5},
           {-1e300, true, -1e300},
           {kInfinity, false, 3},
           {-kInfinity, false, 3},
           {kNan, false, 3}});
    check("within [0, 10]", [](double& s, double v) { return TakeWithin(s, v, 0.0, 10.0); },
          {{4, true, 4},
           {12, true, 10},
           {-1, true, 0},
           {kInfinity, false, 3},
           {-kInfinity, false, 3},
           {kNan, false, 3}});
    check("at most 10", [](double& s, double v) { return TakeAtMost(s, v, 10.0); },
          {{-1e300, true, -1e300}, {-1, true, -1}, {12, true, 10}, {kInfinity, false, 3}, {kNan, false, 3}});
}

// The highest gain is one level, given both in decibels and as a factor, and the loudest admitted sample
// stays far inside the range of a float through it.
TEST(FiniteSettings, GivesTheHighestGainInBothUnits) {
    EXPECT_NEAR(std::pow(10.0, kHighestGainDb / 20.0) / kHighestGain, 1, 1e-9);
    EXPECT_LT(1048576 * kHighestGain, std::numeric_limits<float>::max() / 1e6);
}

}  // namespace
}  // namespace dsp::detail
