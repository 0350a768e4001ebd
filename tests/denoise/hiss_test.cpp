/*
 * Checks the capture of a hiss floor and the reduction that uses it, against levels worked out by
 * hand or by a small twin of the arithmetic. A record carries settings and arrays: CaptureInto
 * measures a signal into it, a test scales that into the floor to remove, and a process built from
 * the record then runs signals through Reduced. Some tests skip the capture and write the floor
 * directly, which needs AllocateArrays first. Output lags input by one transform, so waveforms are
 * compared with a delayed input.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/denoise/capture_noise_floor.h>
#include <zerizizerid/denoise/no_hiss_process.h>

#include <algorithm>
#include <limits>
#include <vector>

namespace dsp::test {
namespace {

using namespace nohiss;

constexpr int kSize = 4096;
constexpr std::size_t kFrames = 88200;

struct HissRecord : NOHISS {
    explicit HissRecord(int channelCount) {
        SetDefaultParameter(this);
        channels = channelCount;
    }
    ~HissRecord() { FreeArrays(this); }
};

void CaptureInto(NOHISS& record, Signal signal, long long length) {
    CaptureNoiseFloor capture(&record);
    capture.SetSelection(1000, length);
    capture.Start(nullptr);
    // Analyze reports how many frames it has used, and the next block starts there. Only
    // completion ends the loop, so the selection must be one that the signal given can complete.
    for (std::size_t at = 0; !capture.IsCompleted();) {
        const auto frames = static_cast<int>(std::min<std::size_t>(kSize, signal.Frames() - at));
        at += capture.Analyze(signal.Pointers(at), signal.Channels(), frames);
    }
    capture.Done();
    EXPECT_GE(capture.GetProgress(), 100);
    CopyParameter(capture.GetParam(), &record);
}

Signal Reduced(NoHissProcess& process, const Signal& input) {
    return RunInBlocks(input, 1000, [&](float** in, float** out, int frames) {
        process.Process(in, out, input.Channels(), frames);
    });
}

// Leaves out the first 12288 frames, where latency and run-in still show. The two slices are not
// aligned, so this suits steady signals only.
double SettledGainDb(const Samples& input, const Samples& output) {
    return GainDb(Slice(input, 3 * kSize), Slice(output, 3 * kSize));
}

TEST(CaptureNoiseFloor, MeasuresAToneAnImpulseAndSilence) {
    HissRecord record(3);
    CaptureInto(record, {Sine(kSize, 100, kSize, 0.5), Silence(kSize), Impulse(kSize, kSize / 2, 0.1)}, 10);
    EXPECT_EQ(record.frameCount, 1);
    // Captured magnitudes are scaled by 4 / N. The tone's bin holds half its amplitude times N
    // times the Hamming window's mean, 0.54, which makes 0.54 here. The impulse stands where the
    // window is 1 and gives 0.1 * 4 / N; the band level takes it unscaled, as 0.1 or -20 dB.
    EXPECT_NEAR(record.capturedFloor[0][100], 0.5 * 2 * 0.54, 1e-3);
    EXPECT_EQ(record.bandLevelDb[1], -400);
    EXPECT_NEAR(record.bandLevelDb[2], -20, 1e-3);
    EXPECT_EQ(record.capturedFloor[2][2], 0);
    for (const int bin : {3, kSize / 2}) EXPECT_NEAR(record.capturedFloor[2][bin], 0.4 / kSize, 1e-9);

    // An empty selection must complete as well, and it clears the results of the capture before.
    CaptureInto(record, Signal(3, 1), 0);
    EXPECT_EQ(record.bandLevelDb[1], 0);
    EXPECT_EQ(record.capturedFloor[0][100], 0);
}

TEST(CaptureNoiseFloor, CompletesWithAnyOverlapAndSaturatesItsCount) {
    for (const std::int16_t overlap : {0, 1}) {
        HissRecord record(1);
        record.fftSize = 8;
        record.overlap = overlap;
        // To count past 32767 within 70000 frames the capture may move on by two frames at most:
        // at two it would reach (70000 - 8) / 2 + 1 = 34997.
        CaptureInto(record, Signal(1, 70000), 70000);
        EXPECT_EQ(record.frameCount, 32767);
    }
}

TEST(CaptureNoiseFloor, KeepsItsBandInsideTheSpectrumAtAnyRate) {
    // At 8 kHz the band from 12 to 20 kHz lies wholly above Nyquist, at 32 kHz partly. An impulse
    // is equally strong in every bin, so the mean is -20 dB whichever bins are left to the band.
    for (const int rate : {-1, 0, 8000, 32000}) {
        HissRecord record(1);
        record.sampleRate = rate;
        CaptureInto(record, Signal{Impulse(kSize, kSize / 2, 0.1)}, 10);
        EXPECT_NEAR(record.bandLevelDb[0], -20, 1e-3) << rate;
    }
}

TEST(CaptureNoiseFloor, AveragesItsBandFrom12To20Kilohertz) {
    // A tone on a bin's centre puts its whole Hamming lobe, N / 2 for each unit of amplitude, into three
    // bins; the band's level is the mean over the bins of 12 to 20 kHz, and nothing of a tone outside it.
    constexpr double kBandBins = kSize * 8000.0 / 44100;
    const double inside = ToDb(0.5 * kSize / 2 / kBandBins);
    struct Case {
        int bin;
        bool inBand;
    };
    // A bin is 44100 / 4096 = 10.77 Hz wide, so the band runs from about bin 1115 to 1857, and
    // each tone's three bins lie clear of its edges.
    for (const auto [bin, inBand] :
         {Case{1060, false}, Case{1140, true}, Case{1830, true}, Case{1880, false}}) {
        HissRecord record(1);
        CaptureInto(record, Signal{Sine(kSize, bin, kSize, 0.5)}, 10);
        if (inBand)
            EXPECT_NEAR(record.bandLevelDb[0], inside, 0.05) << bin;
        else
            EXPECT_LT(record.bandLevelDb[0], inside - 60) << bin;
    }
}

TEST(CaptureNoiseFloor, RisesAsAWeightedSweepOverTheBinsBelowAndAbove) {
    // A silent frame and then an impulse, whose magnitude is the same in every bin. Each bin rises towards
    // the weighted mean of its own new magnitude, of the two bins below it as this frame left them, and of
    // the two above it as the silent frame did.
    HissRecord record(1);
    CaptureNoiseFloor capture(&record);
    capture.SetSelection(0, 1 << 20);
    capture.Start(nullptr);
    for (const Samples& frame : {Silence(kSize), Impulse(kSize, kSize / 2, 0.1)}) {
        Signal signal{frame};
        capture.Analyze(signal.Pointers(), 1, kSize);
    }
    capture.Done();
    CopyParameter(capture.GetParam(), &record);

    const double magnitude = 0.1 * 4 / kSize;
    std::vector<double> twin(kSize / 2 + 3, 0.0);
    for (int bin = 3; bin <= kSize / 2; ++bin) {
        const double goal =
            0.4 * magnitude + 0.2 * (twin[bin - 1] + twin[bin + 1]) + 0.1 * (twin[bin - 2] + twin[bin + 2]);
        // Updating in place and upwards gives a bin the new values below it and the old ones
        // above. With m the magnitude, bin 3 gets 0.92 * 0.4 m = 0.368 m and bin 4 gets 0.92 *
        // (0.4 + 0.2 * 0.368) m = 0.436 m.
        twin[bin] = 0.92 * goal + 0.08 * twin[bin];
        ASSERT_NEAR(record.capturedFloor[0][bin], twin[bin], 1e-6 * magnitude) << bin;
    }
}

TEST(NoHissProcess, LowersHissAndKeepsALoudTone) {
    HissRecord record(3);
    CaptureInto(record, Signal::Repeated(3, GaussianNoise(kFrames, 0.01)), kFrames);
    // At four times the captured floor nearly every bin of hiss lies below it and is reduced.
    // Channel 1 keeps the floor at the hiss's own average, which many bins exceed, hence the
    // smaller reduction expected.
    for (int c = 0; c < 3; ++c)
        for (int bin = 0; bin < kSize; ++bin)
            record.floor[c][bin] = static_cast<float>(record.capturedFloor[c][bin] * (c == 1 ? 1 : 4));

    const Samples hiss = GaussianNoise(kFrames, 0.01, 2);
    const Signal input{hiss, hiss, Mixed(hiss, Sine(kFrames, 1000, 44100, 0.25))};
    NoHissProcess process(&record);
    const Signal cleaned = Reduced(process, input);
    EXPECT_NEAR(SettledGainDb(hiss, cleaned[0]), -11.9, 0.3);
    EXPECT_NEAR(SettledGainDb(hiss, cleaned[1]), -2.7, 0.5);
    EXPECT_NEAR(ToneDb(Slice(cleaned[2], 3 * kSize), 1000, 44100), ToDb(0.25), 0.05);

    process.GetParam()->outputMode = kOutputHissOnly;
    // Starts afresh, since the sum must match from the first frame on, with nothing left over from
    // the first run.
    process.Resume();
    EXPECT_LT(MaxDifference(Mixed(cleaned[2], Reduced(process, input)[2]), Delayed(input[2], kSize)), 1e-5);
}

TEST(NoHissProcess, SmoothsOverItsStableRangeAndHoldsASettingBeyondIt) {
    // Loud hiss and then quiet hiss against a floor between the two. At 100 % a bin that has risen never
    // falls, so the quiet part passes whole; anything well below lets it fall under the floor in time. Down
    // to -240 % the setting still acts; beyond either end it is held at that end.
    HissRecord record(1);
    AllocateArrays(&record);
    // On the capture's scale noise of 0.01 has bins of about 4e-4 and noise of 0.2 of about 8e-3,
    // so this floor parts them.
    std::fill_n(record.floor[0], kSize, 2e-3f);
    const Samples quiet = GaussianNoise(kFrames, 0.01, 3);
    const Signal input{Concatenated({GaussianNoise(kSize, 0.2, 4), quiet})};
    const auto reduced = [&](float percent) {
        record.smoothingPercent = percent;
        NoHissProcess process(&record);
        process.Resume();
        return Reduced(process, input)[0];
    };
    // The quiet part starts kSize into the input and comes out kSize later, hence kSize twice. Its
    // first half is left for the bins to fall.
    const auto lateGainDb = [&](const Samples& output) {
        return GainDb(Slice(quiet, kFrames / 2), Slice(output, kSize + kSize + kFrames / 2));
    };
    const Samples held = reduced(100);
    EXPECT_NEAR(lateGainDb(held), 0, 0.05);
    EXPECT_LT(lateGainDb(reduced(80)), -6);
    EXPECT_EQ(MaxDifference(reduced(1000), held), 0);

    const Samples lowest = reduced(-240);
    EXPECT_TRUE(AllFinite(lowest));
    EXPECT_LT(Peak(lowest), 2 * Peak(input[0]));
    EXPECT_GT(MaxDifference(reduced(-235), lowest), 1e-4);
    EXPECT_EQ(MaxDifference(reduced(-1000), lowest), 0);
}

TEST(NoHissProcess, GoesOnReducingAfterABadSample) {
    HissRecord record(1);
    AllocateArrays(&record);
    std::fill_n(record.floor[0], kSize, 1.0f);
    const Signal hiss{GaussianNoise(30000, 0.01)};
    // 1e30 is finite, but its square overflows a float. The gain is taken long after the spoiled
    // transforms, where a NaN kept in the smoothing would still show.
    for (const float bad :
         {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1e30f}) {
        Signal spoiled = hiss;
        spoiled[0][100] = bad;
        NoHissProcess process(&record);
        const Samples out = Reduced(process, spoiled)[0];
        EXPECT_TRUE(AllFinite(out)) << bad;
        EXPECT_NEAR(SettledGainDb(hiss[0], out), -12, 0.3) << bad;
    }
}

TEST(NoHissProcess, TakesTheFloorOfTheChosenChannel) {
    HissRecord record(2);
    AllocateArrays(&record);
    std::fill_n(record.floor[1], kSize, 1.0f);
    const Signal hiss{GaussianNoise(30000, 0.01)};
    NoHissProcess process;
    // Only channel 1 has a floor above the hiss. -1 keeps both channels, and the first of them
    // passes; -2 and 2 name no channel and leave a single one that reduces nothing.
    for (const int channel : {1, 0, -1, -2, 2}) {
        process.InitAsSingleChannel(&record, channel);
        EXPECT_EQ(process.GetParam()->channels, channel == -1 ? 2 : 1);
        EXPECT_NEAR(SettledGainDb(hiss[0], Reduced(process, hiss)[0]), channel == 1 ? -12 : 0, 0.3)
            << channel;
    }
}

TEST(NoHissProcess, FollowsASmallerRecordAndPassesTheChannelsThatItLacks) {
    HissRecord large(2), small(2);
    small.fftSize = 512;
    AllocateArrays(&small);
    std::fill_n(small.floor[1], 512, 1.0f);
    NoHissProcess process(&large);
    process.Resume();
    process.SetParamFromMultiChannelParam(&small, -1);
    // Source and destination are the same record here, so channel 1 must survive the change to a
    // single channel.
    process.SetParamFromMultiChannelParam(process.GetParam(), 1);
    EXPECT_EQ(process.GetLatency(), 512);

    const Signal input = NoiseSignal(2, 30000, 0.01);
    const Signal output = Reduced(process, input);
    EXPECT_LT(SettledGainDb(input[0], output[0]), -11);
    EXPECT_LT(MaxDifference(output[1], Delayed(input[1], 512)), 1e-6);
}

}  // namespace
}  // namespace dsp::test
