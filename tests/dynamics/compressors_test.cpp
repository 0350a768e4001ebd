/*
 * Feeds synthetic signals to DynamicsBand and SingleBandCompressorDSP and compares the output with
 * closed-form values or with a reference model computed in the test. The Through overloads give
 * both classes one calling form, so that templates such as SettledGain can measure either. An
 * effect keeps its envelope, delay line and make-up state from one Through call to the next, so
 * the order of calls within a test matters: several tests settle an effect first, then change a
 * setting and look at what survived.
 */
#include <zerizizerid/dynamics/dynamics_band.h>
#include <zerizizerid/dynamics/single_band_compressor.h>

#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <cmath>

namespace dsp::dynamics {
namespace {

using namespace test;
using kivcore::utility::ChannelFlags;

constexpr int kRate = 44100;
const auto kStereo = kivmediatypes::CreateStereoChannelLayout();

// Works on its own copy of the signal, so callers can reuse theirs. silenceOut starts with the
// full set of flags, so a band that leaves it unwritten fails whenever the incoming flags differ
// from that.
Signal Through(DynamicsBand& band, Signal signal, ChannelFlags silence = {}) {
    ChannelFlags silenceOut = ChannelFlags::All();
    band.ProcessInPlace(static_cast<unsigned>(signal.Frames()), signal.Pointers(), silence, silenceOut);
    EXPECT_EQ(silenceOut, silence);
    return signal;
}

// Input and output are the same buffers, so the compressor runs in place here as well; it reports
// no silence flags to compare.
Signal Through(SingleBandCompressorDSP& compressor, Signal signal, ChannelFlags silence = {}) {
    compressor.Process(signal.Pointers(), signal.Pointers(), static_cast<int>(signal.Frames()), silence);
    return signal;
}

// Holds a constant level for the given time and reads the gain off the last frame of the second
// channel. The effect is not reset, so a second call carries on where the first one stopped: 1 s
// and then 1.5 s add up to 2.5 s at that level.
template <class Effect>
double SettledGain(Effect& effect, double level, double seconds = 1) {
    return Through(effect, Signal::Repeated(2, Constant(FramesIn(seconds, kRate), level)))[1].back() / level;
}

// With these settings a level of 0.5 (-6.02 dB) lies 13.98 dB over the threshold and loses three
// quarters of that, 10.48 dB: the gain of 0.299 found throughout these tests.
void SetFourToOne(SingleBandCompressorDSP& compressor) {
    compressor.SetThreshold(-20);
    compressor.SetRatio(4);
    compressor.SetRelease(100);
}

// Both act a millisecond less a frame ahead of the audio, and say so.
TEST(Compressors, DelayTheAudioByAMillisecondLessAFrame) {
    for (const int rate : {44100, 48000, 96000}) {
        // The integer division comes first: 44100 / 1000 is 44, less 1 gives 43, so the click at
        // frame 10 is due at frame 53.
        const unsigned delay = static_cast<unsigned>(rate / 1000 - 1);
        DynamicsBand band(static_cast<float>(rate), kStereo);
        SingleBandCompressorDSP compressor(static_cast<float>(rate), kStereo);
        const Signal click = Signal::Repeated(2, Impulse(200, 10, 0.5));
        const Signal want = Signal::Repeated(2, Impulse(200, 10 + delay, 0.5));
        EXPECT_EQ(band.GetSystemDelay(), delay) << rate;
        EXPECT_LT(MaxDifference(Through(band, click), want), 1e-6) << rate;
        EXPECT_EQ(compressor.GetLatency(), delay) << rate;
        EXPECT_LT(MaxDifference(Through(compressor, click), want), 1e-6) << rate;
    }
}

TEST(DynamicsBand, FollowsItsStaticCurve) {
    // One level for each segment. -60 dB lies 10 dB under the gate threshold and comes out 20 dB
    // under it, at -70; -40 passes unchanged; -22 lies 8 dB over -30 and keeps 2 of them, giving
    // -28. At 0 dB the compressor's line counts up to the limiter threshold, where it has reached
    // -25, and the remaining 10 dB add 1, giving -24. The two gains are not multiplied.
    const struct { double inDb, outDb; } cases[] = {{-60, -70}, {-40, -40}, {-22, -28}, {0, -24}};
    for (const bool rms : {true, false}) {
        for (const auto& c : cases) {
            DynamicsBand band(kRate, kStereo);
            band.SetRMSDetection(rms);
            band.SetGateThreshold(-50);
            band.SetGateRatio(2);
            band.SetCompThreshold(-30);
            band.SetCompRatio(4);
            band.SetLimThreshold(-10);
            band.SetLimRatio(10);
            band.SetLimRelease(1000);
            band.SetOutputGain(3);
            EXPECT_NEAR(c.inDb + ToDb(SettledGain(band, FromDb(c.inDb))), c.outDb + 3, 0.05) << c.inDb;
        }
    }
}

TEST(DynamicsBand, AttacksAndAveragesWithHalfTheirTimesAsTimeConstants) {
    DynamicsBand band(kRate, kStereo);
    band.SetRMSDetection(false);
    band.SetAutoSmoothing(false);
    band.SetCompThreshold(-20);
    band.SetCompRatio(4);
    band.SetCompAttack(20);
    // An attack of 20 ms means a time constant of 10 ms, just the time run here, so 1/e of the way
    // from 1 down to 0.299 is still left: a gain of about 0.557.
    EXPECT_NEAR(SettledGain(band, 0.5, 0.01), 0.299 + 0.701 / std::exp(1), 0.002);
    EXPECT_NEAR(SettledGain(band, 0.5), 0.299, 0.002);
    // Reading the meter also resets it: with no audio between the two calls, the second one
    // returns 1. Swapping or repeating these reads would change the result.
    EXPECT_NEAR(band.GetGainReduction(), 0.299, 0.002);
    EXPECT_EQ(band.GetGainReduction(), 1);

    // The RMS detector averages over an eighth of the faster compressor time. An instant 2:1 limiter at
    // -60 dB gives back its level: the gain is sqrt(0.001 / level).
    DynamicsBand averaging(kRate, kStereo);
    averaging.SetAutoSmoothing(false);
    averaging.SetCompAttack(20);
    averaging.SetLimThreshold(-60);
    averaging.SetLimRatio(2);
    averaging.SetLimAttack(0);
    const Samples out = Through(averaging, Signal::Repeated(2, Constant(400, 0.5)))[1];
    // 20 ms / 8 is 2.5 ms, half of which is a time constant of 1.25 ms or 55.125 frames.
    const double timeConstantFrames = 20 * 0.125 / 2 * kRate / 1000;
    // Starts at the delay because the output before it is zero and would be divided by below. The
    // detector runs ahead of the audio, so output frame n carries a gain averaged over n + 1 input
    // frames.
    for (std::size_t n = averaging.GetSystemDelay(); n < out.size(); ++n) {
        const double level = 0.5 * std::sqrt(1 - std::exp(-(n + 1.0) / timeConstantFrames));
        ASSERT_NEAR(0.001 * std::pow(0.5 / out[n], 2), level, 1e-5) << n;
    }
}

TEST(DynamicsBand, MakesUpForAtMostThirtyDecibelsOfTheGate) {
    DynamicsBand band(kRate, kStereo);
    band.SetAutoMakeupGain(true);
    band.SetGateThreshold(-40);
    band.SetGateRatio(2);
    EXPECT_NEAR(SettledGain(band, 0.1), 0.5, 0.001);
    Through(band, Signal(2, 3 * kRate));
    // The level of 0.1 is -20 dB, so a peak of 10 dB would mean a make-up of the full 30 dB.
    EXPECT_LT(ToDb(Peak(Through(band, Signal::Repeated(2, Constant(kRate, 0.1))))), -20 + 30);
    EXPECT_NEAR(SettledGain(band, 0.1, 4), 1, 0.001);

    // After four seconds and more of a closed gate, the make-up is exactly 30 dB as the gate opens again.
    DynamicsBand reopened(kRate, kStereo);
    reopened.SetAutoMakeupGain(true);
    reopened.SetGateThreshold(-40);
    reopened.SetGateRatio(2);
    Through(reopened, Signal(2, 5 * kRate));
    // Just 50 ms are run, too short for the make-up gathered during the closed gate to fade
    // noticeably, and the peak catches its highest point.
    EXPECT_NEAR(ToDb(Peak(Through(reopened, Signal::Repeated(2, Constant(kRate / 20, 0.1))))), -20 + 30,
                0.05);
}

TEST(DynamicsBand, StartsAfreshOnlyForANewFormat) {
    DynamicsBand band(kRate, kStereo);
    band.SetFactorDetection(0.5f);
    band.SetSampleRate(kRate);
    band.SetAudioChannelLayout(kStereo);
    EXPECT_EQ(band.GetFactorDetection(), 0.5f);
    band.SetSampleRate(100);
    // The default factor lets the detector fall to 3 % in 50 ms, which is 5 frames at 100 Hz:
    // 0.03^(1/5), about 0.496. The tight tolerance tells it from the 0.5 set above, which setting
    // the same rate and layout again had left in place.
    EXPECT_NEAR(band.GetFactorDetection(), std::pow(0.03, 0.2), 1e-6);
    band.SetAudioChannelLayout(kivmediatypes::AudioChannelLayout(65, kStereo[0]));
    EXPECT_NEAR(Through(band, Signal::Repeated(65, Constant(8, 0.5)), ChannelFlags::All())[64][0], 0.5, 1e-6);
}

TEST(SingleBandCompressor, SettlesOnItsCurveAndMakesUpForIt) {
    SingleBandCompressorDSP compressor(kRate, kStereo);
    SetFourToOne(compressor);
    EXPECT_NEAR(SettledGain(compressor, 0.5), 0.299, 0.002);
    EXPECT_NEAR(compressor.GetGainReduction(), 0.299, 0.002);
    compressor.SetAutoMakeupGain(true);
    // The make-up history spans 2 s and starts out at 0 dB. One second at 0.299 fills half of it,
    // so the make-up is 0.299^-0.5 and the net gain 0.299^0.5. The second run before the make-up
    // was switched on does not count, or the gain would already be 1.
    EXPECT_NEAR(SettledGain(compressor, 0.5), std::sqrt(0.299), 0.002);
    EXPECT_NEAR(SettledGain(compressor, 0.5, 1.5), 1, 0.002);
}

// A peak follower that falls to 3 % in 50 ms, a hard knee, an attack toward the target and a release toward
// unity with half their times as time constants, and smoothing with half the faster time. The gain of each
// frame scales the input of 43 frames before.
TEST(SingleBandCompressor, FollowsItsBallisticsFrameByFrame) {
    const struct { float attackMs, releaseMs; } cases[] = {{10, 100}, {2, 40}, {30, 5}, {0, 50}};
    const Signal in{Mixed(Noise(20000, 0.05), Bursts(20000, 1000, 6000, 1500, 0.3)),
                    Mixed(Sine(20000, 300, kRate, 0.2), Bursts(20000, 4000, 6000, 700, 0.3, 2))};
    const double threshold = FromDb(-20);
    // A time of 10 ms gives a time constant of 5 ms or 220.5 frames, hence exp(-1 / 220.5) per
    // frame. Zero gives a factor of 0, so the value jumps to its goal at once.
    const auto factor = [](double ms) { return ms <= 0 ? 0 : std::exp(-2000 / ms / kRate); };
    for (const auto& c : cases) {
        const double attack = factor(c.attackMs), release = factor(c.releaseMs);
        const double smoothing = factor(std::min(c.attackMs, c.releaseMs) / 2);
        double follower = 0, gain = 1, smoothed = 1;
        Samples gains;
        for (std::size_t n = 0; n < in.Frames(); ++n) {
            // The louder channel drives a single gain for both, and the bursts of the two channels
            // differ in timing, so separate gains would show up as a difference.
            const double peak = std::max(std::abs(in[0][n]), std::abs(in[1][n]));
            follower = peak > follower ? peak : follower * std::pow(0.03, 1 / (0.05 * kRate));
            // The exponent is 1 / ratio - 1: a follower at 0.5 is 5 times the threshold of 0.1,
            // and 5^-0.75 is 0.299.
            const double target = follower > threshold ? std::pow(follower / threshold, 0.25 - 1) : 1;
            // The release heads for 1 even while the target is lower; once the gain passes the
            // target, the attack branch pulls it back.
            gain = gain > target ? std::lerp(target, gain, attack) : std::lerp(1, gain, release);
            smoothed = std::lerp(gain, smoothed, smoothing);
            gains.push_back(static_cast<float>(FromDb(2) * smoothed));
        }
        Signal want = in;
        for (Samples& channel : want) {
            channel = test::Slice(Delayed(channel, 43), 0, channel.size());
            for (std::size_t n = 0; n < channel.size(); ++n) channel[n] *= gains[n];
        }

        SingleBandCompressorDSP compressor(kRate, kStereo);
        compressor.SetThreshold(-20);
        compressor.SetRatio(4);
        compressor.SetAttack(c.attackMs);
        compressor.SetRelease(c.releaseMs);
        compressor.SetOutputGain(2);
        EXPECT_LT(MaxDifference(Through(compressor, in), want), 2e-5) << c.attackMs << ", " << c.releaseMs;
    }
}

TEST(SingleBandCompressor, KeepsItsGainButNotItsHistoryAtALowerRate) {
    SingleBandCompressorDSP compressor(kRate, kStereo);
    SetFourToOne(compressor);
    compressor.SetAutoMakeupGain(true);
    SettledGain(compressor, 0.5, 1.5);
    compressor.SetSampleRate(8000);
    const Samples out = Through(compressor, Signal::Repeated(2, Constant(8, 0.5)))[0];
    // At 8000 Hz the delay is 7 frames, so the last of the 8 frames is the first to carry audio.
    // It has the full reduction of 0.299 without make-up: the envelope survived, the history did
    // not.
    EXPECT_EQ(out[6], 0);
    EXPECT_NEAR(out[7], 0.5 * 0.299, 0.002);
}

TEST(SingleBandCompressor, ClearsOnlyTheDelayAndHistoryThatARateChangeShortens) {
    // Delays of trunc(rate / 1000) and make-up histories of trunc(2 rate) frames: 44100.2 Hz keeps both,
    // 44050 Hz keeps the delay of 44 and shortens the history, 40000 Hz shortens both.
    const struct {
        float fromHz, toHz;
        // Length of the new delay where the line is cleared, 40000 / 1000 - 1 = 39, and 0 where
        // the held samples stay.
        int silentFrames;
        double gain;
    } cases[] = {{44100.4f, 44100.2f, 0, 1}, {44100, 44050, 0, 0.299}, {44100, 40000, 39, 0.299}};
    for (const auto& c : cases) {
        SingleBandCompressorDSP compressor(c.fromHz, kStereo);
        SetFourToOne(compressor);
        compressor.SetAutoMakeupGain(true);
        // Longer than the 2 s history, so the make-up cancels the reduction entirely before the
        // rate changes.
        SettledGain(compressor, 0.5, 2.5);
        compressor.SetSampleRate(c.toHz);
        const Samples out = Through(compressor, Signal::Repeated(2, Constant(100, 0.5)))[0];
        EXPECT_EQ(test::Slice(out, 0, c.silentFrames), Silence(c.silentFrames)) << c.toHz;
        EXPECT_LT(MaxDifference(test::Slice(out, c.silentFrames),
                                Constant(out.size() - c.silentFrames, 0.5 * c.gain)),
                  0.002)
            << c.toHz;
    }

    // A higher rate keeps the history too, and its new entries of 0 dB dilute the mean: 88200 of 96000 frames
    // still make up for the gain of 0.299.
    SingleBandCompressorDSP faster(kRate, kStereo);
    SetFourToOne(faster);
    faster.SetAutoMakeupGain(true);
    SettledGain(faster, 0.5, 2.5);
    faster.SetSampleRate(48000);
    // The 7800 new entries leave 0.299^0.08125, about 0.907. The 10 ms measured are too short to
    // shift that mean noticeably.
    EXPECT_NEAR(SettledGain(faster, 0.5, 0.01), std::pow(0.299, 1 - 88200. / 96000), 0.002);

    // Unity gain shows the held samples themselves coming out in order. After 500 frames the lines of 44 are
    // written up to index 16; at 48000 Hz they gain 4 zeros at their end, which come out after the 27 held
    // samples from index 17 on, and the delay is 47 from then.
    const Samples in = Noise(1000);
    const Samples delayed = Delayed(in, 43);
    const struct {
        float toHz;
        // For 48000 Hz, 500 frames plus the 27 held ones make 527, the last of them in[483]. After
        // the 4 zeros in[484] comes out at frame 531, 47 frames late, so no input is lost; 527 + 4
        // + 469 is the full 1000.
        Samples want;
    } rates[] = {
        {44050, test::Slice(delayed, 0, in.size())},
        {48000, Concatenated({test::Slice(delayed, 0, 527), Silence(4), test::Slice(in, 484, 469)})}};
    for (const auto& r : rates) {
        SingleBandCompressorDSP compressor(kRate, kStereo);
        const Samples before = Through(compressor, Signal::Repeated(2, test::Slice(in, 0, 500)))[0];
        compressor.SetSampleRate(r.toHz);
        const Samples after = Through(compressor, Signal::Repeated(2, test::Slice(in, 500)))[0];
        EXPECT_EQ(Concatenated({before, after}), r.want) << r.toHz;
    }
}

template <class Effect>
void ExpectSilentChannelsSkippedAndMetered() {
    Effect effect(kRate, kStereo);
    Through(effect, {Constant(100, 0.25), Constant(100, -0.5)});
    // The flagged channel holds 9 on purpose: coming back unchanged shows that it was neither
    // delayed nor scaled.
    EXPECT_EQ(Through(effect, {Silence(100), Constant(100, 9)}, ChannelFlags::Bit(1))[1], Constant(100, 9));
    // The first call left samples of -0.5 in the delay line of the second channel. Near silence
    // here means that skipping the channel dropped them.
    EXPECT_LT(Peak(Through(effect, Signal(2, 100))), 1e-9);

    kivcore::utility::SmallBlockAllocator::vector<float> wrongSize(1), levels(2);
    // A vector of the wrong size must not use up the levels, since the next call still has to
    // return them. The 9 of the skipped channel is absent from them, and reading them at the right
    // size resets them.
    effect.GetLevels(wrongSize);
    effect.GetLevels(levels);
    EXPECT_EQ(levels, (Samples{0.25f, 0.5f}));
    effect.GetLevels(levels);
    EXPECT_EQ(levels, Silence(2));
}

TEST(Compressors, SkipASilentChannelAndReplayNothingWhenItReturns) {
    ExpectSilentChannelsSkippedAndMetered<DynamicsBand>();
    ExpectSilentChannelsSkippedAndMetered<SingleBandCompressorDSP>();
}

}  // namespace
}  // namespace dsp::dynamics
