/*
 * Drives the overlap-save processor with noise, silence and sines in blocks of various sizes and
 * compares the output with a delayed copy of the input. Most tests use a subclass that leaves the
 * spectrum alone, so that anything beyond a delay of one FFT size is an error of the framing
 * itself. Input passes through Process into frames, then through OnSpectrum and OnAudio, and the
 * frames are joined on the way out. Other tests cover refused calls, which must not disturb the
 * running stream, and the life cycle of Init, Resume and copying.
 */
#include <zerizizerid/fft/overlap_save.h>

#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace dsp {
namespace {

using namespace test;

// Opens protected members to the tests and replaces the default low-pass with an OnSpectrum that
// does nothing. OnAudio still runs the base version, but with the flag chosen by the test in place
// of the one it receives.
class Transparent : public OverlapSave {
public:
    using OverlapSave::hop_;
    using OverlapSave::OverlapSave;
    using OverlapSave::prefill_;
    using OverlapSave::SetScaler;

    bool subtract = false;

protected:
    void OnAudio(float** frames, int channels, int length, bool) override {
        OverlapSave::OnAudio(frames, channels, length, subtract);
    }
    void OnSpectrum(float**, float**, int, int) override {}
};

Signal Feed(OverlapSave& process, const Signal& input, const BlockSizes& sizes = 500) {
    // The channel argument is 0 and still all channels are processed, so the count that matters is
    // the one the object was set up with.
    return RunInBlocks(input, sizes,
                       [&](float** in, float** out, int frames) { process.Process(in, out, 0, frames); });
}

TEST(OverlapSave, AnUnchangedSpectrumDelaysByTheFFTSize) {
    constexpr auto kHamming = OverlapSave::kHamming, kHarris = OverlapSave::kBlackmanHarris;
    // A prefill or hop that does not fit is replaced by a quarter of the size. With size 256,
    // prefill 128 and hop 100, the prefill stays and the hop becomes 64; with prefill 0 and hop
    // 128, both become 64.
    const struct {
        int size, channels, prefill, hop, repairedPrefill, repairedHop;
        OverlapSave::FFTWindowType window;
        double tolerance;
    } cases[] = {
        {2048, 2, 512, 512, 512, 512, kHamming, 2e-6}, {4096, 3, 1755, 585, 1755, 585, kHarris, 2e-6},
        {2048, 1, 512, 1024, 512, 512, kHarris, 5e-5}, {256, 33, 128, 100, 128, 64, kHamming, 5e-6},
        {256, 1, 0, 128, 64, 64, kHamming, 2e-6},      {256, 1, 300, 8, 64, 64, kHamming, 2e-6},
        {4, 1, 0, 0, 1, 1, OverlapSave::kHann, 2e-6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << ", " << c.prefill << ", " << c.hop);
        Transparent process(c.size, c.channels, c.prefill, c.hop, c.window);
        EXPECT_EQ(process.prefill_, c.repairedPrefill);
        EXPECT_EQ(process.hop_, c.repairedHop);
        const Signal input = NoiseSignal(c.channels, 6 * c.size);
        // Random block lengths show that the delay does not depend on how the stream is cut up.
        const Signal output = Feed(process, input, BlockSizes::RandomUpTo(c.size));
        for (int ch = 0; ch < c.channels; ++ch)
            EXPECT_LT(MaxDifference(output[ch], Delayed(input[ch], c.size)), c.tolerance);
    }
}

TEST(OverlapSave, ScalesAndSubtracts) {
    Transparent process(256, 3, 64, 64, OverlapSave::kHamming);
    process.SetScaler(0.5f, 0.25f);
    const Signal input = NoiseSignal(3, 2000);
    for (const bool subtract : {false, true}) {
        process.subtract = subtract;
        // The expected signal begins with 256 frames of silence, so nothing of the previous pass
        // may remain in the buffers.
        process.Resume();
        const Signal output = Feed(process, input);
        for (int c = 0; c < 3; ++c)
            EXPECT_LT(MaxDifference(output[c], Scaled(Delayed(input[c], 256), subtract ? 0.875 : 0.125)),
                      2e-6);
    }
}

TEST(OverlapSave, JoinsFramesWithAHalfCosine) {
    struct Counter : OverlapSave {
        using OverlapSave::OverlapSave;
        void OnAudio(float** frames, int, int length, bool) override {
            // Each frame is filled with its own number, so the output shows which frame is heard
            // and how two of them are mixed.
            std::fill_n(frames[0], length, ++count);
        }
        float count = 0;
    } process(64, 1, 16, 8, OverlapSave::kHann);
    const Samples output =
        RunMono(Silence(96), 7, [&](float* in, float* out, int n) { process.Process(in, out, n); });
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(output[64 + i], 1);
        EXPECT_NEAR(output[72 + i], 1.5 - 0.5 * std::cos(std::numbers::pi * i / 8), 1e-6);
        EXPECT_EQ(output[80 + i], 2);
    }
}

