/*
 * Runs short test signals through two limiters and compares the output with a closed form, a
 * measured level or a second run that must agree exactly. The tube tests configure a limiter with
 * MakeTube and feed it through Limit, which cuts the signal into blocks; the SimplePDRLimiter
 * tests hand over windows that include the look-ahead. The tube's output trails its input by the
 * system delay, so expectations are sliced or padded by that many frames. A limiter keeps its
 * stream from one run to the next, which several tests rely on.
 */
#include <zerizizerid/dynamics/simple_pdr_limiter.h>
#include <zerizizerid/dynamics/tube_limiter.h>

#include <dynamics/limiter_twins.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace dsp::test {
namespace {

using Tube = TubeLimiter::TubeLimiter;

// A margin of -1 dB over a threshold of -10 dB amounts to 9 dB of gain on what stays below the
// threshold, so a full-scale peak must lose 10 dB to leave at -1 dB.
Tube MakeTube(float sampleRate, int channels, float character = 4) {
    Tube tube(512, sampleRate, channels);
    tube.SetThreshold(-10);
    tube.SetMargin(-1);
    tube.SetCharacter(character);
    return tube;
}

// The tube is taken by reference and not reset: a second call continues the stream, and first
// plays out what the last one left in the delay.
Signal Limit(Tube& tube, const Signal& input, const BlockSizes& sizes = BlockSizes::RandomUpTo(512)) {
    return RunInBlocks(input, sizes, [&](float** in, float** out, int frames) {
        tube.Process(static_cast<unsigned>(frames), in, out);
    });
}

/// The reduction in dB at 22050 Hz for a kernel of 2 * spread + 1 points.
Samples DirectReduction(const Samples& map, double behavior, int spread) {
    if (spread == 0) return map;
    // Each held value covers its neighbours up to `spread` away, so the Hann mean at n averages
    // values no lower than map[n], and smoothing cannot let a peak through.
    const Samples held = WindowMax(map, -spread, spread);
    if (behavior <= 0.04) return HannMean(held, spread, 0);

    const double stretched = behavior <= 1 ? behavior : 2 * behavior - 1;
    const double pace = 0.002;
    // The pace stays at 0.002 up to a stretched behavior of 0.7. At 0.9 it is 0.042; at 2 the sum
    // is 1.692, cut to 1, and the mean power then equals the squared release.
    const double powerPace = std::min(1.0, pace + std::pow(std::max(stretched - 0.7, 0.0), 2));
    double release = 0, activity = 0, power = 0;
    // The lambda carries release, activity and power from one point to the next, so the points
    // have to be visited in ascending order.
    const Samples combined = Tabulate(map, [&](int n) {
        release = std::max(At(map, n), release * (1 - 0.05 / (35 * std::exp(2 * stretched))));
        double variation = 0;
        // The sum looks 308 points ahead, so the activity starts to climb before the change in the
        // map arrives.
        for (int k = n; k < n + 308; ++k) variation += std::abs(At(map, k + 1) - At(map, k));
        const double drive =
            variation * std::exp(2 * stretched) / 55 + std::clamp((stretched - 0.5) * 0.7, 0., 0.9);
        // The second factor fades the activity in: a behavior of 0.15 allows a quarter of the
        // drive, 0.3 and above the whole.
        const double gap = std::min(drive, 1.0) * std::min(behavior * behavior / 0.09, 1.0) - activity;
        activity += gap * pace * (gap > 0 ? 0.3 : 2);
        power = std::lerp(power, release * release, powerPace);
        return std::max(activity * std::sqrt(power), At(held, n));
    });
    return HannMean(combined, spread, 0);
}

TEST(TubeLimiter, MatchesItsDirectFormAtEachCharacter) {
    const Signal input{Mixed(Bursts(9000, 1000, 3000, 500, 0.15), Clicks(9000, 2000, 2500)),
                       Constant(9000, 0.1)};
    // The silence equals the system delay at 22050 Hz. Map and gains are worked out on the delayed
    // signal, so they line up with the tube's output without a further shift.
    Signal delayed(2, 353);
    delayed.Append(input);
    const Samples peaks = FramePeaks(delayed);
    const Samples map = Tabulate(peaks, [&](int n) { return std::max(ToDb(peaks[n]) + 10, 0.0); });
    const struct {
        float character;
        int spread;
    } cases[] = {{0, 0}, {0.26f, 1}, {0.5f, 2}, {1, 6}, {4, 16}, {6, 16}, {10, 16}};
    for (const auto& c : cases) {
        Tube tube = MakeTube(22050, 2, c.character);
        // A character of 0.26 becomes 0.039, just short of the 0.04 at which the release part sets
        // in, so the cases cover the bare kernel too.
        const Samples reduction = DirectReduction(map, 0.15 * c.character, c.spread);
        const Samples gains = Tabulate(map, [&](int n) { return FromDb(9 - reduction[n]); });
        EXPECT_LT(MaxDifference(Limit(tube, input), GainedAndDelayed(delayed, gains, 0).Slice(0, 9000)), 2e-4)
            << c.character;
    }
}

// One limiter goes through the rates in turn. The delays follow floor(0.016 * rate) + 1: 44100
// gives 705.6 and so 706. The second channel holds a constant 20 dB below full scale, under the
// threshold, and so displays the gain that the impulse causes.
TEST(TubeLimiter, AnImpulseLeavesAtTheMarginAfterARiseOfOneKernel) {
    const struct {
        float rate;
        std::size_t delay, kernel;
    } cases[] = {{16000, 257, 17}, {17000, 273, 33},   {44100, 706, 65},
                 {50000, 801, 65}, {96000, 1537, 129}, {192000, 3073, 257}};
    Tube tube = MakeTube(8000, 1, 2);
    tube.SetChannelCount(2);
    for (const auto& c : cases) {
        tube.SetSampleRate(c.rate);
        ASSERT_EQ(tube.GetSystemDelay(), c.delay);
        const Signal out = Limit(tube, {Impulse(5000, 1000), Constant(5000, 0.1)}).Slice(c.delay);
        EXPECT_NEAR(ToDb(out[0][1000]), -1, 0.01) << c.rate;
        // For a kernel of 17 the gain is untouched at frame 983 and already lower at 991.
        EXPECT_EQ(out[1][1000 - c.kernel], out[1][0]) << c.rate;
        EXPECT_LT(out[1][1000 - c.kernel + 8], out[1][0]) << c.rate;
    }
}

TEST(TubeLimiter, PreventionFindsTheCrestBetweenSamplesOnTime) {
    Tube tube = MakeTube(44100, 2, 0);
    tube.SetPreventIntersampleClips(true);
    const Signal out = Limit(tube, {Impulse(3000, 1000), Constant(3000, 0.1)}).Slice(706);
    EXPECT_NEAR(ToDb(out[0][1000]), -1, 0.02);
    // Equal gain on both sides of the impulse shows that the finer detection stays centred on it.
    EXPECT_NEAR(out[1][999], out[1][1001], 1e-5);

    tube.SetCharacter(4);
    // At a quarter of the rate and a phase of 45 degrees the samples reach 0.707 of the crest. The
    // crest lies 2.3 dB above the threshold but the samples 0.7 dB below it, so a detector of
    // samples alone would reduce nothing and let the tone out at about +1.3 dB.
    const Samples tone = Sine(12000, 0.25, 1, 1.3 * FromDb(-10), std::numbers::pi / 4);
    EXPECT_NEAR(ToneDb(Slice(Limit(tube, {tone, tone})[0], 5000, 4096), 0.25, 1), -1, 0.12);
}

TEST(TubeLimiter, SwitchingPreventionNeitherMissesAPeakNorDucksForAnOldOne) {
    for (const bool switchOn : {true, false}) {
        Tube tube = MakeTube(44100, 1);
        tube.SetPreventIntersampleClips(!switchOn);
        // The impulse enters two frames before the switch and is still in the delay when it
        // happens; it leaves at frame 704 of the silence that follows.
        Signal out = Limit(tube, {Impulse(1000, 998)});
        tube.SetPreventIntersampleClips(switchOn);
        out = Limit(tube, {Silence(1000)});
        EXPECT_NEAR(ToDb(Peak(out)), -1, 0.02) << switchOn;
    }

    Tube tube = MakeTube(44100, 1);
    tube.SetPreventIntersampleClips(true);
    Limit(tube, {Noise(2000)});
    tube.Reset();
    const Samples quiet = Noise(2000, 0.1);
    EXPECT_LT(MaxDifference(Limit(tube, {quiet})[0], Scaled(Delayed(quiet, 706), FromDb(9))), 1e-7);
}

TEST(TubeLimiter, CopiesShareAStreamThatOnlyANewFormatClears) {
    const Signal input{Noise(2000, 0.1)};
    Tube source = MakeTube(44100, 1);
    const Signal whole = Limit(source, input);
    source.Reset();
    Signal out = Limit(source, input.Slice(0, 900));

    Tube copy = source;
    // Overwriting the source while the copy is in mid-stream shows that the copy holds a delay
    // line and envelope of its own.
    source = Tube(64, 8000, 1);
    copy.SetSampleRate(44100);
    copy.SetChannelCount(1);
    copy.SetMaxProcessingBlockSize(512);
    out.Append(Limit(copy, input.Slice(900)));
    EXPECT_EQ(out, whole);
    copy.SetMaxProcessingBlockSize(1024);
    EXPECT_EQ(Limit(copy, input), whole) << "a new maximum starts afresh";
}

TEST(TubeLimiter, TakesALongBlockMidStreamInPiecesOfTheMaximum) {
    const Signal input = Programme(2, 2912, 44100);
    const BlockSizes withALongBlock = {300, 2100, 512};
    const auto limitInPlace = [&](Tube& tube) {
        return RunInPlace(input, withALongBlock, [&](float** channels, int frames) {
            tube.Process(static_cast<unsigned>(frames), channels, channels);
        });
    };
    // After 300 frames, 2100 are four pieces of 512 and one of 52.
    Tube inPieces = MakeTube(44100, 2);
    const Signal expected = Limit(inPieces, input, {300, 512, 512, 512, 512, 52, 512});
    Tube separate = MakeTube(44100, 2);
    EXPECT_EQ(Limit(separate, input, withALongBlock), expected);
    Tube inPlace = MakeTube(44100, 2);
    EXPECT_EQ(limitInPlace(inPlace), expected);

    Tube oneFrame(1, 44100, 2);
    Tube noMaximum(0, 44100, 2);
    EXPECT_EQ(Limit(noMaximum, input, withALongBlock), Limit(oneFrame, input, 1)) << "a maximum of 0";
}

TEST(TubeLimiter, KeepsItsFormatWhenGivenOneThatItCannotRun) {
    const Signal input = Programme(2, 3000, 44100);
    Tube usual = MakeTube(44100, 2);
    const Signal expected = Limit(usual, input);
    for (const float rate :
         {3437.9f, 0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 768001.0f, 1e9f}) {
        Tube tube = MakeTube(44100, 2);
        tube.SetSampleRate(rate);
        tube.SetChannelCount(1025);
        // The maximum has to grow before the channel count: 65 channels would be accepted with
        // blocks of 512, and it is the product with 2^20 frames that is too large.
        tube.SetMaxProcessingBlockSize(1 << 20);
        tube.SetChannelCount(65) /* 65 channels of 2^20 frames do not fit */;
        for (const int frames : {(1 << 20) + 1, std::numeric_limits<int>::max()})
            tube.SetMaxProcessingBlockSize(frames);
        EXPECT_EQ(Limit(tube, input), expected) << rate;
        Tube built = MakeTube(rate, 2);
        EXPECT_EQ(Limit(built, input), expected) << rate << " is taken as 44.1 kHz";
    }
    Tube none(std::numeric_limits<int>::max(), 44100, 0);
    none.Process(100, nullptr, nullptr);
    Tube emptied = MakeTube(44100, 2);
    for (const int channels : {0, -1}) {
        emptied.SetChannelCount(channels);
        emptied.Process(100, nullptr, nullptr);
    }
    emptied.SetChannelCount(2);
    EXPECT_EQ(Limit(emptied, input), expected) << "none, and then two channels again";
}

TEST(TubeLimiter, RunsMoreChannelsThanASilenceMaskNames) {
    const Signal mono = Programme(1, 3000, 44100);
    Tube one = MakeTube(44100, 1);
    const Signal want = Limit(one, mono);
    for (const int channels : {100, 1024}) {
        Tube many = MakeTube(44100, channels);
        // Identical channels have the same peaks as the mono signal, so the last one must equal it
        // exactly.
        const Signal out = Limit(many, Signal::Repeated(channels, mono[0]));
        EXPECT_EQ(out[channels - 1], want[0]) << channels;
    }
}

TEST(TubeLimiter, RunsFromItsLowestRate) {
    for (const auto& [rate, prevent] : {std::pair{3438.0f, false}, {3813.0f, true}}) {
        Tube tube = MakeTube(rate, 2);
        tube.SetPreventIntersampleClips(prevent);
        Signal loud = Programme(2, 3000, rate);
        for (Samples& channel : loud) channel = Scaled(channel, 4);
        const Signal out = Limit(tube, loud);
        EXPECT_LT(Peak(out), FromDb(0)) << rate;
        EXPECT_GT(Peak(out), FromDb(-3)) << rate;
    }
}

TEST(SimplePDRLimiter, OnlyStoresSettingsBeforeItHasAFormat) {
    SimplePDRLimiter limiter;
    limiter.SetBehavior(0);
    limiter.Reset();
    limiter.Process(nullptr, 64, nullptr);
    // A format that it cannot run leaves it without one.
    for (const auto& [rate, maxFrames] : {std::pair{3437, 64},
                                          {0, 64},
                                          {-1, 64},
                                          {48000, std::numeric_limits<int>::max()},
                                          {48000, 1 << 21}}) {
        limiter.SetMode(1, rate, maxFrames);
        limiter.Process(nullptr, 64, nullptr);
    }
    limiter.SetMode(1, 48000, 64);
    ASSERT_EQ(limiter.GetLookAhead(), 769);

    // The window holds the 100 frames to limit and the 769 after them. The delay lies in the
    // window, so the impulse stays at frame 5. No threshold is set here: -3 dB is the one the
    // limiter starts with.
    Signal window{Impulse(769 + 100, 5)};
    limiter.Process(window.Pointers(), 100, window.Pointers());
    EXPECT_NEAR(ToDb(window[0][5]), -3, 1e-5);
}

/// Limits a stream that opens with a look-ahead of silence, handing the limiter the window of each block
/// within it; out of place, or in place as a host that overwrites its window would.
Signal LimitWindows(SimplePDRLimiter& limiter, Signal stream, const BlockSizes& sizes, bool inPlace) {
    const std::size_t frames = stream.Frames() - static_cast<std::size_t>(limiter.GetLookAhead());
    Signal out =
        Signal::Repeated(stream.Channels(), Samples(frames, std::numeric_limits<float>::quiet_NaN()));
    sizes.ForEach(frames, [&](std::size_t first, int blockFrames) {
        // In place, the output covers the head of the window. The next window begins right behind
        // it, so a limiter that went back to earlier input would read its own output.
        Signal& target = inPlace ? stream : out;
        limiter.Process(stream.Pointers(first), blockFrames, target.Pointers(first));
    });
    return inPlace ? stream.Slice(0, frames) : out;
}

TEST(SimplePDRLimiter, TakesALongBlockMidStreamInPiecesOfTheMaximum) {
    Signal stream(2, 706);
    stream.Append(Programme(2, 2912, 44100));
    const auto limiter = [](int maxFrames, bool analog) {
        // Each run needs a limiter without history. The temporary pointer lives until the end of
        // the full expression, hence throughout LimitWindows.
        auto made = std::make_unique<SimplePDRLimiter>();
        made->SetMode(2, 44100, maxFrames);
        made->SetThreshold(-30);
        made->EnableAnalogDetection(analog);
        return made;
    };
    const BlockSizes withALongBlock = {300, 2100, 512};
    for (const bool analog : {false, true}) {
        // After 300 frames, 2100 are four pieces of 512 and one of 52.
        const Signal expected =
            LimitWindows(*limiter(512, analog), stream, {300, 512, 512, 512, 512, 52, 512}, false);
        for (const bool inPlace : {false, true})
            EXPECT_EQ(LimitWindows(*limiter(512, analog), stream, withALongBlock, inPlace), expected)
                << "analog " << analog << ", in place " << inPlace;
        EXPECT_EQ(LimitWindows(*limiter(0, analog), stream, withALongBlock, false),
                  LimitWindows(*limiter(1, analog), stream, 1, false))
            << "a maximum of 0, analog " << analog;
    }
}

}  // namespace
}  // namespace dsp::test
