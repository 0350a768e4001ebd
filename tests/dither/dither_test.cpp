#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/dither/detail/adaptive_curve.h>
#include <zerizizerid/dither/detail/dither_tests.h>
#include <zerizizerid/dither/detail/shape_curves.h>
#include <zerizizerid/dither/dither.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace dsp::test {
namespace {

using enum DitherShaping;

constexpr double kRate = 44100;
constexpr double kLsb = 1.0 / 32768;
constexpr double kUnshapedErrorDb = -96.33;

std::unique_ptr<Dither> Make(DitherPDF pdf, DitherShaping shaping,
                             DitherAdaptive adaptive = DitherAdaptive::kOff) {
    auto dither = std::make_unique<Dither>();
    dither->SetDitheringType(pdf, shaping, adaptive);
    return dither;
}

/// The default curve is designed only once some setting differs from the defaults, as this strength does.
std::unique_ptr<Dither> MakeShaped(DitherShaping shaping, DitherAdaptive adaptive = DitherAdaptive::kOff) {
    auto dither = Make(DitherPDF::kTriangular, shaping, adaptive);
    dither->SetStrength(20.0001);
    return dither;
}

Samples Output(Dither& dither, SampleSpan in, const BlockSizes& sizes = 512) {
    return RunMono(in, sizes,
                   [&](float* from, float* to, int frames) { dither.Process(&from, &to, frames); });
}

Samples ErrorOf(Dither& dither, SampleSpan in, const BlockSizes& sizes = 512) {
    return Difference(Output(dither, in, sizes), in);
}

/// The output in blocks of `block` frames, with the amount at `amount` for the `at`th block alone and at 1
/// after it.
Samples WithAmountForOneBlock(Dither& dither, SampleSpan in, int block, int at, double amount) {
    int played = 0;
    return RunMono(in, block, [&](float* from, float* to, int frames) {
        if (++played == at) dither.SetDitherAmount(amount);
        if (played == at + 1) dither.SetDitherAmount(1);
        dither.Process(&from, &to, frames);
    });
}

/// The level of an error around `hz`, over that of plain triangular dither.
double ShapeDb(const PowerSpectrum& error, double hz, double rate = kRate) {
    constexpr double kWidthHz = 400;
    return error.BandDb(hz - kWidthHz / 2, hz + kWidthHz / 2) - kUnshapedErrorDb -
           10 * std::log10(kWidthHz / (rate / 2));
}

TEST(Dither, QuantisesAndClipsToTheTargetWord) {
    const Samples in = Concatenated({Noise(2000, 1.1), Ramp(9, -2 * kLsb, kLsb / 2)});
    for (const int bits : {1, 8, 16, 24, 32}) {
        for (const int symmetric : {0, 1}) {
            const auto dither = Make(DitherPDF::kNone, kNone);
            dither->SetDitherToBits(bits);
            dither->SetSymmetric(symmetric);
            const double scale = std::ldexp(1, bits - 1);
            Samples want = in;
            for (float& x : want)
                x = static_cast<float>(
                    std::clamp(std::floor(scale * x + 0.5 * symmetric), -scale, scale - 1) / scale);
            EXPECT_EQ(Output(*dither, in), want) << bits << " bits, symmetric " << symmetric;
        }
    }
}

// A count of bits past either end is that end, in place of output that was not finite (INT_MIN) or that
// differed from it (-1).
TEST(Dither, TakesAWordPastItsRangeAsItsNearerEnd) {
    const Samples in = Noise(4000, 0.5);
    const auto output = [&](int bits) {
        const auto dither = MakeShaped(kSteepStep);
        dither->SetDitherToBits(bits);
        return Output(*dither, in);
    };
    const Samples shortest = output(1);
    const Samples longest = output(32);
    for (const int bits : {std::numeric_limits<int>::min(), -1, 0}) EXPECT_EQ(output(bits), shortest) << bits;
    for (const int bits : {33, std::numeric_limits<int>::max()}) EXPECT_EQ(output(bits), longest) << bits;
}

// However huge the dither amount was, the error feedback forgets it within its order once the amount is
// back, and then keeps what it had: NaN and the infinities are refused.
TEST(Dither, ForgetsAHugeAmountWithinTheOrderOfItsFilter) {
    // Blocks long enough for the adaptive mode to analyse.
    constexpr int kBlock = 2048;
    const Samples in = Programme(1, 8 * kBlock, kRate)[0];
    const struct {
        DitherShaping shaping;
        DitherAdaptive adaptive;
        int order;
    } variants[] = {{kSteepStep, DitherAdaptive::kOff, 96}, {kContoured, DitherAdaptive::kLimited, 256}};
    for (const auto& [shaping, adaptive, order] : variants) {
        const auto run = [&](double amount) {
            const auto dither = MakeShaped(shaping, adaptive);
            return WithAmountForOneBlock(*dither, in, kBlock, 3, amount);
        };
        const Samples clean = run(1);
        for (const double amount : {1e30, -1e30}) {
            const Samples spoilt = run(amount);
            std::ptrdiff_t lastLoud = -1;
            for (std::size_t i = 3 * kBlock; i < in.size(); ++i)
                if (std::abs(spoilt[i] - clean[i]) > 0.25)
                    lastLoud = static_cast<std::ptrdiff_t>(i - 3 * kBlock);
            EXPECT_LT(lastLoud, order) << amount << ", shaping " << static_cast<int>(shaping);
        }
        for (const double refused : {std::numeric_limits<double>::quiet_NaN(), HUGE_VAL, -HUGE_VAL})
            EXPECT_EQ(run(refused), clean) << refused;
    }
}

TEST(Dither, EachDensityAddsItsPowerAndColour) {
    const struct {
        DitherPDF pdf;
        double power;
        double neighbourCovariance;
    } cases[] = {{DitherPDF::kRectangular, 1.0 / 6, 0},
                 {DitherPDF::kTriangular, 1.0 / 4, 0},
                 {DitherPDF::kHighPassTriangular, 1.0 / 4, -1.0 / 12},
                 {DitherPDF::kGaussian, 1.0 / 3, 0},
                 {DitherPDF::kHighPassGaussian, 7.0 / 12, -1.0 / 4},
                 {DitherPDF::kNone, 1.0 / 12, 0}};
    const Samples in = Noise(300000, 0.1);
    for (const auto& [pdf, power, covariance] : cases) {
        const Samples error = Scaled(ErrorOf(*Make(pdf, kNone), in), 1 / kLsb);
        // Every density is centred, so with rounding to the nearest step the error has no offset. The
        // tolerance is about ten standard errors of the mean.
        EXPECT_NEAR(Mean(error), 0, 0.01) << static_cast<int>(pdf);
        EXPECT_NEAR(std::pow(Rms(error), 2), power, 0.02 * power) << static_cast<int>(pdf);
        EXPECT_NEAR(Correlation(error, Delayed(error, 1)) * power, covariance, 0.005)
            << static_cast<int>(pdf);
    }
    for (const double dc : {0.0, 0.25 * kLsb, 0.5 * kLsb})
        EXPECT_NEAR(ToDb(Rms(ErrorOf(*Make(DitherPDF::kTriangular, kNone), Constant(100000, dc)))),
                    kUnshapedErrorDb, 0.1);
}

// Noise that one channel shared with another would be heard in the middle of the image, not spread across it.
TEST(Dither, GivesEachChannelNoiseOfItsOwn) {
    constexpr int kChannels = 32;
    const Samples in = Noise(1 << 15, 0.1);
    const auto dither = Make(DitherPDF::kTriangular, kNone);
    dither->SetNumChannels(kChannels);
    const Signal out =
        RunInBlocks(Signal(std::vector(kChannels, in)), 512,
                    [&](float** from, float** to, int frames) { dither->Process(from, to, frames); });
    for (int a = 0; a < kChannels; ++a)
        for (int b = a + 1; b < kChannels; ++b)
            EXPECT_LT(std::abs(Correlation(Difference(out[a], in), Difference(out[b], in))), 0.03)
                << a << " " << b;
}

TEST(Dither, TheErrorFollowsEveryCurve) {
    const Samples in = Noise(1 << 18, 0.1);
    for (int type = 2; type <= 10; ++type) {
        const double rate = type % 2 == 0 ? 44100 : 48000;
        const auto dither = MakeShaped(DitherShaping{type});
        dither->SetSampleRate(static_cast<float>(rate));
        const PowerSpectrum error(ErrorOf(*dither, in), rate);

        Dither::Params params;
        params.sampleRate = static_cast<float>(rate);
        params.shaping = DitherShaping{type};
        CBezier curve = detail::ShapingCurve(params, 0);
        for (double hz = 500; hz < 22000; hz += 1500)
            EXPECT_NEAR(ShapeDb(error, hz, rate), dither->GetBoostBy() - 20 * curve.GetBezier(2 * hz / rate),
                        1)
                << "curve " << type << " at " << hz;
    }
}

TEST(Dither, ShapingCostsItsKnownPowerAndNoneAtTheDefaults) {
    const Samples in = Noise(100000, 0.1);
    const auto riseDb = [&](Dither& dither) { return ToDb(Rms(ErrorOf(dither, in))) - kUnshapedErrorDb; };
    const std::pair<DitherShaping, double> cases[] = {{kFirstOrder, 3.01}, {kGentle, 5.3},
                                                      {kContoured, 7.6},   {kStep, 8.3},
                                                      {kSteepStep, 8.8},   {kCustom, 8.3}};
    for (const auto& [shaping, db] : cases)
        EXPECT_NEAR(riseDb(*MakeShaped(shaping)), db, 0.2) << static_cast<int>(shaping);
    EXPECT_NEAR(riseDb(*Make(DitherPDF::kKeep, kKeep)), 0, 0.1);
}

TEST(Dither, CrossoverBoostAndCutPlaceTheCurve) {
    const Samples in = Noise(1 << 18, 0.1);
    for (const auto& [asked, crossing] : {std::pair{0.0, 15700.0}, {10000.0, 10000.0}, {100.0, 7938.0}}) {
        const auto dither = Make(DitherPDF::kTriangular, kContoured);
        dither->SetCutBy(4);
        dither->SetCrossoverHz(asked);
        const PowerSpectrum error(ErrorOf(*dither, in), kRate);
        EXPECT_NEAR(ShapeDb(error, crossing), 0, 0.6) << asked;
        EXPECT_NEAR(ShapeDb(error, 3800), -4, 0.6) << asked;
    }

    const auto dither = Make(DitherPDF::kTriangular, kGentle);
    dither->SetBoostBy(6);
    dither->SetDitheringType(DitherPDF::kKeep, kStep, DitherAdaptive::kKeep);
    EXPECT_NEAR(dither->GetBoostBy(), 6, 1e-9);
    EXPECT_NEAR(dither->GetCutBy(), dither->GetStrength() - 6, 1e-9);
}

// A crossover moves the curve until its last fall passes its own mean, where the error keeps its unshaped
// level, at that frequency; a cut then sets the strength by how far that mean lies below the top.
TEST(Dither, ACrossoverPutsTheCurvesMeanAtItsFrequency) {
    const auto meanAndCrossing = [](double shift) {
        Dither::Params params;
        params.shaping = kContoured;
        CBezier curve = detail::ShapingCurve(params, shift);
        constexpr int kPoints = 1 << 14;
        double mean = 0;
        for (int i = 0; i <= kPoints; ++i) mean += curve.GetBezier(static_cast<double>(i) / kPoints);
        mean /= kPoints + 1;
        // The last frequency where the curve still lies above the mean, found coarsely, then to 1e-6.
        double x = 1;
        for (const double step : {1e-3, 1e-6}) {
            x += step == 1e-3 ? 0 : 1e-3;
            while (x > 0.1 && !(curve.GetBezier(x) > mean)) x -= step;
        }
        return std::pair{mean, x};
    };
    for (const double hz : {10000.0, 12000.0}) {
        const double wanted = hz / (kRate / 2);
        double low = -0.4, high = 0.4;
        for (int step = 0; step < 30; ++step) {
            const double middle = (low + high) / 2;
            (meanAndCrossing(middle).second < wanted ? low : high) = middle;
        }
        const double mean = meanAndCrossing((low + high) / 2).first;
        const auto dither = Make(DitherPDF::kTriangular, kContoured);
        dither->SetCutBy(4);
        dither->SetCrossoverHz(hz);
        EXPECT_NEAR(dither->GetStrength(), 4 / (1 - mean), 0.006) << hz;
    }
}

TEST(Dither, ACustomCurveSurvivesBeingSetFromItself) {
    double slope[] = {0, 0, 0.5, 0.5, 1, 1};
    const auto dither = MakeShaped(kCustom);
    dither->SetCustomShape(3, slope);
    double* own = nullptr;
    ASSERT_EQ(dither->GetCustomShape(&own), 3);
    dither->SetCustomShape(3, own);

    const PowerSpectrum error(ErrorOf(*dither, Noise(1 << 18, 0.1)), kRate);
    EXPECT_NEAR(ShapeDb(error, kRate / 8), 5, 0.6);
    EXPECT_NEAR(ShapeDb(error, 3 * kRate / 8), -5, 0.6);
    dither->SetCustomShape(0, slope);
    EXPECT_EQ(dither->GetCustomShape(&own), 0);
    EXPECT_EQ(own, nullptr);
}

TEST(Dither, CurvesMoveWithTheRate) {
    double points[] = {0, 1, 0.2, 1, 0.4, 0.6, 0.6, 0, 1, 0};
    Dither().AdjustFilterToSampleRate(0, points, 5, 2, 96000);
    const double scale = 44100.0 / 96000;
    EXPECT_NEAR(points[2], 0.2 * scale, 1e-12);
    EXPECT_NEAR(points[4], (0.4 + 0.245) * scale, 1e-12);
    EXPECT_NEAR(points[6], 1 - (1 - 0.6 * scale) * 0.88 + 0.245 * scale, 1e-12);
    EXPECT_EQ(points[8], 1);
}

TEST(Dither, FeedbackFadesInAndAfterTheLastFrameOut) {
    const Samples in = Noise(100, 0.5);
    const Samples plain = Output(*Make(DitherPDF::kNone, kNone), in);
    const auto dither = Make(DitherPDF::kNone, kStep);
    dither->SetStrength(80);

    const Samples first = Output(*dither, in);
    EXPECT_EQ(first.front(), plain.front());
    EXPECT_GT(MaxDifference(Slice(first, 90), Slice(plain, 90)), 10 * kLsb);
    dither->SetLastFrame();
    const Samples last = Output(*dither, in);
    EXPECT_GT(MaxDifference(Slice(last, 0, 10), Slice(plain, 0, 10)), 10 * kLsb);
    EXPECT_EQ(last.back(), plain.back());
}

// The fade-in takes the feedback from 0 at the first frame, so the first sample is rounded as if unshaped,
// unless the first block is too short for a fade: below 5 frames the feedback comes in whole at once.
TEST(Dither, AFirstBlockOfFiveFramesOrMoreFadesIn) {
    const Samples in = Noise(100, 0.5);
    const Samples plain = Output(*Make(DitherPDF::kNone, kNone), in);
    for (const std::size_t frames : {4, 5, 100}) {
        const auto dither = Make(DitherPDF::kNone, kStep);
        dither->SetStrength(80);
        const Samples first = Output(*dither, Slice(in, 0, frames), static_cast<int>(frames));
        EXPECT_EQ(first.front() == plain.front(), frames >= 5) << frames;
    }
}

// The fade-in spans the first 64 frames, or the whole first block where that is shorter: the first frames
// come out alike whatever the first block's length once it reaches 64, and not before.
TEST(Dither, TheFadeInSpansSixtyFourFramesAtMost) {
    const Samples in = Noise(200, 0.5);
    const auto output = [&](int firstBlock) {
        const auto dither = Make(DitherPDF::kNone, kStep);
        dither->SetStrength(80);
        return Output(*dither, in, {firstBlock, 200 - firstBlock});
    };
    const Samples reference = output(100);
    for (const int first : {48, 64, 80}) {
        const auto frames = static_cast<std::size_t>(first);
        EXPECT_EQ(Slice(output(first), 0, frames) == Slice(reference, 0, frames), first >= 64) << first;
    }
}

// An error is fed back for as many frames as the filter's order, so a huge one shows for that long after its
// amount is back to 1. The order is the curve's own, 96 for this one, and 32 more above 68 kHz and for
// every 20 dB of strength beyond 40, up to 128.
TEST(Dither, AFixedFilterHasTheOrderOfItsCurveRateAndStrength) {
    constexpr int kBlock = 2048;
    const struct {
        double rate, strengthDb;
        std::ptrdiff_t order;
    } cases[] = {{44100, 20.0001, 96}, {64000, 20.0001, 96}, {96000, 20.0001, 128},
                 {44100, 50, 96},      {44100, 60, 128},     {96000, 80, 128}};
    for (const auto& c : cases) {
        const Samples in = Programme(1, 4 * kBlock, c.rate)[0];
        const auto run = [&](double amount) {
            const auto dither = Make(DitherPDF::kTriangular, kSteepStep);
            dither->SetSampleRate(static_cast<float>(c.rate));
            dither->SetStrength(c.strengthDb);
            return WithAmountForOneBlock(*dither, in, kBlock, 2, amount);
        };
        const Samples clean = run(1);
        const Samples spoilt = run(1e30);
        std::ptrdiff_t lastLoud = -1;
        for (std::size_t i = 2 * kBlock; i < in.size(); ++i)
            if (std::abs(spoilt[i] - clean[i]) > 0.25) lastLoud = static_cast<std::ptrdiff_t>(i - 2 * kBlock);
        EXPECT_EQ(lastLoud + 1, c.order) << c.rate << " Hz, " << c.strengthDb << " dB";
    }
}

TEST(Dither, BlocksAfterTheFirstDoNotMatterToAFixedFilter) {
    const Samples in = Noise(3000, 0.5);
    EXPECT_EQ(Output(*MakeShaped(kSteepStep), in, {64, 1, 700, 33}),
              Output(*MakeShaped(kSteepStep), in, 3000));
}

TEST(Dither, DithersABadSampleAsSilence) {
    const struct {
        DitherPDF pdf;
        DitherShaping shaping;
        DitherAdaptive adaptive;
    } variants[] = {{DitherPDF::kNone, kNone, DitherAdaptive::kOff},
                    {DitherPDF::kTriangular, kFirstOrder, DitherAdaptive::kOff},
                    {DitherPDF::kHighPassGaussian, kSteepStep, DitherAdaptive::kOff},
                    {DitherPDF::kRectangular, kContoured, DitherAdaptive::kOn},
                    {DitherPDF::kTriangular, kGentle, DitherAdaptive::kLimited}};
    // Blocks long enough for the adaptive modes to analyse, which they do on the frames ahead.
    constexpr int kBlock = 1024;
    Signal in = Programme(2, 20 * kBlock, kRate);
    for (Samples& channel : in) std::fill(channel.begin() + 10 * kBlock, channel.end(), 0.0f);
    const Signal spoilt = Spoilt(Spoilt(in, kBlock, kBlock), 11 * kBlock, kBlock);
    for (const auto& [pdf, shaping, adaptive] : variants) {
        const auto run = [&](const Signal& signal) {
            const auto dither = Make(pdf, shaping, adaptive);
            dither->SetStrength(20.0001);
            dither->SetNumChannels(2);
            return RunInBlocks(signal, kBlock,
                               [&](float** from, float** to, int n) { dither->Process(from, to, n); });
        };
        EXPECT_EQ(FirstDifference(run(spoilt), run(Admitted(spoilt))), "") << static_cast<int>(shaping);
    }

    // The stored formats take the same path, and a finite sample beyond full scale is still clipped.
    const auto dither = Make(DitherPDF::kNone, kNone);
    Samples mono = {std::numeric_limits<float>::quiet_NaN(), 1e7f, 0.5f, -1.5f};
    constexpr int kMonoFloat = Dither::kFormatMono | Dither::kFormatFloat;
    dither->ProcessTest(mono.data(), kMonoFloat, mono.data(), kMonoFloat, 4);
    EXPECT_EQ(mono, (Samples{0, 0, 0.5f, -1}));
}

TEST(Dither, AdaptingMovesTheErrorUnderTheSignal) {
    Samples masker = Silence(1 << 16);
    for (int hz = 2000; hz <= 4000; hz += 50)
        masker = Mixed(masker, Sine(masker.size(), hz, kRate, 0.01, hz * hz));
    for (const DitherAdaptive mode : {DitherAdaptive::kOn, DitherAdaptive::kLimited}) {
        const PowerSpectrum fixed(ErrorOf(*MakeShaped(kContoured, mode), masker, 512), kRate);
        const PowerSpectrum adapted(ErrorOf(*MakeShaped(kContoured, mode), masker, 8192), kRate);
        EXPECT_GT(ShapeDb(adapted, 3000), ShapeDb(fixed, 3000) + 10);
        EXPECT_LT(ShapeDb(adapted, 9000), ShapeDb(fixed, 9000) - 1);
    }
}

TEST(AdaptiveCurve, TradesAMaskedBandAgainstTheRest) {
    constexpr double kMaskingDb = -111.39 + 12;
    detail::BinValues flat;
    flat.fill(1);
    detail::BinValues signalDb;
    Dither::Params params;
    params.adaptive = DitherAdaptive::kOn;

    // The error takes 6 of the 10 dB of headroom in 20 bins, and the other 236 pay for it in equal shares.
    // Bins of 86 Hz: the second band, 17.2 to 18.9 kHz, is still below the 19 kHz where hearing ends.
    for (const int first : {40, 200}) {
        signalDb.fill(-300);
        std::fill_n(signalDb.begin() + first, 20, kMaskingDb + 10);
        detail::AdaptiveCurve curve(params, flat, 20, 1);
        curve.BendTowards(signalDb);
        EXPECT_NEAR(curve.ToBezier().GetBezier((first + 10) / 256.0), 0.7, 1e-4) << first;
        EXPECT_NEAR(curve.ToBezier().GetBezier(0.5), 1 + 0.3 * 20 / 236, 1e-4) << first;
    }
    signalDb.fill(-300);
    std::fill_n(signalDb.begin() + 40, 20, kMaskingDb + 10);

    // With so much of the error exposed, the limited mode wins back its whole strength.
    params.adaptive = DitherAdaptive::kLimited;
    detail::AdaptiveCurve limited(params, flat, 20, 1);
    EXPECT_NEAR(limited.StrengthDb(), 20 / 1.83, 1e-9);
    limited.BendTowards(signalDb);
    EXPECT_NEAR(limited.StrengthDb(), 20, 0.01);
}

TEST(Dither, AdaptsSafelyWhereAShortWordUsesUpTheStrength) {
    const auto dither = Make(DitherPDF::kTriangular, kContoured, DitherAdaptive::kOn);
    dither->SetDitherToBits(5);
    dither->SetStrength(12);
    EXPECT_LT(Rms(ErrorOf(*dither, Sine(8192, 1000, kRate, 0.5), 4096)), 2.0 / 16);
}

TEST(Dither, AGlideEndsWhenNoAnalysisFollows) {
    const auto dither = MakeShaped(kContoured, DitherAdaptive::kOn);
    const Samples in = Programme(1, 1 << 17, kRate)[0];
    Output(*dither, Slice(in, 8000, 1024), 1024);
    const Samples error = ErrorOf(*dither, in, 256);
    EXPECT_NEAR(ToDb(Rms(Slice(error, error.size() - 8192))), ToDb(Rms(Slice(error, 4410, 8192))), 1);
}

TEST(Dither, ConvertsStoredFormats) {
    const auto dither = Make(DitherPDF::kNone, kNone);
    EXPECT_EQ(dither->SetNumChannels(40), 32);
    std::vector<std::int16_t> every(65536);
    std::iota(every.begin(), every.end(), std::int16_t{-32768});
    std::vector<std::int16_t> back(every.size());
    constexpr int kStereo16 = Dither::kFormatStereo | Dither::kFormatSigned16;
    EXPECT_EQ(dither->ProcessTest(every.data(), kStereo16, back.data(), kStereo16, 32768), 32768);
    EXPECT_EQ(back, every);
    EXPECT_EQ(dither->SetNumChannels(2), 32);

    std::uint8_t bytes[] = {0, 192};
    Samples floats(4, 9);
    constexpr int kMono8 = Dither::kFormatMono | Dither::kFormatUnsigned8;
    constexpr int kStereoFloat = Dither::kFormatStereo | Dither::kFormatFloat;
    dither->ProcessTest(bytes, kMono8, floats.data(), kStereoFloat, 2);
    EXPECT_EQ(floats, (Samples{-1, 0, 0.5, 0}));
    // Unsigned 8-bit words are offset binary: 128 + 128 x.
    floats = {1, 0, -0.5, 0, 0.75, 0, -1, 0};
    std::uint8_t written[4];
    dither->SetDitherToBits(32);
    dither->ProcessTest(floats.data(), kStereoFloat, written, kMono8, 4);
    EXPECT_EQ(written[0], 255);
    EXPECT_EQ(written[1], 64);
    EXPECT_EQ(written[2], 224);
    EXPECT_EQ(written[3], 0);
}

TEST(DitherTests, MeasuresDitheredSilence) {
    DitherTests fixture;
    EXPECT_EQ(fixture.RunDither(DitherTests::kSilence), 0);

    const auto dither = Make(DitherPDF::kKeep, kKeep);
    fixture.dither = dither.get();
    ASSERT_EQ(fixture.RunDither(DitherTests::kSilence), 1);
    EXPECT_EQ(fixture.bitsUsed, 16);
    EXPECT_EQ(fixture.peak, 2);
    EXPECT_NEAR(fixture.errorLevelDb, kUnshapedErrorDb, 0.2);

    fixture.levelDb = -20;
    ASSERT_EQ(fixture.RunDither(DitherTests::kSquareWave), 1);
    EXPECT_NEAR(fixture.outputLevelDb, -20, 0.05);
}

}  // namespace
}  // namespace dsp::test
