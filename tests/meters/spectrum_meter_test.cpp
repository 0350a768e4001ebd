/*
 * Compares a spectrum meter with direct transforms, reference band sums and plain averages. Feed()
 * passes samples in and Read() fetches the latest bins or bands, either peeking or taking. A taken
 * reading is not offered again until a new frame arrives, and held peaks start to fall only after
 * a take. For averaging and peak hold, UsePlainFrames() and FeedLevel() reduce the meter to one
 * number per frame, so the expected values can be worked out by hand.
 */
#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>
#include <zerizizerid/meters/spectrum_meter.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

using namespace spectrummeter;
using Average = AverageWindowSize;

constexpr bool kTake = false;
constexpr bool kPeek = true;

void Feed(SpectrumMeterDSP& meter, Signal signal, unsigned long long silence = 0) {
    meter.Process(signal.Pointers(), static_cast<int>(signal.Frames()), silence);
}

Samples Read(SpectrumMeterDSP& meter, bool peek = kPeek) {
    Samples values(4097);
    unsigned count = 1;
    SpectrumType type{-1};
    const bool got = meter.GetBands(values.data(), count, type, peek);
    EXPECT_EQ(got, count != 0);
    EXPECT_EQ(type, meter.GetSpectrumType());
    values.resize(count);
    return values;
}

/// Frames of 512 samples that neither overlap nor taper, so that bin 0 reads just what FeedLevel() is given.
void UsePlainFrames(SpectrumMeterDSP& meter, Average average) {
    meter.SetParams(SpectrumType::kLinear, average, FFTSize::k512, FFTOverlap::kNone,
                    FFTWindow::kRectangular);
}

float FeedLevel(SpectrumMeterDSP& meter, double level) {
    // A constant of level / 2 has a mean of level / 2, which bin 0 doubles, so the meter reads
    // level itself. The 512 samples fill exactly one frame, provided UsePlainFrames() came first.
    Feed(meter, {Constant(512, level / 2)});
    return Read(meter)[0];
}

double WindowAt(FFTWindow shape, int n, int points) {
    const double position = 2.0 * n / (points - 1) - 1;
    const double angle = std::numbers::pi * position;
    const double beta = 0.003 * (points - 1);
    switch (shape) {
        case FFTWindow::kHamming: return 0.54 + 0.46 * std::cos(angle);
        case FFTWindow::kBlackman: return 0.42 + 0.5 * std::cos(angle) + 0.08 * std::cos(2 * angle);
        case FFTWindow::kBartlett: return 1 - std::abs(position);
        // Not divided by I0(beta), since the caller divides by the sum of the window, where a
        // constant factor cancels.
        case FFTWindow::kKaiser: return std::cyl_bessel_i(0, beta * std::sqrt(1 - position * position));
        case FFTWindow::kHann: return 0.5 + 0.5 * std::cos(angle);
        default: return 1;
    }
}

TEST(SpectrumMeter, ASineOnABinReadsItsAmplitude) {
    SpectrumMeterDSP meter(48000, 1);
    for (int size = 0; size < 5; ++size) {
        meter.SetFFTSize(FFTSize{size});
        const unsigned points = 512u << size;
        Feed(meter, {Sine(points, 100, points, 0.7)});
        const Samples values = Read(meter);
        ASSERT_EQ(values.size(), points / 2 + 1);
        EXPECT_NEAR(values[100], 0.7, 0.0007);
    }
}

TEST(SpectrumMeter, BinsMatchADirectDftUnderEveryWindow) {
    const Samples in = Noise(512);
    SpectrumMeterDSP meter(48000, 1);
    meter.SetFFTSize(FFTSize::k512);
    for (int shape = 0; shape <= 6; ++shape) {
        std::vector<double> windowed;
        double windowSum = 0;
        for (int n = 0; n < 512; ++n) {
            windowed.push_back(in[n] * WindowAt(FFTWindow{shape}, n, 512));
            windowSum += WindowAt(FFTWindow{shape}, n, 512);
        }
        Samples want;
        for (const Complex bin : DirectDft(windowed)) want.push_back(float(2 * std::abs(bin) / windowSum));

        meter.SetFFTWindow(FFTWindow{shape});
        Feed(meter, {in});
        EXPECT_LT(RelativeError(Slice(want, 0, 257), Read(meter)), 1e-6) << shape;
    }
}

