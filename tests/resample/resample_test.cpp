#include <zerizizerid/resample/resample.h>

#include <resample/stream_through.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/resample/detail/sinc_stream.h>
#include <zerizizerid/resample/linear_resample.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <thread>

namespace dsp::test {
namespace {

Samples Converted(SampleSpan input, float source, float dest, const BlockSizes& sizes = 512) {
    Resample resample;
    resample.SetSampleRates(source, dest, false);
    return StreamThrough(resample, input, sizes);
}

TEST(Resample, TonesComeOutAsTheIdealSineDelayedByTheLatency) {
    const struct {
        float source, dest;
        int latency;
        double leastSnrDb;
    } cases[] = {{48000, 44100, 116, 140},
                 {44100, 48000, 138, 140},
                 {48000, 96000, 254, 140},
                 {44100.5f, 48000, 138, 118},
                 {44101, 48000, 138, 118}};
    for (const auto& c : cases) {
        for (const double hz : {1000, 10000, 21000}) {
            Resample resample;
            resample.SetSampleRates(c.source, c.dest, false);
            ASSERT_EQ(resample.GetLatency(), c.latency);
            const Samples out = StreamThrough(resample, Sine(6000, hz, c.source), 512);
            const Samples ideal = Delayed(Sine(out.size(), hz, c.dest), c.latency);
            EXPECT_GT(SnrDb(Slice(ideal, 600), Slice(out, 600)), c.leastSnrDb) << c.source << " " << hz;
        }
    }
}

TEST(Resample, NoiseFloorSetsTheRejectionOfAliases) {
    const struct {
        double floorDb, lowestDb, highestDb;
    } cases[] = {{150, -200, -140}, {80, -110, -80}, {50, -120, -74}};
    for (const auto& c : cases) {
        Resample resample;
        resample.SetSampleRates(48000, 44100);
        resample.SetNoiseFloor(c.floorDb);
        const double level = ToDb(Peak(Slice(StreamThrough(resample, Sine(4000, 23000, 48000), 512), 600)));
        EXPECT_GT(level, c.lowestDb) << c.floorDb;
        EXPECT_LT(level, c.highestDb) << c.floorDb;
    }
}

/// The gain at `f` cycles per input sample of an ideal low-pass that cuts off at `cutoff`, under a Kaiser
/// window of parameter `beta` and `span` input samples: the size of the window's transform, in closed form,
/// taken over the pass band. Sidelobes further out than `kReach` add less than the 0.01 dB compared, down
/// to a noise floor of 70 dB.
double KaiserLowPassGain(double f, double cutoff, double beta, double span) {
    constexpr double kReach = 0.5;
    constexpr int kSteps = 10000;
    const double peak = std::cyl_bessel_i(0.0, beta);
    const auto transform = [&](double u) {
        const double x = beta * beta - std::pow(std::numbers::pi * span * u, 2);
        const double root = std::sqrt(std::abs(x));
        return span / peak * (x > 0 ? std::sinh(root) / root : x < 0 ? std::sin(root) / root : 1);
    };
    const double from = std::max(f - cutoff, -kReach);
    const double to = std::min(f + cutoff, kReach);
    const double step = (to - from) / kSteps;
    double sum = transform(from) + transform(to);
    for (int i = 1; i < kSteps; ++i) sum += transform(from + i * step) * (i % 2 ? 4 : 2);
    return std::abs(sum * step / 3);
}

// A row is a sinc under a Kaiser window that spans 256 input samples at the default order. Its parameter
// follows from the noise floor by Kaiser's formula, 0.1102 (A - 8.7). The cut-off lies below the lower
// Nyquist frequency by 12.5 / 255 of half the input rate, times 0.6 times the shift going up and times the
// shift less 0.31 going down. A tone comes out as the ideal low-pass under that window passes it, and so
// does, going up, its image. Far down the stop band the taps' sampling and the window's ends show, so only
// levels from -70 dB are compared.
TEST(Resample, ShapesTheTransitionAsAKaiserWindowedLowPass) {
    const struct {
        float dest;
        double shift, floorDb, cutoffHz, toneHz;
    } cases[] = {{96000, 0.3, 150, 23788.235, 23520}, {96000, 1, 150, 23294.118, 23520},
                 {96000, 0.3, 100, 23788.235, 23900}, {96000, 0.3, 70, 23788.235, 23520},
                 {96000, 0.3, 70, 23788.235, 23900},  {44100, 1, 150, 21238.235, 21000},
                 {44100, 1, 150, 21238.235, 21609}};
    for (const auto& c : cases) {
        Resample resample;
        resample.SetSampleRates(48000, c.dest);
        resample.SetNyquistShift(c.shift);
        resample.SetNoiseFloor(c.floorDb);
        const Samples out = Slice(StreamThrough(resample, Sine(12000, c.toneHz, 48000), 512), 1000, 9000);
        for (const double hz : {c.toneHz, 48000 - c.toneHz}) {
            const double wantDb =
                ToDb(KaiserLowPassGain(hz / 48000, c.cutoffHz / 48000, 0.1102 * (c.floorDb - 8.7), 256));
            if (hz > c.dest / 2 || wantDb < -70) continue;
            EXPECT_NEAR(ToneDb(out, hz, c.dest), wantDb, 0.01) << c.dest << ", " << c.shift << ", " << hz;
        }
    }
}

TEST(Resample, AnySplitGivesTheSameBits) {
    const Samples noise = Noise(2000);
    EXPECT_EQ(Converted(noise, 48000, 44100).size(), 1837u);
    for (const float source : {8000.0f, 44100.5f, 48000.0f, 192000.0f}) {
        const Samples whole = Converted(noise, source, 44100, 2000);
        EXPECT_EQ(Converted(noise, source, 44100, 1), whole);
        EXPECT_EQ(Converted(noise, source, 44100, BlockSizes::RandomUpTo(300)), whole);
    }
}

/// Streams input with bad samples and the same with 0 in their place through two converters that `start`
/// sets up alike, in blocks of several sizes, and expects the same output.
template <class Converter, class Start>
void ExpectBadSamplesTakenAsZero(Start start, SampleSpan spoilt, SampleSpan zeroed) {
    for (const int block : {1024, 300, 8192}) {
        Converter heard, twin;
        start(heard);
        start(twin);
        EXPECT_EQ(StreamThrough(heard, spoilt, block), StreamThrough(twin, zeroed, block))
            << "in blocks of " << block;
    }
}

// A block that holds a bad sample is converted in pieces; every piece lands where the whole block's output
// would, so the output is that of the same blocks with 0 in place of the bad samples.
TEST(Resample, BothConvertersTakeABadSampleAsZero) {
    const Samples clean = Noise(8192);
    Samples spoilt = clean, zeroed = clean;
    for (const std::size_t frame : {0, 255, 1024, 1500, 2047, 5000, 8191}) {
        spoilt[frame] = frame % 2 ? std::numeric_limits<float>::quiet_NaN() : -1e30f;
        zeroed[frame] = 0;
    }
    for (const auto& [source, dest] : {std::pair{44100.0f, 48000.0f}, {48000.0f, 44100.0f}}) {
        SCOPED_TRACE(testing::Message() << source << " to " << dest << " Hz");
        ExpectBadSamplesTakenAsZero<Resample>([&](Resample& r) { r.SetSampleRates(source, dest, false); },
                                              spoilt, zeroed);
        ExpectBadSamplesTakenAsZero<LinearResample>(
            [&](LinearResample& r) { r = LinearResample(source, dest); }, spoilt, zeroed);
    }
}

TEST(Resample, NeedsRatesAndCopiesEqualOnes) {
    const Samples noise = Noise(100);
    Resample resample;
    resample.SetFilterOrder(256);
    EXPECT_EQ(resample.GetLatency(), 116);
    EXPECT_TRUE(StreamThrough(resample, noise, 100).empty());

    resample.SetSampleRates(44100.3f, -1.0f, true);
    EXPECT_EQ(StreamThrough(resample, noise, 100), noise);
    EXPECT_EQ(resample.GetLatency(), 0);
    EXPECT_EQ(resample.Process(noise.data(), nullptr, 100), 0);
}

TEST(Resample, SettersWaitForDeinitializeWhichSilencesTheHistory) {
    const Samples noise = Noise(1000);
    Resample resample;
    resample.SetSampleRates(24000, 48000);
    const Samples first = StreamThrough(resample, noise, 512);
    resample.SetSampleRates(48000, 44100);
    resample.SetFilterOrder(31);
    EXPECT_EQ(resample.GetLatency(), 254);

    for (const bool release : {false, true}) {
        resample.Deinitialize(release);
        EXPECT_FALSE(resample.IsInitialized());
        EXPECT_EQ(StreamThrough(resample, noise, 512), first);
    }
    resample.Deinitialize(false);
    resample.SetSampleRates(48000, 44100);
    EXPECT_EQ(StreamThrough(resample, noise, 512), Converted(noise, 48000, 44100));
}

TEST(Resample, TheLowestOrdersHoldEachSample) {
    for (const int order : {0, 1, 2}) {
        Resample resample;
        resample.SetFilterOrder(order);
        resample.SetSampleRates(44100.5f, 48000, false);
        EXPECT_EQ(Slice(StreamThrough(resample, Constant(9000, 1), 512), 0, 9000), Constant(9000, 1));
    }
}

TEST(Resample, OutputSizeHoldsForLongBuffers) {
    Resample resample;
    resample.SetSampleRates(44100, 48000);
    for (const int count : {23'000'017, 1'000'000'007})
        EXPECT_EQ(resample.GetOutputBufferSize(count), count * 160ll / 147 + 2);
}

TEST(Resample, ThreadsShareOneCachedTable) {
    const Samples noise = Noise(2000);
    const Samples expected = Converted(noise, 44100, 48000);
    const CoeffTableKey key{44100, 48000, 160, 255, 0.3, 150.000001};
    const auto table = detail::FindInCache(key);
    ASSERT_TRUE(table);

    std::vector<Samples> results(8);
    std::vector<std::thread> threads;
    for (Samples& result : results) threads.emplace_back([&] { result = Converted(noise, 44100, 48000); });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(results, std::vector(8, expected));
    EXPECT_EQ(detail::FindInCache(key), table);
}

TEST(Resample, TheCacheDropsItsOldestTable) {
    const auto keyFor = [](std::size_t rate) { return CoeffTableKey{static_cast<int>(rate), 1, 1, 3, 0, 0}; };
    for (std::size_t rate = 0; rate <= detail::kCachedTables; ++rate) {
        detail::AddToCache(std::make_shared<CoeffTableStore>(keyFor(rate), 1));
        EXPECT_EQ(detail::FindInCache(keyFor(0)) != nullptr, rate < detail::kCachedTables);
    }
    EXPECT_TRUE(detail::FindInCache(keyFor(1)));
}

TEST(Resample, PullingOutputsGivesWhatPushingInputsDoes) {
    const Samples noise = Noise(1000);
    for (const double step : {2, 7}) {
        detail::SincStream pushed;
        pushed.Open(std::make_shared<CoeffTableStore>(CoeffTableKey{0, 0, 3, 15, 0.3, 150}, 1.2));
        pushed.clock = {.phases = 3, .step = step};
        detail::SincStream pulled = pushed;

        Samples expected(1600);
        pushed.Push(noise.data(), expected.data(), 1000);
        Samples out(400);
        int read = 0;
        BlockSizes::RandomUpTo(9).ForEach(out.size(), [&](std::size_t first, int frames) {
            read += pulled.Pull(&noise[read], &out[first], frames);
        });
        EXPECT_EQ(out, Slice(expected, 0, 400));
    }
}

}  // namespace
}  // namespace dsp::test
