#include <zerizizerid/stretch/dezido/detail/pitch/pitch_streaming.h>

#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/signals.h>

#include <limits>

namespace dsp::test {
namespace {

using namespace stretch::dezido;

PitchStreaming Tracker(float rate, unsigned channels) {
    const auto longestLag = static_cast<unsigned>(RoundToInt(rate / 45));
    const auto second = static_cast<unsigned>(rate);
    PitchStreaming tracker;
    tracker.GetAnalyzer().Init(rate, second / 1000, longestLag, longestLag / 4);
    tracker.Init(channels, second / 5, 2 * second, longestLag / 4);
    return tracker;
}

void Feed(PitchStreaming& tracker, Signal signal, unsigned block) {
    ChannelPointers pointers = signal.Pointers();
    const auto frames = static_cast<unsigned>(signal.Frames());
    const AllocationCounter allocations;
    for (unsigned at = 0; at < frames; at += block)
        tracker.Analyze(pointers, std::min(block, frames - at), at);
    EXPECT_EQ(allocations.Count(), 0);
}

TEST(DezidoPitchStreaming, FollowsAMelodyInAnyBlocks) {
    for (const float rate : {8000.f, 44100.f}) {
        const std::size_t note = FramesIn(0.4, rate);
        const Samples melody =
            Concatenated({Vowel(note, 130, rate), Vowel(note, 196, rate), Silence(2 * note)});
        PitchStreaming whole = Tracker(rate, 1), split = Tracker(rate, 2);
        Feed(whole, Signal{melody}, 1 << 20);
        Feed(split, Signal{Silence(melody.size()), melody}, 97);

        for (double seconds = 0; seconds < 1.2; seconds += 0.01) {
            SCOPED_TRACE(seconds);
            const auto position = static_cast<std::int64_t>(seconds * rate);
            float confidence = -1;
            const float hz = whole.GetPitchAt(position, &confidence);
            EXPECT_EQ(hz, split.GetPitchAt(position, nullptr));
            if (std::abs(seconds - 0.2) < 0.15 || std::abs(seconds - 0.6) < 0.15) {
                EXPECT_NEAR(hz, seconds < 0.4 ? 130 : 196, 0.5);
                EXPECT_GT(confidence, 0.6);
            } else if (seconds > 0.9) {
                EXPECT_EQ(confidence, 0);
            }
        }
    }
}

TEST(DezidoPitchStreaming, AnswersForAnyPositionAndRecoversFromOverflow) {
    PitchStreaming tracker = Tracker(8000, 1);
    EXPECT_EQ(tracker.GetPitchAt(1000, nullptr), 0);
    Feed(tracker, Signal{Mixed(Vowel(24000, 200, 8000), Impulse(3000, 2000, 1e30))}, 1024);
    EXPECT_NEAR(tracker.GetPitchAt(std::numeric_limits<std::int64_t>::min(), nullptr), 200, 0.5);
    EXPECT_NEAR(tracker.GetPitchAt(20000, nullptr), 200, 0.5);
    EXPECT_EQ(tracker.GetPitchAt(std::numeric_limits<std::int64_t>::max(), nullptr),
              tracker.GetPitchAt(24000, nullptr));
}

/// A choice between 100 and 200 Hz, which lie 133 mel apart.
PitchLattice::Candidates Octaves(float lowConfidence, float highConfidence) {
    PitchLattice::Candidates candidates;
    candidates.fill(PitchCandidate::At(5000, 0));
    candidates[2] = PitchCandidate::At(100, lowConfidence);
    candidates[4] = PitchCandidate::At(200, highConfidence);
    return candidates;
}

TEST(DezidoPitchLattice, JumpsOnlyWhereThatCostsLessThanTheDoubt) {
    // Staying low through two doubtful hops costs 48 / 0.2 + 2 * 48 / 1.2 = 320. Going up and down again
    // costs 3 * 48 / 2.2 = 65 and two jumps, which add 425, or 159 at onsets.
    for (const float onset : {0.f, 1.f}) {
        PitchLattice lattice;
        lattice.Init(12, 5, 1);
        for (int hop = 0; hop < 30; ++hop)
            lattice.Add(hop == 21 || hop == 22 ? Octaves(0, 1) : Octaves(1, 0), onset);
        EXPECT_EQ(lattice.Lookup(20, 0).frequency, 100);
        EXPECT_EQ(lattice.Lookup(21, 0).frequency, onset == 0 ? 100 : 200);
        EXPECT_EQ(lattice.Lookup(22, 0.25).frequency, onset == 0 ? 100 : 175);
        EXPECT_FLOAT_EQ(lattice.Lookup(21, 0).confidence, onset == 0 ? 1 / 3.f : 1);
    }
}

TEST(DezidoPitchLattice, StandsByItsChoicesAndGivesTheFirstOneForUndecidedHops) {
    PitchLattice lattice;
    lattice.Init(8, 1, 1);
    for (int hop = 0; hop < 4; ++hop) lattice.Add(Octaves(0.6f, 0.5f), 0);
    lattice.Add(Octaves(0, 1), 0);
    EXPECT_EQ(lattice.Lookup(3, 0.5).frequency, 100);
    EXPECT_EQ(lattice.Lookup(4, 0).frequency, 5000);
}

TEST(DezidoBandFlux, CountsRisesTenTimesAsMuchAsFalls) {
    BandFlux flux;
    flux.Init(8000, 1024, 1024);
    const std::vector<kivaccelerate::Complex_Float> loud(513, {3, 4}), silent(513);
    EXPECT_NEAR(flux.Next(loud), 1 / 3., 1e-6);
    EXPECT_EQ(flux.Next(loud), 0);

    flux.Init(8000, 1024, 64);
    EXPECT_EQ(flux.Next(loud), 1);
    EXPECT_NEAR(flux.Next(silent), (1.6 - 0.5) / 1.5, 1e-6);
}

}  // namespace
}  // namespace dsp::test
