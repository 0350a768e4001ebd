/*
 * Feeds short synthetic signals to the transience detector hop by hop and checks the band scores
 * that the last hop leaves. Scores starts a fresh detector on every call, while Feed runs one that
 * the caller has set up, so comparing the two shows whether a restart leaves old state behind.
 * SetMode must come before Feed, as it fixes the hop size that Feed steps by.
 */
#include <zerizizerid/stretch/dezido/detail/transient/micro_transience.h>

#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/signals.h>

namespace dsp::test {
namespace {

using stretch::dezido::MicroTransience;
constexpr unsigned kBands = MicroTransience::kNumBands;

/// The scores after the last whole hop.
Signal Feed(MicroTransience& detector, Signal input) {
    Signal scores(input.Channels(), kBands);
    for (std::size_t at = 0; at + detector.GetHopSize() <= input.Frames(); at += detector.GetHopSize())
        detector.Analyze(input.Pointers(at), scores.Pointers());
    return scores;
}

Signal Scores(const Signal& input, float sampleRate = 44100, unsigned historyLength = 800) {
    MicroTransience detector;
    detector.SetMode(input.Channels(), sampleRate, historyLength);
    return Feed(detector, input);
}

TEST(MicroTransience, FitsItsHopAndBandsToTheRate) {
    const struct {
        float rate;
        unsigned hop;
        MicroTransience::BandEdges edges;
    } cases[] = {{44100, 8, {0, 1, 3, 12, 29, 64}},   {48000, 8, {0, 1, 3, 11, 27, 64}},
                 {96000, 16, {0, 1, 3, 11, 27, 128}}, {16000, 2, {0, 1, 2, 8, 16, 16}},
                 {8000, 1, {0, 1, 2, 8, 8, 8}},       {4000, 1, {0, 1, 4, 8, 8, 8}}};
    for (const auto& c : cases) {
        MicroTransience detector;
        detector.SetMode(1, c.rate, 0);
        EXPECT_EQ(detector.GetHopSize(), c.hop);
        EXPECT_EQ(MicroTransience::BandEdgeBins(16 * c.hop, c.rate), c.edges);

        // A history of one hop is always steady.
        const Samples scores = Feed(detector, {Noise(1000)})[0];
        EXPECT_NEAR(scores[2], 1, 1e-3) << c.rate;
        // At 16 kHz and below the last two edges coincide, so band 4 holds no bins and scores 0.
        EXPECT_NEAR(scores[4], c.edges[4] < c.edges[5] ? 1 : 0, 1e-3) << c.rate;
    }
}

TEST(MicroTransience, ScoresSilenceZeroAndASteadyToneOne) {
    EXPECT_EQ(Scores({Silence(2000)})[0], Silence(kBands));
    EXPECT_NEAR(Scores({Sine(2000, 2500, 44100)})[0][2], 1, 0.01);
    EXPECT_NEAR(Scores({Sine(2000, 15000, 44100, 0.001)})[0][4], 1, 0.01);
}

TEST(MicroTransience, ScoresAClickByItsShareOfTheHistoryUntilItLeaves) {
    // The click falls almost evenly into 2 of the 100 hops.
    const auto scoreAfter = [](std::size_t samples) { return Scores({Impulse(204 + samples, 204)})[0][3]; };
    EXPECT_EQ(scoreAfter(60), 0);
    // The history's 100 hops over the click's 2 make 50. The score still holds 900 samples on,
    // past the 800 of the history, so the click reaches it with a delay.
    EXPECT_NEAR(scoreAfter(300), 50, 1);
    EXPECT_NEAR(scoreAfter(900), 50, 1);
    EXPECT_LT(scoreAfter(1100), 1e-6);
}

TEST(MicroTransience, PullsEachChannelHalfWayToTheMean) {
    const Signal input{Impulse(800, 204), Noise(800), Silence(800)};
    const Signal together = Scores(input);
    const Signal alone{Scores({input[0]})[0], Scores({input[1]})[0], Silence(kBands)};
    for (unsigned band = 0; band < kBands; ++band) {
        // The silent channel counts in the divisor: scores of 50, 1 and 0 would have a mean of 17
        // and become 33.5, 9 and 8.5.
        const float mean = (alone[0][band] + alone[1][band]) / 3;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(together[c][band], (alone[c][band] + mean) / 2, 1e-4);
    }
}

TEST(MicroTransience, RecoversFromSamplesThatOverflow) {
    const Samples clean = Noise(3000);
    const Samples want = Scores({clean})[0];
    // The square of 1e30 is beyond the float range, and an infinity taken out of a running sum
    // again leaves NaN. Some 2900 samples follow the spike, over three histories, so no trace of
    // it may remain.
    const Samples got = Scores({Mixed(clean, Impulse(200, 100, 1e30))})[0];
    for (unsigned band = 0; band < kBands; ++band) EXPECT_FLOAT_EQ(got[band], want[band]);
}

TEST(MicroTransience, RestartsAsNewAndRunsWithoutAllocating) {
    // Five hops of 8 are far fewer than the 100 of the history, so leftovers of the earlier mode
    // would show in the scores.
    Signal input = NoiseSignal(2, 40);
    Signal scores(2, kBands);
    MicroTransience detector;
    detector.SetMode(3, 96000, 5000);
    Feed(detector, NoiseSignal(3, 1000));
    detector.SetMode(2, 44100, 800);
    EXPECT_EQ(Feed(detector, input), Scores(input));

    Feed(detector, NoiseSignal(2, 1000, 1, 5));
    auto in = input.Pointers();
    auto out = scores.Pointers();
    // Counting starts once the pointers are taken, so it covers Analyze and Reset alone.
    const AllocationCounter allocations;
    detector.Analyze(in, out);
    detector.Reset();
    EXPECT_EQ(allocations.Count(), 0);
    EXPECT_EQ(Feed(detector, NoiseSignal(2, 400)), Scores(NoiseSignal(2, 400)));
}

}  // namespace
}  // namespace dsp::test
