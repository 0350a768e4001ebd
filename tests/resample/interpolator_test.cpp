/*
 * Reads signals from a circular buffer at fractional positions and compares them with ideal
 * signals or expected samples. WithWidth prepares an interpolator with a given kernel, and Read
 * wraps a single channel for Interpolate and returns what it wrote. The tests cover accuracy,
 * wrapping, the cut-off set by SetRatio, and extreme kernels.
 */
#include <zerizizerid/resample/interpolator.h>

#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <numbers>

namespace dsp::test {
namespace {

using stretch::zavor::Interpolator;

Interpolator WithWidth(float width) {
    Interpolator interpolator(1024);
    interpolator.SetKernel(width);
    return interpolator;
}

Samples Read(const Interpolator& interpolator, const Samples& ring, double position, int count, double step) {
    Signal out(1, count);
    interpolator.Interpolate(Signal{ring}.Pointers(), 1, static_cast<int>(ring.size()), position,
                             out.Pointers(), 0, count, step);
    return out[0];
}

TEST(Interpolator, ReadsSinesAllRoundTheRing) {
    const Interpolator interpolator = WithWidth(8);
    EXPECT_EQ(interpolator.GetKernelLength(), 17);
    // An irrational step keeps the fractional positions from repeating. The 4000 reads cover about
    // 2828 input samples, almost six times round the ring of 480.
    const double step = 1 / std::numbers::sqrt2;
    // Each frequency fits the ring a whole number of times, such as 10 periods of 1000 Hz in 480
    // samples, so the sine goes on smoothly across the wrap. The tolerance works both ways: a
    // clearly better ratio fails too.
    for (const auto& [hz, snrDb] : {std::pair{1000, 88}, {10000, 68}, {18000, 27}}) {
        const Samples out = Read(interpolator, Sine(480, hz, 48000), 0, 4000, step);
        EXPECT_NEAR(SnrDb(Sine(4000, hz * step, 48000), out), snrDb, 3) << hz;
    }
}

TEST(Interpolator, SingleReadsFillOneFrameOfEveryChannel) {
    const Interpolator interpolator = WithWidth(8);
    Signal rings = NoiseSignal(2, 64);
    // A position just below 31 must read nearly frame 31, and one just below the end of the ring
    // nearly frame 0. The output goes to frame 1, and frame 0 must stay zero.
    for (const auto& [position, frame] : {std::pair{30.0, 30}, {30.9999, 31}, {63.9999, 0}}) {
        Signal out(2, 2);
        interpolator.InterpolateNSamples(rings.Pointers(), 2, 64, position, out.Pointers(), 1);
        EXPECT_LT(MaxDifference(out, Signal{{0, rings[0][frame]}, {0, rings[1][frame]}}), 1e-4) << position;
    }
}

TEST(Interpolator, ARatioAboveOneLowersTheCutOff) {
    Interpolator interpolator = WithWidth(16);
    const Samples low = Sine(1000, 0.05, 1);
    const Samples both = Mixed(low, Sine(1000, 0.3, 1));
    // Reading at 3.1 moves half the output rate to about 0.16 of the input's, so the tone at 0.3
    // would fold back unless the kernel removed it.
    interpolator.SetRatio(3);
    EXPECT_GT(SnrDb(Sine(300, 0.05 * 3.1, 1), Read(interpolator, both, 0, 300, 3.1)), 65);
    // Even a little above one: reading at 1.25 moves half the rate to 0.4 of the input's.
    interpolator.SetRatio(1.25f);
    for (const auto& [high, snrDb] : {std::pair{0.45, 25.0}, {0.47, 45.0}}) {
        const Samples out = Read(interpolator, Mixed(low, Sine(1000, high, 1)), 0, 700, 1.25);
        EXPECT_GT(SnrDb(Sine(700, 0.05 * 1.25, 1), out), snrDb) << high;
    }
    // A ratio below one must give exactly the output of an interpolator whose ratio was never set,
    // and so also undo the 1.25 from before.
    interpolator.SetRatio(0.5f);
    EXPECT_EQ(Read(interpolator, both, 0, 300, 3.1), Read(WithWidth(16), both, 0, 300, 3.1));
}

TEST(Interpolator, ExtremeKernelsStayInBounds) {
    EXPECT_TRUE(AllFinite(Read(WithWidth(0.3f), Noise(8), 0, 100, 0.13)));
    Interpolator interpolator = WithWidth(4);
    // Whatever the cut-off, a constant must come out unchanged, which requires the kernel's
    // weights to add up to one.
    interpolator.SetRatio(1e9f);
    EXPECT_LT(MaxDifference(Read(interpolator, Constant(5, 1), 0, 10, 0.7), Constant(10, 1)), 1e-4);
}

}  // namespace
}  // namespace dsp::test
