/*
 * Checks the noise print record, the capture that fills it and the reduction that works from it.
 * Capture measures a signal into a record; a test may then rewrite the least, average and highest
 * level of each bin, so that the threshold, and with it the expected gain, follows by hand.
 * Reduced builds a new process from the record each time, which keeps runs independent, while
 * tests of changing settings hold on to one process. Output lags input by one transform, so
 * waveforms are compared with a delayed input.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/denoise/capture_noise_print.h>
#include <zerizizerid/denoise/no_noise_process.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

namespace dsp::test {
namespace {

using namespace nonoise;

constexpr int kRate = 44100;
constexpr int kSize = 4096;

struct Record : NONOISE {
    explicit Record(int channelCount = 1, int size = kSize) {
        SetDefaultParameter(this);
        channels = static_cast<std::int16_t>(channelCount);
        fftSize = static_cast<std::int16_t>(size);
    }
    // The destructor frees the arrays, so a member by member copy would free them a second time.
    Record(const Record&) = delete;
    ~Record() { FreeArrays(this); }
};

// A failed ASSERT_TRUE returns from this helper only, and the calling test goes on with a record
// that holds no new print. Each call to Analyze offers a whole transform, but the position moves
// on by what it returns, so blocks can overlap.
void Capture(Signal noise, Record& record) {
    CaptureNoisePrint capture(&record);
    ASSERT_TRUE(capture.SetSelection(0, static_cast<long long>(noise.Frames())));
    capture.Start(nullptr);
    for (long long at = 0; !capture.IsCompleted();)
        at += capture.Analyze(noise.Pointers(at), noise.Channels(), record.fftSize);
    capture.Done();
    CopyNoNoise(capture.GetParam(), &record, false);
}

// Another seed gives other noise of the same level. Tests print one seed and reduce another, so
// that the result rests on the statistics and not on a matching waveform.
Signal Hiss(int seed, std::size_t frames = 2 * kRate) {
    return Signal{GaussianNoise(frames, 0.01, seed)};
}

Signal Play(NoNoiseProcess& process, const Signal& input) {
    return RunInBlocks(
        input, 700, [&](float** in, float** out, int n) { process.Process(in, out, input.Channels(), n); });
}

Samples Reduced(const NONOISE& record, const Signal& input) {
    NoNoiseProcess process(&record);
    return Play(process, input)[0];
}

double SettledGainDb(const Samples& in, const Samples& out) {
    return GainDb(Slice(in, 3 * kSize), Slice(out, 3 * kSize));
}

TEST(NoisePrintRecord, CopiesSupplyMissingArraysAndLeaveTheHostBlock) {
    Record source(2, 16), copy(2, 16);
    source.hostBlock[0] = 1;
    copy.hostBlock[0] = 2;
    CopyNoNoise(&source, &copy, false);
    // Neither record had arrays before the copy, so reading this element shows that the copy
    // allocated them, cleared.
    EXPECT_EQ(copy.binMax[1][15], 0);

    copy.binMax[1][15] = 3;
    copy.curveAdjust[15] = 4;
    copy.gainDb = 5;
    copy.printValid = 1;
    const std::unique_ptr<NONOISE> clone(CloneNoNoise(&copy));
    EXPECT_EQ(copy.hostBlock[0], 2);
    EXPECT_EQ(clone->hostBlock[0], 0);
    EXPECT_EQ(clone->binMax[1][15], 3);
    EXPECT_EQ(clone->curveAdjust[15], 4);
    EXPECT_EQ(clone->gainDb, 5);
    // The unique_ptr deletes the struct but knows nothing of its arrays, which have to be freed by
    // hand. The second call shows that freeing twice does no harm.
    FreeArrays(clone.get());
    FreeArrays(clone.get());
    EXPECT_EQ(clone->printValid, 0);
}

TEST(NoisePrintRecord, ExtractsOneChannel) {
    Record source(2, 16);
    AllocateArrays(&source);
    source.noisePrint[1][3] = 7;
    // A channel that does not exist, 2 or -1, leaves the print that the target already holds, 1.
    // If the target also has to change its size from 8 to 16, its old print is lost and 0 is left.
    const struct {
        int size, channel;
        double want;
    } cases[] = {{16, 1, 7}, {8, 1, 7}, {16, 2, 1}, {16, -1, 1}, {8, 2, 0}};
    for (const auto& c : cases) {
        Record single(3, c.size);
        AllocateArrays(&single);
        single.noisePrint[0][3] = 1;
        CopyMultiChannelNoNoiseToSingleChannelNoNoise(&source, &single, c.channel, false);
        EXPECT_EQ(single.channels, 1);
        EXPECT_EQ(single.fftSize, 16);
        EXPECT_EQ(single.noisePrint[0][3], c.want);
    }
}

TEST(CaptureNoisePrint, MeasuresEachChannel) {
    // Mean and mean square of the four-term Blackman-Harris window: the first scales a constant,
    // the second the power of noise.
    constexpr double kWindowMean = 0.35875;
    constexpr double kWindowMeanSquare = 0.25796;
    Record record(2);
    Capture(Signal{Hiss(1)[0], Constant(2 * kRate, 0.5)}, record);
    double power = 0;
    for (int bin = 0; bin <= kSize / 2; ++bin) {
        power += std::pow(record.noisePrint[0][bin], 2) / (kSize / 2 + 1);
        ASSERT_LT(record.binMin[0][bin], record.noisePrint[0][bin]);
        ASSERT_GT(record.binMax[0][bin], record.noisePrint[0][bin]);
    }
    // The print is a root mean square over the frames: 0.01 * 4 * sqrt(0.25796 / 4096) = 3.17e-4.
    // A plain mean of the magnitudes would come out some 11 % lower for Gaussian noise and miss
    // the tolerance.
    EXPECT_NEAR(std::sqrt(power) / (0.01 * 4 * std::sqrt(kWindowMeanSquare / kSize)), 1, 0.02);
    EXPECT_NEAR(record.dcMin[1], 0.5 * 4 * kWindowMean, 1e-3);
    EXPECT_EQ(record.dcMax[1], record.dcMin[1]);
    EXPECT_EQ(record.frameCount, 61);
}

TEST(CaptureNoisePrint, SpreadsABoundedNumberOfFrames) {
    const struct {
        long long span;
        int maxFrames;
        bool accepted;
        // The span is what the selection holds beyond its first transform, and the hop divides it.
        // Asking for 0 frames still gives 80000 / 10000 = 8 steps, and asking for 2^30 gives no
        // more than 32767. A span of 2 is too short to be accepted.
        int hop;
    } cases[] = {{2, 4000, false, 2},
                 {3, 4000, true, 3},
                 {80000, 0, true, 10000},
                 {32767LL * 9000, 1 << 30, true, 9000}};
    for (const auto& c : cases) {
        Record record;
        record.maxFrames = c.maxFrames;
        CaptureNoisePrint capture(&record);
        EXPECT_EQ(capture.SetSelection(0, kSize + c.span), c.accepted);
        EXPECT_EQ(capture.GetDesiredBlockSize(), std::max(kSize, c.hop));
        capture.Start(nullptr);
        // The hop is returned in full even for a block of 100 frames, less than a transform.
        EXPECT_EQ(capture.Analyze(Hiss(1, 100).Pointers(), 1, 100), c.hop);
    }
}

TEST(NoNoiseProcess, RemovesThePrintedNoiseAndKeepsATone) {
    Record record;
    Capture(Hiss(1), record);
    const Signal noise = Hiss(2);
    EXPECT_NEAR(SettledGainDb(noise[0], Reduced(record, noise)), -41, 3);

    const Samples tone = Reduced(record, Signal{Mixed(noise[0], Sine(2 * kRate, 1000, kRate, 0.25))});
    EXPECT_NEAR(ToneDb(Slice(tone, 3 * kSize), 1000, kRate), ToDb(0.25), 0.2);

    NoNoiseProcess process(&record);
    process.Resume();
    process.GetParam()->reductionDb = 20;
    // The new depth is written straight into the parameters of a running process, which is told of
    // it here.
    process.ParameterChanged();
    EXPECT_NEAR(SettledGainDb(noise[0], Play(process, noise)[0]), -22.6, 1.5);
}

TEST(NoNoiseProcess, SubtractsTheThresholdFromALoudBin) {
    constexpr int kBin = 64;
    Record record(1, 512);
    const Signal tone{Sine(4 * kSize, kBin, 512, 0.5)};
    Capture(tone, record);
    for (int bin = 0; bin <= 256; ++bin) {
        // The print of a steady tone is the tone's own level T in each bin, so scaling all bins
        // alike treats its whole window lobe alike, and the gain of the tone equals that of a bin.
        // The highest level becomes T / 4 and the average T / 8, a ratio of 1/2. With a gain of 4
        // the threshold of T / 16 grows to T / 8, and 7/8 of the tone is left, or -1.16 dB.
        record.binMin[0][bin] = 0;
        record.binMax[0][bin] /= 4;
        record.noisePrint[0][bin] /= 8;
        record.curveAdjust[bin] = 0.25f;
    }
    record.curveOffset = 0.25;
    record.smoothingPercent = 0;
    record.gainDb = ToDb(4);
    // Halfway along the curve the threshold is 1/16 of the tone, and the gain times the ratio doubles it.
    EXPECT_NEAR(SettledGainDb(tone[0], Reduced(record, tone)), ToDb(7.0 / 8), 0.01);
}

TEST(NoNoiseProcess, LowersABinBelowItsThresholdByTheDepthAndFurtherForSteadyNoise) {
    // A steady tone printed as itself, then every bin's threshold put at `over` times its level, with the
    // bin's least level at `steadiness` times its highest. Below the threshold a bin falls by the depth, and
    // steadiness takes away five times its share of what the depth leaves: a tenth takes half, and noise
    // whose least level is a fifth of its highest or more is gone.
    constexpr int kBin = 64;
    const Signal tone{Sine(4 * kSize, kBin, 512, 0.5)};
    struct Case {
        double over, steadiness, reductionDb, gainDb, expectedDb;
    };
    const double gone = -std::numeric_limits<double>::infinity();
    // At 20 dB a tenth of the level is left, and a steadiness of 0.1 takes 5 * 0.1 = half of that,
    // leaving 0.05 or -26 dB. At 0.2 the share is 5 * 0.2 = 1 and nothing remains. A depth of 0.5
    // dB still lowers the tone by 1 dB.
    for (const auto [over, steadiness, reductionDb, gainDb, expectedDb] : {
             Case{1000, 0, 20, 0, -20}, Case{1000, 0, 0.5, 0, -1},  // the shallowest depth
             Case{1000, 0.1, 20, 0, ToDb(0.1 * 0.5)}, Case{1000, 0.2, 20, 0, gone},
             Case{1 / 0.95, 0.5, 20, ToDb(2), gone},  // just under a threshold whose upper end is raised
         }) {
        Record record(1, 512);
        Capture(tone, record);
        for (int bin = 0; bin <= 256; ++bin) {
            // The highest level is scaled first, because the two lines below derive the average
            // and the least level from it.
            record.binMax[0][bin] *= over;
            record.noisePrint[0][bin] = record.binMax[0][bin];
            record.binMin[0][bin] = steadiness * record.binMax[0][bin];
        }
        record.curveOffset = 1;
        record.smoothingPercent = 0;
        record.reductionDb = reductionDb;
        record.gainDb = gainDb;
        const double db = SettledGainDb(tone[0], Reduced(record, tone));
        // Rounding keeps the output from being exactly zero, so a tone that is gone is tested
        // against -120 dB.
        if (std::isinf(expectedDb))
            EXPECT_LT(db, -120) << over << " " << steadiness;
        else
            EXPECT_NEAR(db, expectedDb, 0.02) << reductionDb << " " << steadiness;
    }
}

TEST(NoNoiseProcess, AdjustsTheCurveBetweenDcAndNyquistOnly) {
    // The curve sits at its highest, which keeps the bins 20 dB down, and the adjustment brings it back to
    // the least level, 0, which passes them. DC and Nyquist take no adjustment, so what they hold, and their
    // neighbours do not, falls.
    struct Case {
        Samples signal;
        bool passes;
    };
    // The Nyquist tone needs its phase of a quarter turn: without it every sample would fall on a
    // zero crossing.
    for (const auto& [signal, passes] :
         {Case{Sine(4 * kSize, 64, 512, 0.5), true}, Case{Constant(4 * kSize, 0.5), false},
          Case{Sine(4 * kSize, 256, 512, 0.5, std::numbers::pi / 2), false}}) {
        Record record(1, 512);
        Capture(Signal{signal}, record);
        for (int bin = 0; bin <= 256; ++bin) {
            record.binMin[0][bin] = 0;
            record.noisePrint[0][bin] = record.binMax[0][bin] *= 1000;
            record.curveAdjust[bin] = -1;
        }
        record.curveOffset = 1;
        record.smoothingPercent = 0;
        record.reductionDb = 20;
        const double db = SettledGainDb(signal, Reduced(record, Signal{signal}));
        // The window spreads DC and Nyquist into neighbouring bins, which pass. The total
        // therefore falls by less than the 20 dB of the bin itself, and the test asks for 3 dB
        // only.
        if (passes)
            EXPECT_NEAR(db, 0, 0.01);
        else
            EXPECT_LT(db, -3);
    }
}

TEST(NoNoiseProcess, SmoothsEachBinTowardsItsNeighboursAsATwinSettles) {
    // A steady tone, smoothed: each bin settles where it equals 0.4 of its own magnitude with 0.2 of each
    // neighbour's settled value and 0.1 of each next neighbour's, 0 beyond the ends. A rising bin, which
    // keeps 0.07 of its value, settles there only if it takes 0.93 of that estimate. With each threshold at
    // `share` of where this twin settles, every bin of the tone loses that share, and so does the tone.
    constexpr int kBins = 257;
    constexpr int kReach = 2;
    const Signal tone{Sine(8 * kSize, 64, 512, 0.5)};
    Record record(1, 512);
    Capture(tone, record);
    // Two zeros of padding at each end serve as the neighbours beyond the spectrum. The
    // neighbours' weights add up to 0.6, so each pass shrinks the largest error to 0.6 of itself
    // or less, and 1000 passes settle to the precision of a double.
    std::vector<double> settled(kBins + 2 * kReach, 0.0);
    for (int pass = 0; pass < 1000; ++pass)
        for (int bin = kReach; bin < kBins + kReach; ++bin)
            settled[bin] = 0.4 * record.binMax[0][bin - kReach] +
                           0.2 * (settled[bin - 1] + settled[bin + 1]) +
                           0.1 * (settled[bin - 2] + settled[bin + 2]);
    for (const double share : {0.5, 0.99}) {
        for (int bin = 0; bin < kBins; ++bin) {
            record.binMin[0][bin] = 0;
            record.binMax[0][bin] = record.noisePrint[0][bin] = share * settled[bin + kReach];
        }
        record.curveOffset = 1;
        record.smoothingPercent = 50;
        // The deepest result expected is ToDb(0.01) = -40 dB, and a depth of 100 dB lies far
        // beneath it.
        record.reductionDb = 100;
        record.gainDb = 0;
        EXPECT_NEAR(SettledGainDb(tone[0], Reduced(record, tone)), ToDb(1 - share), 0.01) << share;
    }
}

TEST(NoNoiseProcess, CleanedAndRemovedAddUpToTheInput) {
    Record record;
    Capture(Hiss(1), record);
    const Signal in = Programme(1, 5 * kSize, kRate);
    const Samples cleaned = Reduced(record, in);
    record.outputMode = kOutputNoiseOnly;
    EXPECT_LT(MaxDifference(Mixed(cleaned, Reduced(record, in)), Delayed(in[0], kSize)), 1e-5);

    // The output mode is still the removed noise, yet the whole input is expected: a reduction of
    // 0 passes the signal in this mode too.
    record.reductionDb = 0;
    for (const int overlap : {7, 0}) {
        record.overlap = static_cast<std::int16_t>(overlap);
        EXPECT_LT(MaxDifference(Reduced(record, in), Delayed(in[0], kSize)), overlap ? 1e-5 : 1e-2);
    }
}

TEST(NoNoiseProcess, PassesTheSignalWithoutAPrintOrWhenSuspended) {
    Record record, small(1, 512);
    Capture(Hiss(1), record);
    Capture(Hiss(1), small);
    const Signal in = Hiss(2, 3 * kSize);
    // The comparison starts at the first frame, so a process that is played again after a change
    // of record must not bring out the end of its previous input.
    const auto expectDelay = [&](NoNoiseProcess& process, int latency) {
        EXPECT_LT(MaxDifference(Play(process, in)[0], Delayed(in[0], latency)), 1e-6);
    };

    // Started and finished without a single block, this capture yields a record with no print to
    // work from.
    CaptureNoisePrint empty(&record);
    empty.Start(nullptr);
    empty.Done();
    NoNoiseProcess process(empty.GetParam());
    expectDelay(process, kSize);
    // The record has channel 0 only. Here -1 does not mean all channels: like 1 it selects no
    // print, and the signal passes.
    for (const int channel : {1, -1}) {
        process.InitAsSingleChannel(&record, channel);
        expectDelay(process, kSize);
    }
    process.Suspend();
    // This record has a valid print, so it is the suspension alone that lets the signal pass,
    // though the latency already follows the new size.
    process.SetParamFromMultiChannelParam(&small, 0);
    expectDelay(process, 512);
}

TEST(NoNoiseProcess, FollowsAPrintOfAnotherSize) {
    Record stereo(2), small(2, 512);
    // Channel 0 is printed from silence, which could not reduce the hiss. A drop of 35 dB in the
    // first output therefore shows that the print of channel 1 was taken; the second output has no
    // print and is only delayed.
    Capture(Signal{Silence(2 * kRate), Hiss(1)[0]}, small);
    NoNoiseProcess process(&stereo);
    process.Resume();
    process.SetParamFromMultiChannelParam(&small, 1);
    EXPECT_EQ(process.GetLatency(), 512);

    const Signal in = Signal::Repeated(2, Hiss(2, 5 * kSize)[0]);
    const Signal out = Play(process, in);
    EXPECT_LT(SettledGainDb(in[0], out[0]), -35);
    EXPECT_LT(MaxDifference(out[1], Delayed(in[1], 512)), 1e-6);
}

}  // namespace
}  // namespace dsp::test
