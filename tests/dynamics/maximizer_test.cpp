/*
 * Compares each mode of the maximizer with a gain curve computed directly from the input, and
 * checks its meter, histogram, bypass and format changes. The fixture sets threshold, margin and
 * release once and holds an input that crosses the threshold in bursts. Most expected outputs come
 * from a per-frame gain that GainedAndDelayed applies to the input together with the mode's
 * latency. Maximize carries the maximizer's state from call to call, so the order of calls within
 * a test matters.
 */
#include <zerizizerid/dynamics/maximizer.h>
#include <zerizizerid/utils/decibels.h>

#include <dynamics/limiter_twins.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <numeric>

namespace dsp::test {
namespace {

class MaximizerTest : public testing::Test {
protected:
    MaximizerTest() {
        maximizer.SetThreshold(-12);
        maximizer.SetMargin(-1);
        maximizer.SetRelease(50);
    }

    Signal Maximize(const Signal& signal) {
        // Blocks stay within the 1500 frames that the maximizer is constructed with.
        return RunInPlace(signal, BlockSizes::RandomUpTo(1500), [&](float** channels, int frames) {
            maximizer.Process(static_cast<unsigned>(frames), channels);
        });
    }

    /// The peak follower, which falls to 3 % in 50 ms, over the threshold.
    Samples Overshoot() const {
        const Samples peaks = FramePeaks(input);
        double follower = 0;
        return Tabulate(peaks, [&](int n) {
            // The follower carries over from frame to frame, which relies on Tabulate visiting the
            // frames in order. It takes the louder channel, so both channels share one gain.
            follower = std::max(At(peaks, n), follower * std::pow(0.03, 1 / 2205.0));
            return std::max(1.0, follower / threshold);
        });
    }

