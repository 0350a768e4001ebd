/*
 * Checks the chorus and flanger engine against closed formulas and small reference loops, and the
 * device built on it against an engine set by hand. Tests of the delayed signal start from
 * BareTap, which mutes the dry path and the modulation of gain, then change only the settings
 * under test. Gains and delay glide to their targets, so many tests run silence through the engine
 * before they measure. Where the block size matters or buffers are shared, RunInBlocks or
 * RunInPlace takes the place of RunMasked.
 */
#include <zerizizerid/chorusflanger/chorus_flanger_device.h>

#include <gtest/gtest.h>
#include <support/masked_process.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>

namespace dsp::test {
namespace {

using Model = chorusflanger::ChorusFlangerModel;
using Device = chorusflanger::ChorusFlangerDevice;

// Shared by the tests as their stereo format; its first entry is also repeated to build a layout
// of 65 channels that must be refused.
const auto kStereo = kivmediatypes::CreateStereoChannelLayout();

/// The bare tap, once the gains have settled.
Model BareTap() {
    Model model(48000, kStereo, 512);
    model.SetDryGain(0);
    model.SetWetGain(0, 1);
    model.SetFeedbackGain(0);
    model.SetGainModDepth(0, 0);
    model.SetDistAmount(0, 0);
    model.SetTransSpeed(100);
    model.SetTransEnhWet(0);
    // The gains move gradually, so 6000 frames of silence, an eighth of a second, let them arrive
    // before any test signal. Reset has to come after this run, so that what the run left behind
    // does not reach the test.
    RunMasked(model, Signal(2, 6000));
    model.Reset();
    return model;
}

TEST(ChorusFlanger, BendsThePitchByItsDepth) {
    Model model = BareTap();
    model.SetDelayModDepth(0, 1);
    model.SetDelayModRate(0, 2);
    const Samples out = RunMasked(model, Signal::Repeated(2, Sine(26000, 2000, 48000, 0.25)))[0];
    // At 2 Hz a swing lasts 24000 frames, so windows centred on frames 12000 and 24000 lie half a
    // swing apart and must show opposite bends. A ratio of 0.0311 moves 2000 Hz by about 62 Hz, to
    // 2062 and then 1938.
    EXPECT_NEAR(DominantFrequency(Slice(out, 11500, 1000), 48000) / 2000 - 1, 0.0311, 0.0015);
    EXPECT_NEAR(DominantFrequency(Slice(out, 23500, 1000), 48000) / 2000 - 1, -0.0311, 0.0015);
}

TEST(ChorusFlanger, StaysCleanWhereTheDelaySwingsToZero) {
    Model model = BareTap();
    model.SetDelay(0, 2);
    model.SetDelayModRate(0, 2);
    const Samples out = RunMasked(model, Signal::Repeated(2, Sine(20000, 440, 48000, 0.25)))[0];
    // A 440 Hz sine has nothing of its own above 2000 Hz, so a click or a jump of the tap would
    // show in this band. The window is centred on frame 18000, three quarters of the way through a
    // swing of 24000 frames.
    EXPECT_LT(BandLevelDb(Slice(out, 17000, 2000), 2000, 24000, 48000), -80);
}

TEST(ChorusFlanger, WidestSwingStopsAtTheEndOfTheHistory) {
    Model model = BareTap();
    model.SetSampleRate(96000);
    model.SetDelayModDepth(0, 6);
    model.SetDelayModRate(0, 0.1f);
    const Samples out = RunMasked(model, Signal::Repeated(2, Impulse(33000)))[0];
    // The impulse must emerge exactly 32768 frames late: nothing before that, and sound on the
    // frame itself. The input is 33000 frames long so that this frame still falls inside the
    // output.
    EXPECT_LT(Peak(Slice(out, 0, 32768)), 1e-6);
    EXPECT_GT(out[32768], 1e-3);
}

TEST(ChorusFlanger, FeedbackScalesTheTapAndSlightSaturationChangesNothing) {
    const auto echoes = [](float feedback, float saturation) {
        Model model = BareTap();
        model.SetFeedbackGain(feedback);
        model.SetDistAmount(0, saturation);
        model.SetPitchShift(false);
        model.SetPreMono(false);
        model.SetDelay(0, 20);
        // The settings above were changed after BareTap had settled, so they need a silent run of
        // their own.
        RunMasked(model, Signal(2, 6000));
        const Signal out = RunMasked(model, Signal::Repeated(2, Noise(1800)));
        // The tap reaches the two channels with opposite signs, so their sum vanishes and the
        // first channel alone stands for both.
        EXPECT_LT(Peak(Mixed(out[0], out[1])), 1e-5);
        return out[0];
    };
    // 20 ms is 960 frames, so the noise of 1800 frames ends before a second trip through the
    // delay, at 1920, could add to the first.
    const Samples tap = echoes(0, 0);
    // Without this check two silent outputs would pass the comparison that follows.
    EXPECT_GT(Peak(tap), 1e-3);
    EXPECT_LT(MaxDifference(echoes(0.5f, 1e-4f), Scaled(tap, 0.5)), 1e-6);
}

TEST(ChorusFlanger, WetSignalCancelsInMonoAndOnsetsAreLifted) {
    // The 8000 frames of silence let the onset detector fall from its starting level, so that the
    // burst counts as an onset.
    const Samples burst = Delayed(Noise(16000, 0.5), 8000);
    for (const float enhancement : {0.0f, 4.0f}) {
        Model model(48000, kStereo, 512);
        model.SetDelay(0, 10);
        model.SetTransEnhDry(enhancement);
        const Signal out = RunMasked(model, Signal::Repeated(2, burst));
        // Half the sum of both channels cancels the wet signal and leaves the dry one at its own
        // level.
        const Samples mono = Scaled(Mixed(out[0], out[1]), 0.5);
        // The lift is capped at a factor of 4, and 20 log10(4) is 12.04 dB. The window opens 100
        // frames after the onset, when the detector has had time to respond.
        EXPECT_NEAR(GainDb(Slice(burst, 8100, 500), Slice(mono, 8100, 500)), enhancement > 0 ? 12.04 : 0,
                    0.01);
    }
}

// Without swing, the tap is the input delayed and passed through a one-pole low-pass at aLow = 1 -
// exp(-low / rate) less a one-pole low-pass of that at aHigh = 1 - exp(-high / (2 rate)).
TEST(ChorusFlanger, ConditionsTheTapWithTwoOnePoles) {
    constexpr double kRate = 48000, kLow = 20000, kHigh = 2000;
    // With these cutoffs aLow is 1 - exp(-0.4167), about 0.341, and aHigh is 1 - exp(-0.0208),
    // about 0.0206.
    const double aLow = 1 - std::exp(-kLow / kRate), aHigh = 1 - std::exp(-kHigh / (2 * kRate));
    // The response of y[n] = a x[n] + (1 - a) y[n - 1] at one frequency, with the one-frame delay
    // written as a rotation on the unit circle.
    const auto onePole = [](double a, double hz) {
        const std::complex<double> delay = std::polar(1.0, -2 * std::numbers::pi * hz / kRate);
        return a / (1.0 - (1 - a) * delay);
    };
    for (const double hz : {100.0, 400.0, 3000.0}) {
        Model model = BareTap();
        model.SetPitchShift(false);
        // The tap must stand still, since a moving one would bend the sine away from the frequency
        // at which the formula is evaluated.
        model.SetDelayModDepth(0, 0);
        model.SetDelay(0, 10);
        model.SetLowCutoff(static_cast<float>(kLow));
        model.SetHighCutoff(static_cast<float>(kHigh));
        const Samples in = Sine(24000, hz, kRate, 0.5);
        const Samples out = RunMasked(model, Signal::Repeated(2, in))[0];
        // A pure delay changes only the phase, so it drops out of the magnitude.
        const double want = std::abs(onePole(aLow, hz) * (1.0 - onePole(aHigh, hz)));
        // The 9600 frames hold whole cycles of each sine, 20 at 100 Hz and 600 at 3000 Hz, so the
        // RMS does not depend on phase. Starting at 12000 skips the delay and the filters' run-in.
        EXPECT_NEAR(Rms(Slice(out, 12000, 9600)) / Rms(Slice(in, 12000, 9600)), want, 2e-3) << hz << " Hz";
    }
}

// The dry signal is lifted by amount x (envelope / slow envelope - 1.2) + 1, held to 1 to 4, where the
// envelope follows the fourth root of the magnitude over 5 ms and the slow one rises at most the speed a
// second. Both start at 1.
TEST(ChorusFlanger, LiftsDryOnsetsAsItsDetectorSays) {
    constexpr float kRate = 48000, kSpeed = 2, kAmount = 1.5f;
    Model model(kRate, kStereo, 512);
    model.SetWetGain(0, 0);
    model.SetDryGain(1);
    model.SetPreMono(false);
    model.SetTransSpeed(kSpeed);
    model.SetTransEnhDry(kAmount);
    // The silence settles the gains, but it also drags the detector down. Reset puts its envelopes
    // back to 1, where the reference below starts.
    RunMasked(model, Signal(2, 24000));
    model.Reset();
    // Quiet, loud, then quieter noise makes the detector go through a rise and a fall.
    const Samples in = Concatenated({Noise(6000, 0.01), Noise(6000, 0.5, 2), Noise(6000, 0.05, 3)});
    const Samples out = RunMasked(model, Signal::Repeated(2, in))[0];

    const float smoothing = 1 - std::exp(-1 / (0.005f * kRate));
    float envelope = 1, slow = 1;
    for (std::size_t i = 0; i < in.size(); ++i) {
        // The engine's square wave of 1e-10 over 256 frames.
        const float x = in[i] + ((i & 0x80) == 0 ? 1e-10f : -1e-10f);
        envelope += (std::sqrt(std::sqrt(std::abs(x))) - envelope) * smoothing;
        // The slow envelope falls at once with the fast one but climbs by at most 2 / 48000 a
        // frame. It therefore never exceeds the fast one, and their ratio stays at 1 or more.
        slow = std::min(slow + kSpeed / kRate, envelope);
        // With an amount of 1.5, a ratio of 2 gives 1.5 x 0.8 + 1 = 2.2. Ratios up to 1.2 leave
        // the signal alone, and from 3.2 on the gain stays at 4.
        const float gain = std::clamp(kAmount * (envelope / slow - 1.2f) + 1, 1.0f, 4.0f);
        // An assertion, so that the first wrong frame ends the test; the reference carries its
        // state forward, and later frames would mostly repeat the failure.
        ASSERT_NEAR(out[i], x * gain, 1e-4 * std::abs(x * gain) + 1e-7) << i;
    }
}

// The gains glide by 5 a second, a step before each pass of 32 frames, and in blocks longer than that a
// second step after each pass.
TEST(ChorusFlanger, DryGainGlidesFiveASecond) {
    for (const int block : {32, 64}) {
        Model model(48000, kStereo, 512);
        model.SetWetGain(0, 0);
        model.SetTransEnhDry(0);
        model.SetDryGain(1);
        // The glide is measured from a settled gain of 1, so the engine has to arrive there before
        // the target drops to 0.
        RunMasked(model, Signal(2, 24000));
        model.SetDryGain(0);
        // The number of steps depends on the block length, so the blocks are set explicitly here.
        const Samples out =
            RunInBlocks(Signal::Repeated(2, Constant(4800, 0.5)), block, [&](float** in, float** o, int n) {
                kivcore::utility::ChannelFlags outSilence;
                model.Process(in, o, n, {}, outSilence);
            })[0];
        const std::size_t stepsAPass = block > 32 ? 2 : 1;
        // Each step is 5 x 32 / 48000 = 1/300. Frame 1000 lies in pass 31, so blocks of 32 have
        // taken 32 steps, for a gain of 0.893, and blocks of 64 have taken 63, for 0.79.
        for (const std::size_t i : {0, 1000, 2000, 3000}) {
            const double gain =
                std::max(0.0, 1 - 5.0 * static_cast<double>(stepsAPass * (i / 32) + 1) * 32 / 48000);
            EXPECT_NEAR(out[i], 0.5 * gain, 1e-5) << "block " << block << ", frame " << i;
        }
    }
}

TEST(ChorusFlanger, ABadSampleCountsAsSilenceBeforeTheOffset) {
    Signal in = Programme(2, 40000, 48000);
    // Silence from frame 20000 on means that the bad samples at 2000 fall within sound and those
    // at 21000 within silence.
    for (Samples& channel : in) std::fill(channel.begin() + 20000, channel.end(), 0.0f);
    const Signal spoilt = Spoilt(Spoilt(in, 2000, 512), 21000, 512);
    // Takes a factory rather than an effect, so that both runs start from the same fresh state and
    // can be compared exactly.
    const auto compare = [&](auto make, const char* name) {
        auto spoiltEffect = make();
        auto cleanEffect = make();
        EXPECT_EQ(FirstDifference(RunMasked(spoiltEffect, spoilt), RunMasked(cleanEffect, Admitted(spoilt))),
                  "")
            << name;
    };
    compare([] { return Model(48000, kStereo, 512); }, "the engine");
    compare([] { return Device(Device::kChorus, 48000, kStereo, 512); }, "the chorus");
    compare([] { return Device(Device::kFlanger, 48000, kStereo, 512); }, "the flanger");

    // A channel marked silent takes what its output buffer holds as its input.
    const auto inPlace = [&](const Signal& signal) {
        Model model(48000, kStereo, 512);
        kivcore::utility::ChannelFlags silent, outSilence;
        // Only the second channel is marked, so the same run covers a marked and an unmarked
        // channel.
        silent.Set(1);
        return RunInPlace(signal, 512,
                          [&](float** io, int n) { model.Process(io, io, n, silent, outSilence); });
    };
    EXPECT_EQ(FirstDifference(inPlace(spoilt), inPlace(Admitted(spoilt))), "") << "a silent channel";
}

TEST(ChorusFlanger, KeepsItsFormatWhenGivenOneThatItCannotRun) {
    const Signal in = Programme(2, 6000, 48000);
    Model fresh(48000, kStereo, 512);
    const Signal want = RunMasked(fresh, in);

    Model model(48000, kStereo, 512);
    for (const float rate : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 1e9f})
        model.SetSampleRate(rate);
    // The first value is just one above 2^20, which tests the limit itself; the second is the
    // largest that an int can hold.
    for (const int frames : {(1 << 20) + 1, std::numeric_limits<int>::max()})
        model.SetMaxProcessingBlockSize(frames);
    model.SetAudioChannelLayout(kivmediatypes::AudioChannelLayout(65, kStereo[0]));
    // None of the refused calls may leave a mark, so the engine must sound exactly like one that
    // never received them.
    EXPECT_EQ(FirstDifference(RunMasked(model, in), want), "");

