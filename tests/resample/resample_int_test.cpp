/*
 * Checks conversion by whole factors up and down: the filter's response, its accuracy on sines,
 * in-place use and what clears its history. Converted runs one channel through a fresh converter
 * in a single call and serves as the reference for the in-place test. The last test keeps one
 * converter alive, so each of its steps depends on those before.
 */
#include <zerizizerid/resample/resample_int.h>

#include <support/allocations.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <gtest/gtest.h>

namespace dsp::test {
namespace {

Samples Converted(const Samples& input, int up, int down, int numTaps) {
    ResampleInt resampler;
    resampler.SetOptions(up, down, numTaps, 5);
    resampler.SetMode(1, 48000, 64);
    // Dividing first drops the remainder: 601 samples at 2/3 give 601 / 3 * 2 = 400.
    Signal out(1, input.size() / down * up);
    resampler.Process(Signal{input}.Pointers(), static_cast<int>(input.size()), out.Pointers());
    return out[0];
}

TEST(ResampleInt, PassesTheBandAndRejectsItsImages) {
    const struct {
        int up, numTaps;
        // In output samples, half the taps less one: 64 / 2 - 1 = 31.
        std::size_t delay;
        double imagesDb;
    } cases[] = {{5, 64, 31, -53}, {9, 144, 71, -57}};
    for (const auto& c : cases) {
        const Samples response = Scaled(Converted(Impulse(32), c.up, 1, c.numTaps), 1.0 / c.up);
        EXPECT_EQ(PeakPosition(response), c.delay);
        for (double frequency = 0; frequency <= 0.35; frequency += 0.01)
            EXPECT_NEAR(ResponseDb(response, frequency, c.up), 0, 0.03) << frequency;
        // Frequencies are in cycles per input sample, so images start above 0.5; the transition
        // from 0.35 to 0.65 goes unchecked.
        for (double frequency = 0.65; frequency <= c.up / 2.0; frequency += 0.01)
            EXPECT_LT(ResponseDb(response, frequency, c.up), c.imagesDb) << frequency;
    }
}

TEST(ResampleInt, ConvertsByAnyPairOfFactorsAndIgnoresTheRemainder) {
    for (const auto& [up, down] : {std::pair{1, 3}, {3, 2}, {2, 3}}) {
        const Samples out = Converted(Sine(601, 0.02, 1), up, down, 122);
        // The delay of 122 / 2 - 1 = 60 counts at the raised rate, so keeping one sample in `down`
        // leaves 60 / down.
        const Samples ideal = Delayed(Sine(600 / down * up, 0.02 * down, up), 60 / down);
        EXPECT_GT(SnrDb(Slice(ideal, 100), Slice(out, 100)), 50) << up << "/" << down;
    }
}

TEST(ResampleInt, UpsamplesInPlaceWithoutAllocating) {
    const Signal noise = NoiseSignal(2, 3000);
    ResampleInt resampler;
    // Mode comes before options here and after them in Converted, so the match below also covers
    // both orders.
    resampler.SetMode(2, 48000, 64);
    resampler.SetOptions(5, 1, 64, 5);
    EXPECT_EQ(resampler.GetSystemDelay(), 31);

    Signal work = noise;
    work.Resize(15000);
    auto pointers = work.Pointers();
    EXPECT_EQ(CountAllocations([&] { resampler.Process(pointers, 3000, nullptr); }), 0);
    EXPECT_EQ(work, (Signal{Converted(noise[0], 5, 1, 64), Converted(noise[1], 5, 1, 64)}));
}

TEST(ResampleInt, RepeatedOptionsKeepTheHistoryAndARepeatedModeClearsIt) {
    ResampleInt resampler;
    Signal in{Constant(8, 1)};
    Signal out(1, 16);
    const auto firstOutput = [&] {
        resampler.Process(in.Pointers(), 8, out.Pointers());
        return out[0][0];
    };
    resampler.SetMode(1, 48000, 8);
    EXPECT_EQ(firstOutput(), 0);

    resampler.SetOptions(2, 1, 16, 5);
    const float fromSilence = firstOutput();
    resampler.SetOptions(2, 1, 16, 5);
    // Sixteen taps at factor 2 span 8 inputs, so the previous block of ones has filled the
    // history.
    EXPECT_NEAR(firstOutput(), 1, 0.01);
    resampler.SetMode(1, 48000, 99);
    EXPECT_EQ(firstOutput(), fromSilence);
    EXPECT_EQ(resampler.GetMaxBlockSize(), 8);
}

}  // namespace
}  // namespace dsp::test
