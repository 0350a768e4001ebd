/*
 * Feeds impulses, tones, ramps and steady levels through the delay and compares the echoes with
 * frame positions and curves worked out by hand. Every test starts from WetDelay, which leaves
 * only the echo audible and turns feedback off, so that a level can be traced to a single pass
 * through the shaper. The delay keeps its recording between RunMasked calls, and the glide and
 * skipped-channel tests depend on that order of calls.
 */
#include <zerizizerid/delay/analog_delay.h>

#include <gtest/gtest.h>
#include <support/masked_process.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::test {
namespace {

using Delay = analogdelay::AnalogDelayDSP;

// Reset comes after SetDelay so that the new time holds from the first frame; a delay changed
// without it is glided to, which would move the echoes.
Delay WetDelay(float rate, int channels, float ms) {
    Delay delay(rate, channels, false, true);
    delay.SetDryOutPercent(0);
    delay.SetWetOutPercent(100);
    delay.SetFeedback(0);
    delay.SetDelay(ms);
    delay.Reset();
    return delay;
}

TEST(AnalogDelay, EchoComesOneFrameAfterTheDelayAndRepeatsWithTheShapersSlope) {
    Delay delay = WetDelay(48000, 1, 200);
    delay.SetFeedback(50);
    // 200 ms are 9600 frames, so the slice 0 .. 9600 must be silent and frame 9601 is the first to
    // sound.
    const Samples out = RunMasked(delay, {Impulse(22000, 0, 0.01)})[0];
    EXPECT_EQ(Peak(Slice(out, 0, 9601)), 0);
    EXPECT_GT(out[9601], 0);
    // The low-pass smears each echo, so means over equally long stretches are compared instead of
    // peaks. The second echo has the 50 % feedback and one more pass through the shaper, whose
    // slope near zero at a drive of 0.385 is 0.6048 / sin(0.6048) = 1.0637.
    EXPECT_NEAR(Mean(Slice(out, 19000, 2000)) / Mean(Slice(out, 9000, 2000)), 0.5 * 1.0637, 1e-3);
}

TEST(AnalogDelay, SteadyInputSettlesOnEachModesCurve) {
    const auto sine = [](double x, double drive) {
        return std::sin(std::numbers::pi / 2 * x * drive) / std::sin(std::numbers::pi / 2 * drive);
    };
    const double driven = FromDb(1.8) * sine(0.12, 0.62);
    // The input 0.12 at full trash. In mode 2 a gain of 20 dB makes it 1.2; 1.2^7.5 is about 3.93,
    // its arctangent 1.32, the 7.5th root of that 1.038, and halved and inverted it ends near
    // -0.519.
    const double expected[] = {sine(0.12, 1.24), driven / (1 + driven),
                               -0.5 * std::pow(std::atan(std::pow(1.2, 7.5)), 1 / 7.5)};
    for (unsigned mode = 0; mode < 3; ++mode) {
        Delay delay = WetDelay(48000, 1, 10);
        delay.SetTrash(100);
        delay.SetDistortionMode(mode);
        EXPECT_NEAR(RunMasked(delay, {Constant(2000, 0.12)})[0].back(), expected[mode], 1e-5) << mode;
    }
}

// A quiet repeat passes the shapers' straight parts, so it is only darkened: a second-order low-pass gives
// exactly its Q at its cutoff. Mode 2 also inverts.
TEST(AnalogDelay, EachModesLowPassGivesItsQAtItsCutoff) {
    const struct { double hz, q; } filters[] = {{5500, 0.38}, {4000, 0.59}, {1500, 0.9}};
    for (unsigned mode = 0; mode < 3; ++mode) {
        Delay delay = WetDelay(192000, 1, 10);
        delay.SetTrash(0);
        delay.SetDistortionMode(mode);
        delay.Reset();
        const Samples in = Sine(40000, filters[mode].hz, 192000, 1e-3);
        const Samples out = RunMasked(delay, {in})[0];
        // The 19200 frames are 0.1 s, which holds 550, 400 or 150 whole cycles, so the delay's
        // phase shift does not alter the level.
        EXPECT_NEAR(Rms(Slice(out, 20000, 19200)) / Rms(Slice(in, 20000, 19200)), filters[mode].q, 3e-3)
            << "mode " << mode;
    }
}

// The limiter acts on what is heard, not on what is fed back, so just above 100 % the first echoes are those
// of 100 % with the limiter's curve applied: straight below 0.95, then bending to 0.975 at full scale.
TEST(AnalogDelay, LimiterBendsEchoesAboveTheKneeOnly) {
    const auto limited = [](float w) {
        const float magnitude = std::abs(w);
        if (magnitude < 0.95f) return w;
        if (magnitude > 1) return std::copysign(0.975f, w);
        // The position within the knee, 0 to 1. For 0.97 it is 0.4, giving 0.95 + 0.02 / 1.16 =
        // 0.9672.
        const float over = (magnitude - 0.95f) / 0.05f;
        return std::copysign((magnitude - 0.95f) / (over * over + 1) + 0.95f, w);
    };
    const Samples in = Padded(Sine(2000, 100, 48000, 1.1), 3000);
    Delay plain = WetDelay(48000, 1, 100);
    plain.SetFeedback(100);
    Delay held = WetDelay(48000, 1, 100);
    held.SetFeedback(100.001f);
    const Samples echoes = Slice(RunMasked(plain, {in})[0], 4800, 2400);
    const Samples out = Slice(RunMasked(held, {in})[0], 4800, 2400);
    // Makes sure that the echoes have samples just under the knee, or the straight part would go
    // unchecked there.
    EXPECT_GT(
        std::ranges::count_if(echoes, [](float w) { return std::abs(w) > 0.9f && std::abs(w) < 0.95f; }), 10);
    for (std::size_t i = 0; i < echoes.size(); ++i) ASSERT_NEAR(out[i], limited(echoes[i]), 1e-5) << i;
}

// However long the delay asked for, the one in force stops at 15999 ms.
TEST(AnalogDelay, LongestDelayInForceIs15999Ms) {
    for (const float ms : {15999.0f, 17000.0f, 1e9f}) {
        Delay delay = WetDelay(8000, 1, ms);
        const Samples out = RunMasked(delay, {Impulse(127994)})[0];
        // 15999 ms at 8 kHz are 127992 frames, and one more puts the echo on the last frame of the
        // run. A longer delay would find nothing and give 127994.
        EXPECT_EQ(std::ranges::find_if(out, [](float x) { return x != 0; }) - out.begin(), 127993) << ms;
    }
}

TEST(AnalogDelay, ShrinkingGlideRaisesThePitchAnOctave) {
    Delay delay = WetDelay(48000, 1, 400);
    RunMasked(delay, {Sine(24000, 500, 48000, 0.1)});
    delay.SetDelay(200);
    // The delay has 9600 frames to lose and sheds one per frame, so all 8000 frames lie within the
    // glide. They read 16000 recorded frames, still inside the sine.
    EXPECT_NEAR(DominantFrequency(RunMasked(delay, Signal(1, 8000))[0], 48000), 1000, 2);
}

TEST(AnalogDelay, WobbleKeepsItsDepthAndPeriodAtANewRate) {
    Delay delay = WetDelay(24000, 1, 10);
    delay.SetTrash(0);
    delay.SetDistortionMode(0);
    delay.SetSampleRate(48000);
    Delay still = WetDelay(48000, 1, 10);
    still.SetTrash(0);
    Samples ramp(19000);
    for (std::size_t i = 0; i < ramp.size(); ++i) ramp[i] = 1e-5f * static_cast<float>(i);
    const Samples wobbled = RunMasked(delay, {ramp})[0];
    const Samples straight = RunMasked(still, {ramp})[0];

    // The swing is 4.8 frames, and on a ramp the cubic reads a fraction of 0.8 as 0.704.
    const double slope = (straight[18000] - straight[6000]) / 12000;
    // On a ramp a shift in time shows as a level, so the difference over the slope is the shift in
    // frames. The two points are half a swing apart, hence the opposite signs.
    EXPECT_NEAR((wobbled[6000] - straight[6000]) / slope, 4.704, 0.02);
    EXPECT_NEAR((wobbled[18000] - straight[18000]) / slope, -4.704, 0.02);
}

TEST(AnalogDelay, SyncedEchoLandsOnItsNoteValue) {
    // At 120 beats a minute and 16 kHz a beat, a quarter note, is 8000 frames. Ratios 0 to 17 are 1/64 to
    // 1/2, each dotted, plain and as a triplet; 18 to 21 are 1, 2, 4 and 8 bars, here of 3 beats.
    constexpr double kBeatFrames = 8000;
    constexpr double kForms[] = {1.5, 1, 2.0 / 3};
    for (unsigned ratio = 0; ratio < 22; ++ratio) {
        // Ratio 2 is a 1/64 triplet: 2/3 * 4 / 64 beats, or 333.3 frames, so its echo is at 334.
        // Ratio 21 is 24 beats, 12 s, still within the longest delay.
        const double beats = ratio < 18 ? kForms[ratio % 3] * 4 / (64 >> (ratio / 3)) : 3 << (ratio - 18);
        const auto echo = static_cast<std::size_t>(std::lround(beats * kBeatFrames)) + 1;
        Delay delay = WetDelay(16000, 1, 10);
        delay.SetHostTempo(120, 3);
        delay.SetHostTempoSyncRatio(ratio);
        delay.SetHostTempoSync(true);
        delay.Reset();
        const Samples out = RunMasked(delay, {Impulse(echo + 1)})[0];
        EXPECT_EQ(std::ranges::find_if(out, [](float x) { return x != 0; }) - out.begin(), echo)
            << "ratio " << ratio;
    }
}

TEST(AnalogDelay, OverlongSyncedDelayGivesNoEarlyEcho) {
    for (const float tempo : {120.0f, 0.0f}) {
        Delay delay = WetDelay(16000, 1, 10);
        delay.SetDistortionMode(0);
        delay.SetHostTempo(tempo, 4);
        delay.SetHostTempoSyncRatio(21);
        delay.SetHostTempoSync(true);
        delay.Reset();
        // Eight bars of 4 beats at 120 last 32 * 500 = 16000 ms, more than the delay can hold, and
        // the override still reports that length.
        EXPECT_GE(delay.GetDelayMillisOverride(), 16000);
        EXPECT_EQ(Peak(RunMasked(delay, {Noise(16000)})), 0);
    }
}

TEST(AnalogDelay, SkippedChannelIsUnwrittenAndRecordsSilence) {
    Delay delay = WetDelay(12000, 1, 100);
    RunMasked(delay, {Padded(Noise(2000), 2000)});
    EXPECT_TRUE(std::isnan(RunMasked(delay, Signal(1, 190000), 1)[0][0]));
    // The delay reads 1200 frames back, inside the skipped stretch, so quiet here shows that
    // silence was recorded.
    EXPECT_LT(Peak(RunMasked(delay, Signal(1, 4000))), 1e-9);
}

TEST(AnalogDelay, SpreadsLimitsAndMetersTheEchoes) {
    Delay delay = WetDelay(48000, 2, 10);
    delay.SetSpread(200);
    delay.SetFeedback(101);
    const Signal out = RunMasked(delay, {Constant(900, 1), Silence(900)});
    EXPECT_FLOAT_EQ(out[0].back(), 0.975f);
    // The first echo has 1 on the left and 0 on the right. Doubling their difference about the
    // middle of 0.5 gives 1.5 and -0.5, and the limiter holds the left at 0.975.
    EXPECT_NEAR(out[1].back(), -0.5, 1e-5);
    float dry = 0, wet = 0;
    delay.GetLevels(dry, wet);
    EXPECT_FLOAT_EQ(wet, 0.975f);
    delay.GetLevels(dry, wet);
    // Reading the levels clears them, so a second reading with no audio between gives 0.
    EXPECT_EQ(wet, 0);
}

}  // namespace
}  // namespace dsp::test
