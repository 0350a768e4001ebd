#include <zerizizerid/filters/iir_filter.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <support/twins.h>
#include <zerizizerid/filters/allpass_design.h>
#include <zerizizerid/filters/biquad_design.h>

#include <numbers>
#include <vector>

namespace dsp::test {
namespace {

using std::numbers::pi;
using Coefficients = std::vector<double>;

Samples Filtered(IIRFilter& filter, Samples samples) {
    filter.ProcessInPlace(static_cast<unsigned>(samples.size()), samples.data());
    return samples;
}

TEST(IIRFilter, RunsTheDifferenceEquationWhateverWasAllocated) {
    const Samples in = Noise(1000);
    const Coefficients thirdOrder{1, 0.5, -0.3, 0.2, 2, -0.8, 0.4, -0.1};
    IIRFilter direct(3, thirdOrder.data(), 1);
    direct.Allocate(64);
    EXPECT_LT(MaxDifference(Filtered(direct, in), DirectIir(in, {1, 0.5, -0.3, 0.2}, {2, -0.8, 0.4, -0.1})),
              1e-6);

    const Coefficients twoSections{1, 2, 1, 4, -2, 1, 1, -1, 0.5, 1, 0.3, 0.2};
    IIRFilter cascade(2, nullptr, 2);
    EXPECT_EQ(Filtered(cascade, in), in);
    cascade.SetCoefficients(twoSections.data(), false);
    const Samples want = DirectIir(DirectIir(in, {1, 2, 1}, {4, -2, 1}), {1, -1, 0.5}, {1, 0.3, 0.2});
    EXPECT_LT(MaxDifference(Filtered(cascade, in), want), 1e-6);
    cascade.Reset();
    for (std::size_t i = 0; i < 10; ++i) EXPECT_NEAR(cascade.ProcessSingle(in[i]), want[i], 1e-6);
}

TEST(IIRFilter, KeepsItsHistoryOnlyOnRequest) {
    const Coefficients decay{1, 0, 1, -0.5};
    IIRFilter filter(1, decay.data(), 1);
    filter.ProcessSingle(1.0);
    filter.SetCoefficients(decay.data(), true);
    EXPECT_EQ(filter.ProcessSingle(0.0), 0.5);
    filter.SetCoefficients(decay.data(), false);
    EXPECT_EQ(filter.ProcessSingle(0.0), 0);
}

// Scaling a section's numerator and denominator together, even by a negative number, leaves its filter and
// its normalised coefficients alone.
TEST(IIRFilter, ASectionScaledThroughoutIsTheSameFilter) {
    const Samples in = Noise(1000);
    const Coefficients section{1, 0.5, -0.3, 1, -0.6, 0.25};
    IIRFilter plain(2, section.data(), 1);
    const Samples want = Filtered(plain, in);
    for (const double scale : {3.0, -1.0, -0.5}) {
        Coefficients scaled = section;
        for (double& value : scaled) value *= scale;
        IIRFilter filter(2, nullptr, 1);
        filter.SetCoefficients(scaled.data(), false);
        EXPECT_LT(MaxDifference(Filtered(filter, in), want), 1e-6) << scale;
        Coefficients reported(6);
        filter.GetCoefficients(reported.data());
        for (std::size_t i = 0; i < section.size(); ++i) EXPECT_NEAR(reported[i], section[i], 1e-15) << scale;
    }
}

TEST(IIRFilter, ReportsNormalisedCoefficients) {
    IIRFilter filter(2, nullptr, 2);
    filter.SetCoefficients(Coefficients{2, 4, 2, 2, 1, 0, 3, 2, 1, 0, 1, 0}.data(), false);
    Coefficients copy(12), tooShort(6);
    filter.GetCoefficients(copy);
    filter.GetCoefficients(tooShort);
    EXPECT_EQ(copy, (Coefficients{1, 2, 1, 1, 0.5, 0, 3, 2, 1, 0, 1, 0}));
    EXPECT_EQ(tooShort, Coefficients(6));
}

TEST(IIRFilter, RejectedConfigurationsLeaveAudioAlone) {
    const Coefficients values(16, 0.5);
    for (const auto& [order, sections] : {std::pair{0u, 1u}, {1u, 2u}, {2u, 0u}}) {
        IIRFilter filter(order, values.data(), sections);
        filter.SetCoefficients(values.data(), false);
        const float in = 1;
        float out = 7;
        filter.Process(1, &in, &out);
        EXPECT_EQ(out, 7);
        EXPECT_EQ(filter.ProcessSingle(0.25f), 0.25f);
    }
}

TEST(IIRFilter, ResponsesDescribeTheImpulseResponse) {
    Coefficients sections(12);
    LowpassCoefficients(&sections[0], 1, 0.2, 0.8);
    PeakingEQCoefficients(&sections[6], 1, 0.15, 5, 1);
    IIRFilter filter(2, sections.data(), 2);
    const Samples impulseResponse = Filtered(filter, Impulse(512));
    const auto measured = [&](double w) { return FrequencyResponse(impulseResponse, w, 2 * pi); };
    for (const float w : {0.3f, 0.9f, 1.4f}) {
        EXPECT_NEAR(filter.GetMagnitudeResponse(w), std::abs(measured(w)), 1e-5);
        EXPECT_NEAR(IIRFilter::GetPhaseResponse(w, sections.data(), 2, 2), -std::arg(measured(w)), 1e-5);
        EXPECT_NEAR(filter.GetGroupDelay(w), std::arg(measured(w - 0.001) / measured(w + 0.001)) / 0.002,
                    0.005);
    }
}

TEST(IIRFilter, GroupDelayIsDampedAtLowCorners) {
    const struct { double cornerHz, wantSamples; } cases[] = {{1000, 12.63}, {100, 2.6}};
    for (const auto& c : cases) {
        double section[6];
        LowpassCoefficients(section, 48000, c.cornerHz, std::sqrt(0.5));
        const auto halfCorner = static_cast<float>(pi * c.cornerHz / 48000);
        EXPECT_NEAR(IIRFilter::GetGroupDelay(halfCorner, section, 2, 1), c.wantSamples, 0.05);
    }
}

TEST(AllpassDesign, IsFlatAndFollowsTheCurve) {
    constexpr unsigned kPoints = 4097, kSections = 40;
    constexpr double kRise = 60, kMeanDelay = 2 * kSections;
    const Samples curve = Ramp(kPoints, 0, kRise / (kPoints - 1));
    Coefficients sections(6 * kSections);
    DesignAllpassIIR(curve.data(), kPoints, kSections, sections.data());
    const IIRFilter filter(2, sections.data(), kSections);
    for (const double position : {0.25, 0.5, 0.75}) {
        const auto w = static_cast<float>(pi * position);
        EXPECT_NEAR(filter.GetMagnitudeResponse(w), 1, 1e-6);
        EXPECT_NEAR(filter.GetGroupDelay(w), kMeanDelay + kRise * (position - 0.5), 3);
    }
}

}  // namespace
}  // namespace dsp::test
