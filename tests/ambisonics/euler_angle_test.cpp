#include <zerizizerid/ambisonics/euler_angle.h>

#include <gtest/gtest.h>

#include <cmath>

namespace dsp::ambi {
namespace {

constexpr auto kDegrees = EulerAngle::Degrees;
constexpr auto kRadians = EulerAngle::Radians;

TEST(EulerAngle, ConvertsOnceAndDoesNotWrap) {
    EulerAngle angle(90, 720, -45);
    EXPECT_EQ(angle.getPitch(kRadians), 1.5707964f);
    EXPECT_FLOAT_EQ(angle.getYaw(kRadians), 12.566371f);
    EXPECT_EQ(angle.getPitch(kDegrees), 90);
    EXPECT_EQ(angle.getRoll(EulerAngle::Units{7}), -45);
}

TEST(EulerAngle, JumpsWhenUnsetAndThenApproachesGeometrically) {
    EulerAngle angle;
    angle.setAngle({0, 350, 0}, 0.9f);
    for (int step = 1; step <= 20; ++step) {
        angle.setAngle({0, 10, 0}, 0.9f);
        EXPECT_NEAR(EulerAngle(angle).getYaw(kDegrees), 10 + 340 * std::pow(0.9, step), 1e-3);
    }
    angle.setZero(kDegrees);
    angle.setAngle({1, 2, 3, kRadians}, 0.9f);
    EXPECT_EQ(angle.getRoll(kRadians), 3);
}

// A target of 1e30 degrees leaves the orientation within a turn, so that it comes back from it as from any
// other; one of many turns that a float still resolves is followed the long way round, as ever.
TEST(EulerAngle, TakesAnAngleBeyondWhatAFloatResolvesModuloATurn) {
    for (const float huge : {1e30f, -1e30f, 1e7f}) {
        EulerAngle angle(0, 10, 0);
        angle.setAngle({0, 10, 0}, 0.5f);
        angle.setAngle({0, huge, 0}, 0.5f);
        angle.setAngle({0, 10, 0}, 0.5f);
        EXPECT_LE(std::abs(angle.getYaw(kDegrees) - 10), 180) << huge;
    }
    EulerAngle turning;
    turning.setAngle({0, 0, 0}, 0.5f);
    turning.setAngle({0, 36000, 0}, 0.5f);
    EXPECT_FLOAT_EQ(turning.getYaw(kDegrees), 18000);
}

TEST(EulerAngle, ACopyIsSetButAssignmentKeepsTheState) {
    const EulerAngle unset;
    EulerAngle copy(unset);
    EulerAngle assigned(unset);
    assigned = unset;
    copy.setAngle({1, 0, 0, kRadians}, 0.75f);
    assigned.setAngle({1, 0, 0, kRadians}, 0.75f);
    EXPECT_EQ(copy.getPitch(kRadians), 0.25f);
    EXPECT_EQ(assigned.getPitch(kRadians), 1);
}

TEST(EulerAngle, IgnoresATargetThatIsNotFinite) {
    EulerAngle angle(1, 2, 3, kRadians);
    for (int call = 0; call < 2; ++call) angle.setAngle({NAN, INFINITY, 5, kRadians}, 0.5f);
    EXPECT_EQ(angle.getPitch(kRadians), 1);
    EXPECT_EQ(angle.getYaw(kRadians), 2);
    EXPECT_EQ(angle.getRoll(kRadians), 5);

    // Nothing was taken, so the angle is still unset and the first finite target is taken at once.
    EulerAngle fresh;
    fresh.setAngle({NAN, -INFINITY, NAN}, 0.5f);
    fresh.setAngle({0, 90, 0}, 0.5f);
    EXPECT_EQ(fresh.getYaw(kDegrees), 90);
}

}  // namespace
}  // namespace dsp::ambi
