/*
 * Tests click repair as two passes over a stream: a finder fills a record with regions for each
 * channel, and a replacer repairs the regions listed in such a record and flags them as handled.
 * The helpers feed both passes in blocks, pad the input by the latency and read the results from
 * the record after Done. Positions in the lists are absolute, counted from the origin of the
 * selection and not from the start of the buffer.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <zerizizerid/declick/find_clicks.h>
#include <zerizizerid/declick/replace_clicks.h>

#include <algorithm>
#include <cmath>

#include "clicky_signals.h"

namespace dsp::noclick {
namespace {

using namespace test;
using utils::Range;
using utils::RegionLists;

constexpr std::size_t kFrames = 44100;
constexpr std::size_t kLatency = 4096;
// The origin does not fit in 32 bits, so a position cut to that width anywhere on the way would
// fail the comparisons.
constexpr long long kOrigin = 5'000'000'000;

NOCLICK Record(int channels, const RegionLists& regions = {}) {
    NOCLICK record;
    SetDefaultParameter(&record);
    record.numChannels = channels;
    // Both lists start out equal, so that a region repaired from toRepair has a twin in found that
    // can be flagged.
    record.found = record.toRepair = regions;
    return record;
}

RegionLists Find(FindClicks& finder, Signal input, long long length, int blockFrames = 2048) {
    // The padding lets the finder take whole blocks past the end of the selection until it reports
    // completion. The signal is passed by value, so the caller's copy keeps its length.
    input.Resize(input.Frames() + kLatency + blockFrames);
    finder.SetSelection(kOrigin, length);
    finder.Start(nullptr);
    for (long long position = 0; !finder.IsCompleted();)
        position += finder.Analyze(input.Pointers(position), input.Channels(), blockFrames);
    finder.Done();
    return finder.GetParam()->found;
}

std::vector<Range> Find(const Samples& input, long long length, int blockFrames = 2048) {
    // The record starts with a stale region at 1. The exact lists expected below do not contain
    // it, so a new finder must not take it over.
    const NOCLICK record = Record(1, {{{1, 1}}});
    FindClicks finder(&record);
    return Find(finder, Signal{input}, length, blockFrames)[0];
}

Signal Replace(ReplaceClicks& replacer, Signal input) {
    input.Resize(input.Frames() + kLatency);
    replacer.SetSelection(kOrigin, 0);
    replacer.Start();
    const Signal output = RunInBlocks(input, 1000, [&](float** in, float** out, int frames) {
        replacer.Process(in, out, input.Channels(), frames);
    });
    replacer.Done();
    // The first kLatency output samples are delay. Dropping them lines the output up with the
    // input, whose end was pushed out by the padding.
    return output.Slice(kLatency);
}

std::vector<Range> ExactRegions(std::uint32_t length) {
    std::vector<Range> regions;
    for (std::size_t start = kClickSpacing; start < kFrames; start += kClickSpacing)
        regions.push_back({kOrigin + static_cast<long long>(start), length});
    return regions;
}

bool Overlap(const Range& a, const Range& b) {
    // Ranges are half open, so {10, 4} and {14, 4} only touch and do not overlap.
    return a.start < b.start + b.length && b.start < a.start + a.length;
}

TEST(FindClicks, ListsEveryClickWhateverTheBlockSize) {
    for (const std::uint32_t length : {1, 4, 20}) {
        const Samples damaged = WithClicks(Faded(CleanTones(kFrames), 1000), length);
        const std::vector<Range> found = Find(damaged, kFrames);
        EXPECT_TRUE(std::ranges::is_sorted(found, utils::CompareLowerBound));
        for (const Range& click : ExactRegions(length))
            EXPECT_TRUE(std::ranges::any_of(found, [&](const Range& f) { return Overlap(f, click); }))
                << length;
        for (const int blockFrames : {333, 1024, 10000})
            EXPECT_EQ(Find(damaged, kFrames, blockFrames), found);
    }
}

// Noise of one magnitude leaves a residual of about that magnitude, and so a level of it around each sample.
// By default a click is listed when it stands 8 times above its surroundings: at 8.4 times it is, and at 7.4
// times it is not, on either side.
TEST(FindClicks, ByDefaultListsAClickThatStandsEightTimesAboveItsSurroundings) {
    constexpr double kLevel = 0.01;
    Samples input = Noise(20000);
    for (float& sample : input) sample = static_cast<float>(std::copysign(kLevel, sample));
    std::vector<long long> want;
    for (int i = 0; i < 12; ++i) {
        const int at = 3000 + 1300 * i;
        // The sign alternates, and clicks come in pairs of 7.4 and 8.4 times the level. Only i =
        // 2, 3, 6, 7, 10 and 11 are wanted, each listed from two samples before the click.
        const double times = (i % 2 ? -1 : 1) * (i % 4 < 2 ? 7.4 : 8.4);
        input[at] = static_cast<float>(times * kLevel);
        if (i % 4 >= 2) want.push_back(at - 2);
    }
    std::vector<long long> starts;
    for (const Range& click : Find(input, 20000)) starts.push_back(click.start - kOrigin);
    // A click in the overlap of two stretches is listed twice.
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    EXPECT_EQ(starts, want);
}

TEST(FindClicks, KeepsToTheSelectionAndListsAnOverlapTwice) {
    Samples damaged = GaussianNoise(8000, 0.001);
    for (const int n : {2, 500, 1500, 4500}) damaged[n] += 0.5f;
    // Each click is listed with two samples on either side. The one at 4500 needs samples 4498 to
    // 4502, so a selection of 4502 samples omits it and one of 4503 includes it. The one at 2 is
    // too near the start to be listed.
    const std::vector<Range> inside = {{kOrigin + 498, 5}, {kOrigin + 1498, 5}, {kOrigin + 1498, 5}};
    EXPECT_EQ(Find(damaged, 4502), inside);
    EXPECT_EQ(Find(damaged, 4503).back(), (Range{kOrigin + 4498, 5}));
}

// The finder keeps its list from one Start to the next, so the same click appears twice after the
// second run.
TEST(FindClicks, AddsASecondRunToTheFirst) {
    const NOCLICK record = Record(1);
    FindClicks finder(&record);
    const Signal damaged{Mixed(GaussianNoise(4000, 0.001), Impulse(4000, 500, 0.5))};
    const Range click = Find(finder, damaged, 4000)[0].at(0);
    EXPECT_EQ(Find(finder, damaged, 4000)[0], (std::vector{click, click}));
}

TEST(ReplaceClicks, RepairsTheListedRegionsAndNothingElse) {
    const Samples clean = CleanTones(kFrames);
    const struct {
        std::uint32_t length;
        double gainDb;
    } cases[] = {{1, 40}, {4, 15}, {20, 10}, {60, 10}};
    for (const auto& c : cases) {
        const Samples damaged = WithClicks(clean, c.length);
        // Only the second channel has regions. The first carries the same clicks and must come out
        // bit for bit as it went in.
        const NOCLICK record = Record(2, {{}, ExactRegions(c.length)});
        ReplaceClicks replacer(&record);
        const Signal output = Replace(replacer, Signal{damaged, damaged});
        EXPECT_EQ(output[0], damaged);
        EXPECT_GT(RepairGainDb(clean, damaged, output[1]), c.gainDb) << c.length;
        EXPECT_TRUE(std::ranges::all_of(replacer.GetParam()->found[1], &Range::handled));
        // The replacer still holds the flags from the first run, so a second run over the same
        // input must leave the clicks in place.
        EXPECT_EQ(Replace(replacer, Signal{damaged, damaged})[1], damaged)
            << "handled regions are passed over";
    }
}

// Each block repairs the regions that start in its middle half, 1024 to 3072 samples into it, and a block
// starts every 2048 samples from 2048 before the first.
TEST(ReplaceClicks, RepairsAClickOnEitherSideOfABlockBoundary) {
    const Samples clean = CleanTones(12000);
    // 1023 is sample 3071 of the block that starts at -2048, while 1024 and 3071 fall to the block
    // at 0. 3072 is sample 1024 of the block at 2048, and 5120 that of the block at 4096.
    for (const int at : {1023, 1024, 3071, 3072, 5120}) {
        const Samples damaged = Mixed(clean, Impulse(12000, at, 0.5));
        const NOCLICK record = Record(1, {{{kOrigin + at, 1}}});
        ReplaceClicks replacer(&record);
        const Samples output = Replace(replacer, Signal{damaged})[0];
        EXPECT_EQ(replacer.GetParam()->found[0][0].handled, 1) << at;
        EXPECT_GT(RepairGainDb(clean, damaged, output), 30) << at;
    }
}

TEST(ReplaceClicks, PassesOverWhatItCannotRepairAndGoesOn) {
    Samples damaged = Concatenated({CleanTones(12000), Silence(8192), CleanTones(4000)});
    damaged[22000] += 0.5f;
    const struct {
        // The first block starts at -2048 and takes regions from -1024 on, so -1025 is one sample
        // too early.
        const char* what;
        Range region;
    } cases[] = {{"before the stream", {kOrigin - 1025, 4}},
                 {"too long for a frame", {kOrigin + 4000, 400}},
                 {"too near the edge", {kOrigin + 5120, 200}},
                 {"past the block", {kOrigin + 5000, 1500}},
                 {"longer than a block", {kOrigin + 4000, 5000}},
                 {"endless", {kOrigin + 4000, 0xffffffff}},
                 {"in silence", {kOrigin + 16000, 4}}};
    for (const auto& c : cases) {
        const NOCLICK record = Record(1, {{c.region, {kOrigin + 22000, 1}}});
        ReplaceClicks replacer(&record);
        const Samples output = Replace(replacer, Signal{damaged})[0];
        // Only the good region at 22000 may be flagged. The one before it keeps its zero and must
        // not stop the list from being worked through.
        const RegionLists want = {{c.region, {kOrigin + 22000, 1, 1}}};
        EXPECT_EQ(replacer.GetParam()->toRepair, want) << c.what;
        EXPECT_EQ(replacer.GetParam()->found, want) << c.what;
        EXPECT_EQ(Slice(output, 0, 21000), Slice(damaged, 0, 21000)) << c.what;
        EXPECT_NEAR(output[22000], damaged[22000] - 0.5, 0.02) << c.what;
    }
}

TEST(TwoPassClickRepair, ServesManyChannelsAndAnyWidth) {
    const Samples clean = Faded(CleanTones(5000), 1000);
    const Signal damaged = Signal::Repeated(33, WithClicks(clean, 1));
    // Neither width is usable as it stands, yet both passes must work with it and the record must
    // keep the value it was given.
    for (const int width : {-1, 100000}) {
        NOCLICK record = Record(33);
        record.clickWidth = width;
        FindClicks finder(&record);
        record.toRepair = Find(finder, damaged, 5000);
        ReplaceClicks replacer(&record);
        EXPECT_GT(RepairGainDb(clean, damaged[32], Replace(replacer, damaged)[32]), 8) << width;
        EXPECT_EQ(replacer.GetParam()->clickWidth, width);
    }
}

TEST(ClickRecord, CopyingAlwaysSizesTheLists) {
    // The source has two channels but only one list, so a copy has to add the missing empty one.
    const std::vector<Range> list = {{10, 4, 1}};
    const NOCLICK source = Record(2, {list});
    NOCLICK copy = Record(2);
    // With true as the last argument the found regions are dropped, leaving an empty list for each
    // channel; with false they are copied as well.
    CopyParameter(&source, &copy, true);
    EXPECT_EQ(copy.found, RegionLists(2));
    EXPECT_EQ(copy.toRepair, (RegionLists{list, {}}));

    CopyParameter(&source, &copy, false);
    copy.numChannels = 1;
    // Resizing to one channel drops the second list and keeps the regions of the first.
    AllocateArrays(&copy);
    EXPECT_EQ(copy.found, RegionLists{list});
    FreeArrays(&copy);
    EXPECT_TRUE(copy.found.empty() && copy.toRepair.empty());
}

}  // namespace
}  // namespace dsp::noclick
