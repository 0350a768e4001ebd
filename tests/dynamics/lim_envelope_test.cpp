/*
 * Checks the limiter's envelope and the running Hann mean against slow forms computed in double
 * over whole signals. Envelope drives a LimEnvelope through a level and a blend in random blocks,
 * while DirectEnvelope builds the same curve from the helpers in limiter_twins.h. The twin has the
 * frame counts of one mode and rate written in, so a change to either must be made on both sides.
 * Later tests cover latency padding, copying and refused settings.
 */
#include <zerizizerid/dynamics/lim_envelope.h>

#include <dynamics/limiter_twins.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dsp::test {
namespace {

// At this rate the seconds given to SetMode become round frame counts: 0.002 is 20, 0.08 is 800
// and 0.003 is 30.
constexpr float kRate = 10000;

Samples Envelope(LimEnvelope& envelope, const Samples& level, const Samples& blend) {
    Samples out(level.size());
    BlockSizes::RandomUpTo(300).ForEach(level.size(), [&](std::size_t first, int frames) {
        envelope.Process(&level[first], &out[first], static_cast<unsigned>(frames), &blend[first]);
    });
    return out;
}

/// Faint and strong bursts of level, with silence between them.
Samples Levels() {
    const Samples bursts = Mixed(Bursts(6000, 100, 1500, 400, 0.02), Bursts(6000, 900, 2100, 30, 4));
    return Tabulate(bursts, [&](int n) { return std::abs(bursts[n]); });
}

TEST(RunningHann, MatchesTheWeightedSumAcrossItsRefreshes) {
    const Samples input = Noise(6000);
    RunningHann<float> running;
    for (const int half : {10, 1, 0}) {
        running.Init(half);
        const Samples out = Tabulate(input, [&](int n) { return running.Push(input[n]); });
        // With half at 0 the twin's single weight is 1 + cos 0 = 2 over a length of 1, which would
        // double the input, so the input itself is the reference there.
        EXPECT_LT(MaxDifference(out, half > 0 ? HannMean(input, half, half) : input), 3e-7) << half;
    }
}

/// With a look-ahead of 20 frames, a release of 800 and a release window of 30.
Samples DirectEnvelope(const Samples& level, const Samples& blend, double character) {
    const double stretched = character <= 1 ? character : 2 * character - 1;
    // Holding for 40 frames more, twice the look-ahead, lets the 41-frame Hann window of the main
    // curve lie wholly inside the hold once, so smoothing still reaches the peak.
    const Samples held = WindowMax(level, -40, 0);
    double release = 0;
    const Samples released = Tabulate(
        held, [&](int n) { return release = std::max(At(held, n), release * std::exp(-1.0 / 800)); });
    const Samples change =
        HannMean(Tabulate(held, [&](int n) { return std::abs(At(held, n) - At(held, n - 1)); }), 30, 30);
    double activity = 0;
    const Samples combined = Tabulate(held, [&](int n) {
        const double drive =
            change[n] * 9 * std::exp(2 * stretched) + std::clamp((stretched - 0.5) * 0.7, 0., 0.9);
        // Below 0.3 the character scales the activity down: 0.2 allows at most 0.44, and 0 allows
        // none, which leaves just the held level.
        const double target = std::min(drive, 1.0) * std::min(std::pow(character / 0.3, 2), 1.0);
        activity += (target - activity) * (1 - std::exp(target > activity ? -1.0 / 500 : -1.0 / 100));
        // The activity is read 45 frames ahead of the levels it scales, and the held level is a
        // floor under the scaled release.
        return std::max(At(released, n - 45) * activity, At(held, n - 45));
    });
    const Samples main = HannMean(combined, 20, 20);
    const Samples brief = HannMean(WindowMax(level, -8, 0), 4, 81);
    const Samples share = HannMean(WindowMax(blend, -40, 0), 20, 64);
    return Tabulate(level, [&](int n) { return std::lerp(main[n], brief[n], share[n]); });
}

TEST(LimEnvelope, MatchesItsDirectFormAndCoversEveryPeak) {
    const Samples level = Levels();
    const Samples blend = Clicks(level.size(), 150, 380, 0.8);
    for (const float character : {0.0f, 0.2f, 0.7f, 1.1f, 1.5f}) {
        for (const bool doubleCurve : {false, true}) {
            LimEnvelope envelope;
            envelope.StartNewStream(kRate, 64);
            envelope.SetMode(0.002f, 0.08f, 0.003f);
            envelope.EnableDoubleCurve(doubleCurve);
            envelope.SetCharacter(character);
            // A peak at frame p is held up to p + 40 and then delayed by 45, so the 41-frame mean
            // is full at p + 85.
            ASSERT_EQ(envelope.GetLatency(), 85u);

            const Samples out = Envelope(envelope, level, blend);
            const Samples want =
                DirectEnvelope(level, doubleCurve ? blend : Silence(level.size()), character);
            EXPECT_LT(MaxDifference(out, want), 2e-4) << character << ", " << doubleCurve;
            for (std::size_t n = 0; n + 85 < level.size(); ++n) ASSERT_GE(out[n + 85], level[n] - 1e-5) << n;
        }
    }
}

TEST(LimEnvelope, PadsToTheLatencyOfItsLimits) {
    const Samples level = Levels();
    LimEnvelope padded;
    padded.StartNewStream(kRate, 512);
    padded.ConstrainLatency(0.004f, 0.003f);
    EXPECT_EQ(Envelope(padded, level, level), Delayed(level, 125));

    padded.SetMode(0.002f, 0.08f, 1);
    LimEnvelope copy = padded;
    // The limits reserve 2 * 40 + 45 = 125 frames. This mode needs 85 of them, and the other 40
    // become plain delay; its release window of 1 s is cut to the limit of 0.003 s.
    EXPECT_EQ(copy.GetLatency(), 125u);
    EXPECT_LT(MaxDifference(Envelope(copy, level, level),
                            Delayed(DirectEnvelope(level, Silence(level.size()), 0.5), 40)),
              2e-4);

    padded.SetMode(1, 0.08f, 0);
    EXPECT_EQ(padded.GetLatency(), 125u);
}

TEST(LimEnvelope, ARefusedValueLeavesTheCurveAsItWas) {
    const Samples level = Levels();
    const std::size_t half = level.size() / 2;
    const auto secondHalf = [&](bool refusing) {
        LimEnvelope envelope;
        envelope.StartNewStream(kRate, 512);
        envelope.ConstrainLatency(0.004f, 0.003f);
        envelope.SetMode(0.002f, 0.08f, 0.003f);
        Envelope(envelope, Slice(level, 0, half), Slice(level, 0, half));
        if (refusing) {
            constexpr float kInfinity = std::numeric_limits<float>::infinity();
            envelope.SetMode(std::nanf(""), kInfinity, -kInfinity);
            envelope.SetCharacter(kInfinity);
            envelope.ConstrainLatency(std::nanf(""), kInfinity);
        }
        // The envelope is in midstream here, so exact equality also shows that the refused calls
        // did not restart it.
        return Envelope(envelope, Slice(level, half), Slice(level, half));
    };
    EXPECT_EQ(secondHalf(true), secondHalf(false));
}

}  // namespace
}  // namespace dsp::test
