#include <zerizizerid/dynamics/detail/intraclip/float_fields.h>
#include <zerizizerid/dynamics/detail/intraclip/pipeline.h>
#include <zerizizerid/dynamics/intra_clip.h>

#include <support/allocations.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>

namespace dsp::intraclip {
namespace {

using namespace test;

constexpr int kRate = 44100;
constexpr int kLatency = 22271;

Signal Levelled(IntraClip& leveller, const Signal& in, int blockSize = 8192,
                const BlockSizes& blocks = 5000) {
    leveller.Initialize(in.Channels(), kRate, blockSize);
    leveller.Start();
    return RunInBlocks(in, blocks, [&](float** from, float** to, int frames) {
        leveller.Process(from, to, in.Channels(), frames);
    });
}

Signal Levelled(const IntraClipParam& params, const Signal& in, int blockSize = 8192) {
    SetGlobalParam(params);
    IntraClip leveller;
    SetGlobalParam({});
    return Levelled(leveller, in, blockSize);
}

Samples ToneAt(double rmsDb, double seconds = 4) {
    return Sine(FramesIn(seconds, kRate), 1000, kRate, FromDb(rmsDb) * std::numbers::sqrt2);
}

double FinalDb(const Samples& samples) {
    return ToDb(Rms(test::Slice(samples, samples.size() - 4410)));
}

TEST(IntraClip, DelaysTheWholeClipWhenEveryStageIsOff) {
    const Samples in = Noise(40000);
    const Samples want = test::Slice(Delayed(in, kLatency), 0, in.size());
    EXPECT_EQ(Levelled({.switches = 0}, {in})[0], want);
    EXPECT_EQ(Levelled({.switches = 0}, {in}, 100)[0], want);
    EXPECT_EQ(Levelled({.segmentOffsetMs = -490, .switches = 0}, {in})[0], want);
}

TEST(IntraClip, RaisesQuietMaterialAsFarAsItsLimitAndLowersLoudMaterialGently) {
    // A steady tone is its own floor, which counts as -50 dB. At -40 dB RMS its peak allows 10 + 27 / 2 dB.
    const struct { double inDb, outDb; } cases[] = {{-20, -12}, {-40, -40 + 23.5}, {-4, -4 - 8.0 * 17 / 25}};
    for (const auto& c : cases)
        EXPECT_NEAR(FinalDb(Levelled({.switches = IntraClipParam::kLeveler}, {ToneAt(c.inDb)})[0]), c.outDb,
                    0.05)
            << c.inDb;
}

TEST(IntraClip, ExpandsBelowTheFloorsMarginAndCompressesAboveItsThreshold) {
    EXPECT_NEAR(FinalDb(Levelled({.switches = IntraClipParam::kGate}, {Constant(4 * kRate, FromDb(-85))})[0]),
                -95, 0.05);
    EXPECT_NEAR(FinalDb(Levelled({.switches = IntraClipParam::kCompressor}, {Constant(kRate, 1)})[0]), -3,
                0.05);
}

// Once the level falls 20 dB below the floor's margin, the gate holds for 250 ms before it starts to close.
TEST(IntraClip, TheGateHoldsBeforeItCloses) {
    const Samples in = Concatenated({Constant(kRate, FromDb(-40)), Constant(3 * kRate, FromDb(-85))});
    const Samples shown =
        Levelled({.displayMode = IntraClipParam::kGateGain, .switches = IntraClipParam::kGate}, {in, in})[1];
    const auto closing =
        std::find_if(shown.begin() + kLatency, shown.end(), [](float gain) { return gain < 1; });
    EXPECT_NEAR(static_cast<double>(closing - shown.begin()), kLatency + kRate + FramesIn(0.25, kRate), 1);
    EXPECT_NEAR(ToDb(shown.back()), -10, 0.05);
}

TEST(IntraClip, ShowsTheLimiterReachingItsTargetAsThePeakLeaves) {
    const Samples click = Impulse(30000, 1000);
    const Signal out = Levelled(
        {.displayMode = IntraClipParam::kLimiterGain, .switches = IntraClipParam::kLimiter}, {click, click});
    EXPECT_NEAR(out[1][1000 + kLatency - 222], 1, 1e-5);
    EXPECT_NEAR(out[1][1000 + kLatency - 1], 0.6178 + 0.01 * (1 - 0.6178), 1e-3);
    EXPECT_EQ(out[0][1000 + kLatency], out[1][1000 + kLatency]);
}

TEST(IntraClip, ParametersSteerTheStagesAndTheMeterReadsTheirGain) {
    IntraClip leveller;
    leveller.SetParameter(IntraClip::kGateOn, 0);
    leveller.SetParameter(IntraClip::kBoostRange, 0);
    leveller.SetParameter(IntraClip::kBoostLimit, 30);
    const Signal in{ToneAt(-40)};
    const Signal out = Levelled(leveller, in);
    EXPECT_NEAR(FinalDb(out[0]), -30, 0.05);
    EXPECT_NEAR(leveller.GetParameter(IntraClip::kGainMeter), 10 * 100 / 30.0 + 12, 0.1);
    EXPECT_EQ(leveller.GetParameter(IntraClip::kGainMeter), 0);
}

// A boost range r takes 10 r dB off the boost offset and sets the floors that bound the measured floor to
// -30 - 20 r and -30 - 30 r dB. A steady tone is its own floor; at -40 dB RMS its peak envelope is near -37
// dB, and the limit is 10 + (-10 - peak) (-floor - offset) / 30 dB. The meter scales that by 100 over the
// offset plus the span of the floors, less the target level of -12 dB.
TEST(IntraClip, TheBoostRangeSetsTheOffsetAndTheFloorsOfTheLimit) {
    const struct { float range, boostLimit; } cases[] = {{0.5, 45}, {1, 45}, {0.25, 50}, {0.8, 40}};
    const double peakDb = -40 + ToDb(std::numbers::sqrt2);
    for (const auto& c : cases) {
        const double offset = c.boostLimit - 10 * c.range;
        const double floorHigh = -30 - 20 * c.range, floorLow = -30 - 30 * c.range;
        const double floorDb = std::clamp(-40.0, floorLow, floorHigh);
        const double limitDb = 10 + (-10 - peakDb) * (-floorDb - offset) / 30;

        IntraClip leveller;
        leveller.SetParameter(IntraClip::kGateOn, 0);
        leveller.SetParameter(IntraClip::kBoostLimit, c.boostLimit);
        leveller.SetParameter(IntraClip::kBoostRange, c.range);
        leveller.Initialize(1, kRate, 8192);
        leveller.Start();
        // The floor rises slowly: a read at 9 s clears the meter, so that the last one sees the settled gain.
        std::size_t done = 0;
        const Signal out = RunInBlocks({ToneAt(-40, 10)}, 5000, [&](float** from, float** to, int frames) {
            if (done < 9 * kRate && done + frames >= 9 * kRate) leveller.GetParameter(IntraClip::kGainMeter);
            leveller.Process(from, to, 1, frames);
            done += static_cast<std::size_t>(frames);
        });
        EXPECT_NEAR(FinalDb(out[0]), -40 + limitDb, 0.05) << c.range;
        EXPECT_NEAR(leveller.GetParameter(IntraClip::kGainMeter),
                    limitDb * 100 / (offset + floorHigh - floorLow) + 12, 0.1)
            << c.range;
    }
}

// The peak envelope moves once a frame of 50 ms, and closes by 99 % in its attack or release time: 200 and
// 1000 ms, or 1000 and 8000 ms when slow. With a boost range of 0 the limit is 15 dB plus half of it, shown
// as a share of 55 dB, the base boost and the offset.
TEST(IntraClip, ThePeakEnvelopeAttacksAndReleasesAtItsSpeed) {
    constexpr double kLoudDb = -15, kQuietDb = -35;
    const Samples in =
        Concatenated({Constant(4 * kRate, FromDb(kLoudDb)), Constant(4 * kRate, FromDb(kQuietDb)),
                      Constant(4 * kRate, FromDb(kLoudDb))});
    const auto factor = [](double ms) { return std::pow(100, -1 / (ms * 0.02)); };
    for (const bool slow : {false, true}) {
        SetGlobalParam({.displayMode = IntraClipParam::kBoostLimit, .switches = IntraClipParam::kLeveler});
        IntraClip leveller;
        SetGlobalParam({});
        leveller.SetParameter(IntraClip::kBoostRange, 0);
        leveller.SetParameter(IntraClip::kSlowPeakEnvelope, slow ? 1 : 0);
        const Samples shown = Levelled(leveller, {in, in})[1];

        std::vector<double> peaks;
        for (const float value : shown)
            if (peaks.empty() || 2 * (value * 55 - 15) != peaks.back())
                peaks.push_back(2 * (value * 55 - 15));
        std::vector<double> releases, attacks;
        for (std::size_t k = 1; k < peaks.size(); ++k) {
            if (peaks[k] < peaks[k - 1] && peaks[k - 1] < kLoudDb - 0.5 && peaks[k] > kQuietDb + 0.1)
                releases.push_back((peaks[k] - kQuietDb) / (peaks[k - 1] - kQuietDb));
            if (peaks[k] > peaks[k - 1] && peaks[k] < kLoudDb - 0.1)
                attacks.push_back((peaks[k] - kLoudDb) / (peaks[k - 1] - kLoudDb));
        }
        ASSERT_GE(releases.size(), 5u) << slow;
        ASSERT_GE(attacks.size(), 3u) << slow;
        for (const double ratio : releases) EXPECT_NEAR(ratio, factor(slow ? 8000 : 1000), 2e-3) << slow;
        for (const double ratio : attacks) EXPECT_NEAR(ratio, factor(slow ? 1000 : 200), 2e-3) << slow;
    }
}

// Frames of 50 ms at -10, -9, ... -1 dB over and over: the loudness is the third loudest of the last ten,
// -3 dB, which is 9 dB above the target. Loud peaks keep the boost limit at 10 dB, so that the cut deepens to
// a quarter of 25 dB half way down: -9 dB become -9 (25 - 9) / 25.
TEST(IntraClip, JudgesTheLoudnessByTheThirdLoudestOfTenFrames) {
    Samples in;
    for (int repeat = 0; repeat < 12; ++repeat)
        for (int db = -10; db < 0; ++db) in = Concatenated({in, Constant(2205, FromDb(db))});
    const Samples out = Levelled({.switches = IntraClipParam::kLeveler}, {in})[0];
    const Samples tail = test::Slice(in, in.size() - kLatency - 4410 * 5, 4410 * 5);
    EXPECT_NEAR(GainDb(tail, test::Slice(out, out.size() - tail.size())), -9.0 * 16 / 25, 0.05);
}

// The leveller's gain closes 99 % of the way to a boost in 500 ms. Quiet material 8 dB below the target is
// raised by 8 dB, whatever the boost limit, once the loud frames have left the three loudest of the last ten:
// 0.4 s after the step, which the display shows 0.5 s later for the look delay and 0.2 s earlier for the
// segments' lead. From then on the gain closes in on a fixed target. The loud tone before, 8 dB above the
// target, was cut by 8 (25 - 8) / 25 dB.
TEST(IntraClip, TheLevellerRisesInItsTime) {
    SetGlobalParam({.displayMode = IntraClipParam::kLevelerGain, .switches = IntraClipParam::kLeveler});
    IntraClip leveller;
    SetGlobalParam({});
    const Samples in = Concatenated({ToneAt(-4, 2), ToneAt(-20, 3)});
    const Samples shown = Levelled(leveller, {in, in})[1];
    const auto gap = [&](double seconds) { return shown.back() - shown[FramesIn(seconds, kRate)]; };
    EXPECT_NEAR(ToDb(shown.back() / shown[FramesIn(1.5, kRate)]), 8 + 8.0 * 17 / 25, 0.05);
    EXPECT_NEAR(gap(3) / gap(2.8), std::pow(100, -200.0 / 500), 5e-3);
}

// A later segment offset makes the gain follow older segments, up to a second and a half of them: 300 ms
// more shift the gain curve by 300 ms. Each slice of the block's grid reads the segments at its start, so the
// curves agree only roughly.
TEST(IntraClip, ASegmentOffsetShiftsTheGainAsFarAsTheSegmentsReach) {
    const Samples in = Concatenated({ToneAt(-20, 3), ToneAt(-4, 3), ToneAt(-30, 3)});
    const auto shown = [&](float offsetMs) {
        return Levelled({.segmentOffsetMs = offsetMs,
                         .displayMode = IntraClipParam::kLevelerGain,
                         .switches = IntraClipParam::kLeveler},
                        {in, in})[1];
    };
    const std::size_t shift = FramesIn(0.3, kRate);
    const Samples earlier = test::Slice(shown(300), 2 * kRate, 6 * kRate);
    EXPECT_LT(RelativeError(earlier, test::Slice(shown(600), 2 * kRate + shift, 6 * kRate)), 0.05);
}

TEST(IntraClip, CutsEachBlockIntoSlicesFromItsStartAndSplitsTheOneInWhichTheDelayFills) {
    // At 44.1 kHz slices last 2048 frames from the start of each block. The one that reaches past the
    // 22050th frame is split after it, and the next slices keep to the block's grid. The comments count
    // the frames fed by the end of each line.
    const struct {
        BlockSizes blocks, slices;
    } cases[] = {
        {{3818, 8192, 8192, 8192, 8192},
         {2048, 1770,                                      // 3818
          2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,  // 20202
          1848, 200, 2048, 2048, 2048,                     // 28394
          2048, 2048, 2048, 2048}},                        // 36586
        {{36586},
         {2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048, 2048,  // 20480
          1570, 478, 2048, 2048, 2048,                                 // 28672
          2048, 2048, 2048, 1770}},                                    // 36586
        {{6500}, {2048, 2048, 2048, 356,                               // 6500
                  2048, 2048, 2048, 356,                               // 13000
                  2048, 2048, 2048, 356,                               // 19500
                  2048, 502,  1546, 2048, 356,                         // 26000
                  2048, 2048, 2048, 356,  2048, 2038}},                // 36586
    };
    const Signal in = Programme(2, 36586, kRate);
    for (const auto& c : cases) {
        IntraClip byBlock, bySlice;
        const Signal want = Levelled(bySlice, in, 8192, c.slices);
        EXPECT_EQ(MaxDifference(Levelled(byBlock, in, 8192, c.blocks), want), 0) << &c - cases;
    }
}

TEST(IntraClip, PassesAudioThroughWithoutStagesTakingABadSampleAsZero) {
    IntraClip source, neverSetUp;
    source.SetIOConfig(2, kRate);
    const IntraClip copy(source);
    EXPECT_EQ(copy.GetLatency(), kLatency);
    EXPECT_FALSE(neverSetUp.Initialize(2, -1, 8192));

    Signal in = NoiseSignal(2, 100);
    Signal want = in;
    for (const auto& [c, i, bad] : {std::tuple{0, 10, std::numeric_limits<float>::quiet_NaN()},
                                    {1, 20, -std::numeric_limits<float>::infinity()},
                                    {1, 30, 0x1.000002p20f}}) {
        in[c][i] = bad;
        want[c][i] = 0;
    }
    for (const auto& [leveller, name] : {std::pair{&source, "copied from"}, {&neverSetUp, "never set up"}}) {
        Signal out(2, 100);
        leveller->Start();
        leveller->Process(in.Pointers(), out.Pointers(), 2, 100);
        for (std::size_t c = 0; c < 2; ++c) EXPECT_EQ(out[c], want[c]) << name << ", channel " << c;
        EXPECT_EQ(leveller->GetLatency(), 0) << name;
    }
}

TEST(IntraClip, KeepsItsSetUpWhenGivenAFormatThatItCannotRun) {
    const Signal in = NoiseSignal(1, 30000);
    IntraClip fresh, leveller;
    for (IntraClip* each : {&fresh, &leveller}) each->SetIOConfig(1, kRate);
    const struct {
        int channels;
        float rate;
        int blockSize;
    } refused[] = {{0, kRate, 8192}, {1025, kRate, 8192}, {1, std::numeric_limits<float>::quiet_NaN(), 8192},
                   {1, 0, 8192},     {1, 5, 8192},        {1, -1, 8192},
                   {1, 1e9f, 8192},  {1, kRate, 1 << 21}, {1, kRate, std::numeric_limits<int>::max()}};
    for (const auto& r : refused) {
        EXPECT_FALSE(leveller.Initialize(r.channels, r.rate, r.blockSize));
        leveller.SetIOConfig(r.channels, r.rate);
        ASSERT_EQ(leveller.GetLatency(), kLatency)
            << r.channels << " channels at " << r.rate << " Hz, blocks of " << r.blockSize;
    }
    // So does a record that the set-up cannot hold.
    SetGlobalParam({.windowFrames = 1 << 20});
    EXPECT_FALSE(leveller.Initialize(1, kRate, 8192));
    SetGlobalParam({});
    ASSERT_EQ(leveller.GetLatency(), kLatency);
    const auto run = [&](IntraClip& each) {
        each.Start();
        return RunInBlocks(in, 5000,
                           [&](float** from, float** to, int frames) { each.Process(from, to, 1, frames); });
    };
    EXPECT_EQ(run(leveller), run(fresh));
}

// Slices of single frames would cost many times the work, so a block size of 0 or less counts as 64; longer
// blocks are cut into slices of that size, without allocating.
TEST(IntraClip, TakesNoBlockSizeAsSixtyFourFrames) {
    const Signal in = Programme(2, 3 * kRate, kRate);
    IntraClip usual;
    const Signal want = Levelled(usual, in, 64, 512);
    for (const int blockSize : {0, -1}) {
        IntraClip leveller;
        EXPECT_TRUE(leveller.Initialize(2, kRate, blockSize)) << blockSize;
        leveller.Start();
        Signal out = in;
        std::int64_t allocations = 0;
        for (std::size_t first = 0; first < in.Frames(); first += 512) {
            const int frames = static_cast<int>(std::min<std::size_t>(512, in.Frames() - first));
            float* channels[] = {out[0].data() + first, out[1].data() + first};
            allocations += CountAllocations([&] { leveller.Process(channels, channels, 2, frames); });
        }
        EXPECT_EQ(allocations, 0) << blockSize;
        EXPECT_EQ(MaxDifference(out, want), 0) << blockSize;
    }
}

TEST(IntraClip, IgnoresABlockOfFewerChannelsThanItsSetUp) {
    // After a refused format the host may hand over the channels that it asked for, not those kept.
    for (const auto& [channels, rate] :
         {std::pair{0, float{kRate}}, {1, std::numeric_limits<float>::quiet_NaN()}}) {
        IntraClip leveller;
        leveller.SetIOConfig(2, kRate);
        leveller.SetIOConfig(channels, rate);
        leveller.Start();
        // Exactly as many pointers as the host has channels, so that a read past them shows under ASan.
        std::vector<std::vector<float>> samples(static_cast<std::size_t>(channels), std::vector(4096, 0.5f));
        std::vector<float*> pointers;
        for (auto& channel : samples) pointers.push_back(channel.data());
        leveller.Process(pointers.data(), pointers.data(), channels, 4096);
        for (const auto& channel : samples)
            EXPECT_EQ(channel, std::vector(4096, 0.5f))
                << "written while the delay fills, at " << rate << " Hz";
    }
}

TEST(IntraClip, PassesAudioThroughWithAnUnusableRecord) {
    const Signal in = NoiseSignal(1, 100);
    for (const IntraClipParam& params : {IntraClipParam{.skipFrames = 10}, {.lookAheadMs = 1e30f}})
        EXPECT_EQ(Levelled(params, in), in);
}

bool SameRecord(const IntraClipParam& a, const IntraClipParam& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(IntraClipGlobalParam, RefusesANonFiniteFieldAndKeepsTheValueItHad) {
    const Signal in = Programme(2, 2 * kRate, kRate);
    IntraClip clean;
    const Signal want = Levelled(clean, in);
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    for (const auto& field : kFloatFields) {
        for (const float bad : {std::numeric_limits<float>::quiet_NaN(), kInfinity, -kInfinity}) {
            const auto name = std::to_string(&field - kFloatFields) + " at " + std::to_string(bad);
            IntraClipParam record;
            record.*field = bad;
            SetGlobalParam(record);
            EXPECT_TRUE(SameRecord(GetGlobalParam(), {})) << name;
            IntraClip leveller;
            SetGlobalParam({});
            EXPECT_EQ(MaxDifference(Levelled(leveller, in), want), 0) << name;
        }
    }
    // Only that field: the others are taken.
    SetGlobalParam({.frameMs = std::numeric_limits<float>::quiet_NaN(), .targetLevel = -15});
    EXPECT_TRUE(SameRecord(GetGlobalParam(), {.targetLevel = -15}));
    SetGlobalParam({});
}

// A negative time makes a gain grow without bound, and a gate or compressor ratio far below 1 raises the
// gain beyond a float; each is held at a value that runs, and the record reads it back.
TEST(IntraClipGlobalParam, HoldsAFieldThatWouldMakeTheOutputNonFiniteAtAValueThatRuns) {
    // Phrases, silence and faint noise, which every one of the stages acts on.
    const Signal programme = Programme(2, kRate, kRate);
    const Signal in{{Concatenated({programme[0], Silence(kRate), Noise(kRate, 1e-4)}),
                     Concatenated({programme[1], Silence(kRate), Noise(kRate, 1e-4, 2)})}};
    const struct {
        const char* name;
        float IntraClipParam::*field;
        float value, held;
    } cases[] = {
        {"gain fall -1 ms", &IntraClipParam::gainFallMs, -1, 0},
        {"gain fall -0 ms", &IntraClipParam::gainFallMs, -0.f, 0},
        {"gain rise -1e-30 ms", &IntraClipParam::gainRiseMs, -1e-30f, 0},
        {"gate open -1e-30 ms", &IntraClipParam::gateOpenMs, -1e-30f, 0},
        {"gate close -1 ms", &IntraClipParam::gateCloseMs, -1, 0},
        {"compressor attack -1 ms", &IntraClipParam::compAttackMs, -1, 0},
        {"compressor release -1 ms", &IntraClipParam::compReleaseMs, -1, 0},
        {"limiter release -1 ms", &IntraClipParam::limitReleaseMs, -1, 0},
        {"gate ratio -1e30", &IntraClipParam::gateRatio, -1e30f, -3},
        {"gate ratio -10", &IntraClipParam::gateRatio, -10, -3},
        {"compressor ratio 0", &IntraClipParam::compRatio, 0, 1.0f / 16},
        {"compressor ratio 1e-30", &IntraClipParam::compRatio, 1e-30f, 1.0f / 16},
        // These run, and are taken: a time so long that the gain never moves, and a ratio whose quotient is
        // -inf, which cuts all that lies over the threshold.
        {"gain fall -1e30 ms", &IntraClipParam::gainFallMs, -1e30f, -1e30f},
        {"compressor ratio -0", &IntraClipParam::compRatio, -0.f, -0.f},
    };
    for (const auto& c : cases) {
        IntraClipParam record, held;
        record.*c.field = c.value;
        held.*c.field = c.held;
        SetGlobalParam(record);
        EXPECT_TRUE(SameRecord(GetGlobalParam(), held)) << c.name;
        IntraClip leveller;
        SetGlobalParam({});
        const Signal out = Levelled(leveller, in);
        EXPECT_TRUE(AllFinite(out)) << c.name;
        EXPECT_EQ(MaxDifference(out, Levelled(held, in)), 0) << c.name;
    }
}

// Fields that run alone may together ask for a gain, a sample or a shown value beyond the floats. Each such
// value is held at the largest float, and one within the floats, however large, is not touched.
TEST(IntraClipGlobalParam, HoldsAtTheLargestFloatWhatFieldsTogetherWouldTakeBeyondIt) {
    // Phrases, then silence, over which a gate that raises builds its gain, a burst and faint noise.
    const Signal programme = Programme(2, kRate, kRate);
    const Samples burst = Concatenated({Silence(kRate), Noise(kRate / 2, 0.5), Noise(kRate / 2, 1e-4, 2)});
    const Signal in{{Concatenated({programme[0], burst}), Concatenated({programme[1], burst})}};
    using enum IntraClipParam::Display;
    const struct {
        const char* name;
        IntraClipParam record;
    } cases[] = {
        {"a gate that raises, over a wide margin", {.gateMargin = 1e10f, .gateRatio = -3}},
        {"a gate that raises, over a high floor", {.gateRatio = 0, .floorMin = 1e10f}},
        {"a gate and a compressor that raise", {.gateRatio = -0.5f, .compRatio = 0.1f}},
        {"a compressor that raises, from far down", {.compThreshold = -1e10f, .compRatio = 1.0f / 16}},
        {"a boost and a target far up", {.targetLevel = 1e10f, .baseBoost = 1e10f}},
        {"a cut softened over a vast range", {.targetLevel = -1e10f, .cutRange = 1e30f}},
        {"the leveller's gain over no full scale", {.baseBoost = -1e10f, .displayMode = kLevelerGain}},
        {"the floor over a least floor of 0", {.floorMin = 0, .displayMode = kFloor}},
        {"a floor that rises in -0 ms", {.floorRiseMs = -0.f, .displayMode = kFloor}},
    };
    for (const auto& c : cases) EXPECT_TRUE(AllFinite(Levelled(c.record, in))) << c.name;

    // Over silence, a gate that closes at once reaches its target: the largest float in place of one beyond
    // it, and one short of it as it comes.
    const IntraClipParam gate{
        .gateRatio = -3, .gateCloseMs = 0, .displayMode = kGateGain, .switches = IntraClipParam::kGate};
    const Signal silence = {Silence(kRate + kLatency), Silence(kRate + kLatency)};
    IntraClipParam wide = gate;
    wide.gateMargin = 1e30f;
    EXPECT_EQ(Levelled(wide, silence)[1].back(), std::numeric_limits<float>::max());
    EXPECT_NEAR(ToDb(Levelled(gate, silence)[1].back()), 4 * (-80 + 15 + 140), 0.1);
}

// A record whose window or look-ahead the leveller cannot hold, alone or over the channels of the format, is
// refused by the set-up; without an earlier one the leveller then passes audio through. The leveller's own
// copy, made when the record was older, counts too. None of them may allocate much on the way, and a good
// record afterwards plays as new.
TEST(IntraClipGlobalParam, ASetUpRefusesARecordItCannotHoldWithoutAllocatingMuch) {
    const Signal in = Programme(2, 2 * kRate, kRate);
    IntraClip clean;
    const Signal want = Levelled(clean, in);
    const struct {
        const char* name;
        IntraClipParam copied, global;
        int channels = 2;
        float sampleRate = kRate;
        int blockSize = 8192;
    } cases[] = {
        {"a copy of a million frames", {.windowFrames = 1 << 20}, {}},
        {"a window of a million frames of 2 samples", {}, {.frameMs = 0.05f, .windowFrames = 1 << 20}},
        {"a window of 18 million samples", {}, {.frameMs = 1000, .windowFrames = 400}},
        {"a look-ahead of nearly 7 minutes", {.lookAheadMs = 4e5f}, {}},
        // 12 frames of 38400 samples and a block of 65536 hold just over 2^29 samples on 1024 channels.
        {"a window of 12 frames at 768 kHz on 1024 channels", {}, {.windowFrames = 12}, 1024, 768000, 65536},
    };
    constexpr std::int64_t kFewBytes = 1 << 20;
    for (const auto& c : cases) {
        SetGlobalParam(c.copied);
        IntraClip leveller;
        SetGlobalParam(c.global);
        const AllocationCounter counter;
        EXPECT_FALSE(leveller.Initialize(c.channels, c.sampleRate, c.blockSize)) << c.name;
        EXPECT_LT(counter.NetBytes(), kFewBytes) << c.name;
        Signal out(c.channels, 100);
        Signal start = NoiseSignal(c.channels, 100);
        leveller.Start();
        leveller.Process(start.Pointers(), out.Pointers(), c.channels, 100);
        EXPECT_EQ(MaxDifference(out, start), 0) << c.name;

        SetGlobalParam({});
        IntraClip fresh;
        EXPECT_EQ(MaxDifference(Levelled(fresh, in), want), 0) << c.name;
    }
}

// With a scale of 0 the offset implies no boost range, which then starts at its default; the boost limit
// applies it again, and the offset becomes the limit.
TEST(IntraClipGlobalParam, StartsTheBoostRangeAtItsDefaultWhereTheRecordImpliesNone) {
    const Signal in = Programme(2, 3 * kRate, kRate);
    for (const float scale : {0.f, 1e-38f}) {
        SetGlobalParam({.boostOffsetScale = scale});
        IntraClip leveller;
        SetGlobalParam({});
        EXPECT_EQ(leveller.GetParameter(IntraClip::kBoostRange), 1) << scale;
        leveller.SetParameter(IntraClip::kBoostLimit, 40);
        const Signal want =
            Levelled({.boostOffset = 40 - scale, .boostOffsetBase = 40, .boostOffsetScale = scale}, in);
        EXPECT_EQ(MaxDifference(Levelled(leveller, in), want), 0) << scale;
    }
}

TEST(FastDbToGain, FollowsTheGainOverTheRangeOfAFloatAndSaturatesBeyondIt) {
    for (const float db : {-758.f, -400.f, -140.f, -6.f, 0.f, 13.f, 120.f, 770.f})
        EXPECT_NEAR(FastDbToGain(db) / std::pow(10.0, db / 20.0), 1, 0.003) << db;
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    for (const float db :
         {-765.f, -800.f, -1e5f, -1e30f, -kInfinity, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_EQ(FastDbToGain(db), 0) << db;
    for (const float db : {780.f, 1e5f, 1e30f, kInfinity}) EXPECT_EQ(FastDbToGain(db), kInfinity) << db;
}

// Each product rounds, and may land a little beyond what the gains alone allow for: three gains whose
// bound stays just short of the largest float take a sample at the edge of the input past it.
TEST(Slice, HoldsAProductThatTheRoundingOfEarlierGainsTakesPastTheLargestFloat) {
    float sample = kivaccelerate::utility::kOrdinaryLimit;
    float* const channels[] = {&sample};
    Slice slice(channels, 1, {});
    for (const float gain : {0x1.72a926p+0f, 0x1.782004p+0f, 0x1.e15c72p+106f}) slice.Scale({&gain, 1});
    EXPECT_EQ(sample, std::numeric_limits<float>::max());
}

TEST(SegmentRing, FallsBackOnTheNewestSegmentWhereThePositionsWrap) {
    SegmentRing ring(4);
    for (const std::int64_t position : {-200, -100, 0, 100}) ring.Add({.position = Wrap(position)});
    EXPECT_EQ(ring.Around(Wrap(-150)).second.position, Wrap(-100));
    EXPECT_EQ(ring.Around(Wrap(-50)).first.position, 100);
    EXPECT_EQ(ring.Around(50).first.position, 0);
}

}  // namespace
}  // namespace dsp::intraclip