// The critical bands are those of the Bark scale. At 81940 Hz the bins lie 10 Hz apart, so that many fall on
// an edge, which belongs to the band below, and the lowest third octave holds none. A band without bins under
// one with bins shows the band below it, or the one above when it is the lowest.
TEST(SpectrumMeter, BandsAreTheRmsOfTheirBinsUpToNyquist) {
    const Samples bark = {20,   100,  200,  300,  400,  510,  630,  770,  920,  1080, 1270,  1480,  1720,
                          2000, 2320, 2700, 3150, 3700, 4400, 5300, 6400, 7700, 9500, 12000, 15500, 20000};
    // The sine at half the rate alternates between 0.5 and -0.5, which fills the last bin, 4096,
    // so that its separate scaling matters.
    const Samples in = Mixed(Noise(8192), Sine(8192, 0.5, 1, 0.5, std::numbers::pi / 2));
    const std::vector<Complex> bins = ReferenceFft({in.begin(), in.end()});
    for (const float rate : {32000.f, 44100.f, 48000.f, 81940.f}) {
        for (const SpectrumType type : {SpectrumType::kThirdOctave, SpectrumType::kCritical}) {
            const bool thirds = type == SpectrumType::kThirdOctave;
            Samples edges(thirds ? 32 : 26), power(edges.size()), count(edges.size());
            for (unsigned b = 0; b < edges.size(); ++b)
                edges[b] = thirds ? float(20 * std::exp2(b / 3.0)) : bark[b];
            for (int k = 0; k <= 4096; ++k) {
                // Finds the first edge at or above the bin's frequency; the band is the one before
                // it. A bin at exactly 200 Hz thus lands in the critical band from 100 Hz, and
                // bins at 20 Hz or less belong to no band. Bins above the last edge fall into the
                // last band.
                const auto above = std::ranges::lower_bound(edges, k * 0.5 * rate / 4097) - edges.begin();
                if (above == 0) continue;
                // Bins between 0 and 4096 share their amplitude with a mirror image, hence 2 /
                // 8192; the last has none and takes 1 / 8192.
                power[above - 1] += float(std::norm(bins[k] / (k == 4096 ? 8192.0 : 4096.0)));
                count[above - 1] += 1;
            }

            SpectrumMeterDSP meter(rate, 1);
            // The size of 512 has no bearing on the bands, which come from frames of 8192 samples
            // as in the reference.
            meter.SetParams(type, Average::kNone, FFTSize::k512, FFTOverlap::kNone, FFTWindow::kRectangular);
            Feed(meter, {in});
            const Samples values = Read(meter);
            ASSERT_EQ(values.size(), edges.size());
            Samples want(edges.size());
            for (std::size_t b = 0; b < want.size(); ++b) {
                want[b] = count[b] ? std::sqrt(power[b] / count[b]) : 0;
                // At 81940 Hz the lowest third octave, 20 to 25.2 Hz, has no bin, because 20 Hz is
                // excluded and the next bin lies at 30 Hz, so it copies band 1. Empty bands above
                // the last filled one stay at 0.
                if (b > 0 && count[b] && !count[b - 1]) want[b - 1] = want[b == 1 ? 1 : b - 2];
            }
            for (std::size_t b = 0; b < values.size(); ++b)
                EXPECT_NEAR(values[b], want[b], 1e-6) << rate << " " << b;
        }
    }
}

TEST(SpectrumMeter, ABandWithoutABinRepeatsItsNeighbour) {
    // At 96000 Hz the bins lie about 11.7 Hz apart: 23.4 Hz falls in band 0, and 35.1 Hz is beyond
    // band 1, which ends at 31.7 Hz. At 76000 Hz the bins at 18.5 and 27.8 Hz skip band 0.
    const struct {
        float rate;
        int empty, source;
    } cases[] = {{96000, 1, 0}, {76000, 0, 1}};
    for (const auto& c : cases) {
        SpectrumMeterDSP meter(44100, 1);
        meter.SetSpectrumType(SpectrumType::kThirdOctave);
        meter.SetAverageWindow(Average::k1Second);
        meter.SetSampleRate(c.rate);
        Feed(meter, {Noise(65536)});
        const Samples values = Read(meter);
        EXPECT_GT(values[c.empty], 1e-3);
        EXPECT_EQ(values[c.empty], values[c.source]);
    }
}

