#include <zerizizerid/filters/iir_cascade.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/filters/internal/section_transform.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

IIRCascade Designed(double frequency, double upperFrequency, int type, int order) {
    IIRCascade cascade;
    DesignIIRCascade(&cascade, frequency, upperFrequency, type, order);
    return cascade;
}

Samples Filtered(IIRCascade& cascade, Samples samples) {
    ProcessIIRCascade(&cascade, samples.data(), static_cast<int>(samples.size()), 1);
    return samples;
}

bool SameCoefficients(const IIRCascade& a, const IIRCascade& b) {
    return std::ranges::equal(a.numerators, b.numerators) &&
           std::ranges::equal(a.denominators, b.denominators);
}

double ButterworthGain(double frequency, double lowEdge, double highEdge, int type, int order) {
    const auto warp = [](double f) { return std::tan(std::numbers::pi * f); };
    const double at = warp(frequency), low = warp(lowEdge), high = warp(highEdge);
    const double distance =
        type >= kIIRCascadeBandpass ? (at * at - low * high) / (at * (high - low)) : at / low;
    const bool inverted = type == kIIRCascadeHighpass || type == kIIRCascadeBandstop;
    return 1 / std::sqrt(1 + std::pow(distance, inverted ? -2 * order : 2 * order));
}

TEST(IIRCascade, HasTheButterworthResponse) {
    for (int type = kIIRCascadeLowpass; type <= kIIRCascadeBandstop; ++type) {
        for (const int order : {1, 2, 3, 8, 15}) {
            IIRCascade cascade = Designed(0.1, 0.2, type, order);
            const Samples response = Filtered(cascade, Impulse(2048));
            for (const double f : {0.01, 0.09, 0.1, 0.11, 0.15, 0.2, 0.22, 0.45}) {
                EXPECT_NEAR(std::abs(FrequencyResponse(response, f, 1)),
                            ButterworthGain(f, 0.1, 0.2, type, order), 1e-5)
                    << "type " << type << ", order " << order << ", at " << f;
            }
        }
    }
}

TEST(IIRCascade, KeepsACornerCloseToHalfTheRate) {
    for (const int type : {kIIRCascadeLowpass, kIIRCascadeHighpass}) {
        for (const int order : {2, 5}) {
            IIRCascade cascade = Designed(0.47, 0, type, order);
            const Samples response = Filtered(cascade, Impulse(2048));
            for (const double f : {0.3, 0.45, 0.47, 0.48})
                EXPECT_NEAR(std::abs(FrequencyResponse(response, f, 1)),
                            ButterworthGain(f, 0.47, 0, type, order), 1e-4)
                    << "type " << type << ", order " << order << ", at " << f;
        }
    }
}

TEST(IIRCascade, LowNarrowBandsKeepTheirEdges) {
    IIRCascade cascade = Designed(50. / 48000, 100. / 48000, kIIRCascadeBandpass, 2);
    const Samples response = Filtered(cascade, Impulse(20000));
    for (const double hz : {50, 100}) EXPECT_NEAR(ResponseDb(response, hz, 48000), -3.0103, 0.001);
}

TEST(IIRCascade, LimitsItsArguments) {
    EXPECT_TRUE(SameCoefficients(Designed(0.1, 0, 1, -3), Designed(0.1, 0, 1, 1)));
    EXPECT_TRUE(SameCoefficients(Designed(0.1, 0, 1, 1 << 30), Designed(0.1, 0, 1, 26)));
    EXPECT_TRUE(SameCoefficients(Designed(0.6, 0, 7, 4), Designed(0.49, 0, 1, 4)));
    EXPECT_EQ(Designed(0.1, 0, 1, 40).sectionCount, 13);
    EXPECT_EQ(Designed(0.1, 0.2, 3, 20).sectionCount, 8);
    for (IIRCascade refused : {Designed(0, 0, 1, 2), Designed(0.2, 0.2, 3, 2), Designed(0.2, 0.51, 4, 2)}) {
        EXPECT_EQ(Peak(Filtered(refused, Noise(16))), 0);
    }
}

