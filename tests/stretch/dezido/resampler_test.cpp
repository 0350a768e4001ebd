#include <zerizizerid/stretch/dezido/detail/resampler.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>

#include <numbers>

namespace dsp::test {
namespace {

using stretch::dezido::Resampler;

Samples Read(const Resampler& resampler, const Samples& ring, double position, unsigned count,
             double increment, float bandwidthFactor) {
    constexpr unsigned kOffset = 3;
    Signal in{Silence(ring.size()), ring};
    Signal out(2, kOffset + count);
    resampler.Process(in.Pointers(), 2, static_cast<unsigned>(ring.size()), position, out.Pointers(), kOffset,
                      count, increment, bandwidthFactor);
    EXPECT_EQ(Peak(out[0]), 0);
    return Slice(out[1], kOffset);
}

TEST(DezidoResampler, MatchesTheClosedFormOverManyTurnsOfTheRing) {
    const Samples ring = Sine(441, 1000, 44100);
    constexpr double kStart = 440.3;
    const Samples ideal = Sine(8000, 770, 44100, 1, 2 * std::numbers::pi * 1000 / 44100 * kStart);
    EXPECT_GT(SnrDb(ideal, Read(Resampler::ForTimeDomain(), ring, kStart, 8000, 0.77, 0.77f)), 85);
    EXPECT_GT(SnrDb(ideal, Read(Resampler::ForVocoder(), ring, kStart, 8000, 0.77, 0.77f)), 100);
}

TEST(DezidoResampler, ReturnsTheSamplesAtWholePositions) {
    const Samples ring = Noise(300);
    EXPECT_LT(MaxDifference(ring, Read(Resampler::ForTimeDomain(), ring, 0, 300, 1, 1)), 1e-5);
}

TEST(DezidoResampler, CutsOffAtTheNyquistFrequencyOverTheNearestStretch) {
    const struct {
        float factor;
        double stretch;
    } cases[] = {{0.2f, 1}, {1.16f, 1},      {1.17f, 4. / 3}, {1.5f, 5. / 3},
                 {2, 2},    {2.49f, 7. / 3}, {2.5f, 8. / 3},  {64, 8. / 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.factor);
        const auto gainDb = [&](double ofCutOff) {
            const Samples ring = Sine(6000, ofCutOff * 0.5 / c.stretch, 1, 1, 0.8);
            const Samples out = Read(Resampler::ForVocoder(), ring, 100, 5000, 1, c.factor);
            return GainDb(Slice(ring, 100, 5000), out);
        };
        EXPECT_NEAR(gainDb(0.7), 0, 0.001);
        if (c.stretch == 1) continue;
        EXPECT_NEAR(gainDb(1), -6.02, 0.05);
        EXPECT_LT(gainDb(1.3), -100);
    }
}

// Read half-way between samples: at whole positions the unstretched kernel is close to an impulse, and flat
// whatever its width.
TEST(DezidoResampler, BothKernelsAreFlatToSevenTenthsOfTheirCutOff) {
    for (const Resampler* resampler : {&Resampler::ForTimeDomain(), &Resampler::ForVocoder()})
        for (const double stretch : {1, 2}) {
            SCOPED_TRACE(testing::Message()
                         << (resampler == &Resampler::ForVocoder() ? "vocoder" : "time domain")
                         << ", stretched by " << stretch);
            for (const double ofCutOff : {0.5, 0.7}) {
                const Samples ring = Sine(6000, ofCutOff * 0.5 / stretch, 1, 1, 0.8);
                const Samples out = Read(*resampler, ring, 100.5, 5000, 1, static_cast<float>(stretch));
                EXPECT_NEAR(GainDb(Slice(ring, 100, 5000), out), 0, 0.005) << ofCutOff;
            }
        }
}

}  // namespace
}  // namespace dsp::test