TEST(SpectrumMeter, MixesChannelsBySignAndSilence) {
    // The flip negates channel 1, and the sum is divided by the channel count, silent ones
    // included: three channels give (1 - 1 + 1) / 3, or (1 + 1) / 3 when bit 1 of the mask marks
    // channel 1 as silent.
    const struct {
        int channels;
        bool flip;
        unsigned silence;
        double want;
    } cases[] = {
        {2, false, 0, 1}, {2, true, 0, 0}, {3, true, 0, 1. / 3}, {2, false, 1, 0.5}, {3, true, 2, 2. / 3}};
    for (const auto& c : cases) {
        SpectrumMeterDSP meter(48000, 1);
        meter.SetChannelCount(c.channels);
        meter.SetFlipChannelPhase(c.flip);
        Feed(meter, Signal::Repeated(c.channels, Sine(4096, 100, 4096)), c.silence);
        EXPECT_NEAR(Read(meter)[100], c.want, 1e-4);
    }
}

TEST(SpectrumMeter, OffersEachOverlappedFrameOnce) {
    // At 30 % the hop is 512 - 153 = 359, so the second frame needs 871 samples and lacks just one
    // after the first 870.
    const Samples in = Noise(512 + 359);
    SpectrumMeterDSP meter(48000, 1);
    EXPECT_EQ(Read(meter, kTake), Samples(2049));
    meter.SetParams(SpectrumType::kLinear, Average::kUnbounded, FFTSize::k512, FFTOverlap::k30Percent,
                    FFTWindow::kHann);
    Feed(meter, {Slice(in, 0, 512 + 358)});
    EXPECT_FALSE(Read(meter, kTake).empty());
    meter.SetSampleRate(48000);
    EXPECT_TRUE(Read(meter, kTake).empty());

    meter.ResetAverages();
    Feed(meter, {Slice(in, 512 + 358)});
    const Samples second = Read(meter, kTake);
    meter.SetFFTOverlap(FFTOverlap::kNone);
    // The second frame's samples, 359 to 870, now arrive as a frame of their own.
    Feed(meter, {Slice(in, 359)});
    EXPECT_LT(RelativeError(Read(meter), second), 1e-6);
}

// With an overlap of p %, a frame starts every 512 - floor(5.12 p) samples. Bin 0 of a plain frame reads
// twice its mean, and the unbounded average is the mean of those readings.
TEST(SpectrumMeter, TakesAFrameAtEachHopOfItsOverlap) {
    const Samples in = Mixed(Noise(3000, 0.5), Ramp(3000, 0.1, 1e-3));
    for (int overlap = 0; overlap <= 5; ++overlap) {
        const int hop = 512 - 512 * overlap / 10;
        double sum = 0;
        int frames = 0;
        for (int first = 0; first + 512 <= std::ssize(in); first += hop, ++frames)
            sum += 2 * std::abs(Mean(test::Slice(in, first, 512)));

        SpectrumMeterDSP meter(48000, 1);
        meter.SetParams(SpectrumType::kLinear, Average::kUnbounded, FFTSize::k512, FFTOverlap{overlap},
                        FFTWindow::kRectangular);
        Feed(meter, {in});
        EXPECT_NEAR(Read(meter)[0], sum / frames, 1e-5) << overlap * 10 << " %";
    }
}

TEST(SpectrumMeter, PeaksFallOnlyOnceTaken) {
    SpectrumMeterDSP meter(20480, 1);
    UsePlainFrames(meter, Average::kNone);
    FeedLevel(meter, 1);
    EXPECT_FLOAT_EQ(FeedLevel(meter, 0), 1);
    Read(meter, kTake);
    // The frame of silence after the take lowers the peak by 3 dB. FeedLevel() peeks, so the next
    // frame brings no further fall.
    EXPECT_NEAR(ToDb(FeedLevel(meter, 0)), -3, 1e-4);
    EXPECT_NEAR(ToDb(FeedLevel(meter, 0)), -3, 1e-4);
}

// At 12000 Hz these frames come as often as those of 4096 samples with half overlap do at 48000 Hz.
TEST(SpectrumMeter, AveragesSpanTheirFrames) {
    // The span is how many frames the average holds, and the group how many arrive between its
    // updates.
    const struct {
        Average average;
        int span, group;
    } cases[] = {{Average::k1Second, 6, 1},
                 {Average::k3Seconds, 36, 2},
                 {Average::k5Seconds, 60, 2},
                 {Average::k10Seconds, 236, 4},
                 {Average::kUnbounded, 1000, 1}};
    const Samples levels = Mixed(Noise(500, 0.5), Constant(500, 0.5));
    for (const auto& c : cases) {
        SpectrumMeterDSP meter(12000, 1);
        UsePlainFrames(meter, c.average);
        for (int n = 1; n <= 500; ++n) {
            // With groups of 4, frame 7 still shows the mean of the first 4, and frames 1 to 3
            // show 0. Frame 500 shows the last 236, from index 264 on.
            const int end = n - n % c.group;
            const int count = std::min(end, c.span);
            const double want = count == 0 ? 0 : Mean(Slice(levels, end - count, count));
            ASSERT_NEAR(FeedLevel(meter, levels[n - 1]), want, 1e-5) << c.span << ", frame " << n;
        }
    }
}

