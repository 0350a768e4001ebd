#include <zerizizerid/declick/click_reduction.h>

#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/twins.h>
#include <zerizizerid/declick/detail/reduction/click_detector.h>
#include <zerizizerid/declick/detail/reduction/stft_oversampled_filterbank.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <span>
#include <vector>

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
    EXPECT_EQ(effect.GetSystemDelay(), 0u);
    EXPECT_EQ(copy.GetSystemDelay(), 320u);
}

TEST(ClickReduction, PassesAudioThroughWithoutAnEngineTakingABadSampleAsZero) {
    const kivmediatypes::AudioChannelLayout stereo(2, kivmediatypes::AudioChannelDescription::kCenter);
    ClickReduction atZeroHz(64, 0, stereo), freed(64, 44100, stereo);
    freed.FreeEngine();
    const Signal in = Spoilt(NoiseSignal(2, 1500), 0, 64);
    for (ClickReduction* effect : {&atZeroHz, &freed}) {
        const Signal out = RunInPlace(in, 64, [&](float** channels, int frames) {
            effect->ProcessInPlace(static_cast<unsigned>(frames), channels);
        });
        EXPECT_EQ(FirstDifference(out, Admitted(in)), "");
        EXPECT_EQ(effect->GetSystemDelay(), 0u);
    }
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

// At 25600 Hz the 256-point frames come 400 times a second, with bins 100 Hz apart: 500 Hz is bin 5, 2500 Hz
// bin 25, and 30 ms is 12 frames.
class ClickDetectorFrames {
public:
    static constexpr float kRate = 25600;
    static constexpr std::size_t kBins = 129;

    explicit ClickDetectorFrames(float sampleRate = kRate) : detector_(sampleRate, 256) {}

    /// Feeds a frame with `amplitude` in every bin but `bin`, which has `binAmplitude`; returns what is left
    /// of each.
    std::vector<float> Feed(float amplitude, std::size_t bin = kBins, float binAmplitude = 0) {
        std::vector<float> spectrum(2 * kBins);
        for (std::size_t k = 0; k < kBins; ++k) spectrum[2 * k] = k == bin ? binAmplitude : amplitude;
        detector_.Process(spectrum.data(), kNoFloors.data());
        std::vector<float> amplitudes(kBins);
        for (std::size_t k = 0; k < kBins; ++k)
            amplitudes[k] = std::hypot(spectrum[2 * k], spectrum[2 * k + 1]);
        return amplitudes;
    }

private:
    inline static const std::vector<float> kNoFloors = std::vector<float>(kBins);
    clickreduction::ClickDetector detector_;
};

TEST(ClickDetector, SmoothsThePowerOverThirtyMilliseconds) {
    // One bin steps to a power of 0.01. A burst n frames later is held down to the smoothed power of two
    // frames before it, 0.01 (1 - exp(-(n - 1) / tau)), which tells the time constant tau.
    ClickDetectorFrames frames;
    constexpr std::size_t kBin = 10, kSteps = 12;
    for (std::size_t frame = 0; frame <= kSteps; ++frame) frames.Feed(0, kBin, 0.1f);
    const double held = std::pow(frames.Feed(1)[kBin], 2) / 0.01;
    const double tauMs = 1000 * kSteps / (ClickDetectorFrames::kRate / 64) / -std::log(1 - held);
    EXPECT_NEAR(tauMs, 30, 0.01);
}

TEST(ClickDetector, ReleasesTheHighBandFirstAndTheLowBandLast) {
    // A burst in every bin after silence gives the ratio 0.4 / a, with a = 1 - exp(-1 / the frames in 30 ms),
    // so the click lasts round(0.02 sqrt(0.4 / a - 4) frames a second) frames, and n frames after the burst
    // t = n / that. As nothing came before it, each bin keeps t^4 of its power below 500 Hz, (1.5 t)^4 up to
    // t = 0.67 from there to 2500 Hz, and (2 t)^4 up to t = 0.5 above: the square of that in amplitude. Once
    // the click is over, all passes. At 25600 Hz the ratio is 5.0026 and the click 8 frames long; at
    // 44100 Hz, where the bins are 172 Hz apart, 8.4704 and 29 frames, whose steps fall close to either side
    // of both knees; the second frame's ratio there, 4.34, asks for only 8 frames and changes nothing.
    const auto share = [](double t, double speed, double knee) {
        return t < knee ? std::pow(speed * t, 4) : 1;
    };
    const struct {
        float sampleRate;
        int clickFrames;
        std::vector<std::size_t> low, mid, high;
    } cases[] = {{25600, 8, {0, 4}, {5, 15, 25}, {26, 128}}, {44100, 29, {0, 2}, {3, 9, 14}, {15, 128}}};
    for (const auto& c : cases) {
        ClickDetectorFrames frames(c.sampleRate);
        for (int frame = 0; frame <= c.clickFrames + 1; ++frame) {
            const std::vector<float> kept = frames.Feed(1);
            const double t = std::min(frame / static_cast<double>(c.clickFrames), 1.0);
            const auto expect = [&](std::span<const std::size_t> bins, double power) {
                for (const std::size_t bin : bins)
                    EXPECT_NEAR(kept[bin], std::sqrt(power), 1e-5)
                        << c.sampleRate << " Hz, frame " << frame << ", bin " << bin;
            };
            expect(c.low, share(t, 1, 2));
            expect(c.mid, share(t, 1.5, 0.67));
            expect(c.high, share(t, 2, 0.5));
        }
    }
}

}  // namespace
}  // namespace dsp::test
