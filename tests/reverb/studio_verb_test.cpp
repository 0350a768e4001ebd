/*
 * Checks StudioVerb against a plain reference network, then its channel layout and its handling of
 * parameters. `NaiveWet` works out one channel's wet signal, one delay line after another, and the
 * first test weighs two of these with the dry input to get the expected output. `Reverberated`
 * takes the reverb by reference, so a tail carries on from one call to the next, and the last test
 * depends on that.
 */
#include <zerizizerid/reverb/studio_verb.h>

#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/signals.h>
#include <zerizizerid/filters/iir_cascade.h>

#include <algorithm>
#include <cmath>

namespace dsp::test {
namespace {

Signal Reverberated(StudioVerb& reverb, Signal signal) {
    reverb.Process(signal.Pointers(), signal.Pointers(), static_cast<int>(signal.Frames()));
    return signal;
}

/// One channel's wet signal at the default settings but for the decay time.
Samples NaiveWet(Samples in, const std::vector<int>& combs, const std::vector<int>& allPasses,
                 double decayMs) {
    // `in` is a copy that both filters overwrite in turn, so the combs below are fed the filtered
    // signal.
    for (const auto& [type, hz] : {std::pair{kIIRCascadeLowpass, 13800.0}, {kIIRCascadeHighpass, 880.0}}) {
        IIRCascade filter;
        DesignIIRCascade(&filter, hz / 44100, 0, type, 2);
        ProcessIIRCascade(&filter, in.data(), static_cast<int>(in.size()), 1);
    }
    // Rises with the logarithm of the decay time, at room size 70, up to 0.98.
    const double feedback =
        std::min(0.98, 0.28 + 0.7 * std::log((1.3 * decayMs - 100) / 200) / std::log(50.0));
    Samples out(in.size()), taps(in.size());
    for (const int length : combs) {
        Samples line(length);
        double damped = 0;
        for (std::size_t i = 0; i < in.size(); ++i) {
            float& slot = line[i % length];
            out[i] += slot;
            damped = 0.8 * slot + 0.2 * damped;
            // The feedback is about 0.77 at 2500 ms. At 10000 ms the formula gives 1.03, and the
            // cap of 0.98 keeps the loop decaying.
            slot = static_cast<float>(0.015 * in[i] + feedback * damped);
        }
    }
    for (const int length : allPasses) {
        // Added before the all-pass runs, so `taps` sums the inputs of the all-passes and leaves
        // out the last output, which is mixed in separately.
        taps = Mixed(taps, out);
        Samples line(length);
        for (std::size_t i = 0; i < in.size(); ++i) {
            const float delayed = line[i % length];
            line[i % length] = 0.508f * delayed + out[i];
            out[i] = delayed - 0.508f * out[i];
        }
    }
    return Mixed(Scaled(taps, 0.0625), Scaled(out, 0.75));
}

TEST(StudioVerb, EqualsItsNetworkRunSampleBySample) {
    const Signal in = NoiseSignal(2, 8000);
    // The default decay, and one whose feedback would pass 0.98.
    for (const double decayMs : {2500.0, 10000.0}) {
        const Samples left =
            NaiveWet(in[0], {1378, 1467, 1577, 1675, 1756, 1841, 1923, 1997}, {545, 432, 334, 221}, decayMs);
        const Samples right =
            NaiveWet(in[1], {1401, 1490, 1600, 1698, 1779, 1865, 1946, 2020}, {568, 456, 358, 244}, decayMs);
        StudioVerb reverb;
        reverb.SetParameter(StudioVerb::kDecayTime, static_cast<float>(decayMs));
        const Samples wet = Mixed(Scaled(left, 0.78125), Scaled(right, 0.46875));
        EXPECT_LT(MaxDifference(Reverberated(reverb, in)[0], Mixed(wet, Scaled(in[0], 0.75))), 1e-5)
            << decayMs;
    }
}

TEST(StudioVerb, ChannelsOfOneParityAreAlikeAtFullWidth) {
    const Signal in = NoiseSignal(2, 4000);
    StudioVerb stereo;
    stereo.SetParameter(StudioVerb::kWidth, 100);
    const Signal pair = Reverberated(stereo, in);
    // The copy is taken after `stereo` has run, so equality also needs the old tail to be gone
    // once the channel count is set.
    StudioVerb quad = stereo;
    quad.SetChannels(4);
    EXPECT_EQ(Reverberated(quad, {in[0], in[1], in[0], in[1]}), (Signal{pair[0], pair[1], pair[0], pair[1]}));
}

TEST(StudioVerb, BadValuesGiveTheMidpointAndOnlySizesEndTheTail) {
    StudioVerb reverb;
    Reverberated(reverb, NoiseSignal(2, 4000));
    reverb.SetParameter(StudioVerb::kDecayTime, NAN);
    EXPECT_EQ(reverb.GetParameter(StudioVerb::kDecayTime), 5100);
    // The input is silent, so whatever comes out is tail.
    EXPECT_GT(Peak(Reverberated(reverb, Signal(2, 500))), 0.01);
    reverb.SetParameter(StudioVerb::kRoomSize, 30);
    EXPECT_EQ(Peak(Reverberated(reverb, Signal(2, 500))), 0);
}

}  // namespace
}  // namespace dsp::test
