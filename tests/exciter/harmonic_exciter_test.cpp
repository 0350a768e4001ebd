#include <zerizizerid/exciter/harmonic_exciter.h>

#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <cmath>

namespace dsp::test {
namespace {

using Exciter = HarmonicExciter::HarmonicExciter;

/// The output of a channel that was added after construction, at 48 kHz.
Samples Excite(const Samples& in, unsigned mode, float amountDb, float mixPercent = 100) {
    Exciter exciter(96000, 1);
    exciter.SetSampleRate(48000);
    exciter.SetChannelCount(2);
    exciter.SetMode(mode);
    exciter.SetAmount(amountDb);
    exciter.SetMixPercent(mixPercent);
    return RunInPlace({Noise(in.size()), in}, 600,
                      [&](float** io, int frames) { exciter.ProcessInPlace(frames, io); })[1];
}

TEST(HarmonicExciter, BypassesExactly) {
    const Samples in = Noise(100);
    for (unsigned mode = 0; mode < 3; ++mode) {
        EXPECT_EQ(Excite(in, mode, 0), in);
        EXPECT_EQ(Excite(in, mode, 15, 0), in);
    }
    EXPECT_EQ(Excite(in, 3, 15), in);
}

TEST(HarmonicExciter, RetroAndTapeFollowTheirCurves) {
    EXPECT_NEAR(Excite({-1}, Exciter::kRetro, 15)[0], -0.8490, 1e-4);
    EXPECT_NEAR(Excite({0.5f}, Exciter::kTape, 15, 50)[0], (0.9617 + 0.5) / 2, 1e-4);
}

TEST(HarmonicExciter, TubeNormalisesAStepByItsEnvelope) {
    for (const double level : {1.0, 0.0005}) {
        const Samples out = Excite(Constant(200, level), Exciter::kTube, 15, 50);
        for (const int frame : {0, 10, 199}) {
            const double envelope = level * (1 - std::pow(1 - 0.046450, frame + 1));
            const double driven = FromDb(4) * level / std::max(envelope, 0.001);
            const double want = 2.5 * level + 0.01 * envelope * driven * driven * (driven + 1);
            EXPECT_NEAR(out[frame] / want, 1, 1e-4) << level << " at " << frame;
        }
    }
}

TEST(HarmonicExciter, OnlyTubeAddsTheSecondHarmonic) {
    for (unsigned mode = 0; mode < 3; ++mode) {
        const Samples out = Slice(Excite(Sine(5800, 1000, 48000, 0.5), mode, 12), 1000);
        EXPECT_GT(ToneDb(out, 3000, 48000), -60);
        if (mode == Exciter::kTube)
            EXPECT_GT(ToneDb(out, 2000, 48000), -50);
        else
            EXPECT_LT(ToneDb(out, 2000, 48000), -110);
    }
}

}  // namespace
}  // namespace dsp::test
