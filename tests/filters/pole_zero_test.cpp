#include <zerizizerid/filters/pole_zero.h>

#include <gtest/gtest.h>

#include <array>
#include <numbers>

namespace dsp::test {
namespace {

using Complex = std::complex<double>;
using Section = std::array<Complex, 6>;

const RootList kPoles{{0.5, 0.5}, {0.5, -0.5}};
const RootList kZeros{0.5, -0.25};

Complex Evaluate(const Section& c, Complex z) {
    return (c[0] + z * (c[1] + z * c[2])) / (c[3] + z * (c[4] + z * c[5]));
}

TEST(PoleZero, FindsRootsInOrderAndExpandsThemAgain) {
    const double section[] = {8, -2, -1, 2, -2, 1};
    RootList poles(5), zeros;
    ComputePolesAndZeros(section, poles, zeros);
    EXPECT_EQ(poles, kPoles);
    EXPECT_EQ(zeros, kZeros);

    Section expanded{};
    GeneralCoefficients(expanded.data(), poles, zeros);
    EXPECT_EQ(expanded, (Section{-0.125, -0.25, 1, 0.5, -1, 1}));
    GeneralCoefficients(expanded.data(), poles, {2});
    EXPECT_EQ(expanded, (Section{-2, 1, 0, 0.5, -1, 1}));
}

TEST(PoleZero, PointResponsesMatchThePolynomials) {
    Section section{};
    GeneralCoefficients(section.data(), kPoles, kZeros);
    for (const double angle : {0.1, 1.3, 2.9}) {
        const Complex z = std::polar(1.0, angle);
        EXPECT_NEAR(GetAmplitudeResponseAtPoint(z, kPoles, kZeros), std::abs(Evaluate(section, z)), 1e-12);
        const double phaseError = GetPhaseResponseAtPoint(z, kPoles, kZeros) - std::arg(Evaluate(section, z));
        EXPECT_NEAR(std::remainder(phaseError, std::numbers::pi), 0, 1e-12);
    }
    EXPECT_NEAR(GetPhaseResponseAtPoint({-1, 1}, {}, {0}), -std::numbers::pi / 4, 1e-12);
}

TEST(PoleZero, DesignsScaleTheNumerator) {
    using Design = void (*)(Complex*, const RootList&, const RootList&, bool);
    const struct {
        Design design;
        double unitAt, alsoAt, plainScale;
    } cases[] = {{LowpassCoefficients, 1, 1, 0.5},
                 {HighpassCoefficients, -1, -1, 1},
                 {PeakingCoefficients, 1, -1, 4},
                 {LowShelfCoefficients, -1, -1, 1},
                 {HighShelfCoefficients, 1, 1, 1}};
    for (const auto& c : cases) {
        Section section{};
        c.design(section.data(), kPoles, kZeros, true);
        EXPECT_NEAR(std::abs(Evaluate(section, c.unitAt) * Evaluate(section, c.alsoAt)), 1, 1e-12);
        c.design(section.data(), kPoles, kZeros, false);
        EXPECT_EQ(section[2], c.plainScale);
    }

    Section section{};
    LowpassCoefficients(section.data(), {0, 0.5}, kZeros, false);
    EXPECT_EQ(section[2], 1e12);
    PeakingCoefficients(section.data(), kPoles, {1, -1}, false);
    EXPECT_EQ(section[2], 1e12);
}

}  // namespace
}  // namespace dsp::test
