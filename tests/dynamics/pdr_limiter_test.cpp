/*
 * Tests the limiter through the gain it applies, from its plain per-frame form to look-ahead,
 * release, crest detection and the double envelope. Limit is the common path: it resets the
 * stream, extends the input by the latency, runs it in blocks and cuts the latency off, so output
 * frames line up with input frames. Several tests put a click in one channel and a quiet constant
 * in the other, whose scaled output is then the gain itself. TransientBlend is checked on its own
 * against a direct computation.
 */
#include <zerizizerid/dynamics/pdr_limiter.h>

#include <dynamics/limiter_twins.h>
#include <support/allocations.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dsp::test {
namespace {

constexpr int kRate = 44100;

class PDRLimiterTest : public testing::Test {
protected:
    PDRLimiterTest() {
        limiter.SetThreshold(-12);
        // The double envelope is on by default, so the tests start without it and enable it where
        // they need it.
        limiter.EnableDoubleEnvelope(false);
        limiter.SetMode(2, kRate, 600);
    }

    /// The output of a fresh stream, with the latency taken out.
    Signal Limit(Signal input) {
        limiter.Reset();
        // The added frames push the end of the input out of the delay line; without them the
        // output would lack its last frames.
        input.Resize(input.Frames() + limiter.GetLatency());
        const auto process = [&](float** in, float** out, int frames) { limiter.Process(in, frames, out); };
        return RunInBlocks(input, 600, process).Slice(limiter.GetLatency());
    }