    // A constructor has no format to keep, and takes 44.1 kHz and a maximum of 0 in their place.
    Model built(1e9f, kStereo, std::numeric_limits<int>::max());
    Model fallback(44100, kStereo, 0);
    EXPECT_EQ(FirstDifference(RunMasked(built, in), RunMasked(fallback, in)), "");
}

TEST(ChorusFlangerDevice, EqualsAnEngineSetByHand) {
    // The controls read straight lines between the points of their tables; speed turns at 0.5 and 2.
    const struct {
        // Speed 1.25 lies halfway between the turns at 0.5 and 2. The chorus runs at 3 Hz at speed
        // 2, so its 1.6 Hz here puts 0.2 Hz at speed 0.5. The flanger's rate in Hz equals its
        // speed in each case.
        bool chorus;
        float speed, width, intensity;
        float feedback, rateHz, delayMs, depthSemitones;
        float enhancement;  // Not set when negative; 0 to 10 on the device is 0 to 4 on the engine.
    } cases[] = {{true, 2, 4, 3, 0.222f, 3, 9.618333f, 0.7f, -1},
                 {true, 0.3f, 1, 5, 0.316f, 0.15f, 5.9855f, 0.18775f, -1},
                 {true, 1.25f, 4, 3, 0.222f, 1.6f, 9.268333f, 0.571f, 5},
                 {false, 2, 4, 3, 0.725f, 2, 6.65f, 0.3f, -1},
                 {false, 0.3f, 4, 3, 0.725f, 0.3f, 6.65f, 0.21275f, 2.5f},
                 {false, 1.25f, 3, 1, 0.675f, 1.25f, 5.4055f, 0.241f, -1},
                 {false, 10, 0, 0, 0.65f, 10, 2.311f, 0.241f, -1}};
    const Signal in = Programme(2, 8000, 48000);
    for (const auto& c : cases) {
        Device device(c.chorus ? Device::kChorus : Device::kFlanger, 48000, kStereo, 512);
        device.SetSpeed(c.speed);
        device.SetWidth(c.width);
        device.SetIntensity(c.intensity);
        // Skipping the call leaves the device at its own default, which the engine below has to
        // match: 0 for the chorus and 0.209 for the flanger.
        if (c.enhancement >= 0) device.SetTransientEnhancement(c.enhancement);
        Model model(48000, kStereo, 512);
        model.SetDryGain(c.chorus ? 0.924f : 1.069f);
        model.SetWetGain(0, c.chorus ? 2.143f : 1.5777f);
        model.SetFeedbackGain(c.feedback);
        model.SetDelayModRate(0, c.rateHz);
        model.SetDelay(0, c.delayMs);
        model.SetDelayModDepth(0, c.depthSemitones);
        model.SetGainModDepth(0, c.chorus ? 0.036f : 0.1f);
        model.SetGainModRate(0, c.chorus ? 20 : 0.1f);
        model.SetDistAmount(0, 0);
        model.SetLowCutoff(c.chorus ? 50000 : 16858);
        model.SetHighCutoff(c.chorus ? 2000 : 13701);
        model.SetTransSpeed(100);
        model.SetTransEnhDry(0);
        // The device's scale of 10 maps onto the engine's 4, hence the factor 0.4: a setting of 5
        // becomes 2, and 2.5 becomes 1.
        model.SetTransEnhWet(c.enhancement >= 0 ? c.enhancement * 0.4f : c.chorus ? 0 : 0.209f);
        EXPECT_LT(MaxDifference(RunMasked(device, in), RunMasked(model, in)), 1e-3)
            << (c.chorus ? "chorus" : "flanger") << " at speed " << c.speed;
    }
}

}  // namespace
}  // namespace dsp::test
