/*
 * Checks the conversion of whole buffers, where the output is undelayed and sized by the ratio of
 * the rates, and the interpolating class on its own. The buffer tests go through Converted, which
 * calls the free function for one channel; the last two tests set a kernel on a Resampler and then
 * read from it directly.
 */
#include <zerizizerid/resample/resampler.h>

#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

namespace dsp::test {
namespace {

Samples Converted(const Samples& input, unsigned source, unsigned target, std::optional<float> quality = {}) {
    // Starts with a stale value, so the tests that expect an empty result also prove that old
    // content is removed.
    Samples out{42};
    utility::Resample(source, target, static_cast<unsigned>(input.size()), input.data(), out, quality);
    return out;
}

TEST(WholeBufferResample, PeriodicSinesComeOutUndelayed) {
    const struct {
        double hz;
        std::optional<float> quality;
        double snrDb;
    } cases[] = {{1000, {}, 106}, {10000, {}, 86}, {18000, {}, 52}, {18000, 1, 81}, {18000, 2, 81}};
    for (const auto& c : cases) {
        // 4410 samples last 0.1 s, which holds whole periods of each tone, so the ideal is simply
        // 4800 samples of the same sine.
        const Samples out = Converted(Sine(4410, c.hz, 44100), 44100, 48000, c.quality);
        EXPECT_NEAR(SnrDb(Sine(4800, c.hz, 48000), out), c.snrDb, 6) << c.hz;
    }
}

TEST(WholeBufferResample, ConvertingDownwardRemovesWhatWouldAlias) {
    // 6000 Hz lies above the new Nyquist frequency of 4000 Hz and would fold to 2000 Hz if it were
    // not filtered out first.
    const Samples out = Converted(Mixed(Sine(4410, 500, 44100), Sine(4410, 6000, 44100)), 44100, 8000);
    EXPECT_GT(SnrDb(Sine(800, 500, 8000), out), 100);
}

TEST(WholeBufferResample, HandlesShortInputsAndDegenerateRates) {
    // 3 * 48000 / 22050 is 6.53, which comes out as 7 samples.
    EXPECT_LT(MaxDifference(Converted(Constant(3, 1), 22050, 48000), Constant(7, 1)), 1e-5);
    const Samples noise = Noise(100);
    EXPECT_EQ(Converted(noise, 48000, 44100, 0).size(), 92u);
    EXPECT_EQ(Converted(noise, 44100, 44100), noise);
    EXPECT_TRUE(Converted(noise, 0, 44100).empty());
    EXPECT_TRUE(Converted(noise, 44100, 0).empty());
    EXPECT_TRUE(Converted({}, 44100, 48000).empty());
}

TEST(WholeBufferResample, ChannelsAreConvertedAlike) {
    Signal noise = NoiseSignal(2, 200);
    // Five entries for two channels: the call must also shrink the list.
    std::vector<Samples> out(5);
    utility::Resample(44100, 48000, 200, 2, noise.Pointers(), out, 0.0f);
    EXPECT_EQ(out, (std::vector{Converted(noise[0], 44100, 48000, 0), Converted(noise[1], 44100, 48000, 0)}));
}

TEST(Resampler, WholePositionsGiveTheSamplesAndBadKernelsAreIgnored) {
    utility::Resampler resampler(8192);
    resampler.SetOptimalKernel(16, 48000, 48000);
    // A size of 0 must leave the previous kernel in place, as the unchanged look-around shows.
    resampler.SetOptimalKernel(0, 44100, 48000);
    EXPECT_EQ(resampler.GetLookAround(), 18u);
    const Samples noise = Noise(100);
    for (const int frame : {0, 50, 99})
        EXPECT_NEAR(resampler.InterpolateSingle(noise.data(), 100, frame), noise[frame], 1e-5);
}

TEST(Resampler, AUnitStepCopiesFromTheNearestPosition) {
    utility::Resampler resampler(64);
    resampler.SetOptimalKernel(4, 1, 1);
    Signal out(1, 8);
    // Position 4.6 rounds to 5, which wraps in 3 samples to index 2, the value 3. Seven samples
    // are written from index 1, so the first output stays 0.
    resampler.InterpolateNSamples(Signal{Ramp(3, 1)}.Pointers(), 1, 3, 4.6, out.Pointers(), 1, 7, 1, true);
    EXPECT_EQ(out[0], (Samples{0, 3, 1, 2, 3, 1, 2, 3}));
}

}  // namespace
}  // namespace dsp::test
