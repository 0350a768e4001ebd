#include <zerizizerid/denoise/detail/remover/noise_remover.h>

#include <gtest/gtest.h>
#include <support/signals.h>

#include "plain_noise_remover.h"

namespace dsp::test {
namespace {

constexpr int kHalf = 24;
constexpr int kRate = 16000;
constexpr int kHop = 48;

/// Noise with a pulsing tone and a jump in level, then near silence for long enough to stop, then noise
/// again.
double MagnitudeAt(int frame, int bin, double noise) {
    if (frame < 3 || (frame >= 600 && frame < 1100)) return 1e-9 * noise;
    const double tone = bin == 9 && frame / 20 % 2 ? 0.2 : 0;
    return (frame >= 400 && frame < 600 ? 4e-3 : 1e-3) * noise + tone;
}

/// Runs the engine and its twin side by side on the signal above and compares every gain. With `changed`,
/// both switch between it and `params` every few frames from the jump in level to the silence. Returns the
/// frames in which bin 4 is reduced.
int ReducedFramesBesideTheTwin(const CNoiseRemoverParams& params,
                               const CNoiseRemoverParams* changed = nullptr) {
    constexpr int kFrames = 1600;
    const Samples re = GaussianNoise(kFrames * kHalf, 1, 1);
    const Samples im = GaussianNoise(kFrames * kHalf, 1, 2);
    CNoiseRemover engine(kHalf, kRate, kHop);
    engine.SetParameters(&params);
    engine.Init();
    PlainNoiseRemover twin(kHalf, kRate, kHop, params);

    std::vector<double> magnitude(kHalf + 1), level(kHalf + 1, -200), got(kHalf + 1, -1), want = got;
    int reduced = 0;
    for (int frame = 0; frame < kFrames; ++frame) {
        if (changed && frame >= 400 && frame <= 600 && frame % 5 == 0) {
            const CNoiseRemoverParams& now = frame % 10 == 0 && frame < 600 ? *changed : params;
            engine.SetParameters(&now);
            twin.SetParameters(now);
        }
        for (int bin = 1; bin < kHalf; ++bin) {
            magnitude[bin] =
                MagnitudeAt(frame, bin, std::hypot(re[frame * kHalf + bin], im[frame * kHalf + bin]));
            level[bin] = 20 * std::log10(magnitude[bin]);
        }
        engine.Process(magnitude.data(), level.data(), got.data(), level.data());
        twin.Process(magnitude, level, want);
        for (int bin = 0; bin <= kHalf; ++bin) {
            EXPECT_NEAR(got[bin], want[bin], 1e-4)
                << params.reductionDb << " dB, frame " << frame << ", bin " << bin;
            if (std::abs(got[bin] - want[bin]) > 1e-4) return -1;
        }
        reduced += want[4] < 0.5;
    }
    return reduced;
}

TEST(NoiseRemover, MatchesANaiveTwin) {
    const CNoiseRemoverParams cases[] = {
        {},
        {.reductionDb = 12,
         .releaseMs = 140,
         .strength = 90,
         .deviationWidthHz = 1000,
         .transientBoost = false},
        {.reductionDb = 40, .marginDb = 5, .sensitivity = 3, .deviationWidthHz = 0},
    };
    for (const CNoiseRemoverParams& params : cases) EXPECT_GT(ReducedFramesBesideTheTwin(params), 100);
}

// A change between frames takes effect at the next one, even between two analyses of the modulation.
TEST(NoiseRemover, MatchesTheTwinThroughChangesOfParameters) {
    const CNoiseRemoverParams params{};
    const CNoiseRemoverParams changed{.thresholdOffsetDb = 2, .sensitivity = 9, .strength = 95};
    EXPECT_GT(ReducedFramesBesideTheTwin(params, &changed), 100);
}

TEST(NoiseRemover, GivesBackTheParametersThatItWasGiven) {
    CNoiseRemover engine(kHalf, kRate, kHop);
    CNoiseRemoverParams params{.thresholdOffsetDb = 3, .marginDb = 0, .sensitivity = -7, .strength = 80};
    engine.SetParameters(&params);
    engine.GetParameters(&params);
    EXPECT_NEAR(params.thresholdOffsetDb, 3, 1e-5);
    EXPECT_NEAR(params.sensitivity, -7, 1e-5);
    EXPECT_EQ(params.marginDb, 0.5f);
    EXPECT_EQ(params.profileRiseDbPerSec, 18);
}

}  // namespace
}  // namespace dsp::test
