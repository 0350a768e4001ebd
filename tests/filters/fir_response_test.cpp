#include <zerizizerid/filters/fir.h>

#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <support/twins.h>
#include <zerizizerid/filters/detail/phase_analysis.h>

#include <gtest/gtest.h>

#include <numbers>

namespace dsp::test {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(FIRResponse, MagnitudesAreThoseOfTheDftEvenInPlace) {
    for (const unsigned size : {1, 2, 8, 256}) {
        Samples taps = Noise(200, 0.1);
        const auto bins = DirectDft(Slice(Padded(taps, 56), 0, size));
        Samples phase(size / 2 + 1);
        FIR::RunGetFreqResp(taps.data(), 200, size, taps.data(), phase.data(), false);
        for (unsigned k = 0; k <= size / 2; ++k) EXPECT_NEAR(taps[k], std::abs(bins[k]), 1e-5) << size;
        EXPECT_LE(Peak(phase), static_cast<float>(kPi));
    }
}

TEST(FIRResponse, APureDelayShowsInPhaseAndGroupDelayButNotInFreqResp) {
    FIR fir({256}, {});
    const Samples taps = Impulse(100, 37);
    Samples phase(129), delay(129);
    fir.GetPhaseResponse(taps.data(), 100, 256, phase.data(), true);
    EXPECT_LT(MaxDifference(phase, Ramp(129, 0, -2 * kPi * 37 / 256)), 1e-4);
    fir.GetPhaseResponse(taps.data(), 100, 256, phase.data(), false);
    EXPECT_LE(Peak(phase), static_cast<float>(kPi));
    fir.GetGroupDelay(taps.data(), 100, 256, delay.data(), 0);
    EXPECT_LT(MaxDifference(delay, Constant(129, 37)), 1e-4);

    fir.GetFreqResp(taps.data(), 100, 256, nullptr, phase.data(), true, delay.data());
    EXPECT_LT(Peak(phase), 1e-4);
    EXPECT_LT(Peak(delay), 1e-4);
    // The smallest size whose bulk delay is taken out: nine bins.
    Samples shortPhase(9);
    FIR({16}, {}).GetFreqResp(Impulse(8, 3).data(), 8, 16, nullptr, shortPhase.data(), true, nullptr);
    EXPECT_LT(Peak(shortPhase), 1e-4);

    fir.GetGroupDelay(Silence(100).data(), 100, 256, delay.data(), 5);
    EXPECT_EQ(delay, Constant(129, 5));
}

TEST(FIRResponse, WhatRemainsBesideTheBulkDelayIsTheFiltersOwnPhase) {
    const Samples lowCut = DirectIir(Impulse(900), {1, -0.98}, {1, -0.95});
    const Samples taps = Delayed(lowCut, 100);
    Samples phase(513), delay(513);
    FIR({1024}, {}).GetFreqResp(taps.data(), 900, 1024, nullptr, phase.data(), false, delay.data());
    for (const int bin : {3, 5, 10}) {
        const double ownPhase = std::arg(FrequencyResponse(lowCut, bin, 1024));
        EXPECT_NEAR(phase[bin], ownPhase, 0.003) << bin;
        EXPECT_NEAR(delay[bin], -ownPhase / (2 * kPi * bin / 1024), 0.05) << bin;
    }
}

// The same holds for a loud filter, whose pass band lies far above unity gain.
TEST(FIRResponse, TheBulkDelayIsTakenFromThePassBand) {
    const Samples lowPass = Padded(Constant(100, 1), 413);
    for (const float gain : {1.0f, 300.0f}) {
        Samples taps(1024), phase(513);
        FIR fir({1024}, {});
        fir.DesignFIR(lowPass.data(), 1024, 12, taps.data(), nullptr, 201);
        for (float& tap : taps) tap *= gain;
        fir.GetFreqResp(taps.data(), 201, 1024, nullptr, phase.data(), true, nullptr);
        EXPECT_LT(Peak(Slice(phase, 0, 90)), 1e-3) << gain;
    }
}

TEST(FIRResponse, TheSlidingSmootherEqualsItsWeightedSum) {
    const Samples noise = Noise(33);
    const std::vector<double> values(noise.begin(), noise.end());
    for (const int halfWidth : {0, 3, 99}) {
        const auto smoothed = detail::SmoothRaisedCosine(values, halfWidth);
        const int reach = std::min(halfWidth, 15);
        const int points = 2 * reach + 1;
        for (int i = 0; i < 33; ++i) {
            double sum = 0;
            for (int m = 0; m < points; ++m) {
                const int at = std::abs(i - reach + m);
                sum += (1 - std::cos((2 * m + 1) * kPi / points)) * values[at < 33 ? at : 65 - at];
            }
            EXPECT_NEAR(smoothed[i], sum / points, 1e-6) << halfWidth << " " << i;
        }
    }
}

TEST(FIRResponse, UnregisteredSizesWriteNothing) {
    FIR fir({64, 100}, {});
    const Samples taps = Noise(10);
    Samples out = Constant(65, 42);
    for (const unsigned size : {128, 100}) {
        fir.GetFreqResp(taps.data(), 10, size, out.data(), out.data(), false, out.data());
        fir.GetPhaseResponse(taps.data(), 10, size, out.data(), true);
        fir.GetGroupDelay(taps.data(), 10, size, out.data(), 0);
    }
    EXPECT_EQ(out, Constant(65, 42));
}

TEST(FIRResponse, SectionMagnitudesAreWrittenOrMultipliedIn) {
    const double corner = 2 * kPi * 1000;
    const double twoAnalogPoles[] = {corner, 0, 0, corner, 1, 0, corner, 0, 0, corner, 1, 0};
    const double twoAverages[] = {0.5, 0.5, 0, 1, 0, 0, 0.5, 0.5, 0, 1, 0, 0};
    const FIR fir({}, {});
    Samples analogFirst = Constant(25, 42), digitalFirst = analogFirst, expected;
    fir.BuildAnalogFreqResp(twoAnalogPoles, 2, analogFirst.data(), 48, 48000, false);
    fir.BuildDigitalIIRFreqResp(twoAverages, 2, analogFirst.data(), 48, 48000, true);
    fir.BuildDigitalIIRFreqResp(twoAverages, 2, digitalFirst.data(), 48, 48000, false);
    fir.BuildAnalogFreqResp(twoAnalogPoles, 2, digitalFirst.data(), 48, 48000, true);
    for (int kHz = 0; kHz <= 24; ++kHz)
        expected.push_back(static_cast<float>(std::pow(std::cos(kPi * kHz / 48), 2) / (1 + kHz * kHz)));
    EXPECT_LT(MaxDifference(analogFirst, expected), 1e-6);
    EXPECT_LT(MaxDifference(digitalFirst, expected), 1e-6);
}

}  // namespace
}  // namespace dsp::test