    MaximizerDSP maximizer{1500, 44100, 2};
    const double threshold = FromDb(-12);
    // The makeup gain lifts the threshold to the margin: -1 - (-12) = 11 dB.
    const double makeup = FromDb(11);
    // The second channel peaks at 0.2, below the threshold of about 0.251, so a reduction there is
    // owed to the first channel.
    const Signal input{Mixed(Noise(16000, 0.05), Bursts(16000, 1000, 7000, 600, 0.4)),
                       Sine(16000, 0.01, 1, 0.2)};
};

TEST_F(MaximizerTest, SoftModeCompressesTwentyToOneWithAttackAndRelease) {
    const Samples over = Overshoot();
    double state = 1;
    double smoothed = 1;
    const Samples gains = Tabulate(over, [&](int n) {
        // A ratio of 20 to 1 leaves 1/20 of the overshoot in dB, hence the exponent 1/20 - 1 =
        // -0.95. A peak at twice the threshold gets a gain of 0.518 and ends 1.035 times over it.
        const double target = std::pow(over[n], -0.95);
        // The attack moves towards the target in 2 ms, but the release heads for 1 and not for the
        // target, with a time constant of 1102.5 frames.
        state = state > target ? std::lerp(target, state, std::exp(-1 / 88.2))
                               : std::lerp(1, state, std::exp(-1 / 1102.5));
        return makeup * (smoothed = std::lerp(state, smoothed, std::exp(-1 / 44.1)));
    });
    // Slicing off 199 gains makes each frame use the gain computed 199 frames later. That is the
    // look-ahead, and it takes up part of the delay of 262.
    const Signal want = GainedAndDelayed(input, Slice(gains, 199), 262);
    EXPECT_LT(MaxDifference(Maximize(input), want), 2e-3);

    float gain = 0;
    maximizer.GetGainReduction(gain);
    EXPECT_EQ(gain, 1);
}

TEST_F(MaximizerTest, BrickwallModeDucksAheadOfEachPeakAndReleases) {
    maximizer.SetMode(MaximizerDSP::kBrickwall);
    const Samples worst = WindowMax(Overshoot(), 0, 199);
    double state = 1;
    const Samples gains = Tabulate(worst, [&](int n) {
        // The gain drops at once when a peak enters the window of 200 frames, and it climbs back
        // gradually without exceeding what the worst peak ahead allows.
        return makeup * (state = std::min(1.0 / worst[n], std::lerp(1, state, std::exp(-1 / 1102.5))));
    });
    EXPECT_LT(MaxDifference(Maximize(input), GainedAndDelayed(input, gains, 262)), 1e-4);
}

TEST_F(MaximizerTest, DigitalModesScaleEachFrameByItsLoudestChannel) {
    const Samples peaks = FramePeaks(input);
    // Without a release each frame stands alone: a peak of 0.5 gets 0.251 / 0.5 = 0.502 before
    // makeup, and a peak under the threshold gets 1.
    const Samples gains =
        Tabulate(peaks, [&](int n) { return makeup * std::min(1.0, threshold / peaks[n]); });
    maximizer.SetMode(MaximizerDSP::kDigital);
    EXPECT_LT(MaxDifference(Maximize(input), GainedAndDelayed(input, gains, 721)), 1e-5);
    maximizer.SetMode(MaximizerDSP::kDigitalDoubleEnvelope);
    EXPECT_LT(MaxDifference(Maximize(input), GainedAndDelayed(input, gains, 2992)), 1e-5);
}

TEST_F(MaximizerTest, LimitingModesKeepTheMarginAndMeterTheDeepestGain) {
    const struct {
        MaximizerDSP::Mode mode;
        bool prevent;
        unsigned delay;
    } cases[] = {{MaximizerDSP::kBrickwall, false, 262},
                 {MaximizerDSP::kDigital, false, 721},
                 {MaximizerDSP::kDigital, true, 729},
                 {MaximizerDSP::kDigitalDoubleEnvelope, true, 3000}};
    // The 3000 frames of padding match the longest delay in the table. Preventing intersample
    // clips accounts for 8 frames: 721 becomes 729, and 2992 becomes 3000.
    const Signal loud{Padded(input[0], 3000), Padded(input[1], 3000)};
    for (const auto& c : cases) {
        maximizer.SetMode(c.mode);
        maximizer.SetPreventIntersampleClips(c.prevent);
        EXPECT_EQ(maximizer.GetSystemDelay(), c.delay);
        EXPECT_LE(Peak(Maximize(loud)), FromDb(-1) * (1 + 1e-6)) << c.delay;

        float gain = 0;
        EXPECT_TRUE(maximizer.GetGainReduction(gain));
        // With intersample detection the crest may lie above the largest sample, so the metered
        // gain has a wider tolerance.
        EXPECT_NEAR(gain, threshold / Peak(loud), c.prevent ? 0.05 : 1e-6) << c.delay;
        // Reading the meter clears it: a second read with no block in between returns false and a
        // gain of 1.
        EXPECT_FALSE(maximizer.GetGainReduction(gain));
        EXPECT_EQ(gain, 1);
    }
}

// A host that polls the meter hears of every block that a limiting mode has metered, even one that it left
// alone; the soft mode meters nothing.
TEST_F(MaximizerTest, LimitingModesReportEachBlockTheyMeterEvenWithoutReduction) {
    for (const auto mode : {MaximizerDSP::kSoft, MaximizerDSP::kBrickwall, MaximizerDSP::kDigital,
                            MaximizerDSP::kDigitalDoubleEnvelope}) {
        maximizer.SetMode(mode);
        float gain = 0;
        // This read drops whatever the previous mode left in the meter, so that the checks below
        // concern this mode alone.
        maximizer.GetGainReduction(gain);
        Maximize(NoiseSignal(2, 3000, 0.01));
        EXPECT_EQ(maximizer.GetGainReduction(gain), mode != MaximizerDSP::kSoft) << mode;
        EXPECT_EQ(gain, 1) << mode;
    }
}

TEST_F(MaximizerTest, HistogramCountsTheLatestPeaksWhileBothSwitchesAreOn) {
    const auto count = [&](int bin) { return maximizer.GetHistogram()[bin]; };
    const auto play = [&](std::size_t frames, double level) {
        // One silent channel and levels of either sign show that the histogram takes the largest
        // absolute value across the channels.
        Maximize({Silence(frames), Constant(frames, level)});
    };
    maximizer.SetMode(MaximizerDSP::kDigital);
    maximizer.SetMeterVisible(true);
    EXPECT_TRUE(maximizer.IsHistogramNewData());
    play(100, 0.5);
    // The histogram is still switched off, so this block brings no new data although the meter is
    // visible.
    EXPECT_FALSE(maximizer.IsHistogramNewData());

    maximizer.SetHistogramEnabled(true);
    play(44100, -0.5);
    play(10, 1);
    play(20, 7);
    play(40, 0);
    EXPECT_TRUE(maximizer.IsHistogramNewData());
    // The counts add up to 44100, one second of peaks: the last 70 frames have pushed out the
    // oldest 70 of the 44100 at -6.02 dB. Levels of 1 and 7 share bin 0, and silence lands in bin
    // 127.
    EXPECT_EQ((std::vector{count(0), count(6), count(127)}), (std::vector{30u, 44030u, 40u}));

    maximizer.SetMode(MaximizerDSP::kBrickwall);
    play(100, 0.11);
    // The mode change has emptied the histogram. In this mode it trails the input by 262 - 199 =
    // 63 frames, so 63 silent frames come first, then 37 at -19.2 dB.
    EXPECT_EQ((std::vector{count(6), count(19), count(127)}), (std::vector{0u, 37u, 63u}));
    maximizer.ResetHistogram();
    EXPECT_EQ(std::accumulate(maximizer.GetHistogram(),
                              maximizer.GetHistogram() + MaximizerDSP::kHistogramSize, 0u),
              0u);
}

// Bin k holds the peaks from -k dB, included, down to -(k + 1) dB.
TEST_F(MaximizerTest, HistogramBinsHoldTheirUpperBound) {
    maximizer.SetMode(MaximizerDSP::kDigital);
    maximizer.SetMeterVisible(true);
    maximizer.SetHistogramEnabled(true);
    for (const int bin : {1, 6, 40, 126}) {
        const float bound = DbToGain(-static_cast<float>(bin));
        maximizer.ResetHistogram();
        Maximize({Constant(10, bound), Silence(10)});
        // The next float above the bound already belongs to the louder bin. The counts of 10 and
        // 20 tell the two sides apart.
        Maximize({Constant(20, std::nextafter(bound, 2.0f)), Silence(20)});
        EXPECT_EQ((std::vector{maximizer.GetHistogram()[bin - 1], maximizer.GetHistogram()[bin]}),
                  (std::vector{20u, 10u}))
            << bin;
    }
}

TEST_F(MaximizerTest, BypassAndUnchangedFormatsLeaveTheStreamAlone) {
    const Signal whole = Maximize(input);
    maximizer.Reset();
    Signal out = Maximize(input.Slice(0, 1200));
    maximizer.SetBypass(true);
    EXPECT_EQ(maximizer.GetSystemDelay(), 0u);
    // Bypassed audio must not enter the delay line or move the gain, or the stream resumed below
    // would differ from the unbroken one.
    EXPECT_EQ(Maximize(input), input);
    maximizer.SetBypass(false);
    // These repeat the format in force, so they must not clear the 1200 frames of state built up
    // before the bypass.
    maximizer.SetSampleRate(44100);
    maximizer.SetChannelCount(2);
    maximizer.SetMaxProcessingBlockSize(1500);
    out.Append(Maximize(input.Slice(1200)));
    EXPECT_EQ(out, whole);

    // Mode 7 hands the input back with neither gain nor delay.
    maximizer.SetMode(static_cast<MaximizerDSP::Mode>(7));
    EXPECT_EQ(Maximize(input), input);
}

TEST_F(MaximizerTest, ANewRateReachesTheReleaseOnlyWhenThatIsSetAgain) {
    const auto releasedAfterAClick = [&](MaximizerDSP& other) {
        other.SetMode(MaximizerDSP::kBrickwall);
        // The click at the first frame forces a deep reduction, and the last frame of the quiet
        // constant then shows how far the gain has recovered.
        Signal signal{Mixed(Constant(6000, 0.01), Impulse(6000, 0, 2))};
        other.Process(6000, signal.Pointers());
        return signal[0].back();
    };
    MaximizerDSP changed(64, 44100, 2);
    changed.SetSampleRate(88200);
    changed.SetChannelCount(1);
    MaximizerDSP fresh(64, 88200, 1);
    // A release of 250 at 88200 Hz spans as many frames as 500 at 44100 Hz. The changed instance
    // matches it because it keeps its release in frames when the rate doubles.
    fresh.SetRelease(250);
    EXPECT_NEAR(releasedAfterAClick(changed), releasedAfterAClick(fresh), 1e-6);
}

}  // namespace
}  // namespace dsp::test
