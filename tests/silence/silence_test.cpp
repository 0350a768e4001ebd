/*
 * Tests the chain that measures levels, picks thresholds from them, and turns them into lists of
 * sounds or gaps, and then the processor that carries those lists along with the audio. `Analyzed`
 * drives a whole analyser through selection, start, blocks and finish, while the Segmenter tests
 * feed levels in directly, so that onsets and ends can be checked to the frame. Expected values
 * come from arithmetic on durations or from a plain recount in the test. Levels exist on two
 * scales, the detector's own and one shifted by `kFullScaleOffsetDb`, and a test must convert when
 * it crosses from one to the other.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/silence/delete_silence.h>
#include <zerizizerid/silence/find_levels.h>
#include <zerizizerid/silence/find_silence.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <numbers>

namespace dsp::test {
namespace {

using namespace nosilence;

// Greater than 2^32 (4,294,967,296), so a position cut to 32 bits anywhere would show up as a
// wrong start.
constexpr long long kStart = 5'000'000'000;
constexpr double kFramesPerMs = 44.1;

SilenceParam Defaults(int channels = 1) {
    SilenceParam record;
    SetDefaultParameter(&record);
    record.channels = channels;
    return record;
}

/// Silence and a 1 kHz tone by turns, beginning with silence.
Samples Pattern(std::initializer_list<double> durationsMs) {
    Samples samples;
    bool tone = false;
    for (const double ms : durationsMs) {
        // A duration of 0 adds no frames but still flips `tone`, so a leading 0 makes the pattern
        // begin with the tone: {0, 200} is 200 ms of tone alone.
        samples = Concatenated({samples, Sine(FramesIn(ms / 1000, 44100), 1000, 44100, tone ? 0.1 : 0)});
        tone = !tone;
    }
    return samples;
}

// Takes a temporary or a named analyser, so one instance can be run several times. The selection
// is set before `Start`, and the record is copied out after `Done`, so the result outlives a
// temporary analyser. Progress must reach 100 even for a selection of no frames.
template <class Analyzer>
SilenceParam Analyzed(Analyzer&& analyzer, const Signal& signal, const BlockSizes& sizes = 8192) {
    analyzer.SetSelection(kStart, static_cast<long long>(signal.Frames()));
    analyzer.Start(nullptr);
    RunInPlace(signal, sizes,
               [&](float** in, int frames) { analyzer.Analyze(in, signal.Channels(), frames); });
    EXPECT_TRUE(analyzer.IsCompleted());
    EXPECT_FLOAT_EQ(analyzer.GetProgress(), 100);
    analyzer.Done();
    return *analyzer.GetParam();
}

// The detector keeps its state between calls, so successive calls on one channel read as one
// continuous signal. The offset moves its readings to the scale on which the tests state their
// decibels.
std::vector<double> Levels(LevelDetector& detector, int channel, const Samples& samples) {
    std::vector<double> levels(samples.size());
    detector.GetLevel(channel, samples, levels.data());
    for (double& level : levels) level += LevelDetector::kFullScaleOffsetDb;
    return levels;
}

/// A tone at the top of the band, which the weighting passes unchanged, at `amplitude`.
Samples Top(std::size_t frames, double amplitude) {
    // At half the sample rate the phase decides everything: a quarter turn makes the samples
    // alternate between +amplitude and -amplitude, whereas a sine starting at phase 0 would be
    // sampled at its zero crossings.
    return Sine(frames, 22050, 44100, amplitude, std::numbers::pi / 2);
}

TEST(LevelDetector, ReadsAToneAndHoldsOnlyTheFirstChannel) {
    auto detector = LevelDetector::ForAnalysis(44100, 2);
    EXPECT_NEAR(Levels(detector, 0, Pattern({0, 200})).back(), -23.5, 0.5);
    Levels(detector, 1, Pattern({0, 200}));
    // 220 frames are 5 ms, early in the first channel's 35 ms opening, so it has barely begun to
    // fall while the second channel is already releasing at full speed.
    EXPECT_GT(Levels(detector, 0, Silence(220)).back(), Levels(detector, 1, Silence(220)).back() + 30);

    // The weighting passes the top of the band unchanged, so a steady tone there reads its peak plus 2.56 dB.
    for (const double amplitude : {1.0, 1e-3}) {
        // A new detector for each amplitude, so that the quiet tone is not read on top of the loud
        // one's release.
        auto steady = LevelDetector::ForAnalysis(44100, 2);
        const Samples top = Top(20000, amplitude);
        for (const int channel : {0, 1})
            EXPECT_NEAR(Levels(steady, channel, top).back(), ToDb(amplitude) + 2.56, 1e-3)
                << "amplitude " << amplitude << ", channel " << channel;
    }
}

// A one-pole release covers 99 % of a fall (in dB) in its time, 40 ms. The first channel holds first: its
// release opens from nothing, steadily, to the same over 35 ms.
TEST(LevelDetector, ReleasesIn40MsAndTheFirstChannelOpensItsReleaseOver35Ms) {
    constexpr std::size_t kStep = 8820;
    const Samples step = Concatenated({Top(kStep, 1), Top(88200, 0.01)});
    auto detector = LevelDetector::ForAnalysis(44100, 2);
    const std::vector<double> levels[] = {Levels(detector, 0, step), Levels(detector, 1, step)};

    const double fromDb = ToDb(1) + 2.56, toDb = ToDb(0.01) + 2.56;
    // The factor by which the remaining fall shrinks in each frame: after 1764 frames (40 ms) 1 %
    // is left.
    const double release = std::pow(0.01, 1 / (0.040 * 44100));
    const double holdFrames = 0.035 * 44100;
    // The share of the fall still to come on the first channel. The factor for each frame goes in
    // a straight line from 1, which is no fall at all, down to `release` at 1543.5 frames, and
    // `max` holds it there.
    const auto heldShare = [&](std::size_t frames) {
        double share = 1;
        for (std::size_t k = 0; k < frames; ++k)
            share *= std::max(release, 1 - k * (1 - release) / holdFrames);
        return share;
    };
    for (const double ms : {5.0, 20.0, 35.0, 40.0, 60.0, 100.0}) {
        const std::size_t frames = FramesIn(ms / 1000, 44100);
        const double want[] = {heldShare(frames), std::pow(release, static_cast<double>(frames))};
        for (const int channel : {0, 1}) {
            // 1 just before the fall and 0 at the lower level. It is compared as a logarithm
            // because at 100 ms the second channel has only 0.00001 left, where a plain difference
            // would pass almost anything.
            const double share = (levels[channel][kStep + frames] - toDb) / (fromDb - toDb);
            EXPECT_NEAR(std::log(share / want[channel]), 0, 0.1)
                << "channel " << channel << " at " << ms << " ms";
        }
    }
}

TEST(FindLevels, PutsBothThresholdsBetweenNoiseAndSound) {
    const Samples noise = GaussianNoise(132300, 0.001);
    const Samples bursts = Bursts(132300, 20000, 40000, 15000, 0.1, 2);
    const SilenceParam record = Defaults(2);
    const auto result = Analyzed(FindLevels(&record), Signal::Repeated(2, Mixed(noise, bursts)));
    EXPECT_GT(result.silenceThresholdDb, -58);
    EXPECT_LT(result.silenceThresholdDb, result.soundThresholdDb);
    EXPECT_LT(result.soundThresholdDb, -25);

    // With no frames, or with nothing but digital silence, both thresholds are expected to be 0.
    for (const std::size_t frames : {0, 5000}) {
        const auto silent = Analyzed(FindLevels(&record), Signal(2, frames));
        EXPECT_EQ(silent.silenceThresholdDb, 0);
        EXPECT_EQ(silent.soundThresholdDb, 0);
    }
}

TEST(LevelHistogram, FindsTheValleyAfterThePeakOfTheLowestThird) {
    // In the first case the levels run from -60.1 to -30, so the lowest third ends near -50.2. The
    // peak is the 9 at -60, and the valley is the first empty tenth above it, -59.8. The 50 at -30
    // lie too high to count, and the 99 at -95 must be ignored, or they would be the peak.
    const struct {
        const char* name;
        std::vector<std::pair<double, int>> counts;
        double peakDb, valleyDb;
    } cases[] = {
        {"a peak and a valley", {{-60.1, 2}, {-60.0, 9}, {-59.9, 4}, {-30.0, 50}, {-95.0, 99}}, -60, -59.8},
        {"a peak above the lowest third", {{-80.0, 1}, {-50.0, 100}, {-49.9, 10}, {-10.0, 1}}, -80, -79.9},
    };
    for (const auto& c : cases) {
        // In the second case the third ends near -56.9, which shuts out the 100 at -50. The single
        // count at -80 is then the peak, with the empty tenth at -79.9 as its valley.
        LevelHistogram histogram;
        for (const auto& [db, count] : c.counts)
            histogram.Add(std::vector<double>(count, db - LevelDetector::kFullScaleOffsetDb));
        EXPECT_NEAR(histogram.FindNoiseFloor().peakDb, c.peakDb, 1e-9) << c.name;
        EXPECT_NEAR(histogram.FindNoiseFloor().valleyDb, c.valleyDb, 1e-9) << c.name;
    }
}

// The sound threshold is the rarest level above the commonest one in the lowest third of the range of levels,
// and the silence threshold lies 40 % of the way from it back to that commonest level. Here both come from a
// plain count of the detector's levels in tenths of a decibel.
TEST(FindLevels, PutsTheSilenceThreshold40PercentOfTheWayBackToTheNoiseFloor) {
    const Samples input = Mixed(GaussianNoise(132300, 0.001), Bursts(132300, 20000, 40000, 15000, 0.1, 2));
    auto detector = LevelDetector::ForAnalysis(44100, 1);
    // Must come before the levels are read, since the readings depend on the state the detector is
    // in.
    detector.PrimeWeighted(0, input);
    std::map<long, int> counts;
    for (const double levelDb : Levels(detector, 0, input))
        if (levelDb >= -90 && levelDb < 10) ++counts[std::lround(levelDb * 10)];
    const long lowest = counts.begin()->first;
    const double limit = lowest + 0.33 * (counts.rbegin()->first - lowest);
    long peak = lowest;
    // Looking up a tenth that never occurred inserts a count of 0, so empty tenths take part and
    // can become the valley. The limit is already fixed by then. On a tie the strict comparisons
    // keep the lowest tenth.
    for (long tenth = lowest; tenth < limit; ++tenth)
        if (counts[tenth] > counts[peak]) peak = tenth;
    long valley = peak;
    for (long tenth = peak; tenth < limit; ++tenth)
        if (counts[tenth] < counts[valley]) valley = tenth;

    SilenceParam record = Defaults();
    const auto result = Analyzed(FindLevels(&record), Signal{input});
    EXPECT_NEAR(result.soundThresholdDb, valley / 10.0, 0.15);
    // With a peak at -600 tenths and a valley at -520, this gives (-520 + 0.4 * -80) / 10 = -55.2
    // dB.
    EXPECT_NEAR(result.silenceThresholdDb, (valley + 0.4 * (peak - valley)) / 10, 0.15);
}

TEST(FindSilence, FindsTheSounds) {
    // The 80 ms pause is shorter than the shortest silence, so the tones on either side join into
    // one sound from 300 to 780 ms. The 5 ms blip at 500 ms is dropped, but a final sound of 80 ms
    // is kept.
    const struct {
        const char* name;
        Samples input;
        std::vector<std::pair<double, double>> soundsMs;
    } cases[] = {
        {"a short final sound", Pattern({300, 200, 300, 80, 300}), {{300, 500}, {800, 880}}},
        {"a short pause", Pattern({300, 200, 80, 200, 300}), {{300, 780}}},
        {"a blip", Pattern({0, 200, 300, 5, 300, 200}), {{0, 200}, {805, 1005}}},
        {"silence", Pattern({500}), {}},
    };
    SilenceParam record = Defaults();
    record.reportSound = true;
    // One finder serves every case, twice each, so a run must not keep ranges from the one before.
    FindSilence finder(&record);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RangeList found = Analyzed(finder, Signal{c.input}).found[0];
        ASSERT_EQ(found.size(), c.soundsMs.size());
        for (std::size_t i = 0; i < found.size(); ++i) {
            // A sound starts 7 ms before its level crosses the threshold, which a tone's does within a
            // millisecond of its start, but never before the selection.
            const double startMs = (found[i].start - kStart) / kFramesPerMs;
            const double earliestMs = std::max(0.0, c.soundsMs[i].first - 7);
            // Allows from 0.02 ms before the earliest start, about one frame, to 1.02 ms after it.
            // The end may come up to 15.02 ms after the tone stops, as the level takes time to
            // fall.
            EXPECT_NEAR(startMs, earliestMs + 0.5, 0.52);
            EXPECT_NEAR(startMs + found[i].length / kFramesPerMs, c.soundsMs[i].second + 7.5, 7.52);
        }
        // Uneven blocks, even of a single frame, must give exactly the same ranges.
        EXPECT_EQ(Analyzed(finder, Signal{c.input}, {36, 1, 700}).found[0], found);
    }
}

TEST(FindSilence, GapsFillWhatTheSoundsLeaveOnEveryChannel) {
    Signal input = Signal::Repeated(40, Pattern({700}));
    // Only the last of 40 channels has sound, and its durations add up to the 700 ms of the
    // others. One channel is thus enough to end a gap on all of them.
    input[39] = Pattern({160, 100, 160, 100, 180});
    SilenceParam record = Defaults(40);
    const ChannelRangeLists gaps = Analyzed(FindSilence(&record), input).found;
    record.reportSound = true;
    const RangeList sounds = Analyzed(FindSilence(&record), input).found[0];
    ASSERT_EQ(sounds.size(), 2u);

    // The next gap begins one frame beyond start + length: a sound at 100 with length 50 is
    // followed by a gap from 151.
    const auto after = [](const utils::Range& sound) { return sound.start + sound.length + 1; };
    const auto gap = [](long long start, long long end) {
        return utils::Range{start, static_cast<std::uint32_t>(end - start), 0};
    };
    const RangeList want{gap(kStart, sounds[0].start), gap(after(sounds[0]), sounds[1].start),
                         gap(after(sounds[1]), kStart + static_cast<long long>(input.Frames()))};
    EXPECT_EQ(gaps, ChannelRangeLists(40, want));
}

TEST(FindSilence, SurvivesOverlappingSoundsAndNoChannels) {
    SilenceParam record = Defaults();
    // With no shortest silence, the pauses of 14 to 20 ms are not bridged. A sound starts 7 ms
    // early and ends late, so it can begin before the previous one is over. A negative gap would
    // wrap to a huge unsigned length, which the bound of 4410 frames (100 ms) catches.
    record.minSilenceMs = 0;
    const Signal input{Pattern({0, 100, 14, 100, 15, 100, 17, 100, 20, 100, 100})};
    const RangeList gaps = Analyzed(FindSilence(&record), input).found[0];
    EXPECT_FALSE(gaps.empty());
    for (const auto& gap : gaps) EXPECT_TRUE(gap.length > 0 && gap.length < 4410) << gap.length;

    record.channels = 0;
    EXPECT_TRUE(Analyzed(FindSilence(&record), input).found.empty());
}

TEST(FindSilence, ABadSampleCountsAsSilenceInBothAnalysers) {
    // Bad samples from the first frame, while priming and in a gap, and again in a sound.
    constexpr int kBlock = 8192;
    const Samples pattern = Pattern({1500, 1500, 1500, 1500});
    const Signal clean = Signal::Repeated(2, Mixed(pattern, GaussianNoise(pattern.size(), 0.001)));
    // The second spoilt stretch begins at frame 66150, where the first tone starts.
    const Signal spoilt = Spoilt(Spoilt(clean, 0, kBlock), FramesIn(1.5, 44100), kBlock);
    SilenceParam record = Defaults(2);
    for (const bool reportSound : {false, true}) {
        record.reportSound = reportSound;
        EXPECT_EQ(Analyzed(FindSilence(&record), spoilt, kBlock).found,
                  Analyzed(FindSilence(&record), Admitted(spoilt), kBlock).found);
    }
    const SilenceParam levels = Analyzed(FindLevels(&record), spoilt, kBlock);
    const SilenceParam want = Analyzed(FindLevels(&record), Admitted(spoilt), kBlock);
    EXPECT_EQ(levels.silenceThresholdDb, want.silenceThresholdDb);
    EXPECT_EQ(levels.soundThresholdDb, want.soundThresholdDb);
}

TEST(Segmenter, CutsSoundsToTheSelectionAndSplitsThoseTooLongForARange) {
    const std::vector<double> loud(10000, 0), quiet(10000, -200);
    // The selection ends halfway through the first block, so the levels after it must add neither
    // a sound nor a gap. The start is cut as well, since 7 ms before the onset would lie ahead of
    // the selection.
    Segmenter overrun(Defaults(), kStart, 5000);
    for (const auto* levels : {&loud, &quiet, &loud}) overrun.Process(*levels);
    EXPECT_EQ(overrun.Sounds(), (RangeList{{kStart, 5000, 0}}));
    EXPECT_TRUE(overrun.Gaps().empty());

    constexpr std::uint32_t kLongest = std::numeric_limits<std::uint32_t>::max();
    // Only 10000 levels are fed in, yet the sound is still open and so lasts to the end of the
    // selection. `7LL` makes the sum 64 bits wide; in 32 bits it would wrap to 6.
    Segmenter endless(Defaults(), kStart, kLongest + 7LL);
    endless.Process(loud);
    EXPECT_EQ(endless.Sounds(), (RangeList{{kStart, kLongest, 0}, {kStart + kLongest, 7, 0}}));
}

// A sound is taken to start 7 ms before its first loud frame, to the frame at any rate.
TEST(Segmenter, StartsASound7MsBeforeItsOnset) {
    for (const float rate : {8000.0f, 44100.0f, 48000.0f, 96000.0f}) {
        SilenceParam record = Defaults();
        record.sampleRate = rate;
        const auto half = static_cast<std::size_t>(rate / 2);
        // Three runs of half a second fill the selection exactly. The expected lead is 56 frames
        // at 8000 Hz and 672 at 96000 Hz.
        Segmenter segmenter(record, kStart, 3 * static_cast<long long>(half));
        for (const double levelDb : {-200.0, 0.0, -200.0})
            segmenter.Process(std::vector<double>(half, levelDb));
        const RangeList sounds = segmenter.Sounds();
        ASSERT_EQ(sounds.size(), 1u) << rate;
        EXPECT_NEAR(static_cast<double>(sounds[0].start - kStart), half - 0.007 * rate, 1) << rate;
    }
}

/// Runs of levels, as LevelDetector gives them, each for so many frames.
Segmenter Segmented(const SilenceParam& record, std::initializer_list<std::pair<double, long long>> runs) {
    // The Segmenter needs the length of the selection when it is made, so the runs are added up
    // first.
    long long total = 0;
    for (const auto& run : runs) total += run.second;
    Segmenter segmenter(record, kStart, total);
    for (const auto& [levelDb, frames] : runs)
        segmenter.Process(std::vector<double>(static_cast<std::size_t>(frames), levelDb));
    return segmenter;
}

// At the default thresholds an onset counts once the level has stayed above -34 dB for 7 ms, and the sound it
// starts 7 ms before that lasts for as long as the level stays above -38 dB. A silence at either edge that
// outlasts the shortest silence between two sounds, 140 ms, is a gap.
TEST(Segmenter, ConfirmsAnOnsetAfter7MsEndsBelowTheSilenceThresholdAndKeepsSilenceAtTheEdges) {
    constexpr double kLoud = 0, kQuiet = -200;
    // -36 dB lies between the two thresholds; the offset is taken off because the Segmenter
    // expects the detector's own scale.
    constexpr double kBetween = -36 - LevelDetector::kFullScaleOffsetDb;
    // 7 ms are 308.7 frames, and 140 ms are 6174. The leading silence of 6236 frames loses 308 to
    // the sound's early start, so the gap reported there is only about 5928 frames long, less than
    // 140 ms. It is the silence itself that must outlast the limit.
    constexpr long long kSevenMs = 308, kLongerSilence = 6236;
    SilenceParam record = Defaults();
    // Low enough that the 8 ms rise is not dropped for being short, so these cases turn on the
    // thresholds and the 7 ms alone.
    record.minSoundMs = 0.5f;
    // 265 frames are 6 ms, too short to confirm an onset; 353 are 8 ms and give a sound from 21742
    // to 22403. In the last case the level between the thresholds keeps the sound going to 66150,
    // although it could not have started one.
    const struct {
        const char* name;
        std::initializer_list<std::pair<double, long long>> runs;
        std::vector<std::pair<long long, long long>> sounds;
    } cases[] = {
        {"a rise for 6 ms", {{kQuiet, 22050}, {kLoud, 265}, {kQuiet, 22050}}, {}},
        {"a rise for 8 ms", {{kQuiet, 22050}, {kLoud, 353}, {kQuiet, 22050}}, {{22050 - kSevenMs, 22403}}},
        {"a fall between the thresholds",
         {{kQuiet, 22050}, {kLoud, 22050}, {kBetween, 22050}, {kQuiet, 22050}},
         {{22050 - kSevenMs, 66150}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RangeList sounds = Segmented(record, c.runs).Sounds();
        ASSERT_EQ(sounds.size(), c.sounds.size());
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            EXPECT_NEAR(static_cast<double>(sounds[i].start - kStart), c.sounds[i].first, 1);
            EXPECT_NEAR(static_cast<double>(sounds[i].start + sounds[i].length - kStart), c.sounds[i].second,
                        1);
        }
    }

    const long long total = 2 * kLongerSilence + 22050;
    const Segmenter edges =
        Segmented(Defaults(), {{kQuiet, kLongerSilence}, {kLoud, 22050}, {kQuiet, kLongerSilence}});
    const RangeList sounds = edges.Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    const auto gap = [](long long start, long long end) {
        return utils::Range{kStart + start, static_cast<std::uint32_t>(end - start), 0};
    };
    EXPECT_EQ(edges.Gaps(), (RangeList{gap(0, sounds[0].start - kStart),
                                       gap(sounds[0].start + sounds[0].length + 1 - kStart, total)}));
}

TEST(DeleteSilence, CarriesTheRecordAndPassesTheAudioWithBadSamplesAsSilence) {
    SilenceParam record = Defaults(2);
    // The two lists are filled on different channels, so swapping the lists or the channels would
    // show.
    record.found[1] = record.toDelete[0] = {{10, 20, 0}};
    DeleteSilence process(&record);
    EXPECT_EQ(process.GetParam()->found, record.found);
    EXPECT_EQ(process.GetParam()->toDelete, record.toDelete);
    const Signal input = Spoilt(NoiseSignal(2, 5000), 0, 500);
    EXPECT_EQ(
        FirstDifference(
            RunInBlocks(input, 500, [&](float** in, float** out, int n) { process.Process(in, out, 2, n); }),
            Admitted(input)),
        "");
    // The same instance now works in place, with input and output in one buffer, and must still
    // give the same samples after the first run.
    EXPECT_EQ(
        FirstDifference(RunInPlace(input, 500, [&](float** io, int n) { process.Process(io, io, 2, n); }),
                        Admitted(input)),
        "");
}

}  // namespace
}  // namespace dsp::test