    PDRLimiter limiter;
    const double threshold = FromDb(-12);
};

TEST_F(PDRLimiterTest, PassesQuietAudioUnchangedAtEachLatency) {
    const struct {
        int rate;
        bool analog, doubleEnvelope;
        unsigned latency;
    } cases[] = {{44100, false, false, 721},
                 {44100, true, false, 729},
                 {44100, false, true, 2992},
                 {44100, true, true, 3000},
                 {48000, false, true, 3256}};
    const Signal input = NoiseSignal(2, 3000, 0.1);
    for (const auto& c : cases) {
        limiter.SetMode(2, c.rate, 600);
        const auto setUp = [&] {
            limiter.EnableAnalogDetection(c.analog);
            limiter.EnableDoubleEnvelope(c.doubleEnvelope);
            limiter.SetBehavior(1.5);
        };
        // With the format already set, changing these switches and the behaviour must not
        // allocate.
        EXPECT_EQ(CountAllocations(setUp), 0);
        EXPECT_EQ(limiter.GetLatency(), c.latency);
        // The noise stays under the threshold of about 0.251, so the gain is exactly 1 and the
        // output must match bit for bit.
        EXPECT_EQ(Limit(input), input);
    }
}

TEST_F(PDRLimiterTest, WithoutABehaviourScalesEachFrameByItsLinkedPeak) {
    const Signal input{Noise(2000, 1), Noise(2000, 0.5, 2)};
    // The percentage is rounded to a whole number, so 100.005 acts as 100.
    for (const float percent : {100.005f, 50.0f, 0.0f}) {
        limiter.SetStereoLinking(percent);
        const Signal out = Limit(input);
        for (int c = 0; c < 2; ++c) {
            const Samples want = Tabulate(input[c], [&](int n) {
                // The other channel counts in proportion to the linking. At 50 %, a peak of 0.8
                // there counts as 0.4 and gives a gain of 0.251 / 0.4 = 0.63, even if this channel
                // is quiet.
                const double other = std::abs(input[1 - c][n]) * std::round(percent) / 100;
                return input[c][n] * threshold / std::max({threshold, other, std::abs(At(input[c], n))});
            });
            EXPECT_LT(MaxDifference(out[c], want), 1e-6) << percent;
        }
    }
}

// A behaviour b holds each peak for 2 ms * b^1.5 on either side and smooths the hold with a Hann window as
// long: the reduction starts twice that time ahead of the peak and is full at it.
TEST_F(PDRLimiterTest, TurnsDownAheadOfAPeakByTheLookAheadOfItsBehaviour) {
    const Signal probe{Impulse(3000, 1000), Constant(3000, 0.1)};
    for (const double behavior : {0.2, 0.6, 1.0}) {
        limiter.SetBehavior(static_cast<float>(behavior));
        // The second channel is a constant 0.1, so ten times its output is the linked gain.
        const Samples gain = Scaled(Limit(probe)[1], 10);
        const int half = static_cast<int>(std::round(0.002 * std::pow(behavior, 1.5) * kRate));
        // A peak of 1 lies 12 dB over the threshold, so the hold is written directly in dB. At a
        // behaviour of 1, half is 88 frames and the reduction sets in about 176 frames before the
        // peak.
        const Samples held = WindowMax(Impulse(3000, 1000, 12), -half, half);
        const Samples reductionDb = HannMean(held, half, 0);
        // The check stops at the peak, because the release takes over after it.
        for (int n = 990 - 2 * half; n <= 1000; ++n)
            ASSERT_NEAR(ToDb(gain[n]), -reductionDb[n], 1e-4) << behavior << ", frame " << n;
    }
}

// Once the programme's activity has settled, the reduction after a peak falls by a factor of e in
// 50 ms * (1 + sqrt(b / 0.6)).
TEST_F(PDRLimiterTest, ReleasesInTheTimeOfItsBehaviour) {
    const Signal probe{Impulse(30000, 1000), Constant(30000, 0.1)};
    for (const double behavior : {0.6, 1.0, 1.5}) {
        limiter.SetBehavior(static_cast<float>(behavior));
        const Samples gain = Scaled(Limit(probe)[1], 10);
        const double releaseSeconds = 0.05 * (1 + std::sqrt(behavior / 0.6));
        const auto reductionDb = [&](double seconds) { return -ToDb(gain[1000 + FramesIn(seconds, kRate)]); };
        // Taking the ratio of two late readings cancels the size of the reduction. For a behaviour
        // of 0.6 the time is 0.1 s, so 0.2 s reduces it by exp(-2) = 0.135.
        EXPECT_NEAR(reductionDb(0.6) / reductionDb(0.4), std::exp(-0.2 / releaseSeconds), 2e-3) << behavior;
    }
}

TEST_F(PDRLimiterTest, TurnsASineDownCleanlyButNotOnAnAddedChannel) {
    limiter.SetBehavior(0.5);
    limiter.SetStereoLinking(0);
    // The third channel is added after the behaviour was set and does not receive it. It is
    // therefore scaled frame by frame, which flattens the sine and gives the high distortion
    // expected below.
    limiter.SetMode(3, kRate, 600);
    // Skipping 8000 frames leaves the envelope time to settle before the distortion is measured.
    const Signal out = Limit(Signal::Repeated(3, Sine(20000, 1000, kRate, 2 * threshold))).Slice(8000, 8192);
    EXPECT_LT(Thd(out[1], 1000, kRate), 0.001);
    EXPECT_NEAR(ToneDb(out[1], 1000, kRate), -12, 0.01);
    EXPECT_GT(Thd(out[2], 1000, kRate), 0.2);
    EXPECT_LE(Peak(out), threshold * (1 + 1e-6));
}

TEST_F(PDRLimiterTest, AnalogDetectionFindsTheCrestBetweenSamplesOnTime) {
    limiter.EnableAnalogDetection(true);
    const Signal probe{Impulse(3000, 1000), Constant(3000, 0.1)};
    const Samples gain = Scaled(Limit(probe)[1], 10);
    EXPECT_NEAR(gain[1000], threshold, 0.002);
    // Equal gains on both sides of the click show that the detector adds no offset in time.
    EXPECT_NEAR(gain[999], gain[1001], 1e-5);

    limiter.SetBehavior(0.5);
    // At a quarter of the rate and a phase of 45 degrees each sample sits at 0.707 of the crest:
    // 1.3 * 0.707 = 0.92 of the threshold. Sample peaks alone would therefore trigger no limiting.
    const Samples tone = Sine(12000, 0.25, 1, 1.3 * threshold, std::numbers::pi / 4);
    ASSERT_LT(Peak(tone), threshold);
    EXPECT_NEAR(ToneDb(Slice(Limit({tone, tone})[0], 5000, 4096), 0.25, 1), -12, 0.1);
}

TEST_F(PDRLimiterTest, DoubleEnvelopeDucksLessAroundAClick) {
    limiter.SetBehavior(1);
    const Signal input{Impulse(24000, 16000), Mixed(Constant(24000, 0.05), Noise(24000, 1e-3))};
    const auto loss = [&] { return Energy(Difference(Limit(input)[1], input[1])); };
    const double single = loss();
    limiter.EnableDoubleEnvelope(true);
    EXPECT_LT(loss(), single);
    EXPECT_NEAR(Limit(input)[1][16000], input[1][16000] * threshold, 1e-5);
    // With a single envelope at this behaviour the gain would already be falling 60 frames ahead
    // of the click, since its look-ahead is about 176 frames.
    EXPECT_NEAR(Limit(input)[1][16000 - 60], input[1][16000 - 60], 1e-4);
}

TEST_F(PDRLimiterTest, ReadsTheLargestReductionOfALongBlockOverAllItsPieces) {
    // Without a behaviour each frame is reduced by its own peak: 12 dB in the second piece of 600 frames,
    // 6 dB in the third, and not at all in the last. Each block is read on its own.
    const std::size_t latency = limiter.GetLatency();
    // Taking the latency off the positions makes the peaks leave the delay line at frames 900 and
    // 1500, inside the second and third pieces.
    const Samples peaks = Mixed(Impulse(2400, 900 - latency), Impulse(2400, 1500 - latency, 0.5));
    const auto process = [&](float** in, float** out, int frames) { limiter.Process(in, frames, out); };
    RunInBlocks({peaks, peaks}, 2400, process);
    EXPECT_FLOAT_EQ(limiter.GetBlockGainReduction(0), 12);
    EXPECT_FLOAT_EQ(limiter.GetBlockGainReduction(1), 12);

    // The next block reads its own reductions alone, whatever came before.
    const Samples quieter = Scaled(peaks, 0.5);
    RunInBlocks({quieter, quieter}, 2400, process);
    // The largest peak is now 0.5, which needs about 5.98 dB. A reading of 12 would mean that the
    // previous block still counted.
    EXPECT_NEAR(limiter.GetBlockGainReduction(0), 12 + ToDb(0.5), 1e-4);
}

// Every stage works on the delay line, which takes a bad sample in as 0: the stream comes out exactly as it
// would with 0 there.
TEST_F(PDRLimiterTest, TakesABadSampleAsSilenceThroughEveryStage) {
    limiter.EnableAnalogDetection(true);
    limiter.EnableDoubleEnvelope(true);
    limiter.SetBehavior(1);
    Signal zero = NoiseSignal(2, 4000, 0.5);
    zero[1][1500] = 0;
    const Signal want = Limit(zero);
    // Finite values are refused too if they are too large: the last one is the first float beyond
    // -1048576.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            1e30f, std::nextafter(-1048576.0f, -2e6f)}) {
        Signal spoilt = zero;
        spoilt[1][1500] = bad;
        EXPECT_EQ(Limit(spoilt), want) << bad;
    }
}

