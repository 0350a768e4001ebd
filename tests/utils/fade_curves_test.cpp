/*
 * Checks two families of fade curves, logarithmic and cosine, where a shape from -100 to 100 is
 * first turned into a modifier and then applied to a position from 0 to 1. It also checks the
 * shapes that pair a fade-in with a fade-out of constant power.
 */
#include <zerizizerid/utils/fade_curves.h>

#include <gtest/gtest.h>

#include <cmath>

namespace dsp::test {
namespace {

float LogFade(float position, float shape) {
    return CalculateLogFadeValue(position, GetLogVerticalModifier(shape));
}

float CosineFade(float position, float shape) {
    return CalculateCosineFadeValue(position, GetCosineVerticalModifier(shape));
}

TEST(FadeCurves, RiseFromZeroToOneForEveryShape) {
    for (const auto fade : {LogFade, CosineFade}) {
        for (float shape = -100; shape <= 100; ++shape) {
            EXPECT_EQ(fade(0, shape), 0);
            EXPECT_EQ(fade(1, shape), 1);
            for (float i = 0; i < 16; ++i) ASSERT_LE(fade(i / 16, shape), fade((i + 1) / 16, shape)) << shape;
        }
    }
}

TEST(FadeCurves, MatchTheirClosedForms) {
    EXPECT_EQ(LogFade(0.3f, 0), 0.3f);
    EXPECT_EQ(LogFade(0.3f, 1e-9f), 0.3f);
    EXPECT_NEAR(LogFade(0.5f, kDefaultFadeShapeValue), 1 / (1 + std::exp(-0.95)), 1e-6);
    // With shape 0 this is the raised cosine: (1 - cos(pi / 3)) / 2 = 0.25.
    EXPECT_NEAR(CosineFade(1.0f / 3, 0), 0.25, 1e-6);
    EXPECT_NEAR(CosineFade(0.5f, kDefaultFadeShapeValue), 0.71176, 1e-5);
}

TEST(FadeCurves, NameTheOppositeShape) {
    // Shapes outside -100 to 100 give 0. The logarithmic answer stops at 100 from shape -25 down,
    // while the cosine one stops at -100 from shape 86 up.
    const struct {
        int shape, log, cosine;
    } cases[] = {{-101, 0, 0}, {-100, 100, 86}, {-25, 100, 53},   {-24, 97, 52},
                 {0, 44, 36},  {18, 19, 20},    {19, 18, 19},     {36, 5, 0},
                 {44, 0, -11}, {86, -20, -100}, {100, -25, -100}, {101, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(GetOppositeFadeShapeValForConstantPowerCrossfade_Log(c.shape), c.log) << c.shape;
        EXPECT_EQ(GetOppositeFadeShapeValForConstantPowerCrossfade_Cosine(c.shape), c.cosine) << c.shape;
    }
}

TEST(FadeCurves, DefaultCrossfadesKeepTheirPower) {
    for (float i = 0; i <= 100; ++i) {
        const float t = i / 100;
        EXPECT_NEAR(std::pow(CosineFade(t, 19), 2) + std::pow(CosineFade(1 - t, 19), 2), 1, 0.014);
        // The table above pairs logarithmic 19 with 18, but cosine 19 with itself.
        EXPECT_NEAR(std::pow(LogFade(t, 19), 2) + std::pow(LogFade(1 - t, 18), 2), 1, 0.036);
    }
}

}  // namespace
}  // namespace dsp::test
