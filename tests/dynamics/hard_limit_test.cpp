/*
 * Drives a look-ahead limiter with synthetic signals and checks its output against closed-form
 * values or a brute-force model. One helper sets up a limiter and resumes it, another runs a
 * signal through it in place, and the tests combine the two. The limiter keeps its delay line and
 * envelope between calls, so consecutive calls continue one stream. Output lags input by 20 ms,
 * 882 frames at 44100 Hz, which is why expected positions are shifted by that much.
 */
#include <zerizizerid/dynamics/hard_limit.h>

#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp {
namespace {

using namespace test;

const double kCeiling = FromDb(-0.1);

// Parameters are set before Resume(), so they are in force from the first frame. Tests that need a
// change on a running limiter call SetParameter() on the returned object instead.
HardLimit Resumed(int channels, int rate, std::initializer_list<std::pair<int, float>> parameters = {}) {
    HardLimit limiter;
    limiter.SetChannels(channels);
    limiter.SetSampleRate(rate);
    for (const auto& [index, value] : parameters) limiter.SetParameter(index, value);
    limiter.Resume();
    return limiter;
}

// The signal is taken by value and processed in place, so the caller's copy stays intact for
// comparison.
Signal Limit(HardLimit& limiter, Signal signal) {
    limiter.Process(signal.Pointers(), signal.Pointers(), static_cast<int>(signal.Frames()));
    return signal;
}

/// The default limiter at 44100 Hz, searching its whole window on every frame.
Samples NaivelyLimited(const Samples& in, bool releaseToCeiling) {
    constexpr std::size_t kLookAhead = 309;
    // The per-frame factor leaves 15 % of the envelope's excess after 4410 frames, which is 100
    // ms.
    const double release = std::pow(0.15, 1 / 4410.0);
    // The 882 leading zeros model the latency. They also keep delayed[i + k] in bounds, since k
    // stays below 309.
    const Samples delayed = Concatenated({Silence(882), in});
    Samples out(in.size());
    double envelope = releaseToCeiling ? kCeiling : 1;
    for (std::size_t i = 0; i < out.size(); ++i) {
        double rise = 0, peak = 0;
        for (std::size_t k = 0; k < kLookAhead; ++k) {
            const double level = std::abs(delayed[i + k]);
            // This is the slope that reaches the level exactly when its frame is output. From an
            // envelope of 1, a peak of 4 at k = 308 asks for 3 / 309 per frame; a frame later the
            // remaining distance over 308 gives the same slope, so the climb is a straight line.
            rise = std::max(rise, (level - envelope) / static_cast<double>(k + 1));
            peak = std::max(peak, level);
        }
        // A climb takes precedence over any release. Without the release to the ceiling, the
        // envelope holds still when a decay step would take it below a peak in the window.
        if (rise > 0)
            envelope += rise;
        else if (releaseToCeiling)
            envelope += (std::max(kCeiling, peak) - envelope) * (1 - release);
        else if (envelope * release >= peak)
            envelope *= release;
        out[i] = static_cast<float>(delayed[i] * std::min(1.0, kCeiling / envelope));
    }
    return out;
}

TEST(HardLimit, LazySearchesMatchExhaustiveOnes) {
    for (const Samples& in : {Bursts(20000, 100, 6000, 3000, 2), Sine(20000, 30, 44100, 3)}) {
        for (const bool toCeiling : {true, false}) {
            HardLimit limiter = Resumed(1, 44100, {{HardLimit::kReleaseToCeiling, toCeiling}});
            EXPECT_LT(MaxDifference(Limit(limiter, {in})[0], NaivelyLimited(in, toCeiling)), 1e-3)
                << toCeiling;
        }
    }
}

TEST(HardLimit, HoldsTheCeilingOnLoudNoise) {
    const struct {
        int rate;
        float lookAheadMs, linked, toCeiling;
        double tolerance;
    } cases[] = {
        {44100, 7, 1, 1, 2e-5}, {44100, 5, 0, 0, 2e-5}, {8000, 20, 0, 1, 2e-5}, {192000, 20, 1, 1, 2e-4}};
    for (const auto& c : cases) {
        HardLimit limiter = Resumed(2, c.rate, {{2, c.lookAheadMs}, {4, c.linked}, {5, c.toCeiling}});
        const Signal out = Limit(limiter, {Bursts(60000, 100, 9000, 3000, 2), Sine(60000, 40, c.rate, 3)});
        // The check is two-sided: overshoot fails, and so does a limiter that turns the noise down
        // too far.
        EXPECT_NEAR(Peak(out), kCeiling, c.tolerance) << c.rate;
    }
}

// The climb lasts the look-ahead, 7 ms by default, and at most a frame less than the delay of 20 ms.
TEST(HardLimit, ClimbsToAPeakInAStraightLineAndReleasesTowardTheCeiling) {
    constexpr int kPeakAt = 1000 + 882;
    const struct {
        float lookAheadMs;
        int frames;
    } cases[] = {{7, 309}, {20, 881}};
    for (const auto& c : cases) {
        HardLimit limiter = Resumed(2, 44100, {{HardLimit::kLookAheadMs, c.lookAheadMs}});
        const Signal out = Limit(limiter, {Impulse(8000, 1000, 2), Constant(8000, 0.1)});
        // The quiet second channel shares the gain of the first, so its output reveals the
        // envelope. The result is scaled to 0 at the ceiling and 1 at the impulse's level of 2.
        const auto excess = [&](int frame) {
            return (0.1 * kCeiling / out[1][frame] - kCeiling) / (2 - kCeiling);
        };
        EXPECT_NEAR(excess(kPeakAt - c.frames), 0, 1e-5) << c.frames;
        EXPECT_NEAR(excess(kPeakAt - c.frames + 1), 1.0 / c.frames, 1e-5) << c.frames;
        // For 309 frames this looks 103 frames before the peak, where the climb is two thirds
        // done.
        EXPECT_NEAR(excess(kPeakAt - c.frames / 3), 1 - (c.frames / 3) / double(c.frames), 1e-4) << c.frames;
        EXPECT_NEAR(excess(kPeakAt), 1, 1e-4) << c.frames;
        EXPECT_NEAR(excess(kPeakAt + 4410), 0.15, 1e-3) << c.frames;
    }
}

TEST(HardLimit, LeavesAnUnlinkedQuietChannelAlone) {
    HardLimit limiter = Resumed(2, 44100, {{HardLimit::kLinkChannels, 0}});
    // An amplitude of 0.5 lies below the ceiling, so this channel should only be delayed, however
    // loud the other one is.
    const Samples quiet = Noise(4000, 0.5);
    EXPECT_LT(MaxDifference(Limit(limiter, {Noise(4000, 4), quiet})[1], Slice(Delayed(quiet, 882), 0, 4000)),
              1e-5);
}

TEST(HardLimit, RampsTheInputGainOverTheWholeBlock) {
    HardLimit limiter = Resumed(1, 44100);
    // Set after Resume(), the gain moves from 0 to 20 dB across the block, taking 0.01 towards 0.1
    // in steps of 0.09 / 20000. The level stays far below the ceiling, so no limiting disturbs the
    // ramp.
    limiter.SetParameter(HardLimit::kInputGainDb, 20);
    const Signal out = Limit(limiter, {Constant(20000, 0.01)});
    EXPECT_LT(MaxDifference(Slice(out[0], 882), Ramp(20000 - 882, 0.01, 0.09 / 20000)), 1e-6);
}

TEST(HardLimit, CatchesPeaksBetweenSamplesAlsoWhenSwitchedOnLate) {
    HardLimit limiter = Resumed(1, 48000, {{HardLimit::kReleaseToCeiling, 0}});
    limiter.SetParameter(HardLimit::kOversampledDetection, 1);
    // Switching on oversampled detection makes the release to the ceiling read as on, although it
    // was set to 0.
    EXPECT_EQ(limiter.GetParameter(HardLimit::kReleaseToCeiling), 1);
    // The 20 ms delay is 960 frames at 48000 Hz; oversampled detection adds 10.
    ASSERT_EQ(limiter.GetLatency(), 970);

    // The samples sit at 1.3 / sqrt(2), about 0.92, which is under the ceiling of about 0.989.
    // Only detection between the samples can see the crest of 1.3.
    const Signal out = Limit(limiter, {Sine(20000, 12000, 48000, 1.3, std::numbers::pi / 4)});
    EXPECT_EQ(Peak(Slice(out[0], 0, 970)), 0);
    EXPECT_NEAR(ToDb(Rms(Slice(out[0], 19000)) * std::numbers::sqrt2), -0.1, 0.2);
}

// A sine at a quarter of the rate, sampled half way up and down its slopes, crests 3 dB above its samples.
// Oversampled detection keeps that crest under the ceiling whatever the factor of the rate, 8 to 2.
TEST(HardLimit, HoldsACrestBetweenSamplesUnderTheCeilingAtEveryRate) {
    for (const int rate : {22050, 44100, 48000, 96000, 192000}) {
        HardLimit limiter = Resumed(1, rate, {{HardLimit::kOversampledDetection, 1}});
        const Signal out = Limit(limiter, {Sine(30000, rate / 4.0, rate, 1.3, std::numbers::pi / 4)});
        const double crestDb = ToDb(Peak(Slice(out[0], 15000)) * std::numbers::sqrt2);
        EXPECT_LT(crestDb, -0.1 + 0.005) << rate;
        EXPECT_GT(crestDb, -0.3) << rate;
    }
}

TEST(HardLimit, DoesNotDuckForOldPeaksWhenOversamplingReturns) {
    HardLimit limiter = Resumed(1, 44100, {{HardLimit::kOversampledDetection, 1}});
    // These 100 frames are shorter than the delay, so the loud peaks are still inside when
    // detection is switched off. The second of silence then flushes them, and the last check fails
    // if the detector still remembers them.
    Limit(limiter, {Constant(100, 4)});
    limiter.SetParameter(HardLimit::kOversampledDetection, 0);
    Limit(limiter, Signal(1, 44100));
    limiter.SetParameter(HardLimit::kOversampledDetection, 1);
    EXPECT_NEAR(Limit(limiter, {Constant(1000, 0.1)})[0].back(), 0.1, 1e-4);
}

TEST(HardLimit, SeesThePeaksThatALongerLookAheadTakesIn) {
    HardLimit limiter = Resumed(1, 44100, {{HardLimit::kLookAheadMs, 5}});
    // The impulse leaves the delay at frame 1482, 482 frames into the next block. That is outside
    // a 5 ms window of about 221 frames but inside one of 20 ms, so lengthening the window must
    // take in samples already stored.
    Limit(limiter, {Impulse(1000, 600, 4)});
    limiter.SetParameter(HardLimit::kLookAheadMs, 20);
    EXPECT_NEAR(Peak(Limit(limiter, Signal(1, 1000))), kCeiling, 1e-4);
}

// Resume() takes the settings in force: with the release to the ceiling off, the envelope starts at full
// scale and decays freely, so a limiter that was resumed before such settings came plays differently for a
// while.
TEST(HardLimit, ResumesAsANewLimiterResumedAtTheSameSettings) {
    const Signal in{Noise(30000, 0.3), Bursts(30000, 100, 6000, 3000, 2)};
    for (const float oversampled : {0, 1}) {
        const std::initializer_list<std::pair<int, float>> settings = {
            {HardLimit::kCeilingDb, -50},
            {HardLimit::kInputGainDb, -25},
            {HardLimit::kLookAheadMs, 12.5f},
            {HardLimit::kReleaseMs, 120},
            {HardLimit::kLinkChannels, 0},
            {HardLimit::kReleaseToCeiling, 0},
            {HardLimit::kOversampledDetection, oversampled}};
        HardLimit fresh = Resumed(2, 44100, settings);
        // Starting with the opposite detection mode and loud noise leaves as much differing state
        // as possible for Resume() to clear; the outputs must then match exactly.
        HardLimit resumed = Resumed(2, 44100, {{HardLimit::kOversampledDetection, 1 - oversampled}});
        Limit(resumed, {Noise(10037, 3), Noise(10037, 3)});
        for (const auto& [index, value] : settings) resumed.SetParameter(index, value);
        resumed.Resume();
        EXPECT_EQ(Limit(resumed, in), Limit(fresh, in)) << oversampled;
    }
}

TEST(HardLimit, ReplacesAValueOutOfBoundsByTheMidpoint) {
    // A switch given 0.7 is within bounds and reads 1, whereas 2 is out of bounds and reads 0.
    // Index 7 names no parameter and reads 0.
    const struct {
        int index;
        float given, stored;
    } cases[] = {{0, 3, -50}, {2, NAN, 12.5f}, {4, 0.7f, 1}, {4, 2, 0}, {7, 1, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Resumed(1, 44100, {{c.index, c.given}}).GetParameter(c.index), c.stored);
}

}  // namespace
}  // namespace dsp