TEST(TransientBlend, LinesUpItsThreeMeasures) {
    constexpr int kFrames = 9000;
    // The shift leaves 500 silent frames at the start, and the click at 2000 lands at 2500, where
    // the blend is checked below.
    const Samples x =
        Delayed(Mixed(Mixed(Sine(kFrames, 300, 8000, 0.05), Noise(kFrames, 1e-3)),
                      Mixed(Clicks(kFrames, 2000, 1900, 0.3), Bursts(kFrames, 3000, 3000, 90, 0.05))),
                500);
    DataTail line(1, kFrames);
    std::ranges::copy(x, line.GetChannel(0).begin());
    detail::TransientBlend transients;
    transients.SetMode(1, 8000, kFrames);
    // The blend is 1000 frames shorter than the line, so the measures can look past its last
    // frame.
    Samples blend(8000);
    transients.Process(line, 0, blend);

    Excitation detector;
    detector.StartNewStream(1, 8000, kFrames);
    detector.SetMode(0.05f, 15, 0.02f);
    Signal late(1, kFrames);
    detector.Process(line, kFrames - 412, late.Pointers(), nullptr, nullptr, nullptr, 412, 0, 0);
    const Samples excitation = HannMean(WindowMax(late[0], -7, 0), 8, 8);
    const Samples level = HannMean(WindowMax(FramePeaks({x}), -7, 8), 40, 0);

    double slope = 0, slowLevel = 0, slowRatio = 1;
    const Samples want = Tabulate(blend, [&](int n) {
        slope = std::lerp(std::abs(1.2 * At(x, n) - At(x, n - 1)), slope, std::exp(-1.0 / 40));
        // The small constants make the ratio 1 in silence, which equals the starting value of
        // slowRatio, so the silent start does not register as a transient.
        const double ratio = std::min((excitation[n] + 1e-9) / (slope + 1e-9), 4.0);
        slowLevel = std::lerp(At(level, n), slowLevel, std::exp(-1.0 / 400));
        slowRatio = std::lerp(ratio, slowRatio, std::exp(-1.0 / 400));
        // The level counts from 1.5 times its slow average and saturates at 3 times. The ratio
        // counts from its slow average plus 0.1 and saturates at twice that. Each contributes up
        // to half of the blend.
        return (std::sqrt(std::clamp(level[n] / (slowLevel + 1e-9) / 1.5 - 1, 0.0, 1.0)) +
                std::sqrt(std::clamp(ratio / (slowRatio + 0.1) - 1, 0.0, 1.0))) /
               2;
    });
    EXPECT_LT(MaxDifference(blend, want), 1e-3);
    EXPECT_GT(blend[2500], 0.9);
    EXPECT_EQ(blend[2000], 0);
}

TEST(PDRLimiter, OnlyStoresSettingsBeforeItHasAFormat) {
    PDRLimiter limiter;
    limiter.SetBehavior(1);
    limiter.SetStereoLinking(50);
    limiter.EnableAnalogDetection(true);
    limiter.Reset();
    // Without a format there are no channels to process, so the null pointers must not be read.
    limiter.Process(nullptr, 64, nullptr);
    limiter.SetMode(1, kRate, 64);
    // The stored analog detection and the default double envelope both take effect once the format
    // arrives, which gives the longest latency of the table above.
    EXPECT_EQ(limiter.GetLatency(), 3000u);
}

}  // namespace
}  // namespace dsp::test
