/*
 * Tests a finder that lists runs of samples near a channel's extremes and a repairer that rebuilds
 * listed runs by a cubic or in the spectrum. The finder measures the rails of the selection and
 * returns them in the record with the runs, and a test can hand these on as the runs to repair.
 * The repairer works on a delayed stream, sets a flag on each run it has handled, and then applies
 * gain and an optional limiter.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/declip/find_clipping.h>
#include <zerizizerid/declip/repair_clipping.h>

namespace dsp::test {
namespace {

using namespace noclip;
using Regions = std::vector<utils::Range>;

// Unity gain and no limiter mean that a difference between input and output comes from a repair
// alone.
NOCLIPPING PlainMono(Regions toRepair = {}) {
    NOCLIPPING param;
    SetDefaultParameter(&param);
    param.numChannels = 1;
    param.gainDB = 0;
    param.useHardLimit = false;
    param.channelMin = {-1};
    param.channelMax = {1};
    param.found = param.toRepair = {std::move(toRepair)};
    return param;
}

/// The selection is followed by samples beyond both rails.
NOCLIPPING Find(SampleSpan samples, int block = 8192, long long start = 0) {
    const NOCLIPPING param = PlainMono();
    // The added samples have a value of 5, so reading past the selection would raise the measured
    // maximum and hide the real rails. They also let the last call take a whole block.
    Signal clip{Concatenated({samples, Constant(block, 5)})};
    FindClipping finder(&param);
    finder.SetSelection(start, std::ssize(samples));
    finder.Start(nullptr);
    for (long long at = 0; !finder.IsCompleted();) at += finder.Analyze(clip.Pointers(at), 1, block);
    finder.Done();
    return *finder.GetParam();
}

/// The output without its delay; `param` gets the flags.
Samples Repair(SampleSpan samples, NOCLIPPING& param, int roll = 320) {
    RepairClipping source(&param, roll, roll);
    source.SetSelection(0, std::ssize(samples));
    source.Start();
    // The repairer is copied from one that has already started, so each test here also relies on
    // the copy carrying over the prepared state.
    RepairClipping repairer(source);
    const Samples out =
        RunMono(Padded(samples, repairer.GetLatency()), 500,
                [&](float* from, float* to, int frames) { repairer.Process(&from, &to, 1, frames); });
    repairer.Done();
    param = *repairer.GetParam();
    return Slice(out, repairer.GetLatency());
}

TEST(FindClipping, ListsTheSameRunsForAnyBlockSize) {
    const Samples samples =
        Concatenated({Constant(2, 0.9), Silence(1), Constant(3, 0.82), Constant(4, -0.9), Constant(5, 0.8),
                      Constant(250, 0.9), Silence(1), Constant(2, -0.85)});
    for (const int block : {1, 7, 8192}) {
        const NOCLIPPING result = Find(samples, block, 1000);
        // With a peak of 0.9, samples of 0.82 count as on the rail and samples of 0.8 do not. Two
        // samples at the start are too short a run, 250 are listed as 200, and neighbouring runs
        // on opposite rails stay apart.
        EXPECT_EQ(result.found[0], (Regions{{1003, 3}, {1006, 4}, {1015, 200}, {1266, 2}}));
        // The count takes in samples on a rail whether or not their run is listed in full: 2 + 3 +
        // 4 + 250 + 2 = 261.
        EXPECT_EQ(result.railCount[0], 261);
        EXPECT_EQ(result.channelMax[0], 0.9f);
        EXPECT_EQ(result.channelMin[0], -0.9f);
    }
    // 0.06 is about -24.4 dBFS, too faint to count as clipping.
    EXPECT_TRUE(Find(Constant(50, 0.06), 16, -50).found[0].empty());
}

// Both rails take a tolerance of the larger extreme, and the end of the selection closes a run however short.
TEST(FindClipping, MeasuresBothRailsByTheLargerExtremeAndKeepsARunCutShort) {
    const Samples samples =
        Concatenated({Constant(3, 0.9), Silence(1), Constant(3, -0.43), Silence(1), Constant(3, -0.5),
                      Silence(1), Constant(3, 0.8), Constant(1, 0.82)});
    const NOCLIPPING result = Find(samples, 5);
    // -0.43 lies 0.07 from the lower extreme of -0.5. It counts because the tolerance follows 0.9,
    // where 0.82 is within and 0.8 is not; the same proportion of 0.5 would be less than 0.06. The
    // last run holds a single sample.
    EXPECT_EQ(result.found[0], (Regions{{0, 3}, {4, 3}, {8, 3}, {15, 1}}));
    EXPECT_EQ(result.railCount[0], 10);
}

// A 441 Hz sine clipped 3 dB below its peak has one run on a rail in each of its 882 half cycles in a second,
// however faint, as long as the clipping is at -24 dBFS or louder.
TEST(FindClipping, FindsEachClippedHalfCycleDownToMinus24Decibels) {
    const struct {
        double clipDb;
        std::size_t runs;
    } cases[] = {{-1, 882}, {-12, 882}, {-21, 882}, {-23, 882}, {-25, 0}, {-40, 0}};
    for (const auto& c : cases) {
        const double clip = FromDb(c.clipDb);
        // The period is 100 samples, so a second holds 441 cycles with one flat top and one flat
        // bottom each.
        const Samples sine = Clipped(Sine(44100, 441, 44100, clip * FromDb(3)), clip);
        EXPECT_EQ(Find(sine).found[0].size(), c.runs) << c.clipDb << " dBFS";
    }
}

TEST(RepairClipping, RestoresAClippedSine) {
    for (const auto& [hz, wantDb] : {std::pair{100, 35.2}, {220, 32.7}, {440, 25.2}, {1000, 19.9}}) {
        const Samples clean = Sine(12000, hz, 44100), clipped = Clipped(clean, 0.7);
        NOCLIPPING param = Find(clipped);
        param.toRepair = param.found;
        // The tolerance works both ways, so a clearly better result fails as well and the expected
        // figures then have to be measured again. The slice leaves out both ends of the signal.
        EXPECT_NEAR(SnrDb(Slice(clean, 1000, 10000), Slice(Repair(clipped, param), 1000, 10000)), wantDb, 1.5)
            << hz;
    }
}

TEST(RepairClipping, WithoutRegionsOnlyScalesAndLimits) {
    const Samples in = Noise(4000, 2);
    NOCLIPPING param = PlainMono();
    // The noise goes beyond full scale, and without gain or limiter it must pass through exactly.
    EXPECT_EQ(Repair(in, param), in);
    param.gainDB = -6;
    EXPECT_LT(MaxDifference(Repair(in, param), Scaled(in, FromDb(-6))), 1e-6);
    NOCLIPPING defaults;
    SetDefaultParameter(&defaults);
    param.gainDB = defaults.gainDB;
    EXPECT_LT(MaxDifference(Repair(in, param), Scaled(in, FromDb(-12))), 1e-6) << "by default";
    param.useHardLimit = true;
    // 0.9886 is just above -0.1 dBFS.
    EXPECT_LE(Peak(Repair(in, param)), 0.9886);
}

TEST(RepairClipping, PassesOverWhatDoesNotFitAndGoesOn) {
    NOCLIPPING param =
        PlainMono({{63, 5}, {500, 0}, {1030, 700}, {2000, 5000}, {2010, 200}, {3000, 0xFFFFFFFF}, {3500, 4}});
    EXPECT_TRUE(AllFinite(Repair(Noise(8000), param)));
    for (const utils::Range& region : param.found[0])
        EXPECT_EQ(region.handled, region.start == 2010 || region.start == 3500) << region.start;
}

// A fill-in margin of 16 or less is none, so that it holds back no run at the start of the selection.
TEST(RepairClipping, TakesAMarginOf16OrLessAsNone) {
    const Samples in = Noise(4000);
    const auto repaired = [&](int margin) {
        NOCLIPPING param = PlainMono({{10, 5}, {2000, 5}});
        param.fillInMargin = margin;
        const Samples out = Repair(in, param);
        return std::pair{out, param.found[0][0].handled};
    };
    EXPECT_EQ(repaired(16), repaired(0));
    EXPECT_EQ(repaired(16).second, 1);
    EXPECT_EQ(repaired(17).second, 0);
    EXPECT_NE(repaired(17).first, repaired(0).first);
}

// Given the room, a cubic bridges runs of up to 593 samples.
TEST(RepairClipping, BridgesRunsOfUpTo593SamplesGivenTheRoom) {
    // The 1000 samples of roll on each side provide the room, so the length alone decides between
    // 593 and 594.
    NOCLIPPING param = PlainMono({{2000, 593}, {5000, 594}});
    EXPECT_TRUE(AllFinite(Repair(Vowel(8000, 220, 44100), param, 1000)));
    EXPECT_EQ(param.found[0][0].handled, 1);
    EXPECT_EQ(param.found[0][1].handled, 0);
}

TEST(RepairClipping, RepairsTheLongestRunsAnywhereInTheWindowWithAnyFrameSize) {
    for (const int fftLength : {0, 4, 32, 100, 256}) {
        Regions regions;
        // The spacing of 330 puts the runs at many different places in the window. 200 samples is
        // the longest run that the finder lists.
        for (int i = 0; i < 32; ++i) regions.push_back({64 + 330 * i, 200});
        NOCLIPPING param = PlainMono(regions);
        param.useFFTInterpolation = true;
        param.fftLength = fftLength;
        EXPECT_TRUE(AllFinite(Repair(Noise(12000), param)));
        for (const utils::Range& region : param.toRepair[0])
            EXPECT_TRUE(region.handled) << fftLength << " " << region.start;
    }
}

// A spectral repair with frames of n samples cross-fades over 3n/4 samples on each side of its run.
TEST(RepairClipping, TheSpectralRepairReachesThreeQuartersOfAFrameEachWay) {
    const Samples piece = Vowel(4000, 220, 44100);
    for (const int fftLength : {4, 32, 128, 256}) {
        NOCLIPPING param = PlainMono({{2000, 200}});
        param.useFFTInterpolation = true;
        param.fftLength = fftLength;
        param.fillInMargin = 0;
        const Samples out = Repair(piece, param);
        const auto changed = [&](std::size_t i) { return out[i] != piece[i]; };
        std::size_t first = 0, last = out.size() - 1;
        while (!changed(first)) ++first;
        while (!changed(last)) --last;
        // With frames of 128 the reach is 95 samples, so the changes span 1905 to 2294. The -1 is
        // there because the outermost sample of the cross-fade keeps its input value.
        const int reach = 3 * fftLength / 4 - 1;
        EXPECT_EQ(first, 2000 - reach) << fftLength;
        EXPECT_EQ(last, 2199 + reach) << fftLength;
    }
}

TEST(RepairClipping, TheSpectralRepairDoesNotDependOnItsPlaceInTheWindow) {
    const Samples piece = Vowel(600, 220, 44100);
    Samples first;
    for (const int offset : {400, 450, 520, 630}) {
        NOCLIPPING param = PlainMono({{offset + 200, 100}});
        param.useFFTInterpolation = true;
        param.fftLength = 128;
        param.fillInMargin = 0;
        const Samples out = Slice(Repair(Concatenated({Silence(offset), piece}), param), offset);
        if (first.empty()) first = out;
        // The comparison is exact, so even rounding may not depend on the offset.
        EXPECT_EQ(out, first) << offset;
    }
    // The run covers 200 to 299 of the piece and the reach is 95, so 105 is the first sample to
    // change and 394 the last.
    EXPECT_EQ(Slice(first, 0, 105), Slice(piece, 0, 105));
    EXPECT_EQ(Slice(first, 395), Slice(piece, 395));
    EXPECT_NE(first[105], piece[105]);
}

}  // namespace
}  // namespace dsp::test
