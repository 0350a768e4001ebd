#include <zerizizerid/filters/fir_filter.h>

#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <support/twins.h>

#include <gtest/gtest.h>

namespace dsp::test {
namespace {

Samples Filtered(FIRFilter& filter, Samples samples) {
    filter.Process(samples.data(), static_cast<int>(samples.size()));
    return samples;
}

TEST(FIRFilter, PassesItsBandAndStopsTheRest) {
    FIRFilter filter;
    filter.GenerateFIRCoeffs(0.1, 0.3, 128);
    const Samples taps = Filtered(filter, Impulse(129));
    EXPECT_NEAR(ResponseDb(taps, 0.2, 1), 0, 0.01);
    for (const double edge : {0.1, 0.3}) EXPECT_NEAR(ResponseDb(taps, edge, 1), -6.02, 0.01);
    for (double frequency = 0; frequency <= 0.5; frequency += 0.001) {
        if (std::abs(frequency - 0.2) >= 0.1 + 3.0 / 128) {
            EXPECT_LT(ResponseDb(taps, frequency, 1), -74) << frequency;
        }
    }
}

TEST(FIRFilter, BlocksSingleSamplesAndCopiesContinueOneConvolution) {
    FIRFilter filter;
    filter.GenerateFIRCoeffs(0, 0.25, 32);
    const Samples noise = Noise(300);
    const Samples expected = Slice(DirectConvolution(noise, Filtered(filter, Impulse(33))), 0, 300);

    filter.Reset();
    Samples out = Filtered(filter, Slice(noise, 0, 200));
    filter.Disable();
    EXPECT_EQ(Filtered(filter, noise), noise);
    EXPECT_EQ(filter.ProcessOneSample(7), 7);
    filter.GenerateFIRCoeffs(0, 0.25, 32);
    FIRFilter copy = filter;
    filter.Reset();
    for (const float sample : Slice(noise, 200)) out.push_back(copy.ProcessOneSample(sample));
    EXPECT_LT(MaxDifference(out, expected), 1e-5);
}

TEST(FIRFilter, ANewOrderAloneRedesigns) {
    FIRFilter filter;
    for (const auto& [order, centre] : {std::pair{8, 4u}, {20, 10u}, {1, 1u}, {-3, 1u}}) {
        filter.GenerateFIRCoeffs(0, 0.25, order);
        EXPECT_EQ(Filtered(filter, Impulse(32))[centre], 0.5f) << order;
    }
}

TEST(FIRFilter, WithoutADesignBlocksStayAsTheyAre) {
    FIRFilter filter;
    filter.Enable();
    EXPECT_EQ(Filtered(filter, Ramp(4)), Ramp(4));
    EXPECT_EQ(filter.ProcessOneSample(1), 0);
}

}  // namespace
}  // namespace dsp::test
