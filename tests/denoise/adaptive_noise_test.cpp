#include <zerizizerid/denoise/adaptive_noise.h>

#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/denoise/single_channel_adaptive_noise.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <type_traits>

namespace dsp::test {
namespace {

constexpr int kRate = 44100;
enum { kReduction = 0, kWidth = 6, kSize = 7, kOverlap = 8, kMode = 11, kRunning = 13 };

Signal Play(AdaptiveNoise& effect, const Signal& input) {
    return RunInBlocks(input, 500,
                       [&](float** in, float** out, int n) { effect.ProcessReplacing(in, out, n); });
}

Samples Play(SingleChannelAdaptiveNoise& effect, const Samples& input) {
    return RunMono(input, 500, [&](float* in, float* out, int n) { effect.Process(in, out, n); });
}

// The first linear-phase frame filters the hop that starts half a hop into the stream, rounded as the sizes
// are: what comes before it is never heard. With 16384 points the hop of 409 puts that start at 205.
TEST(AdaptiveNoise, WithoutReductionIsADelayFromTheFirstFrame) {
    const struct {
        int size, mode, latency, overlap, firstHeard;
    } cases[] = {{64, 0, 64, 4, 0},        {64, 1, 88, 2, 8},        {512, 0, 512, 4, 0},
                 {512, 1, 704, 2, 64},     {1024, 0, 1024, 4, 0},    {1024, 1, 960, 4, 64},
                 {2048, 0, 2048, 4, 0},    {2048, 1, 1920, 4, 128},  {4096, 0, 3584, 8, 0},
                 {4096, 1, 2688, 8, 128},  {8192, 0, 6656, 16, 0},   {8192, 1, 4736, 16, 128},
                 {16384, 0, 13107, 20, 0}, {16384, 1, 9214, 20, 205}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << ", mode " << c.mode);
        AdaptiveNoise effect;
        effect.SetParameter(kReduction, 0);
        effect.SetParameter(kSize, static_cast<float>(c.size));
        effect.SetParameter(kMode, static_cast<float>(c.mode));
        EXPECT_EQ(effect.GetLatency(), c.latency);

        const Signal in = NoiseSignal(2, c.latency + 3000, 0.5);
        const Signal out = Play(effect, in);
        for (int ch = 0; ch < 2; ++ch) {
            const Samples heard = Concatenated({Silence(c.firstHeard), Slice(in[ch], c.firstHeard)});
            EXPECT_LT(MaxDifference(out[ch], Delayed(heard, c.latency)), 1e-6);
        }
        EXPECT_EQ(effect.GetParameter(kOverlap), c.overlap);
    }
}

TEST(AdaptiveNoise, LearnsNoiseAtAnyLevelOnEachChannel) {
    const Signal in{GaussianNoise(3 * kRate, 0.001, 1), GaussianNoise(3 * kRate, 0.1, 2),
                    GaussianNoise(3 * kRate, 0.01, 3)};
    for (const float mode : {0.0f, 1.0f}) {
        AdaptiveNoise effect;
        effect.SetParameter(kMode, mode);
        effect.SetIOConfig(3, kRate);
        effect.Start();
        const Signal out = Play(effect, in);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(GainDb(Slice(in[c], 2 * kRate), Slice(out[c], 2 * kRate)), -19.2, 1)
                << mode << " " << c;
    }
}

TEST(SingleChannelAdaptiveNoise, LetsANewToneThroughLearntNoise) {
    SingleChannelAdaptiveNoise effect;
    Play(effect, GaussianNoise(2 * kRate, FromDb(-50)));
    const Samples out =
        Play(effect, Mixed(GaussianNoise(kRate / 2, FromDb(-50), 2), Sine(kRate / 2, 1000, kRate, 0.1)));
    EXPECT_NEAR(ToneDb(Slice(out, 2048), 1000, kRate), -20, 0.3);
    EXPECT_LT(BandLevelDb(Slice(out, 2048), 4000, 20000, kRate), -67);
}

// Entry k of the gains is measured on bin k + 1 and applied to bin k, so the noise that a new tone lets
// through is centred on the bin below it: three bins below and one above pass alike, two below far more than
// two above. Four bins away lie the sidebands of the hop rate.
TEST(SingleChannelAdaptiveNoise, OpensTheNoiseAroundAToneOneBinBelowIt) {
    constexpr int kToneBin = 40;
    constexpr double kBinHz = kRate / 512.0;
    const Samples noise = GaussianNoise(4 * kRate, 0.001, 5);
    const Samples tone = Concatenated({Silence(3 * kRate), Sine(kRate, kToneBin * kBinHz, kRate, 0.003)});
    const std::size_t settled = 3 * kRate + kRate / 4;
    const PowerSpectrum before(Slice(noise, settled), kRate);
    for (const float mode : {0.0f, 1.0f}) {
        SingleChannelAdaptiveNoise effect;
        effect.SetParameter(kMode, mode);
        const PowerSpectrum after(Slice(Play(effect, Mixed(noise, tone)), settled), kRate);
        const auto gainDb = [&](int fromTone) {
            const double centreHz = (kToneBin + fromTone) * kBinHz;
            return after.BandDb(centreHz - kBinHz / 5, centreHz + kBinHz / 5) -
                   before.BandDb(centreHz - kBinHz / 5, centreHz + kBinHz / 5);
        };
        EXPECT_NEAR(gainDb(-3), gainDb(+1), 3) << mode;
        EXPECT_GT(gainDb(-2) - gainDb(+2), 6) << mode;
    }
}

TEST(SingleChannelAdaptiveNoise, TakesANewDepthWithoutForgettingTheNoise) {
    SingleChannelAdaptiveNoise effect;
    Play(effect, GaussianNoise(2 * kRate, 0.01));
    effect.SetParameter(kReduction, 10);
    effect.SetParameter(kSize, 512);
    effect.Suspend();
    EXPECT_NEAR(ToDb(Rms(Slice(Play(effect, GaussianNoise(8000, 0.01, 2)), 1024))), -50, 1);
}

TEST(SingleChannelAdaptiveNoise, StaysFiniteOnDcWithAVanishingWidth) {
    SingleChannelAdaptiveNoise effect;
    effect.SetParameter(kWidth, 1e-30f);
    const Samples out = Play(
        effect, Concatenated({GaussianNoise(4000, 0.01), Constant(4000, 0.5), GaussianNoise(4000, 0.01)}));
    EXPECT_TRUE(AllFinite(out));
}

TEST(AdaptiveNoise, SnapsTheSizeAndTheModeAndStoresTheRest) {
    const struct {
        int index;
        float value, stored;
    } cases[] = {{kSize, 96, 64},      {kSize, 100, 128}, {kSize, 10, 64}, {kSize, 1e30f, 16384},
                 {kSize, NAN, 16384},  {kMode, 0.5f, 1},  {kMode, NAN, 1}, {kMode, 0.49f, 0},
                 {kReduction, 90, 90}, {14, 1, 0},        {-1, 1, 0}};
    AdaptiveNoise effect;
    for (const auto& c : cases) {
        effect.SetParameter(c.index, c.value);
        EXPECT_EQ(effect.GetParameter(c.index), c.stored) << c.index << " " << c.value;
    }
}

TEST(AdaptiveNoise, RebuildsAfterANewFormat) {
    AdaptiveNoise effect;
    effect.SetChannels(0);
    effect.Start();
    effect.ProcessReplacing(nullptr, nullptr, 100);
    EXPECT_EQ(effect.GetLatency(), 0);
    EXPECT_EQ(effect.GetParameter(kRunning), 1);
    effect.Done();
    EXPECT_EQ(effect.GetParameter(kRunning), 0);

    effect.SetChannels(1);
    EXPECT_EQ(effect.GetLatency(), 0);
    EXPECT_EQ(PeakPosition(Play(effect, Signal{Impulse(1000)})[0]), 512u);
}

TEST(AdaptiveNoise, OffersTheDocumentedBoundsAndDefaults) {
    struct Row {
        int index;
        float low, high, usual;
    };
    AdaptiveNoise effect;
    for (const auto [index, low, high, usual] :
         {Row{0, 0, 40, 20}, Row{1, -10, 10, 2}, Row{2, -20, 20, 2.5f}, Row{4, 0, 100, 30},
          Row{6, 0, 500, 100}, Row{7, 128, 16384, 512}, Row{9, 1, 20, 14}, Row{10, 20, 750, 140},
          Row{11, 0, 1, 0}}) {
        float lowest = 0, highest = 0;
        effect.GetBounds(index, lowest, highest);
        EXPECT_NEAR(lowest, low, 0.5f) << index;
        EXPECT_NEAR(highest, high, 0.5f) << index;
        EXPECT_EQ(effect.GetParameter(index), usual) << index;
    }
}

// A new start builds the stream from the settings, as a new object does. Its faint noise goes on along the
// object's sequence, so the fresh object is started as many times.
TEST(AdaptiveNoise, StartsAgainAsNewAtAnySetting) {
    constexpr int kParameters = 14;
    const Signal earlier = Programme(2, kRate, kRate, 2);
    const Signal later = Programme(2, kRate, kRate, 3);
    for (const float position : {0.25f, 0.5f, 0.75f}) {
        const auto set = [&](AdaptiveNoise& effect) {
            for (int index = 0; index < kParameters; ++index) {
                float low = 0, high = 0;
                effect.GetBounds(index, low, high);
                effect.SetParameter(index, low + position * (high - low));
            }
        };
        AdaptiveNoise again, fresh;
        set(again);
        again.Start();
        Play(again, earlier);
        again.Start();
        set(fresh);
        fresh.Start();
        fresh.Start();
        EXPECT_EQ(MaxDifference(Play(again, later), Play(fresh, later)), 0) << position;
    }
}

TEST(AdaptiveNoise, ACopyTakesTheSettingsButNotTheAudio) {
    AdaptiveNoise source;
    source.SetChannels(1);
    source.SetParameter(kMode, 1);
    Play(source, Signal{Impulse(100, 90)});
    AdaptiveNoise copy(source);
    AdaptiveNoise assigned;
    assigned = source;
    for (AdaptiveNoise* effect : {&copy, &assigned}) {
        EXPECT_EQ(effect->GetLatency(), 704);
        EXPECT_LT(Peak(Play(*effect, Signal(1, 1000))), 1e-8);
    }
    EXPECT_EQ(PeakPosition(Play(source, Signal(1, 1000))[0]), 694u);
}

/// Runs `play` alone, then on four threads released together, and expects the same bits from each.
template <class Play>
void ExpectTheLoneOutputOnFourThreads(Play play) {
    constexpr int kThreads = 4;
    const std::invoke_result_t<Play> lone = play();
    std::vector<std::invoke_result_t<Play>> outputs(kThreads);
    // A plain count, not std::latch, which has been seen to hang this test under Wine.
    std::atomic<int> arrived = 0;
    std::vector<std::thread> threads;
    for (auto& output : outputs)
        threads.emplace_back([&] {
            arrived.fetch_add(1);
            while (arrived.load() < kThreads) std::this_thread::yield();
            output = play();
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(std::ranges::count(outputs, lone), kThreads);
}

// The faint noise that each rebuild adds is an instance's own, so instances that are built, rebuilt and run
// at once on several threads neither disturb each other nor share a lock.
TEST(AdaptiveNoise, GivesOnFourThreadsAtOnceWhatALoneInstanceGives) {
    const Signal in = Programme(2, kRate / 2, kRate, 4);
    ExpectTheLoneOutputOnFourThreads([&] {
        AdaptiveNoise effect;
        effect.Start();
        const Signal first = Play(effect, in);
        effect.Start();
        return std::vector{first, Play(effect, in)};
    });
}

TEST(SingleChannelAdaptiveNoise, GivesOnFourThreadsAtOnceWhatALoneInstanceGives) {
    const Samples in = Programme(1, kRate / 2, kRate, 5)[0];
    ExpectTheLoneOutputOnFourThreads([&] {
        SingleChannelAdaptiveNoise effect;
        effect.SetParameter(kMode, 1);
        const Samples first = Play(effect, in);
        effect.Resume();
        return std::vector{first, Play(effect, in)};
    });
}

}  // namespace
}  // namespace dsp::test
