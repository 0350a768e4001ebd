/*
 * Checks the widener and the expander against values worked out by hand, on noise or on single
 * samples. Widen runs a widener that the caller keeps, so settings and state carry over between
 * calls, while Expand builds a new expander each time and depends on nothing earlier.
 */
#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/stereo/stereo_expander.h>
#include <zerizizerid/stereo/stereo_widener.h>

#include <cmath>

namespace dsp::test {
namespace {

using Widener = StereoWidener::StereoWidener;

Signal Widen(Widener& widener, const Signal& in) {
    return RunInPlace(in, 333, [&](float** io, int frames) { widener.ProcessInPlace(frames, io); });
}

Signal Expand(const Signal& in, float pan, float width) {
    StereoExpanderDSP expander;
    expander.SetChannels(in.Channels());
    expander.Resume();
    // Index 0 is the pan and index 1 the width, both in percent.
    expander.SetParameter(0, pan);
    expander.SetParameter(1, width);
    return RunInBlocks(in, 64,
                       [&](float** from, float** to, int frames) { expander.Process(from, to, frames); });
}

TEST(StereoWidener, KeepsTheMidAndScalesTheSideOfStereoOnly) {
    const Signal in = NoiseSignal(2, 100);
    Widener widener(48000, 2);
    // The side must scale by 1 + width: -1 removes it and leaves mono, 0.3 gives 1.3 times, and 1
    // doubles it.
    for (const float width : {-1.0f, 0.3f, 1.0f}) {
        widener.SetWidth(width);
        const Signal out = Widen(widener, in);
        EXPECT_LT(MaxDifference(Mixed(out[0], out[1]), Mixed(in[0], in[1])), 1e-6);
        EXPECT_LT(MaxDifference(Difference(out[0], out[1]), Scaled(Difference(in[0], in[1]), 1 + width)),
                  1e-6);
    }
    // The width is still 1 here, yet six channels must come out bit for bit as they went in.
    widener.SetChannelCount(6);
    EXPECT_EQ(Widen(widener, NoiseSignal(6, 100)), NoiseSignal(6, 100));
}

TEST(StereoWidener, DelaysOneChannelWithinItsRing) {
    const struct {
        float rate, ms;
        // A positive delay holds back the right channel and a negative one the left, by one sample
        // less than the time works out to: 10 ms at 48000 Hz is 480 samples and gives 479. A delay
        // of 0.01 ms is under one sample and gives none, and -100 ms is held to the same 1439
        // samples as 15 ms at 96000 Hz.
        std::size_t leftLag, rightLag;
    } cases[] = {{48000, 10, 0, 479},
                 {48000, -1, 47, 0},
                 {48000, 0.01f, 0, 0},
                 {96000, 15, 0, 1439},
                 {96000, -100, 1439, 0}};
    const Signal in = NoiseSignal(2, 3000);
    Widener widener(44100, 2);
    for (const auto& c : cases) {
        widener.SetDelay(c.ms);
        // The rate changes after the delay is set, so the lag has to be worked out again from the
        // milliseconds.
        widener.SetSampleRate(c.rate);
        const Signal want{Delayed(in[0], c.leftLag), Delayed(in[1], c.rightLag)};
        EXPECT_LT(MaxDifference(Widen(widener, in), want), 1e-6) << c.ms;
    }
}

TEST(StereoExpander, WidensThenPans) {
    // Width scales the side around the mid: at 300, inputs 1 and 0.5 have mid 0.75 and side 0.25 *
    // 3 = 0.75, hence 1.5 and 0. The last case fixes the order: narrowing 1 and 0 first gives 0.5
    // each, then panning right gives 0.5 * 1.414 = 0.707. Panning first would leave silence.
    const struct {
        float pan, width, inLeft, inRight, left, right;
    } cases[] = {{0, 100, 1, 0.5f, 1, 0.5f},      {0, 0, 1, 0.5f, 0.75f, 0.75f},
                 {0, 300, 1, 0.5f, 1.5f, 0},      {100, 100, 1, 1, 0, 1.414214f},
                 {-100, 100, 1, 1, 1.414214f, 0}, {100, 0, 1, 0, 0, 0.707107f}};
    for (const auto& c : cases) {
        const Signal out = Expand({Samples{c.inLeft}, Samples{c.inRight}}, c.pan, c.width);
        EXPECT_LT(MaxDifference(out, Signal{Samples{c.left}, Samples{c.right}}), 1e-6)
            << c.pan << ", " << c.width;
    }
    const Signal in = NoiseSignal(2, 100);
    // 12.5 is exact in binary, so the loop reaches 100 exactly, after 17 positions.
    for (float pan = -100; pan <= 100; pan += 12.5f) {
        const Signal out = Expand(in, pan, 100);
        EXPECT_NEAR((Energy(out[0]) + Energy(out[1])) / (Energy(in[0]) + Energy(in[1])), 1, 1e-6) << pan;
    }
}

TEST(StereoExpander, PassesChannelsOutsideThePair) {
    const Signal in = NoiseSignal(3, 100);
    EXPECT_EQ(Expand(in, 50, 200)[2], in[2]);
    // A lone channel has no partner, so it must pass unchanged despite the pan and width.
    EXPECT_EQ(Expand({in[0]}, 50, 200)[0], in[0]);
}

TEST(StereoExpander, IgnoresUnknownIndices) {
    StereoExpanderDSP expander;
    for (const int index : {-1, 2}) {
        // The 7s are markers that show whether GetBounds wrote to its arguments.
        float low = 7, high = 7;
        expander.SetParameter(index, 5);
        expander.GetBounds(index, low, high);
        EXPECT_EQ(expander.GetParameter(index), 0);
        EXPECT_TRUE(low == 7 && high == 7);
    }
}

}  // namespace
}  // namespace dsp::test
