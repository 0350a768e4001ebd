#include <zerizizerid/declick/click_reduction.h>

#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>
#include <zerizizerid/declick/detail/reduction/stft_oversampled_filterbank.h>

#include <cmath>
#include <numbers>

#include "clicky_signals.h"

namespace dsp::test {
namespace {

using clickreduction::ClickReduction;

const kivmediatypes::AudioChannelLayout kMono(1, kivmediatypes::AudioChannelDescription::kCenter);

/// The output without its delay.
Samples Reduced(SampleSpan in, float sampleRate) {
    ClickReduction effect(64, sampleRate, kMono);
    const Signal out =
        RunInPlace(Signal{Padded(in, effect.GetSystemDelay())}, 500,
                   [&](float** channels, int frames) { effect.ProcessInPlace(frames, channels); });
    return Slice(out[0], effect.GetSystemDelay());
}

TEST(ClickReduction, RemovesAnImpulseExceptAtRatesWithoutDetection) {
    const Samples impulse = Impulse(8000, 3000);
    EXPECT_LT(Peak(Reduced(impulse, 44100)), 0.02);
    for (const float rate : {8000.f, 16000.f, 32000.f, 64000.f})
        EXPECT_LT(MaxDifference(Reduced(impulse, rate), impulse), 1e-5);
}

TEST(ClickReduction, SparesCleanAudioAndReducesClicks) {
    const Samples clean = CleanTones(30000);
    const auto settled = [](SampleSpan samples) { return Slice(samples, 2500, 26000); };
    EXPECT_LT(MaxDifference(settled(Reduced(clean, 44100)), settled(clean)), 1e-5);
    for (const std::size_t length : {1, 20}) {
        const Samples damaged = WithClicks(clean, length);
        EXPECT_GT(RepairGainDb(settled(clean), settled(damaged), settled(Reduced(damaged, 44100))), 7)
            << length;
    }
}

TEST(ClickReduction, TheEngineFollowsTheSettingsAndACopyHasItsOwn) {
    ClickReduction effect(64, 44100, {});
    EXPECT_EQ(effect.GetSystemDelay(), 0u);
    effect.SetAudioChannelLayout(kMono);
    for (const auto& [rate, delay] :
         {std::pair{0.f, 0u}, {-1.f, 10u}, {NAN, 10u}, {1920.f, 10u}, {192000.f, 1280u}, {48000.f, 320u}}) {
        effect.TransformBegin(rate);
        EXPECT_EQ(effect.GetSystemDelay(), delay) << rate;
    }
    const ClickReduction copy(effect);
    effect.FreeEngine();
    Signal signal{Ramp(8)};
    effect.ProcessInPlace(8, signal.Pointers());
    EXPECT_EQ(signal[0], Ramp(8));
    EXPECT_EQ(copy.GetSystemDelay(), 320u);
}

TEST(ClickReductionFilterbank, AFrameIsTheTransformOfTheWindowedInput) {
    clickreduction::STFTOversampledFilterbank bank;
    bank.Init(1, 44100, 16, 16, 4);
    Signal in{Noise(16)}, spectra(1, 4 * 18), out(1, 16);
    bank.Analyze(in.Pointers().Get(), 16, spectra.Pointers(), 0, 0);
    bank.Synthesize(out.Pointers(), 16, spectra.Pointers().Get(), 0, 0);
    EXPECT_LT(MaxDifference(out[0], Delayed(in[0], 12)), 1e-5);

    for (int i = 0; i < 16; ++i)
        in[0][i] *= static_cast<float>((1 - std::cos(std::numbers::pi * (i + 0.5) / 8)) * 2 / 3);
    const auto want = DirectDft(SampleSpan(in[0]));
    for (int k = 0; k <= 8; ++k)
        EXPECT_LT(abs(Complex(spectra[0][54 + 2 * k], spectra[0][55 + 2 * k]) - want[k]), 1e-5);
}

}  // namespace
}  // namespace dsp::test