TEST(IIRCascade, KeepsItsHistoryAcrossACutoffChangeAndHonoursTheStride) {
    for (const int type : {kIIRCascadeLowpass, kIIRCascadeBandstop}) {
        IIRCascade whole = Designed(0.1, 0.2, type, 5), strided = whole;
        const Samples in = Noise(64);
        const Samples want = Filtered(whole, in);
        Samples pairs(128, 7.0f);
        for (std::size_t i = 0; i < in.size(); ++i) pairs[2 * i] = in[i];
        ProcessIIRCascade(&strided, &pairs[0], 32, 2);
        SetIIRCascadeCutoff(&strided, 0.1, 0.2, false, 0);
        ProcessIIRCascade(&strided, &pairs[64], 32, 2);
        for (std::size_t i = 0; i < in.size(); ++i) {
            ASSERT_EQ(pairs[2 * i], want[i]);
            ASSERT_EQ(pairs[2 * i + 1], 7);
        }
    }
}

// Every sample of the stride is taken as it is or as 0, the first and the last too; those between are
// neither read nor written.
TEST(IIRCascade, TakesABadSampleAsZeroAtAnyStride) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const Samples in = Noise(64);
    Samples spoilt = in, zeroed = in;
    for (const auto& [frame, bad] : {std::pair{0, kNan}, {1, -kInfinity}, {30, 1e30f}, {63, kNan}}) {
        spoilt[frame] = bad;
        zeroed[frame] = 0;
    }
    for (const int stride : {1, 2, 3}) {
        IIRCascade strided = Designed(0.1, 0, kIIRCascadeLowpass, 4), plain = strided;
        const Samples want = Filtered(plain, zeroed);
        Samples lanes(in.size() * stride, kNan);
        for (std::size_t i = 0; i < in.size(); ++i) lanes[i * stride] = spoilt[i];
        ProcessIIRCascade(&strided, lanes.data(), static_cast<int>(in.size()), stride);
        for (std::size_t i = 0; i < lanes.size(); ++i) {
            if (i % stride == 0)
                ASSERT_EQ(lanes[i], want[i / stride]) << "stride " << stride << ", frame " << i / stride;
            else
                ASSERT_TRUE(std::isnan(lanes[i])) << "stride " << stride << ", sample " << i;
        }
    }
}

TEST(IIRCascade, RampMovesEverySectionAndStopsOnTheTarget) {
    const IIRCascade from = Designed(0.1, 0, 1, 6), to = Designed(0.2, 0, 1, 6);
    IIRCascade cascade = from;
    SetIIRCascadeCutoff(&cascade, 0.2, 0, true, 100);
    Filtered(cascade, Noise(50));
    for (int i = 0; i < IIRCascade::kSlots; ++i) {
        EXPECT_NEAR(cascade.numerators[i], (from.numerators[i] + to.numerators[i]) / 2, 1e-14);
        EXPECT_NEAR(cascade.denominators[i], (from.denominators[i] + to.denominators[i]) / 2, 1e-14);
    }
    Filtered(cascade, Noise(500));
    EXPECT_TRUE(SameCoefficients(cascade, to));
    EXPECT_FALSE(cascade.ramp);

    SetIIRCascadeCutoff(&cascade, -1, 0, true, 100);
    Filtered(cascade, Noise(50));
    EXPECT_TRUE(SameCoefficients(cascade, to));
    SetIIRCascadeCutoff(&cascade, 0.1, 0, true, 0);
    EXPECT_TRUE(SameCoefficients(cascade, from));
}

TEST(SectionTransform, ReportsWhatItCannotMap) {
    using enum detail::BandType;
    using enum detail::TransformStatus;
    using Polynomial = std::array<double, 3>;
    const struct {
        Polynomial numerator, denominator;
        detail::Band band;
        detail::TransformStatus want;
    } cases[] = {{{1}, {1, 1}, {kLowpass, 0.5, 0}, kOk},
                 {{1}, {1, 1}, {kLowpass, 0.5000001, 0}, kBadEdge},
                 {{1}, {1, 1}, {detail::BandType{5}, 0, 0}, kBadBandType},
                 {{}, {}, {kHighpass, 0.1, 0}, kNoCoefficients},
                 {{1}, {1, 1, 1}, {kBandpass, 0.1, 0.2}, kDegreeTooHigh},
                 {{1}, {}, {kLowpass, 0.1, 0}, kZeroLeadingDenominator}};
    for (auto c : cases) {
        double b[3], a[2], work[9];
        EXPECT_EQ(detail::TransformSection(c.numerator, c.denominator, c.band, b, a, work), c.want);
    }
}

}  // namespace
}  // namespace dsp::test
