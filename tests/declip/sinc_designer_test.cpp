/*
 * Designs a band-pass between 0.2 and 0.6 under three windows and measures its response inside, on
 * and outside the band.
 */
#include <gtest/gtest.h>
#include <support/spectrum.h>
#include <zerizizerid/declip/detail/sinc_designer.h>

namespace dsp::test {
namespace {

using noclip::SincWindow;

TEST(SincDesigner, PassesItsBandUnderEveryWindow) {
    for (const SincWindow window : {SincWindow::kHann, SincWindow::kHamming, SincWindow::kBlackman}) {
        Samples taps(129);
        noclip::DesignWindowedSinc(taps, window, 0.6, 0.2);
        EXPECT_NEAR(ResponseDb(taps, 0.4, 2), 0, 0.05);
        // Each edge is the point of half amplitude: 20 log10(0.5) = -6.02 dB.
        for (const double edge : {0.2, 0.6}) EXPECT_NEAR(ResponseDb(taps, edge, 2), -6.02, 0.1);
        for (const double outside : {0.05, 0.8}) EXPECT_LT(ResponseDb(taps, outside, 2), -50);
    }
}

}  // namespace
}  // namespace dsp::test
