#include <zerizizerid/denoise/detail/remover/bin_tracker.h>
#include <zerizizerid/denoise/detail/remover/gain_stages.h>

#include <gtest/gtest.h>
#include <support/signals.h>

#include <cmath>
#include <limits>
#include <vector>

namespace dsp::test {
namespace {

// Levels far below full scale lose their precision when rounded to a float: at -150 dB the step of a float is
// 1.5e-5 dB, which moves the gain by 1.7e-6 of itself. The gains may carry the rounding of a float
// exponential, but no more.
constexpr double kRelativeTolerance = 4 * std::numeric_limits<float>::epsilon();

TEST(NoiseRemoverGains, TurnDeepLevelsIntoGainsToTheRoundingOfAFloat) {
    std::vector<double> levelsDb(64);
    for (std::size_t band = 0; band < levelsDb.size(); ++band)
        levelsDb[band] = -100.0123 - 0.9371 * static_cast<double>(band);
    denoise::ReferenceEnvelope reference(levelsDb.size());
    reference.SetTimes(5, 140);
    const auto envelope = reference.Process(levelsDb.data(), 0, true);
    for (std::size_t band = 0; band < levelsDb.size(); ++band) {
        const double want = std::pow(10, levelsDb[band] / 20);
        EXPECT_NEAR(envelope[band], want, want * kRelativeTolerance) << levelsDb[band] << " dB";
    }

    // A fresh tracker knows only clear, steady noise, which takes 1.1 times the reduction and twice it again.
    CNoiseRemoverState tracker(9);
    tracker.Tune({.sampleRate = 16000, .holdFrames = 10, .noisinessLimit = 0.5});
    denoise::FloorGain floor(tracker.StabilityFloor().size());
    for (const double reductionDb : {12.345678, 31.4159, 40.0, 47.1, 53.21}) {
        const double want = std::pow(10, -3.1 * reductionDb / 20);
        for (const double gain : floor.Process(tracker, reductionDb))
            ASSERT_NEAR(gain, want, want * kRelativeTolerance) << reductionDb << " dB";
    }
}

TEST(NoiseRemoverGains, TellTheSmallestRiseAboveTheProfileFromNone) {
    constexpr std::size_t kBands = 16;
    constexpr double kMarginDb = 3;  // So that a bin deviates where its level passes the profile.
    for (const double aboveDb : {1e-6, -1e-6}) {
        std::vector<double> profile(kBands), levelsDb(kBands);
        for (std::size_t band = 0; band < kBands; ++band) {
            const double profileDb = -123.4567 - 1.37 * static_cast<double>(band);
            profile[band] = std::pow(10, profileDb / 20);
            levelsDb[band] = profileDb + aboveDb;
        }
        denoise::GainSmoother smoother(kBands);
        smoother.SetDeviationWidth(500, 16000);
        smoother.Process(std::vector<double>(kBands, 1));
        smoother.MeasureDeviation(levelsDb.data(), profile, kMarginDb);
        // The retention moves from 0 to 0.9 of the one wanted in a single frame.
        const double want = 0.9 * (aboveDb > 0 ? 0.5 : 0.7);
        for (const double gain : smoother.Process(std::vector<double>(kBands, 0)))
            ASSERT_NEAR(gain, want, 1e-12) << aboveDb << " dB above";
    }
}

// Four bands at 6 kHz: 1 kHz reaches two bands to either side, so every band's neighbourhood is the whole
// spectrum; 1.5 kHz reaches three, wider than the spectrum, and the retention stays the plain one.
TEST(NoiseRemoverGains, TakeTheWholeSpectrumAsTheWidestNeighbourhood) {
    constexpr std::size_t kBands = 4;
    constexpr double kMarginDb = 3;  // So that the excess is the level above the profile.
    const double aboveDb[kBands] = {0.5, 1, 1.5, 2};
    const double wholeDeviation = std::sqrt((0.25 + 1 + 2.25 + 4) / 4) / 3;
    const struct {
        double widthHz, wantRetention;
    } cases[] = {{1000, std::pow(wholeDeviation, 0.08)}, {1500, 0.7}};
    for (const auto& c : cases) {
        std::vector<double> profile(kBands), levelsDb(kBands);
        for (std::size_t band = 0; band < kBands; ++band) {
            const double profileDb = -40.5 - 3.25 * static_cast<double>(band);
            profile[band] = std::pow(10, profileDb / 20);
            levelsDb[band] = profileDb + aboveDb[band];
        }
        denoise::GainSmoother smoother(kBands);
        smoother.SetDeviationWidth(c.widthHz, 6000);
        smoother.Process(std::vector<double>(kBands, 1));
        smoother.MeasureDeviation(levelsDb.data(), profile, kMarginDb);
        for (const double gain : smoother.Process(std::vector<double>(kBands, 0)))
            ASSERT_NEAR(gain, 0.9 * c.wantRetention, 1e-6) << c.widthHz << " Hz";
    }
}

// Each value ends as the largest of all, each taken down by a factor of 0.2 for every bin that it lies away,
// one rounding a bin. The peaks below leave skirts that reach across many bins of much smaller values.
TEST(NoiseRemoverGains, SpreadPeaksAsFarAsANaiveTwin) {
    const Samples noise = GaussianNoise(300, 1, 3);
    const struct {
        std::size_t count;
        double peak;
    } cases[] = {{0, 0}, {1, 0}, {7, 1}, {8, 1e30}, {9, 1}, {64, 1e300}, {255, 1e12}, {257, 1}, {300, 1e80}};
    for (const auto& c : cases) {
        std::vector<double> values(c.count);
        for (std::size_t i = 0; i < c.count; ++i) values[i] = std::exp(8 * noise[i]);
        if (c.count > 5) values[c.count / 3] = values[c.count - 2] = c.peak;
        if (c.count > 20) std::fill_n(values.begin() + 10, 5, 0.0);

        std::vector<double> want = values;
        for (std::size_t from = 0; from < c.count; ++from) {
            double skirt = values[from];
            for (std::size_t away = 1; away < c.count; ++away) {
                skirt *= 0.2;
                if (from >= away) want[from - away] = std::max(want[from - away], skirt);
                if (from + away < c.count) want[from + away] = std::max(want[from + away], skirt);
            }
        }
        denoise::SpreadPeaks(values);
        for (std::size_t i = 0; i < c.count; ++i)
            ASSERT_EQ(values[i], want[i]) << c.count << " values, at " << i;
    }
}

}  // namespace
}  // namespace dsp::test
