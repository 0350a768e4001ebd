#include <zerizizerid/chorusflanger/chorus_flanger_device.h>

#include <gtest/gtest.h>
#include <support/masked_process.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dsp::test {
namespace {

using Model = chorusflanger::ChorusFlangerModel;
using Device = chorusflanger::ChorusFlangerDevice;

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
    RunMasked(model, Signal(2, 6000));
    model.Reset();
    return model;
}

TEST(ChorusFlanger, BendsThePitchByItsDepth) {
    Model model = BareTap();
    model.SetDelayModDepth(0, 1);
    model.SetDelayModRate(0, 2);
    const Samples out = RunMasked(model, Signal::Repeated(2, Sine(26000, 2000, 48000, 0.25)))[0];
    EXPECT_NEAR(DominantFrequency(Slice(out, 11500, 1000), 48000) / 2000 - 1, 0.0311, 0.0015);
    EXPECT_NEAR(DominantFrequency(Slice(out, 23500, 1000), 48000) / 2000 - 1, -0.0311, 0.0015);
}

TEST(ChorusFlanger, StaysCleanWhereTheDelaySwingsToZero) {
    Model model = BareTap();
    model.SetDelay(0, 2);
    model.SetDelayModRate(0, 2);
    const Samples out = RunMasked(model, Signal::Repeated(2, Sine(20000, 440, 48000, 0.25)))[0];
    EXPECT_LT(BandLevelDb(Slice(out, 17000, 2000), 2000, 24000, 48000), -80);
}

TEST(ChorusFlanger, WidestSwingStopsAtTheEndOfTheHistory) {
    Model model = BareTap();
    model.SetSampleRate(96000);
    model.SetDelayModDepth(0, 6);
    model.SetDelayModRate(0, 0.1f);
    const Samples out = RunMasked(model, Signal::Repeated(2, Impulse(33000)))[0];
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
        RunMasked(model, Signal(2, 6000));
        const Signal out = RunMasked(model, Signal::Repeated(2, Noise(1800)));
        EXPECT_LT(Peak(Mixed(out[0], out[1])), 1e-5);
        return out[0];
    };
    const Samples tap = echoes(0, 0);
    EXPECT_GT(Peak(tap), 1e-3);
    EXPECT_LT(MaxDifference(echoes(0.5f, 1e-4f), Scaled(tap, 0.5)), 1e-6);
}

TEST(ChorusFlanger, WetSignalCancelsInMonoAndOnsetsAreLifted) {
    const Samples burst = Delayed(Noise(16000, 0.5), 8000);
    for (const float enhancement : {0.0f, 4.0f}) {
        Model model(48000, kStereo, 512);
        model.SetDelay(0, 10);
        model.SetTransEnhDry(enhancement);
        const Signal out = RunMasked(model, Signal::Repeated(2, burst));
        const Samples mono = Scaled(Mixed(out[0], out[1]), 0.5);
        EXPECT_NEAR(GainDb(Slice(burst, 8100, 500), Slice(mono, 8100, 500)), enhancement > 0 ? 12.04 : 0,
                    0.01);
    }
}

TEST(ChorusFlanger, ABadSampleCountsAsSilenceBeforeTheOffset) {
    Signal in = Programme(2, 40000, 48000);
    for (Samples& channel : in) std::fill(channel.begin() + 20000, channel.end(), 0.0f);
    const Signal spoilt = Spoilt(Spoilt(in, 2000, 512), 21000, 512);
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
    for (const int frames : {(1 << 20) + 1, std::numeric_limits<int>::max()})
        model.SetMaxProcessingBlockSize(frames);
    model.SetAudioChannelLayout(kivmediatypes::AudioChannelLayout(65, kStereo[0]));
    EXPECT_EQ(FirstDifference(RunMasked(model, in), want), "");

    // A constructor has no format to keep, and takes 44.1 kHz and a maximum of 0 in their place.
    Model built(1e9f, kStereo, std::numeric_limits<int>::max());
    Model fallback(44100, kStereo, 0);
    EXPECT_EQ(FirstDifference(RunMasked(built, in), RunMasked(fallback, in)), "");
}

TEST(ChorusFlangerDevice, EqualsAnEngineSetByHand) {
    // The controls read straight lines between the points of their tables; speed turns at 0.5 and 2.
    const struct {
        bool chorus;
        float speed, width, intensity;
        float feedback, rateHz, delayMs, depthSemitones;
    } cases[] = {{true, 2, 4, 3, 0.222f, 3, 9.618333f, 0.7f},
                 {true, 0.3f, 1, 5, 0.316f, 0.15f, 5.9855f, 0.18775f},
                 {true, 1.25f, 4, 3, 0.222f, 1.6f, 9.268333f, 0.571f},
                 {false, 2, 4, 3, 0.725f, 2, 6.65f, 0.3f},
                 {false, 0.3f, 4, 3, 0.725f, 0.3f, 6.65f, 0.21275f},
                 {false, 1.25f, 3, 1, 0.675f, 1.25f, 5.4055f, 0.241f}};
    const Signal in = Programme(2, 8000, 48000);
    for (const auto& c : cases) {
        Device device(c.chorus ? Device::kChorus : Device::kFlanger, 48000, kStereo, 512);
        device.SetSpeed(c.speed);
        device.SetWidth(c.width);
        device.SetIntensity(c.intensity);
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
        model.SetTransEnhWet(c.chorus ? 0 : 0.209f);
        EXPECT_LT(MaxDifference(RunMasked(device, in), RunMasked(model, in)), 1e-3)
            << (c.chorus ? "chorus" : "flanger") << " at speed " << c.speed;
    }
}

}  // namespace
}  // namespace dsp::test