TEST(OverlapSave, IgnoresOneChannelsBuffersOnAnObjectWithSeveralAndCarriesOn) {
    constexpr int kSize = 256;
    constexpr std::size_t kBefore = 700;
    for (const int channels : {2, 3}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        Transparent process(kSize, channels, 64, 64, OverlapSave::kHamming);
        const Signal input = NoiseSignal(channels, 6 * kSize);
        const Signal before = Feed(process, input.Slice(0, kBefore), 100);

        // On the heap and no longer than the call, so that a read beyond them shows under the sanitizers.
        Samples in = Noise(100, 1, 2), out = Noise(100, 1, 3);
        const Samples untouchedIn = in, untouchedOut = out;
        process.Process(in.data(), out.data(), static_cast<int>(in.size()));
        EXPECT_EQ(in, untouchedIn);
        EXPECT_EQ(out, untouchedOut);

        // Carries on at frame 700, where the first part stopped. If the refused call had moved any
        // position or buffer, the joined output would no longer be the plain delay.
        const Signal after = Feed(process, input.Slice(kBefore), 100);
        for (int c = 0; c < channels; ++c)
            EXPECT_LT(MaxDifference(Concatenated({before[c], after[c]}), Delayed(input[c], kSize)), 2e-6)
                << "channel " << c;
    }
}

TEST(OverlapSave, ProcessesNothingForAStreamOfFewerChannelsThanItHas) {
    const Signal input = NoiseSignal(2, 1500);
    Transparent fresh(256, 2, 64, 64, OverlapSave::kHamming);
    const Signal want = Feed(fresh, input);
    Transparent process(256, 2, 64, 64, OverlapSave::kHamming);
    for (const int channels : {1, 0, -1}) {
        process.SetIOConfig(channels, 44100);
        // The null pointers prove that nothing is read or written while the stream has fewer than
        // two channels.
        process.Process(static_cast<float**>(nullptr), nullptr, channels, 512);
    }
    // More channels than the object has are accepted. The exact match with the fresh object shows
    // that the refused calls left no trace.
    process.SetIOConfig(3, 44100);
    EXPECT_EQ(Feed(process, input), want);
}

TEST(OverlapSave, IsALowPassByDefault) {
    OverlapSave process(2048, 2, 512, 512, OverlapSave::kHann);
    // At a rate of 2048 these sines fall on bins 127 and 130 of the FFT, one on each side of the
    // cutoff. The first 6000 samples are dropped to skip the delay and the onset.
    const Signal output = Feed(process, {Sine(12000, 127, 2048), Sine(12000, 130, 2048)}).Slice(6000);
    EXPECT_LT(ResidualDb(output[0], 127, 2048), -90);
    EXPECT_NEAR(ToneDb(output[0], 127, 2048), 0, 0.01);
    EXPECT_LT(Peak(output[1]), 1e-4);
}

TEST(OverlapSave, WaitsForInitAndCanBeInitialisedAgainOrCopied) {
    Transparent process;
    // Before Init there are no buffers, so both calls must return without touching the null
    // pointers.
    process.Resume();
    process.Process(static_cast<float**>(nullptr), nullptr, 1, 100);

    const Signal input = NoiseSignal(1, 1000);
    for (const int size : {256, 64}) {
        process.Init(size, 1, size / 4, size / 4, OverlapSave::kHamming);
        EXPECT_LT(MaxDifference(Feed(process, input)[0], Delayed(input[0], size)), 2e-6);
    }
    Transparent copy = process;
    // Both objects start from the same history and are fed separately; if they shared a buffer,
    // the run that comes second would differ.
    EXPECT_EQ(Feed(copy, input), Feed(process, input));
}

}  // namespace
}  // namespace dsp
