#include <zerizizerid/fft/fft_window.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace dsp {
namespace {

using namespace fftwindow;
using Values = std::vector<double>;

Values Window(int n, unsigned flags, double span = 1, double param = 0) {
    Values window(static_cast<std::size_t>(n), -1);
    EXPECT_TRUE(GetFFTWindow(window.data(), n, span, flags, param));
    return window;
}

void ExpectNear(const Values& actual, const Values& wanted, double tolerance) {
    ASSERT_EQ(actual.size(), wanted.size());
    for (std::size_t i = 0; i < wanted.size(); ++i)
        EXPECT_NEAR(actual[i], wanted[i], tolerance) << "at " << i;
}

TEST(FFTWindow, DrawsEachShapeFormAndSpan) {
    const struct {
        unsigned flags;
        double span;
        Values wanted;
    } cases[] = {
        {kTriangular | kWhole, 1, {0, 0.25, 0.5, 0.75, 1, 0.75, 0.5, 0.25}},
        {kHann | kWhole | 0x2000 | 0x8000, 1, {0, 0.14645, 0.5, 0.85355, 1, 0.85355, 0.5, 0.14645}},
        {kHamming | kWhole, 1, {0, 0.08, 0.31, 0.77, 1, 0.77, 0.31, 0.08}},
        {kBlackman | kWhole, 1, {0, 0.06645, 0.34, 0.77355, 1, 0.77355, 0.34, 0.06645}},
        {kWelch | kWhole, 1, {0, 0.4375, 0.75, 0.9375, 1, 0.9375, 0.75, 0.4375}},
        {kBlackmanHarris | kWhole, 1, {0, 0.00006, 0.05564, 0.52057, 1, 0.52057, 0.05564, 0.00006}},
        {(kKaiser + 1) | kWhole, 1, {0, 0, 0, 0}},
        {kHann | kWhole, 1, {0, 0.5, 1, 0.5, 0}},
        {kHann | kFallingHalf | kWhole, 1, {1, 0.96194, 0.85355, 0.69134, 0.5, 0.30866, 0.14645, 0.03806}},
        {kHann | kRisingHalf, 1, {0, 0.03806, 0.14645, 0.30866, 0.5, 0.69134, 0.85355, 0.96194}},
        {kHann | kWhole, 0.5, {0, 0, 0, 1, 2, 1, 0, 0}},
        {kHann | kFallingHalf, 0.5, {2, 1, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "flags " << std::hex << c.flags << ", span " << c.span);
        ExpectNear(Window(static_cast<int>(c.wanted.size()), c.flags, c.span), c.wanted, 1e-5);
    }
}

TEST(FFTWindow, KaiserIsTheTextbookWindowAfterALeadingZero) {
    constexpr int kLength = 512, kPeak = kLength / 2;
    const struct {
        unsigned shape;
        double param, beta, tolerance;
    } cases[] = {{kKaiser140Db, 0, 14.46926, 1e-7},
                 {kKaiser180Db, 0, 18.87726, 1e-5},
                 {kKaiser, 60, 5.65326, 1e-12},
                 {kKaiser, 40, 3.39532, 1e-6},
                 {kKaiser, 21, 0, 0}};

    for (const auto& c : cases) {
        SCOPED_TRACE(c.beta);
        Values wanted(kLength);
        for (int i = 1; i < kLength; ++i) {
            const double x = (i - kPeak) / (kPeak - 1.0);
            wanted[i] = std::cyl_bessel_i(0, c.beta * std::sqrt(1 - x * x)) / std::cyl_bessel_i(0, c.beta);
        }
        ExpectNear(Window(kLength, c.shape | kWhole, 1, c.param), wanted, c.tolerance);
    }
}

TEST(FFTWindow, AWindowTooNarrowForSlopesIsItsPeak) {
    for (unsigned shape = kTriangular; shape <= kKaiser; ++shape) {
        SCOPED_TRACE(shape);
        EXPECT_EQ(Window(1, shape | kWhole), (Values{1}));
        EXPECT_EQ(Window(3, shape | kWhole), (Values{0, 1, 0}));
        EXPECT_EQ(Window(1, shape | kFallingHalf), (Values{1}));
        EXPECT_EQ(Window(4, shape | kWhole, 0.25), (Values{0, 0, 4, 0}));
    }
}

TEST(FFTWindow, MultipliesBeforeTakingReciprocalsAndKeepsZeros) {
    std::vector<float> floats{3, 4, 8, -2};
    ASSERT_TRUE(
        GetFFTWindow(floats.data(), 4, 1, kTriangular | kWhole | kFloat | kMultiply | kReciprocal, 0));
    EXPECT_EQ(floats, (std::vector<float>{0, 0.5f, 0.125f, -1}));

    EXPECT_EQ(Window(4, kTriangular | kWhole | kMultiply), (Values{0, -0.5, -1, -0.5}));
    EXPECT_EQ(Window(4, kTriangular | kWhole | kReciprocal), (Values{0, 2, 1, 2}));
}

TEST(FFTWindow, TurnsAwayASpanOutsideTheLengthAndLeavesTheArray) {
    for (const double span : {0.0, -0.5, 1.5, 64.0, std::nan("")}) {
        Values window(16, 7);
        EXPECT_FALSE(GetFFTWindow(window.data(), 16, span, kHann | kWhole, 0)) << span;
        EXPECT_EQ(window, Values(16, 7)) << span;
    }
}

}  // namespace
}  // namespace dsp