TEST(SpectrumMeter, AResetLeavesSilenceInTheAverageUntilThatIsResetToo) {
    SpectrumMeterDSP meter(12000, 1);
    UsePlainFrames(meter, Average::k1Second);
    for (int n = 0; n < 8; ++n) FeedLevel(meter, 1);
    // Half a frame, which Reset() turns into silence without moving the place in the frame. The
    // 256 samples that follow complete it: a mean of 0.3 reads 0.6, and with five silent frames in
    // a span of six that averages 0.1.
    Feed(meter, {Constant(256, 1)});
    meter.Reset();
    EXPECT_EQ(Read(meter), Samples(257));
    Feed(meter, {Constant(256, 0.6)});
    EXPECT_NEAR(Read(meter)[0], 0.1, 1e-6);

    // Dropping the averages leaves the reading in place until the next frame, which then counts
    // alone.
    meter.ResetAverages();
    EXPECT_NEAR(Read(meter)[0], 0.1, 1e-6);
    EXPECT_NEAR(FeedLevel(meter, 0.8), 0.8, 1e-6);
}

TEST(SpectrumMeter, ASlidingAverageNeverTurnsNegative) {
    SpectrumMeterDSP meter(12000, 1);
    UsePlainFrames(meter, Average::k1Second);
    // A running sum that adds new frames and subtracts old ones may end just below zero through
    // rounding once silence follows the noise.
    Feed(meter, {Padded(Noise(8192), 8192)});
    EXPECT_GE(std::ranges::min(Read(meter)), 0);
}

TEST(SpectrumMeter, RefusesAnAveragingSizeOrOverlapThatIsNotNamed) {
    const Signal tone{Sine(20000, 1000, 48000, 0.5)};
    const auto readAfter = [&](const std::function<void(SpectrumMeterDSP&)>& set) {
        SpectrumMeterDSP meter(48000, 1);
        meter.SetParams(SpectrumType::kLinear, Average::k1Second, FFTSize::k1024, FFTOverlap::k30Percent,
                        FFTWindow::kHann);
        // The setter is called in the middle of the stream, so a refusal that disturbed buffered
        // samples or averages would alter the final reading.
        Feed(meter, tone.Slice(0, 10000));
        set(meter);
        EXPECT_EQ(meter.GetAverageWindow(), Average::k1Second);
        EXPECT_EQ(meter.GetFFTSize(), FFTSize::k1024);
        EXPECT_EQ(meter.GetFFTOverlap(), FFTOverlap::k30Percent);
        Feed(meter, tone.Slice(10000));
        return Read(meter);
    };
    const Samples unchanged = readAfter([](SpectrumMeterDSP&) {});
    using Refusal = void (*)(SpectrumMeterDSP&, int);
    const Refusal refusals[] = {
        [](SpectrumMeterDSP& m, int bad) { m.SetAverageWindow(Average{bad}); },
        [](SpectrumMeterDSP& m, int bad) { m.SetFFTSize(FFTSize{bad}); },
        [](SpectrumMeterDSP& m, int bad) { m.SetFFTOverlap(FFTOverlap{bad}); },
        [](SpectrumMeterDSP& m, int bad) {
            // Just the overlap is bad, yet the valid type, average, size and window beside it must
            // not be applied either.
            m.SetParams(SpectrumType::kThirdOctave, Average::kNone, FFTSize::k4096, FFTOverlap{bad},
                        FFTWindow::kBlackman);
        },
    };
    for (const int bad : {std::numeric_limits<int>::min(), -1, 6, std::numeric_limits<int>::max()})
        for (std::size_t i = 0; i < std::size(refusals); ++i)
            EXPECT_EQ(readAfter([&](SpectrumMeterDSP& m) { refusals[i](m, bad); }), unchanged)
                << "setter " << i << " given " << bad;
}

TEST(SpectrumMeter, SettingsAllocateNothing) {
    SpectrumMeterDSP meter(48000, 1);
    const AllocationCounter allocations;
    for (int type = 0; type < 3; ++type)
        for (int size = 0; size < 5; ++size)
            meter.SetParams(SpectrumType{type}, Average::k10Seconds, FFTSize{size}, FFTOverlap::k50Percent,
                            FFTWindow{size});
    EXPECT_EQ(allocations.Count(), 0);
}

}  // namespace
}  // namespace dsp::test
