/*
 * Feeds synthetic tones with known damage through the click removers and compares the output with
 * the undamaged signal, the input or another run. Streamed uses the state its remover already
 * holds, so successive calls continue one stream, while Repaired starts a fresh remover and
 * cancels the delay.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <zerizizerid/declick/auto_click_remover.h>

#include <limits>

#include "clicky_signals.h"

namespace dsp {
namespace {

using namespace test;

constexpr std::size_t kFrames = 44100;
constexpr std::size_t kLatency = 4096;

Samples Streamed(SingleChannelAutoClickRemover& remover, SampleSpan input) {
    return RunMono(input, 512, [&](float* in, float* out, int frames) { remover.Process(in, out, frames); });
}

// The padding pushes the last input samples out of the remover, and the slice drops the first 4096
// outputs, so the result lines up with the input. The default index of -1 is relied on to change
// no setting.
Samples Repaired(SampleSpan input, int index = -1, float value = 0) {
    SingleChannelAutoClickRemover remover;
    remover.SetParameter(index, value);
    return Slice(Streamed(remover, Padded(input, kLatency)), kLatency);
}

TEST(AutoClickRemover, RepairsSpikesAndBursts) {
    const Samples clean = Faded(CleanTones(kFrames), 1000);
    for (const std::size_t length : {1, 4, 20, 60}) {
        const Samples damaged = WithClicks(clean, length);
        const double gainDb = RepairGainDb(clean, damaged, Repaired(damaged));
        EXPECT_GT(gainDb, 8) << length;
    }
}

TEST(AutoClickRemover, PassesCleanAudioExactly) {
    const Samples clean = Faded(CleanTones(kFrames), 1000);
    EXPECT_EQ(Repaired(clean), clean);
}

TEST(AutoClickRemover, TreatsEachChannelAsTheSingleChannelClassDoes) {
    // Different seeds and click lengths make a mix-up of channels visible. The block sizes also
    // differ from the 512 in Streamed, so the output may not depend on them.
    const Signal input{WithClicks(CleanTones(16000, 1), 1), WithClicks(CleanTones(16000, 2), 20),
                       WithClicks(CleanTones(16000, 3), 4)};
    AutoClickRemover remover;
    remover.SetChannels(3);
    const Signal output = RunInBlocks(input, {1, 10000}, [&](float** in, float** out, int frames) {
        remover.ProcessReplacing(in, out, frames);
    });
    for (int c = 0; c < 3; ++c) {
        SingleChannelAutoClickRemover single;
        EXPECT_EQ(output[c], Streamed(single, input[c])) << c;
    }
}

TEST(AutoClickRemover, LimitsAWidthBeyondTheLargestModel) {
    const Samples damaged = WithClicks(CleanTones(8000), 4);
    const auto withWidth = [&](float width) {
        return Repaired(damaged, AutoClickRemover::kClickWidth, width);
    };
    // By the mapping described below, 222 gives 220.78, rounded to 221 samples, and 20 + 110 = 130
    // taps. That model must still repair, and greater widths must give the same output.
    EXPECT_NE(withWidth(222), damaged);
    EXPECT_NE(withWidth(222), withWidth(0));
    EXPECT_EQ(withWidth(1e30f), withWidth(222));
    EXPECT_EQ(withWidth(-1e30f), withWidth(0));
    EXPECT_EQ(withWidth(std::numeric_limits<float>::quiet_NaN()), Repaired(damaged));
}

// The width control's 0 to 100 spans 1 to 100 samples, rounded to the nearest, and the model takes 20 taps
// and one for every two of them: 2.6 and 3.2 both give 4 samples and 22 taps, where 2 gives 3 samples and 21.
TEST(AutoClickRemover, RoundsTheWidthToWholeSamples) {
    const Samples damaged = WithClicks(CleanTones(8000), 4);
    const auto withWidth = [&](float width) {
        return Repaired(damaged, AutoClickRemover::kClickWidth, width);
    };
    EXPECT_EQ(withWidth(2.6f), withWidth(3.2f));
    EXPECT_NE(withWidth(2.6f), withWidth(2));
}

TEST(AutoClickRemover, OnlyAWidthRestartsTheStream) {
    const Samples damaged = WithClicks(CleanTones(8192), 1);
    SingleChannelAutoClickRemover remover;
    remover.Resume();
    Streamed(remover, damaged);

    remover.SetParameter(AutoClickRemover::kThreshold, 1e9f);
    const Samples deaf = Streamed(remover, damaged);
    // The start of this output is the tail of the first pass, from input sample 8192 - 4096 = 4096
    // on, so sound here means that the stream went on. The tones have an RMS of about 0.158.
    EXPECT_GT(Rms(Slice(deaf, 0, 1000)), 0.1);
    EXPECT_EQ(deaf[kLatency + kClickSpacing], damaged[kClickSpacing]);

    remover.ResetParams();
    const Samples restored = Streamed(remover, damaged);
    EXPECT_GT(Rms(Slice(restored, 0, 1000)), 0.1);
    EXPECT_LT(restored[kLatency + kClickSpacing], damaged[kClickSpacing] - 0.3);

    // Writing back the same width is enough to empty the stream.
    remover.SetParameter(AutoClickRemover::kClickWidth, remover.GetParameter(AutoClickRemover::kClickWidth));
    EXPECT_EQ(Peak(Slice(Streamed(remover, damaged), 0, 3202)), 0);
}

TEST(AutoClickRemover, ReportsItsLatencyOnceSetUp) {
    AutoClickRemover remover;
    EXPECT_EQ(remover.GetLatency(), 0);
    remover.Resume();
    EXPECT_EQ(remover.GetLatency(), 4096);
    remover.SetSampleRate(48000);
    EXPECT_EQ(remover.GetLatency(), 0);

    // The single-channel class has its latency from construction on, and after a rate change
    // Suspend brings it back.
    SingleChannelAutoClickRemover single;
    EXPECT_EQ(single.GetLatency(), 4096);
    single.Resume();
    single.SetSampleRate(48000);
    EXPECT_EQ(single.GetLatency(), 0);
    single.Suspend();
    EXPECT_EQ(single.GetLatency(), 4096);
}

}  // namespace
}  // namespace dsp
