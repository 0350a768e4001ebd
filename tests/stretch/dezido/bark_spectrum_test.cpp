/*
 * Checks onset detection from the outside in: first the whole analyser on clicks, silence,
 * overflow and queries, then the onset function and the picker alone. Feed alternates Analyze and
 * PickOnsets block by block and gathers the reported strengths into a map from frame to strength.
 * Frames count hops, so tests convert them to sample positions before comparing them with clicks.
 */
#include <zerizizerid/stretch/dezido/detail/onset/bark_spectrum.h>

#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/signals.h>

#include <cmath>
#include <limits>
#include <map>

namespace dsp::test {
namespace {

using namespace stretch::dezido;
using Direction = BarkSpectrum::Direction;
using Onsets = std::map<std::int64_t, float>;

// A strength of 0 means no onset. Successive calls may see the same frames again, and the map key
// keeps those from counting twice. An entry is never removed, though, so an onset that moved after
// it was first reported would show up as two.
void Collect(const FrameList& strengths, Onsets& onsets) {
    for (std::int64_t frame = strengths.First(); frame < strengths.End(); ++frame) {
        if (strengths[frame] > 0) onsets[frame] = strengths[frame];
    }
}

Onsets Feed(BarkSpectrum& analyzer, Signal signal, unsigned block) {
    Onsets onsets;
    ChannelPointers pointers = signal.Pointers();
    const auto frames = static_cast<unsigned>(signal.Frames());
    for (unsigned at = 0; at < frames; at += block) {
        const AllocationCounter allocations;
        // The pointers stay at the start of the signal; `at` is the offset to read from. The last
        // block may be shorter.
        analyzer.Analyze(pointers, std::min(block, frames - at), at);
        analyzer.PickOnsets();
        // The count is read before Collect runs, because inserting into the map allocates.
        EXPECT_EQ(allocations.Count(), 0);
        Collect(analyzer.GetOnsetStrengths(), onsets);
    }
    return onsets;
}

TEST(DezidoBarkSpectrum, FindsEachClickOnceWhateverTheBlocks) {
    const struct {
        float rate;
        unsigned block;
        int hop;
        double toneAmplitude;
        int toleranceHops;
    } cases[] = {{44100, 1024, 128, 0, 2},
                 {44100, 1000, 128, 0, 2},
                 {44100, 40000, 128, 0.1, 4},
                 {8000, 77, 16, 0.1, 4},
                 {96000, 1000, 256, 0.1, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const std::size_t frames = FramesIn(5, c.rate), period = FramesIn(0.4, c.rate);
        BarkSpectrum analyzer;
        analyzer.Init(3, c.rate, 1);
        ASSERT_EQ(analyzer.GetHopSize(), c.hop);
        // Only the clicks of the second channel are expected as onsets. The third channel has its
        // own clicks half a period away from them, and these must leave no trace in the result.
        const Signal signal{Faded(Sine(frames, 220, c.rate, c.toneAmplitude), period),
                            Clicks(frames, period, period, 0.8), Clicks(frames, period / 2, period)};

        const Onsets onsets = Feed(analyzer, signal, c.block);
        // Five seconds hold 12 clicks, 0.4 s apart, but the last comes 0.2 s before the end and is
        // still waiting to be picked. At 44100 Hz an onset waits 4 + 174 hops of 128, about 0.52
        // s.
        EXPECT_EQ(onsets.size(), 11u);
        // The map runs in frame order, so the nth onset is compared with n periods.
        double click = 0;
        for (const auto& [frame, strength] : onsets)
            EXPECT_NEAR(static_cast<double>(analyzer.PositionOf(frame)), click += period,
                        c.toleranceHops * c.hop);
        // The twelfth click already shows in the detection function although it is not yet picked.
        // Half a period earlier only the third channel clicks, and the first period has dropped
        // out of the history, which answers 0.
        EXPECT_GT(analyzer.GetDetectionRms(12 * period, 2 * c.hop), 1);
        EXPECT_LT(analyzer.GetDetectionRms(12 * period - period / 2, 2 * c.hop), 0.2);
        EXPECT_EQ(analyzer.GetDetectionRms(period, 2 * c.hop), 0);
    }
}

TEST(DezidoBarkSpectrum, KeepsItsDelayAndItsHistoryAndIdlesWithoutSensitivity) {
    BarkSpectrum analyzer;
    analyzer.Init(1, 44100, 1);
    // 1000 hops of 128 samples: the limits checked below count back from this 1000.
    EXPECT_TRUE(Feed(analyzer, Signal(1, 1000 * 128), 1024).empty());
    EXPECT_EQ(analyzer.GetDetectionRms(900 * 128, 5000), 0);

    analyzer.SetSensitivity(0);
    EXPECT_TRUE(Feed(analyzer, Signal{Clicks(44100, 0, 9000)}, 1024).empty());
    // The clicks fed at sensitivity 0 have not moved the range, which still covers frames 183 to
    // 821. The 4 is the lag of the onset function, and the other 174 frames are held back before
    // strengths are final. Frame 100 lies before the range, so setting it must fail.
    EXPECT_EQ(analyzer.GetOnsetStrengths().First(), 1000 - 817);
    EXPECT_EQ(analyzer.GetOnsetStrengths().End(), 1000 - 4 - 174);
    EXPECT_FALSE(analyzer.SetOnsetStrength(100, 1));
}

TEST(DezidoBarkSpectrum, CatchesUpWhenPickingWasLeftOutForLong) {
    BarkSpectrum analyzer;
    analyzer.Init(1, 8000, 1);
    Signal signal{Clicks(64000, 1000, 2000)};
    // 64 blocks go by without picking, then a single call has to catch up. The clicks fall at
    // 1000, 3000 and so on, so only the one at 51000 lies in the window searched.
    for (unsigned at = 0; at < 64000; at += 1000) analyzer.Analyze(signal.Pointers(), 1000, at);
    analyzer.PickOnsets();
    EXPECT_NEAR(static_cast<double>(analyzer.FindStrongestOnset(50500, 1000)), 51000, 32);
}

TEST(DezidoBarkSpectrum, RecoversFromASampleThatOverflows) {
    // Squared, 1e18 still fits a float as 1e36, while 1e30 would need 1e60.
    for (const double huge : {1e18, 1e19, 1e30}) {
        BarkSpectrum analyzer;
        analyzer.Init(1, 8000, 1);
        Onsets onsets =
            Feed(analyzer, Signal{Mixed(Impulse(24000, 1000, huge), Impulse(24000, 16000))}, 1000);
        // Whatever the huge sample itself sets off is dropped; only what follows position 8000 has
        // to be right.
        onsets.erase(onsets.begin(), onsets.lower_bound(analyzer.NearestFrame(8000)));
        ASSERT_EQ(onsets.size(), 1u) << huge;
        EXPECT_NEAR(static_cast<double>(analyzer.PositionOf(onsets.begin()->first)), 16000, 32);
        // An infinity or NaN left in any running state would fail this, since NaN is never near 0.
        EXPECT_NEAR(analyzer.GetDetectionRms(22000, 100), 0, 1e-6);
    }
}

TEST(DezidoBarkSpectrum, AnswersQueriesAboutLoadedOnsets) {
    BarkSpectrum analyzer;
    analyzer.Init(1, 44100, 1);
    for (const auto& [frame, strength] : Onsets{{10, 2.f}, {20, 5.f}, {30, 5.f}, {40, 0.9f}})
        ASSERT_TRUE(analyzer.SetOnsetStrength(frame, strength));
    // Frame 1 stands at position 0, and each further frame is one hop of 128 samples on.
    const auto at = [](std::int64_t frame) { return (frame - 1) * 128; };
    constexpr std::int64_t kNone = -1, kHuge = std::numeric_limits<std::int64_t>::max();

    // Frames 20 and 30 tie at 5, and the earlier wins. The huge length must not overflow when
    // added to the start.
    EXPECT_EQ(analyzer.FindStrongestOnset(-5000, kHuge), at(20));
    EXPECT_EQ(analyzer.FindStrongestOnset(at(10), 1000), at(10));
    // A window ending exactly at the stronger frame 20 gives none, whereas the shorter one above
    // gives frame 10.
    EXPECT_EQ(analyzer.FindStrongestOnset(at(10), at(20) - at(10)), kNone);
    EXPECT_EQ(analyzer.FindStrongestOnset(at(11), 500), kNone);
    EXPECT_EQ(analyzer.FindStrongestOnset(kHuge, kHuge), kNone);

    // Positions round to the nearest frame, halves upwards: 63 samples after frame 20 and 64
    // before it both mean frame 20.
    const struct {
        std::int64_t position;
        bool skipCentre;
        // The onset of 0.9 at frame 40 is too weak at 1 but counts at 2.
        float sensitivity;
        Direction direction;
        // Counted in samples, not hops: 10 finds nothing around frame 20, whose neighbours are 10
        // hops or 1280 samples away, while 2000 reaches them.
        unsigned maxFrames;
        std::int64_t want;
    } cases[] = {
        {at(20) + 63, false, 1, Direction::kBoth, 2000, at(20)},
        {at(20) - 64, true, 1, Direction::kBoth, 2000, at(30)},
        {at(20), true, 1, Direction::kBackward, 2000, at(10)},
        {at(20), true, 1, Direction::kBoth, 10, kNone},
        {at(31), false, 1, Direction::kForward, 2000, kNone},
        {at(31), false, 2, Direction::kForward, 2000, at(40)},
        {at(71), false, 1, Direction::kBoth, 2000, kNone},
        {-kHuge, false, 1, Direction::kBoth, 2000, kNone},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            analyzer.FindNearestOnset(c.position, c.skipCentre, c.sensitivity, c.direction, c.maxFrames),
            c.want)
            << c.position;
    }
}

TEST(DezidoOnsetFunction, AStepOfAFlatSpectrumHasItsClosedFormValue) {
    // An impulse in the middle of the frame meets the peaks of the two Kaiser windows of mean 1.
    constexpr double kLongPeak = 2.7997, kShortPeak = 1.8405;
    const int edges[] = {0,  1,  2,  3,  5,  6,  7,  9,  11, 13,  15,  17, 20,
                         23, 27, 31, 37, 43, 51, 62, 74, 89, 110, 139, 180};
    double bands = 0;
    // In a flat spectrum a band's energy grows with its width in bins, so each of the 24 bands
    // adds its width to the power 1/8.
    for (int band = 0; band < 24; ++band) bands += std::pow(edges[band + 1] - edges[band], 1. / 8) / 24;
    const double shortFlux = std::pow(kShortPeak, 0.25);
    const double rise = 2 * (4 * std::pow(kLongPeak, 0.25) * (1 + bands) + shortFlux / 2);

    OnsetFunction function;
    function.Init(44100, 512);
    OnsetFrames frames;
    for (int frame = 0; frame < 40; ++frame)
        function.AddFrame(Impulse(512, 256, frame >= 10 && frame < 30), frames);
    // 40 frames went in and 36 have a detection value, as each one needs the 4 frames after it.
    EXPECT_EQ(frames.detectedEnd, 36);
    EXPECT_EQ(frames.detection[5], 0);
    EXPECT_NEAR(frames.shortFlux[10], shortFlux, 0.002);
    EXPECT_NEAR(frames.detection[10], rise, 0.02);
    EXPECT_NEAR(frames.detection[20], 0, 1e-5);
    // The impulse stops at frame 30, and a fall counts a tenth of an equal rise.
    EXPECT_NEAR(frames.detection[30], rise / 10, 0.002);

    // The fixed point of level = 0.33 * (before + level + after), with before = level.
    const double unsmoothed = std::pow(257 * kLongPeak * kLongPeak, 0.25);
    // With x for the level and u for the unsmoothed value after it, x = 0.33 * (2x + u), so x = u
    // * 0.33 / 0.34.
    EXPECT_NEAR(frames.level[27], unsmoothed * 0.33 / 0.34, 0.005);
}

TEST(DezidoOnsetPicker, ThinsAndMergesCandidates) {
    // Fused onsets land at the mean weighted by strength and keep the larger strength: (2 * 50 + 4
    // * 55) / 6 = 53.3 gives 53, and (4 * 50 + 2 * 61) / 6 = 53.7 gives 54.
    const struct {
        const char* what;
        Onsets candidates;
        Onsets want;
        // The one frame whose short flux is 1. An onset 3 frames away moves onto it; one 4 away
        // stays.
        std::int64_t sharpestFrame = 0;
    } cases[] = {
        {"below the threshold", {{50, 0.99f}}, {}},
        {"isolated", {{50, 3.f}}, {{50, 3.f}}},
        {"realigned", {{50, 3.f}}, {{47, 3.f}}, 47},
        {"too far to realign", {{50, 3.f}}, {{50, 3.f}}, 54},
        {"a neighbour is stronger", {{50, 2.f}, {51, 4.f}}, {{51, 4.f}}},
        {"fused", {{50, 2.f}, {55, 4.f}}, {{53, 4.f}}},
        {"fused backwards", {{50, 4.f}, {61, 2.f}}, {{54, 4.f}}},
        {"too alike to fuse", {{50, 3.5f}, {55, 4.f}}, {{50, 3.5f}, {55, 4.f}}},
        {"among others", {{50, 2.f}, {55, 3.f}, {35, 2.f}}, {{35, 2.f}, {50, 2.f}, {55, 3.f}}},
        {"masked nearby", {{50, 2.f}, {59, 5.5f}}, {{59, 5.5f}}},
        {"masked from afar", {{50, 2.f}, {67, 12.5f}}, {{67, 12.5f}}},
        {"out of reach", {{50, 2.f}, {68, 12.5f}}, {{50, 2.f}, {68, 12.5f}}},
    };
    // The second start is a day into the stream.
    for (const std::int64_t start : {0, 30'000'001}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            OnsetFrames frames;
            // The second start is above 2^24, where a float can no longer hold every integer, so a
            // frame number rounded to float would show up.
            frames.DropBefore(start);
            OnsetPicker picker;
            picker.Init(44100, 128);
            float previous = 0;
            for (std::int64_t i = 0; i < 300; ++i) {
                frames.detectedEnd = start + i + 1;
                for (FrameList* list : {&frames.level, &frames.shortFlux, &frames.detection})
                    list->SetEnd(frames.detectedEnd);

                // What the removal of the mean turns into the wanted value.
                const float wanted = c.candidates.contains(i) ? c.candidates.at(i) : 0;
                // About 0.0286. Solving d - 0.8 * (c * d + (1 - c) * previous) = wanted for d
                // gives the next expression; a lone 3 at frame 50 needs 3.07 there and 2.39 at
                // frame 51.
                const float coefficient = 1 - std::exp(-128 / 4410.f);
                frames.detection[start + i] =
                    (wanted + 0.8f * (1 - coefficient) * previous) / (1 - 0.8f * coefficient);
                frames.level[start + i] = 1;
                frames.shortFlux[start + i] = i == c.sharpestFrame;
                previous = wanted;
                // Picking every 8 frames splits some pairs: 50 is seen in the call at 55, but 59
                // only in the call at 63.
                if (i % 8 == 7) picker.Pick(frames, 1);
            }

            Onsets got;
            Collect(frames.strengths, got);
            // Compared before the loop, because got[...] inserts a 0 for a frame that is missing.
            EXPECT_EQ(got.size(), c.want.size());
            for (const auto& [frame, strength] : c.want)
                EXPECT_NEAR(got[start + frame], strength, 1e-4) << frame;
        }
    }
}

}  // namespace
}  // namespace dsp::test
