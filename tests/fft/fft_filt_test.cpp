#include <zerizizerid/fft/fft_filt.h>

#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <gtest/gtest.h>

namespace dsp {
namespace {

using namespace test;

FFTFilt Designed(int order, double low, double high, bool invert = false) {
    FFTFilt filter;
    filter.SetFilterOrder(order);
    filter.SetBandPassCutoffs(low, high, invert);
    filter.Initialize();
    return filter;
}

Samples Filtered(FFTFilt filter, SampleSpan input, const BlockSizes& sizes = 100) {
    return RunMono(input, sizes,
                   [&](float* in, float* out, int n) { EXPECT_EQ(filter.Process(in, out, n), n); });
}

Samples ResponseOf(const FFTFilt& filter) {
    return Filtered(filter, Impulse(2 * filter.GetLatency() + 1));
}

TEST(FFTFilt, LowPassIsLinearPhaseWithADeepStopBand) {
    const struct {
        int order, latency;
        double stopDb, halfGainAt;
    } cases[] = {{40, 19, -110, 0.180}, {255, 127, -125, 0.241}, {2048, 1023, -125, 0.249}};
    for (const auto& c : cases) {
        const FFTFilt filter = Designed(c.order, 0, 0.25);
        ASSERT_EQ(filter.GetLatency(), c.latency);
        const Samples response = ResponseOf(filter);
        EXPECT_LT(MaxDifference(response, Samples(response.rbegin(), response.rend())), 1e-9);
        EXPECT_NEAR(std::abs(FrequencyResponse(response, 0, 1)), 1, 1e-5);
        EXPECT_GT(ResponseDb(response, c.halfGainAt - 0.001, 1), -6.02);
        EXPECT_LT(ResponseDb(response, c.halfGainAt + 0.001, 1), -6.02);
        for (double f = 0.3; f < 0.5; f += 0.0013) ASSERT_LT(ResponseDb(response, f, 1), c.stopDb) << f;
    }
}

TEST(FFTFilt, PassesOrStopsABand) {
    for (const bool invert : {false, true}) {
        const Samples response = ResponseOf(Designed(511, 0.1, 0.3, invert));
        for (const double f : {0.02, 0.08, 0.12, 0.28, 0.32, 0.48})
            EXPECT_NEAR(std::abs(FrequencyResponse(response, f, 1)), (f > 0.1 && f < 0.3) != invert, 1e-4)
                << f;
    }
}

TEST(FFTFilt, TheNoiseFloorSetsTheStopBand) {
    FFTFilt filter;
    filter.SetLowPassCutoff(0.25);
    filter.SetNoiseFloor(40);
    filter.Initialize();
    EXPECT_EQ(filter.GetLatency(), 1024);
    const Samples response = ResponseOf(filter);
    double loudest = -300;
    for (double f = 0.251; f < 0.255; f += 0.0001) loudest = std::max(loudest, ResponseDb(response, f, 1));
    EXPECT_NEAR(loudest, -50, 12);
}

TEST(FFTFilt, DegenerateSettingsStaySound) {
    const Samples input = Noise(300);
    for (const FFTFilt& wire :
         {Designed(40, 0, 0.5), Designed(40, -1, 9, true), Designed(2, 0, 0.2), Designed(0, 0, 0.2)}) {
        EXPECT_EQ(wire.GetLatency(), 0);
        EXPECT_EQ(Filtered(wire, input), input);
    }
    EXPECT_EQ(Peak(Filtered(Designed(40, 0, 0), input)), 0);
    EXPECT_TRUE(AllFinite(Filtered(Designed(3, 0.1, 0.4, true), input)));
    EXPECT_EQ(ResponseOf(Designed(40, -0.2, 0.3)), ResponseOf(Designed(40, 0, 0.3)));
}

TEST(FFTFilt, NeitherANewOrderNorALongBlockDisturbsTheRunningDesign) {
    FFTFilt filter = Designed(40, 0, 0.25);
    const Samples input = Noise(20000);
    const Samples want = Filtered(filter, input);
    filter.SetFilterOrder(4001);
    EXPECT_LT(MaxDifference(Filtered(filter, input, {5, 15000}), want), 1e-6);
}

}  // namespace
}  // namespace dsp
