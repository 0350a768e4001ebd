#include <zerizizerid/stretch/dezido/detail/formant/formant.h>
#include <zerizizerid/stretch/dezido/detail/stream/resampling_stage.h>
#include <zerizizerid/stretch/dezido/detail/time_domain/formant_stage.h>

#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>

#include <cmath>

namespace dsp::test {
namespace {

using namespace stretch::dezido;

constexpr float kRate = 44100;

/// In place, through a buffer with just the promised room.
Signal Correct(Formant& formant, const Signal& input, unsigned block) {
    Signal output(input.Channels(), 0);
    for (std::size_t at = 0; at < input.Frames(); at += block) {
        Signal buffer = input.Slice(at, block);
        const auto frames = static_cast<unsigned>(buffer.Frames());
        buffer.Resize(frames + formant.GetHop());
        ChannelPointers pointers = buffer.Pointers();
        unsigned produced = 0;
        EXPECT_EQ(CountAllocations([&] { formant.Process(pointers, frames, 0, pointers, 1, &produced); }), 0);
        output.Append(buffer.Slice(1, produced));

        const std::size_t hopsIn = (at + frames) / formant.GetHop();
        EXPECT_EQ(output.Frames(), (std::max<std::size_t>(hopsIn, 3) - 3) * formant.GetHop());
    }
    return output;
}

Samples Shifted(const Samples& input, FormantSettings settings) {
    Formant formant;
    formant.Init(1, kRate, 5000);
    formant.Settings() = settings;
    return Correct(formant, Signal{input}, 5000)[0];
}

/// The frequency of the strongest harmonic within 15 % of `hz`.
double FormantNear(SampleSpan samples, double hz) {
    return PowerSpectrum{samples, kRate}.PeakHz(0.85 * hz, 1.15 * hz);
}

TEST(DezidoFormant, ReturnsItsInputWhenThereIsNothingToCorrect) {
    const struct {
        float rate;
        unsigned fftSize;
        FormantSettings settings;
    } cases[] = {{8000, 1024, {}}, {44100, 4096, {.ratio = 2, .amount = 0}}, {48000, 8192, {}}};
    for (const auto& c : cases) {
        Formant formant;
        formant.Init(2, c.rate, 777);
        formant.Settings() = c.settings;
        EXPECT_EQ(formant.GetFftSize(), c.fftSize);
        const Signal input = NoiseSignal(2, 20000);
        const Signal output = Correct(formant, input, 777);
        EXPECT_LT(MaxDifference(input.Slice(0, output.Frames()), output), 1e-5);
    }
}

TEST(DezidoFormant, MovesTheFormantsAndKeepsPitchAndLevel) {
    const Samples vowel = Vowel(40000, 110, kRate);
    for (const float ratio : {0.667f, 1.2f, 1.5f}) {
        SCOPED_TRACE(ratio);
        const Samples out = Slice(Shifted(vowel, {.ratio = ratio}), 20000);
        for (const double hz : {kVowelFormantsHz[0], kVowelFormantsHz[2]}) {
            // This vowel has so little at 3660 Hz that the highest gain cannot make a peak of it.
            if (ratio * hz > 3500) continue;
            EXPECT_NEAR(FormantNear(out, ratio * hz) / (ratio * hz), 1, 0.1) << hz;
        }
        EXPECT_NEAR(MeasurePitch(out, kRate), 110, 0.2);
        EXPECT_NEAR(GainDb(Slice(vowel, 20000, out.size()), out), 0, 0.2);
    }
}

// An envelope of exp(-k f) moved by a ratio r becomes exp(-k f / r): the harmonics of a tone under it keep
// to that however high its fundamental, up to the highest that the corrector looks for.
TEST(DezidoFormant, MovesAnExponentialEnvelopeUnderHighAndLowVoices) {
    constexpr double kPerHz = 1 / 2000.0;
    for (const double f0 : {110.0, 440.0, 750.0}) {
        std::vector<double> partials;
        for (double hz = f0; hz < 10000; hz += f0) partials.push_back(0.3 * std::exp(-kPerHz * hz));
        const Samples tone = HarmonicTone(40000, f0, kRate, partials);
        for (const float ratio : {0.8f, 1.3f}) {
            SCOPED_TRACE(testing::Message() << f0 << " Hz, moved by " << ratio);
            const PowerSpectrum spectrum{Slice(Shifted(tone, {.ratio = ratio}), 20000, 16384), kRate};
            const auto levelDb = [&](double hz) { return spectrum.BandDb(hz - f0 / 3, hz + f0 / 3); };
            for (double hz = 2 * f0; hz < 6000; hz += f0) {
                const double wantDb = ToDb(std::exp(-kPerHz * (hz - 2 * f0) / ratio));
                EXPECT_NEAR(levelDb(hz) - levelDb(2 * f0), wantDb, 3) << hz << " Hz";
            }
        }
    }
}

TEST(DezidoFormant, GainsFollowTheEnvelopeWithinTheirLimits) {
    // A power of exp(-slope * bin) keeps its shape under smoothing, so the gains have a closed form.
    constexpr double kSlope = 0.005;
    constexpr std::size_t kBins = 2049;
    Signal in(1, 2 * kBins);
    for (std::size_t bin = 0; bin < kBins; ++bin)
        in[0][2 * bin + 1] = static_cast<float>(std::exp(-kSlope * bin / 2));

    for (const float ratio : {0.25f, 0.8f, 8.f}) {
        Formant formant;
        formant.Init(1, kRate, 1);
        formant.Settings() = {.ratio = ratio, .amount = 0.5f, .normalizeGain = false};
        Signal out(1, 2 * kBins);
        formant.ProcessSpectrum(in.Pointers(), formant.GetHop(), out.Pointers());
        EXPECT_EQ(Peak(Slice(out[0], 0, 14)), 0);
        for (const std::size_t bin : {1200, 1900}) {
            const double lastMapped = std::min<double>(bin, 2048 * ratio);
            const double gain = std::clamp(std::exp(kSlope * lastMapped * (1 - 1 / ratio) / 2), 0.01, 40.);
            EXPECT_NEAR(out[0][2 * bin + 1] / in[0][2 * bin + 1] / ((gain + 1) / 2), 1, 0.03)
                << ratio << ' ' << bin;
        }
    }
}

TEST(DezidoFormant, ChannelsAreIndependentAndResetStartsAfresh) {
    const Samples vowel = Vowel(12000, 170, kRate);
    Formant formant;
    formant.Init(2, kRate, 3000);
    formant.Settings().ratio = 1.3f;
    Correct(formant, NoiseSignal(2, 7000), 3000);
    formant.Reset();
    EXPECT_EQ(Correct(formant, Signal{Noise(12000), vowel}, 333)[1], Shifted(vowel, {.ratio = 1.3f}));
}

TEST(DezidoFormant, RecoversFromASampleWhosePowerOverflows) {
    const Samples vowel = Vowel(60000, 170, kRate);
    const Samples spoilt = Shifted(Mixed(vowel, Impulse(2000, 1000, 1e25)), {.ratio = 1.3f});
    EXPECT_LT(MaxDifference(Slice(spoilt, 40000), Slice(Shifted(vowel, {.ratio = 1.3f}), 40000)), 1e-4);
}

TEST(DezidoSpectralEnvelope, MatchesThePlainRecursionAboveALifteredLowEnd) {
    // One hertz a bin. The lifter sees a constant, a ripple that it keeps a quarter of and one that it drops.
    const auto ripple = [](double cycles, double amplitude) { return Sine(129, cycles, 64, amplitude, 1); };
    Samples bins = Mixed(Constant(129, 5), Mixed(ripple(3, 2), ripple(4, 1)));
    const Samples liftered = Mixed(Constant(129, 5), ripple(3, 0.5));

    Samples want = bins;
    for (int pass = 0; pass < 8; ++pass) {
        for (int k = 1; k < 129; ++k) want[k] = want[k - 1] + (want[k] - want[k - 1]) * 0.6f;
        for (int k = 127; k >= 0; --k) want[k] = want[k + 1] + (want[k] - want[k + 1]) * 0.6f;
    }
    for (int k = 0; k < 9; ++k) want[k] += std::min((9 - k) / 5.f, 1.f) * (liftered[k] - want[k]);

    SpectralEnvelope envelope;
    envelope.Init(256, 256, 64);
    envelope.Smooth(bins, 0.6f, 4);
    EXPECT_LT(MaxDifference(bins, want), 2e-5);
}

/// While the output does not fit, the stretched signal runs on and the resampler does not: turning
/// preservation on then, or a long run in one call, must not correct all that the ring has lost.
TEST(FormantStage, StartsAtMostARingBeforeTheEnd) {
    const SegmentGeometry geometry(
        {.channels = 1, .sampleRate = 8000, .mode = 0, .lowLatency = false, .segmentMs = 40});
    const DataTail synthesis(1, geometry.StretchedRingSize(2));
    const std::int64_t ring = synthesis.GetTotalSize();
    FormantStage stage(geometry);

    EXPECT_EQ(stage.Run(synthesis, 5000, 3000), 5000 - (3000 - ResamplingStage::kMargin));
    EXPECT_EQ(stage.Run(synthesis, 6000, 3000), 1000);
    EXPECT_EQ(stage.Run(synthesis, 8 * ring, 3000), ring);
    stage.Pause();
    EXPECT_EQ(stage.Run(synthesis, 16 * ring, 8 * ring), ring);
    EXPECT_GT(stage.GetEnd(), 15 * ring);
}

}  // namespace
}  // namespace dsp::test
