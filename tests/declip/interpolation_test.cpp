#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/declip/detail/polynomial_interpolator.h>
#include <zerizizerid/declip/detail/spectral_interpolator.h>

#include <algorithm>
#include <cmath>

namespace dsp::test {
namespace {

Samples Interpolated(Samples window, SampleSpan textureSource, int first, int last) {
    noclip::PolynomialInterpolator interpolator(static_cast<int>(window.size()));
    interpolator.KeepUnrepaired(textureSource.data());
    interpolator.Interpolate(window.data(), first, last, {-1, 1});
    return window;
}

/// A level of 0.5 under the fastest ripple there is.
Samples RoughLevel() {
    return Mixed(Constant(400, 0.5), Sine(400, 1, 2, 0.1, std::acos(0.0)));
}

TEST(PolynomialInterpolator, AShortRunOnRoughMaterialArchesToTheGuessedPeak) {
    const double peak = 0.6 * std::pow(10, 6 / (std::pow(6, 1.3) / 45 + 8) / 11);
    EXPECT_NEAR(Interpolated(RoughLevel(), Silence(400), 200, 204)[202], peak, 1e-6);
}

TEST(PolynomialInterpolator, ALongRunIgnoresTheRippleInItsSlopesAndTakesItAsTexture) {
    const Samples smooth = Interpolated(RoughLevel(), Silence(400), 200, 240);
    EXPECT_LT(MaxDifference(Slice(smooth, 200, 41), Constant(41, 0.4)), 1e-3);

    // The texture's high-pass has unit gain at the ripple's frequency.
    const Samples texture = Difference(Interpolated(RoughLevel(), RoughLevel(), 200, 240), smooth);
    EXPECT_NEAR(texture[220], 0.11, 1e-3);
    EXPECT_NEAR(texture[221], -0.11, 1e-3);
    EXPECT_LT(std::abs(texture[198]) + std::abs(texture[240]), 1e-4);
}

TEST(SpectralInterpolator, CarriesASteadyToneAcrossAGap) {
    // The glide takes the centre of its first frame for the first sample: whole periods away for this tone.
    const Samples tone = Sine(400, 1, 4, 0.5);
    Samples window = tone;
    std::fill_n(window.begin() + 200, 41, 0.0f);
    noclip::SpectralInterpolator(32).Interpolate(window.data(), 200, 240);
    EXPECT_GT(Correlation(Slice(tone, 200, 41), Slice(window, 200, 41)), 0.9);
}

}  // namespace
}  // namespace dsp::test
