#include <zerizizerid/resample/resample.h>

#include <resample/stream_through.h>
#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/resample/detail/sinc_stream.h>

#include <gtest/gtest.h>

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

TEST(Resample, AnySplitGivesTheSameBits) {
    const Samples noise = Noise(2000);
    EXPECT_EQ(Converted(noise, 48000, 44100).size(), 1837u);
    for (const float source : {8000.0f, 44100.5f, 48000.0f, 192000.0f}) {
        const Samples whole = Converted(noise, source, 44100, 2000);
        EXPECT_EQ(Converted(noise, source, 44100, 1), whole);
        EXPECT_EQ(Converted(noise, source, 44100, BlockSizes::RandomUpTo(300)), whole);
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
