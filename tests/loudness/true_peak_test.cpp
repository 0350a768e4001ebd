/*
 * Compares a true-peak meter with a reference filter and with signals whose peaks are known.
 * Measure() feeds a fresh meter block by block and returns what ReadingOf() finds, the level in
 * decibels and the frame of the peak. The resampling tests call the meter's filter directly and
 * hold it against HannWindowedSinc() convolved with a zero-stuffed input. The remaining tests
 * cover bad samples, blocks larger than Init() was told of, and copies.
 */
#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>
#include <zerizizerid/loudness/true_peak.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

using std::numbers::pi;

struct Reading {
    float db = 0;
    long long position = -1;

    bool operator==(const Reading&) const = default;
};

Reading ReadingOf(const TruePeak& meter) {
    Reading reading;
    meter.GetPeakValue(reading.db, reading.position);
    return reading;
}

Reading Measure(const Samples& samples, int sampleRate = 48000) {
    TruePeak meter;
    meter.Init(100, sampleRate);
    BlockSizes(100).ForEach(samples.size(), [&](std::size_t at, int n) { meter.Process(&samples[at], n); });
    return ReadingOf(meter);
}

Samples HannWindowedSinc(int factor) {
    // The 71 taps are centred on index 35, which delays the output by 35 resampled samples: 35 / 4
    // = 8.75 frames at factor 4.
    Samples taps(71);
    const double cutoff = 0.48 / factor;
    for (int n = -35; n <= 35; ++n) {
        // At n = 0 the quotient would be 0 / 0, so its limit, 2 * cutoff, is used.
        const double ideal = n == 0 ? 2 * cutoff : std::sin(2 * pi * cutoff * n) / (pi * n);
        taps[n + 35] = static_cast<float>(ideal * (0.5 + 0.5 * std::cos(pi * n / 35)));
    }
    // 71 times the mean is the sum of the taps, so they end up adding to the factor, which makes
    // up for the level lost to the inserted zeros.
    return Scaled(taps, factor / (71 * Mean(taps)));
}

TEST(TruePeak, MeetsEbuTech3341) {
    // At a quarter of the rate and 45 degrees the samples reach just 0.707 of the crest, so an
    // amplitude of 0.5 has a sample peak near -9 dB while -6 dB is wanted.
    const struct {
        double cyclesPerSample, amplitude, phaseDegrees, wantDb;
    } cases[] = {{1. / 4, 0.5, 0, -6},
                 {1. / 4, 0.5, 45, -6},
                 {1. / 6, 0.5, 60, -6},
                 {1. / 8, 0.5, 67.5, -6},
                 {1. / 4, 1.41, 45, +3}};
    for (const int rate : {44100, 48000, 96000, 192000}) {
        for (const auto& c : cases) {
            const Samples sine =
                Sine(rate / 10, c.cyclesPerSample, 1, c.amplitude, c.phaseDegrees * pi / 180);
            EXPECT_NEAR(Measure(Faded(sine, rate / 100), rate).db, c.wantDb, 0.03)
                << rate << " Hz, " << c.phaseDegrees << " degrees";
        }
    }
}

TEST(TruePeak, ResamplesAsZeroInsertionAndConvolutionWould) {
    const Samples in = Noise(300);
    TruePeak meter;
    EXPECT_EQ(meter.GetResampleFactor(), 1u);
    // The factor changes right at 24000 and 96000 Hz, hence the neighbouring rates one hertz away.
    for (const auto& [rate, factor] : {std::pair{24000, 8}, {24001, 4}, {95999, 4}, {96000, 2}}) {
        meter.Init(200, rate);
        ASSERT_EQ(meter.GetResampleFactor(), static_cast<unsigned>(factor));
        Samples stuffed(in.size() * factor);
        for (std::size_t i = 0; i < in.size(); ++i) stuffed[i * factor] = in[i];

        Samples out(stuffed.size());
        meter.Resample(in.data(), 101, out.data());
        meter.Resample(&in[101], 199, &out[101 * factor]);
        const Samples want = Slice(DirectConvolution(stuffed, HannWindowedSinc(factor)), 0, out.size());
        EXPECT_LT(MaxDifference(out, want), 1e-6) << rate;
        EXPECT_EQ(MeasureDelay(stuffed, out), static_cast<int>(meter.GetLatency()));
        // Resample() leaves the peak as Init() set it.
        EXPECT_EQ(ReadingOf(meter), (Reading{-300, 0}));
    }
}

TEST(TruePeak, ResamplesABadSampleAsSilenceInBlocksBeyondItsRoom) {
    Samples zero = Noise(700);
    zero[500] = 0;
    const auto resampled = [](const Samples& in) {
        TruePeak meter;
        meter.Init(100, 48000);
        Samples out(in.size() * meter.GetResampleFactor());
        EXPECT_EQ(CountAllocations([&] {
                      meter.Resample(in.data(), 300, out.data());
                      meter.Resample(&in[300], 400, &out[300 * meter.GetResampleFactor()]);
                  }),
                  0);
        return out;
    };
    const Samples want = resampled(zero);
    // A value one float step beyond 2^20 already counts as bad.
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                            std::nextafter(1048576.0f, 2e6f)}) {
        Samples spoilt = zero;
        spoilt[500] = bad;
        EXPECT_EQ(resampled(spoilt), want) << bad;
    }
}

TEST(TruePeak, ReportsTheFirstFrameOfThePeak) {
    EXPECT_EQ(Measure(Silence(300)), (Reading{-300, 0}));
    // The click's own sample counts too: position 130 carries none of the filter's delay.
    EXPECT_EQ(Measure(Clicks(500, 130, 60, -1)), (Reading{0, 130}));

    // The crest lies at frame 195.5, and leaves the filter 8.75 frames later, in the next block.
    const Reading between = Measure(Mixed(Impulse(300, 195, 0.5), Impulse(300, 196, 0.5)));
    EXPECT_GT(between.db, -4.5);
    EXPECT_EQ(between.position, 204);
}

TEST(TruePeak, MeasuresABlockBeyondItsRoomAsShortBlocksWithoutAllocating) {
    const Samples in = Mixed(Impulse(300, 195, 0.5), Impulse(300, 196, 0.5));
    for (const unsigned long long maxFrames : {0, 1, 100}) {
        TruePeak meter;
        meter.Init(maxFrames, 48000);
        EXPECT_EQ(CountAllocations([&] { meter.Process(in.data(), in.size()); }), 0) << maxFrames;
        EXPECT_EQ(ReadingOf(meter), Measure(in)) << maxFrames;
    }
}

TEST(TruePeak, ACopyOutlivesItsSourcesFilter) {
    // The crest at 95.5 leaves the filter at 95.5 + 8.75, in frame 104, so the copy needs the
    // history that the source gathered in its first 100 frames.
    const Samples in = Mixed(Impulse(200, 95, 0.5), Impulse(200, 96, 0.5));
    TruePeak source;
    source.Init(100, 48000);
    source.Process(in.data(), 100);
    TruePeak copy = source;
    source.FreeFIR();
    EXPECT_EQ(ReadingOf(source), ReadingOf(copy));

    copy.Process(&in[100], 100);
    EXPECT_EQ(ReadingOf(copy), Measure(in));
}

}  // namespace
}  // namespace dsp::test
