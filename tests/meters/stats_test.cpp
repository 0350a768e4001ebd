/*
 * Holds the statistics meter to figures worked out directly from the samples, and two measurements
 * to each other. Analyze() feeds a signal and reads the record back through DataOf(); given a
 * Stats, it continues that object's measurement, so settings and earlier samples carry over. The
 * last tests run the weighting filter on its own and compare it with the weighted histogram that
 * Stats keeps.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/meters/detail/stats_weighting_filter.h>
#include <zerizizerid/meters/stats.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>

namespace dsp::test {
namespace {

constexpr double kSineCrestDb = 3.0102999566;

// Taking the samples by value gives Process() a writable pointer without touching the caller's
// signal.
void Feed(Stats& stats, Samples samples) {
    const int count = static_cast<int>(samples.size());
    EXPECT_EQ(stats.Process(samples.data(), count), count);
}

StatData DataOf(Stats& stats) {
    StatData data;
    stats.GetData(&data);
    return data;
}

StatData Analyze(const Samples& samples, Stats& stats) {
    Feed(stats, samples);
    return DataOf(stats);
}

StatData Analyze(const Samples& samples) {
    Stats stats;
    return Analyze(samples, stats);
}

double CountOf(const StatData& data) {
    return std::accumulate(data.histogram.begin(), data.histogram.end(), 0.0);
}

// The tuples are compared exactly, so two measurements have to agree to the last bit. Sample
// extremes, clips and the DC offset are not among them.
auto LevelFigures(const StatData& d) {
    return std::tuple(d.minRmsDb, d.minRmsPosition, d.maxRmsDb, d.maxRmsPosition, d.averageRmsDb,
                      d.totalRmsDb, d.histogramLevelDb, d.weightedHistogramLevelDb, CountOf(d), d.truePeakDb);
}

TEST(Stats, SampleFiguresMatchBruteForce) {
    // The offset makes the negative extreme the larger one, so the peak shares its position and
    // clipping occurs on that side.
    const Samples in = Mixed(Noise(20000, 1), Constant(20000, -0.01));
    Stats stats;
    // Blocks of up to 1000 samples exceed the 300 announced here, and the figures must not change
    // for it.
    stats.SetMaxBlockSize(300);
    BlockSizes::RandomUpTo(1000).ForEach(in.size(),
                                         [&](std::size_t at, int n) { Feed(stats, Slice(in, at, n)); });
    const StatData data = DataOf(stats);

    EXPECT_EQ(data.minSample, std::ranges::min(in) * 32768);
    EXPECT_EQ(data.maxSample, std::ranges::max(in) * 32768);
    EXPECT_EQ(data.minSamplePosition, std::ranges::min_element(in) - in.begin());
    EXPECT_EQ(data.maxSamplePosition, std::ranges::max_element(in) - in.begin());
    EXPECT_NEAR(data.peakDb, ToDb(Peak(in)), 1e-9);
    EXPECT_EQ(data.peakPosition, data.minSamplePosition);
    EXPECT_NEAR(data.dcOffsetPercent, 100 * Mean(in), 1e-9);
    EXPECT_EQ(data.clippedSamples, std::ranges::count_if(in, [](float x) { return x <= -1; }));

    const StatData whole = Analyze(in);
    EXPECT_GT(data.truePeakDb, data.peakDb + 1);
    EXPECT_EQ(std::tie(data.truePeakDb, data.truePeakPosition),
              std::tie(whole.truePeakDb, whole.truePeakPosition));
}

TEST(Stats, ListsClipsByTheSourcesDepth) {
    // With 16 bits a positive sample clips from 32767 / 32768 up and a negative one at -1, so
    // index 4 is spared; the clips at 2, 3, 5 and 6 are listed as offsets from the first. With 8
    // bits the positive limit falls to 127 / 128, which adds index 1.
    const Samples in = {0, 127 / 128.f, 1, 32767 / 32768.f, -32767 / 32768.f, -1, 1};
    const StatData data = Analyze(in);
    EXPECT_EQ(data.firstClipPosition, 2);
    EXPECT_EQ(data.clipOffsets, (std::vector<long long>{0, 1, 3, 4}));
    EXPECT_EQ(data.peakPosition, 2);

    Stats eightBit;
    eightBit.SetBitsPerSample(8);
    EXPECT_EQ(Analyze(in, eightBit).clippedSamples, 5);
}

TEST(Stats, CountsTheBitsInUse) {
    // A lowest bit worth 2^-n needs n + 1 bits with the sign: 3 * 2^-15 needs 16. The values finer
    // than 32 bits or far beyond full scale report 1.
    const std::pair<float, int> cases[] = {{0, 0},          {-1, 1},        {0.5f, 2},   {0x3p-15f, 16},
                                           {-0x1p-23f, 24}, {0x1p-31f, 32}, {1e-20f, 1}, {1e6f, 1}};
    for (const auto& [sample, bits] : cases) EXPECT_EQ(Analyze({sample, 0}).bitsUsed, bits) << sample;
}

// A window is evaluated every 64th of its length, but at least every 5 ms.
TEST(Stats, WindowFiguresMatchBruteForce) {
    // At 44100 Hz, 2205 / 64 gives a step of 34; 44100 / 64 would give 689, but 5 ms limits it to
    // 220.
    const struct {
        double windowMs;
        int window, step;
        std::size_t frames;
    } cases[] = {{50, 2205, 34, 30000}, {1000, 44100, 220, 80000}};
    for (const auto& c : cases) {
        const Samples in = Programme(1, c.frames, 44100)[0];
        std::vector<double> levels;
        StatData::Histogram histogram{};
        for (std::size_t end = c.window; end < in.size(); end += c.step) {
            // Sums window - 1 samples, first those at 1 to 2204 for a window of 2205, and divides
            // by the full length. The crest term then makes a full-scale sine read about 0 dB.
            const double energy = Energy(Slice(in, end - c.window + 1, c.window - 1));
            levels.push_back(10 * std::log10(energy / c.window) + kSineCrestDb);
            histogram[static_cast<int>((levels.back() + 180) * 20)] += 1;
        }
        // A window's position is its middle: the first of 2205 samples reports 2205 - 1102 = 1103.
        const auto centreOf = [&](auto level) {
            return c.window + (level - levels.begin()) * c.step - c.window / 2;
        };

        Stats stats;
        EXPECT_TRUE(stats.SetRMSWindowWidth(c.windowMs));
        const StatData data = Analyze(in, stats);
        EXPECT_NEAR(data.minRmsDb, std::ranges::min(levels), 1e-6) << c.window;
        EXPECT_NEAR(data.rmsRangeDb, std::ranges::max(levels) - std::ranges::min(levels), 1e-6) << c.window;
        EXPECT_EQ(data.minRmsPosition, centreOf(std::ranges::min_element(levels))) << c.window;
        EXPECT_EQ(data.maxRmsPosition, centreOf(std::ranges::max_element(levels))) << c.window;
        // This is the mean of the decibel values, not of the energies.
        EXPECT_NEAR(data.averageRmsDb, std::reduce(levels.begin(), levels.end()) / double(levels.size()),
                    1e-6)
            << c.window;
        EXPECT_TRUE(data.histogram == histogram) << c.window;
    }
}

TEST(Stats, RmsFollowsTheReferenceAndTheDcCorrection) {
    const Samples sine = Sine(44100, 1000, 44100);
    EXPECT_NEAR(Analyze(sine).totalRmsDb, 0, 0.01);

    Stats stats;
    stats.SetRMSHasSquareWaveAsReference(true);
    // The 25 % is taken off before the levels are measured, but the reported offset still shows
    // it.
    stats.SetDC(25);
    stats.Initialize();
    // From Initialize() on these settings are fixed: the square wave stays the reference, and a
    // new window width is refused.
    stats.SetRMSHasSquareWaveAsReference(false);
    EXPECT_FALSE(stats.SetRMSWindowWidth(100));
    const StatData data = Analyze(Mixed(sine, Constant(sine.size(), 0.25)), stats);
    EXPECT_NEAR(data.totalRmsDb, -kSineCrestDb, 0.01);
    EXPECT_NEAR(data.maxRmsDb, -kSineCrestDb, 0.01);
    EXPECT_NEAR(data.dcOffsetPercent, 25, 1e-4);
}

TEST(Stats, RefusesANonFiniteSettingAndTakesAWindowOfAMinuteAtMost) {
    const Samples in = Programme(1, 30000, 44100)[0];
    const auto want = LevelFigures(Analyze(in));
    for (const double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        Stats stats;
        EXPECT_FALSE(stats.SetRMSWindowWidth(bad));
        stats.SetDC(bad);
        EXPECT_EQ(stats.GetDC(), 0);
        EXPECT_EQ(LevelFigures(Analyze(in, stats)), want) << bad;
    }

    Stats longest, huge;
    EXPECT_TRUE(longest.SetRMSWindowWidth(60000));
    // A minute is the cap, so 1e30 ms must measure just as 60000 ms does.
    EXPECT_TRUE(huge.SetRMSWindowWidth(1e30));
    EXPECT_EQ(LevelFigures(Analyze(in, huge)), LevelFigures(Analyze(in, longest)));
}

TEST(Stats, SilenceReadsTheFloor) {
    Stats unfed;
    unfed.Initialize();
    for (const StatData& data : {DataOf(unfed), Analyze(Silence(5000))}) {
        // The floors differ: -340 dB for these levels, -300 dB for the true peak.
        for (const double db : {data.peakDb, data.maxRmsDb, data.averageRmsDb, data.rmsModeDb,
                                data.histogramLevelDb, data.weightedHistogramLevelDb})
            EXPECT_EQ(db, -340);
        EXPECT_EQ(data.dcOffsetPercent, 0);
        EXPECT_EQ(data.truePeakDb, -300);
        EXPECT_EQ(CountOf(data), 0);
    }
    // Loud enough for the plain histogram, whose 0.05 dB bins call for the tolerance, but too
    // quiet for the weighted one.
    const StatData quiet = Analyze(Sine(20000, 1000, 44100, FromDb(-90)));
    EXPECT_NEAR(quiet.rmsModeDb, -90, 0.06);
    EXPECT_EQ(quiet.weightedRmsModeDb, -340);
}

TEST(Stats, AnEarlyReadingLeavesNoTrace) {
    const Samples head = Constant(500, 0.9), rest = Noise(9000, 0.1);
    Stats read, unread;
    Feed(read, head);
    // The 500 samples are measured as a window of their own, centred at 250. A second call must
    // not count that window again, and it must be gone from the figures once more samples arrive.
    read.FinalizeCalcs();
    read.FinalizeCalcs();
    const StatData early = DataOf(read);
    EXPECT_NEAR(early.averageRmsDb, ToDb(0.9) + kSineCrestDb, 1e-6);
    EXPECT_EQ(early.maxRmsPosition, 250);
    EXPECT_EQ(CountOf(early), 1);

    Feed(unread, head);
    EXPECT_EQ(LevelFigures(Analyze(rest, read)), LevelFigures(Analyze(rest, unread)));
}

TEST(Stats, DcOnlyModeMeasuresNothingElse) {
    Stats stats;
    stats.SetCalculateDCOnly(true);
    const StatData data = Analyze(Constant(5000, -1), stats);
    EXPECT_EQ(data.dcOffsetPercent, -100);
    // Each sample sits at -1 and would clip in the normal mode.
    EXPECT_EQ(data.clippedSamples, 0);
    EXPECT_EQ(LevelFigures(data), LevelFigures(StatData()));
}

TEST(Stats, ANewRateStartsANewMeasurement) {
    Stats used, fresh;
    // These samples at full scale would dominate the figures if the change of rate kept them.
    Feed(used, Constant(3000, 1));
    used.SetSampleRate(192000);
    fresh.SetSampleRate(192000);
    const Samples in = Noise(12000, 0.5);
    EXPECT_EQ(LevelFigures(Analyze(in, used)), LevelFigures(Analyze(in, fresh)));
}

TEST(Stats, ACopyCarriesOnAndItsSourceStaysUsable) {
    const Samples head = Noise(3000, 0.9), rest = Sine(6000, 3400, 44100, 0.3);
    Stats source, uncopied;
    Feed(source, head);
    Feed(uncopied, head);
    StatData want = Analyze(rest, uncopied);
    Stats copy(source);
    EXPECT_EQ(LevelFigures(Analyze(rest, copy)), LevelFigures(want));

    // Being copied restarts the source's true peak, which then covers the rest alone, while its
    // other level figures carry on from the head.
    want.truePeakDb = Analyze(rest).truePeakDb;
    Feed(source, rest);
    source.FinalizeCalcs();
    // The figures must remain readable after this call.
    source.Deinitialize();
    EXPECT_EQ(LevelFigures(DataOf(source)), LevelFigures(want));
}

TEST(Stats, WithstandsBadInput) {
    float sample = 0.5f;
    Stats stats;
    EXPECT_EQ(stats.Process(nullptr, 1), 0);
    EXPECT_EQ(stats.Process(&sample, -1), 0);
    for (const double ms : {0., -50.}) {
        // A window of no length is accepted, but Process() then takes no samples.
        EXPECT_TRUE(stats.SetRMSWindowWidth(ms));
        EXPECT_EQ(stats.Process(&sample, 1), 0);
    }

    // Samples that no converter makes count as silence, in every figure.
    using Limits = std::numeric_limits<float>;
    const Samples wild = {Limits::max(), -Limits::infinity(), Limits::infinity(), Limits::quiet_NaN(),
                          0x1.2p20f};
    const Samples noise = Noise(3000, 0.5);
    const StatData data = Analyze(Concatenated({noise, wild, noise}));
    // Zeros in the same number keep positions and windows aligned with the signal that holds the
    // wild samples.
    const StatData want = Analyze(Concatenated({noise, Samples(wild.size(), 0.0f), noise}));
    EXPECT_EQ(data.clippedSamples, 0);
    EXPECT_EQ(
        std::tuple(data.minSample, data.maxSample, data.peakPosition, data.dcOffsetPercent, data.bitsUsed),
        std::tuple(want.minSample, want.maxSample, want.peakPosition, want.dcOffsetPercent, want.bitsUsed));
    EXPECT_EQ(LevelFigures(data), LevelFigures(want));
}

double WeightingDb(double hz, int rate) {
    StatsWeightingFilter filter(rate);
    const Samples in = Sine(rate / 2, hz, rate);
    Samples out;
    for (const float x : in) out.push_back(static_cast<float>(filter.Process(x)));
    // The first quarter of a second is skipped on both sides while the filter settles.
    return GainDb(Slice(in, rate / 4), Slice(out, rate / 4));
}

// The first shelf gives -16 dB at all of these but 26 Hz, its corner, where it cuts 3 dB less; the bell adds
// up to 11 dB and the second shelf takes up to 30. The bell is 3 dB below its top at two edges a bandwidth of
// 3400 / 0.9 Hz apart, where the cosine of their mean angle is that of the centre times that of half the
// bandwidth: at 15000 Hz, 1615.5 and 5393.3 Hz.
TEST(StatsWeightingFilter, FollowsItsCurveAtEveryRate) {
    const struct {
        int rate;
        double hz, wantDb;
    } cases[] = {{6000, 2000, -16},        {8000, 3400, -16 + 6.833},    {11025, 3400, -16 + 9.354},
                 {15000, 3400, -16 + 11},  {15000, 1615.5, -16 + 8},     {15000, 5393.3, -16 + 8},
                 {44100, 26, -13},         {22050, 11000, -16 - 11.449}, {44100, 22000, -16 - 30},
                 {96000, 47900, -16 - 30}, {192000, 95000, -16 - 30}};
    for (const auto& c : cases) EXPECT_NEAR(WeightingDb(c.hz, c.rate), c.wantDb, 0.2) << c.rate;

    Stats stats;
    stats.SetSampleRate(192000);
    // An amplitude of 0.1 is -20 dB, so the weighted mode has to lie there plus the gain of the
    // filter on its own.
    const StatData data = Analyze(Sine(96000, 3400, 192000, 0.1), stats);
    EXPECT_NEAR(data.weightedRmsModeDb, -20 + WeightingDb(3400, 192000), 0.06);
}

// The weighted histogram takes windows down to just above -80 dB, and none below. The tone fades in and out:
// abrupt edges would lift a few weighted windows above its steady level.
TEST(StatsWeightingFilter, ItsHistogramTakesWindowsJustAboveMinus80Db) {
    const double weightingDb = WeightingDb(3400, 44100);
    for (const double weightedDb : {-77., -79.5, -80.5}) {
        // The filter's gain is taken out beforehand, so the tone arrives at weightedDb after
        // weighting: a gain of -5 dB, say, would call for a tone at -74.5 dB to reach -79.5 dB.
        const Samples tone = Sine(44100, 3400, 44100, FromDb(weightedDb - weightingDb));
        const StatData data = Analyze(Faded(tone, 4410));
        EXPECT_NEAR(data.rmsModeDb, weightedDb - weightingDb, 0.06) << weightedDb;
        EXPECT_NEAR(data.weightedRmsModeDb, weightedDb > -80 ? weightedDb : -340, 0.06) << weightedDb;
    }
}

}  // namespace
}  // namespace dsp::test
