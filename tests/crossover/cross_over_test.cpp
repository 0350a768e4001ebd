#include <crossover/multiband.h>
#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/spectrum.h>

#include <cmath>
#include <functional>
#include <limits>

namespace dsp::test {
namespace {

constexpr double kRounding = 5e-7;

void ExpectSameBands(const Bands& actual, const Bands& want, std::size_t numBands = 4) {
    for (std::size_t b = 0; b < numBands; ++b)
        EXPECT_LT(MaxDifference(actual[b], want[b]), kRounding) << "band " << b;
}

TEST(CrossOver, TwoIirBandsMeetAtMinus6DbAndAddUpFlat) {
    for (const float cutoff : {120.0f, 1000.0f, 15000.0f}) {
        const Bands bands = Multiband({.numBands = 2, .cutoffs = {cutoff}}).Split({Impulse(4096)});
        EXPECT_NEAR(ResponseDb(bands[0][0], cutoff, kRate), -6.02, 0.02);
        EXPECT_NEAR(ResponseDb(bands[1][0], cutoff, kRate), -6.02, 0.02);
        for (double hz = 30; hz < 22000; hz *= 2)
            EXPECT_NEAR(ResponseDb(SumOf(bands, 0), hz, kRate), 0, 0.02);
    }
}

TEST(CrossOver, IirBandsAreLinkwitzRileyProductsAndThoseAboveHalfTheRateAreSilent) {
    Multiband splitter({.cutoffs = {1000, 2000, 30000}});
    EXPECT_EQ(splitter.GetNumValidBands(), 3u);
    const Bands bands = splitter.Split({Impulse(2048)});
    for (const double hz : {500, 1400, 4000}) {
        const double lower = LinkwitzRileyLowPass(hz, 1000, kRate);
        const double upper = LinkwitzRileyLowPass(hz, 2000, kRate);
        EXPECT_NEAR(ResponseDb(bands[0][0], hz, kRate), ToDb(lower), 0.001);
        EXPECT_NEAR(ResponseDb(bands[1][0], hz, kRate), ToDb(1.75 * (1 - lower) * upper), 0.001);
        EXPECT_NEAR(ResponseDb(bands[2][0], hz, kRate), ToDb(1 - upper), 0.001);
    }
    EXPECT_EQ(Peak(bands[3]), 0);
}

// Equal cutoffs still ascend, and leave a middle band lifted by 1 + 6 / 1^3 = 7. A cutoff at half the rate is
// beyond it, like any above, and the band below it is a plain high-pass.
TEST(CrossOver, IirBandsTakeEqualCutoffsAndStopAtHalfTheRate) {
    const auto lp = [](double hz, double cutoff) { return LinkwitzRileyLowPass(hz, cutoff, kRate); };
    const struct {
        std::array<float, 3> cutoffs;
        unsigned validBands;
        std::function<std::vector<double>(double)> want;
    } cases[] = {
        {{1000, 1000, 5000},
         4,
         [&](double hz) {
             const double low = lp(hz, 1000), high = lp(hz, 5000);
             return std::vector{low, 7 * low * (1 - low), (1 + 6 / 125.0) * (1 - low) * high, 1 - high};
         }},
        {{1000, 5000, 22050},
         3,
         [&](double hz) {
             const double low = lp(hz, 1000), high = lp(hz, 5000);
             return std::vector{low, (1 + 6 / 125.0) * (1 - low) * high, 1 - high, 0.0};
         }},
    };
    for (const auto& c : cases) {
        Multiband splitter({.cutoffs = c.cutoffs});
        EXPECT_EQ(splitter.GetNumValidBands(), c.validBands);
        const Bands bands = splitter.Split({Impulse(2048)});
        for (const double hz : {500, 1400, 4000, 9000}) {
            const std::vector<double> want = c.want(hz);
            for (std::size_t b = 0; b < 4; ++b)
                EXPECT_NEAR(std::abs(FrequencyResponse(bands[b][0], hz, kRate)), want[b], 1e-4)
                    << c.cutoffs[1] << " " << c.cutoffs[2] << ", band " << b << " at " << hz;
        }
    }
}

// The band filters and the cascade's splits are stages of the crossover's own. The middle band's gain, or a
// split's remainder rising above 0 dB, lifts a loud tone beyond 2^20 on its way to the next stage, which
// takes it as it is. A bad sample from the host is silence, exactly.
TEST(CrossOver, ItsFiltersTakeItsOwnLoudBandsAsTheyAreAndABadSampleAsSilence) {
    constexpr double kLouder = 1 << 20;
    const struct {
        crossover::CrossOverType type;
        float hz;
    } cases[] = {{kIir, 1414}, {kCascade, 2000}};
    for (const auto& c : cases) {
        const Settings threeBands{.type = c.type, .numBands = 3, .cutoffs = {1000, 2000, 30000}};
        const Signal tone{Sine(2048, c.hz, kRate, 0.99)};
        const Bands quiet = Multiband(threeBands).Split(tone);
        const Bands loud = Multiband(threeBands).Split({Scaled(tone[0], kLouder)});
        for (std::size_t b = 0; b < 3; ++b)
            EXPECT_LT(MaxDifference(loud[b][0], Scaled(quiet[b][0], kLouder)), 1e-5 * kLouder)
                << "type " << c.type << ", band " << b;
    }

    Signal zero = NoiseSignal(2, 2048, 0.5);
    zero[1][700] = 0;
    const Bands want = Multiband({.channels = 2}).Split(zero);
    for (const float bad : {std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::infinity(),
                            std::nextafter(1048576.0f, 2e6f)}) {
        Signal spoilt = zero;
        spoilt[1][700] = bad;
        EXPECT_EQ(Multiband({.channels = 2}).Split(spoilt), want) << bad;
    }
}

TEST(CrossOver, CascadeAndFirBandsAddUpToTheInputAtTheReportedDelay) {
    const struct {
        Settings settings;
        unsigned delay;
    } cases[] = {
        {{kCascade}, 353},
        {{.type = kCascade, .rate = 48000}, 384},
        {{kCascade, 4, {120, 2000, 30000}}, 353},
        {{kCascade, 4, {30000, 31000, 32000}}, 0},
        {{kFir}, 511},
        {{kFir, 2}, 511},
        {{kFir, 4, {120, 2000, 30000}}, 511},
        {{kFir, 4, {2000, 120, 10000}}, 0},
        {{kIir, 4, {0, 120, 10000}}, 0},
        {{kIir, 1}, 0},
        {{kFir, 1}, 0},
        {{kCascade, 0}, 0},
    };
    const Signal input = NoiseSignal(2, 2000, 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Multiband splitter(c.settings);
        splitter.SetChannelCount(2);
        splitter.SetBufferSize(6);
        EXPECT_EQ(splitter.GetSystemDelay(), c.delay);
        EXPECT_LT(MaxDifference(SumOf(splitter.Split(input), 1), Delayed(input[1], c.delay)), 1e-6);
    }
}

TEST(CrossOver, TheCascadesDelayFollowsItsCutoffs) {
    const Signal input = NoiseSignal(1, 3000, 0.5);
    Multiband splitter({kCascade});
    splitter.SetCutoff(0, 30);
    EXPECT_GT(splitter.GetSystemDelay(), 700u);
    EXPECT_LT(MaxDifference(SumOf(splitter.Split(input), 0), Delayed(input[0], splitter.GetSystemDelay())),
              1e-6);
    splitter.SetCutoff(0, 5000);
    EXPECT_EQ(splitter.GetSystemDelay(), 0u) << "out of order, so one valid band";
}

TEST(CrossOver, NewCutoffsHoldTheOldBandsAndThenFadeIntoFreshOnes) {
    static constexpr float kMoved[] = {300, 2000, 10000};
    const auto moveOne = [](Multiband& m) { m.SetCutoff(0, kMoved[0]); };
    const auto moveAll = [](Multiband& m) { m.SetCutoffs(kMoved, 3); };
    const struct {
        crossover::CrossOverType type;
        float rate;
        void (*change)(Multiband&);
        std::size_t held, faded;
    } cases[] = {{kIir, 44100, moveOne, 0, 64},
                 {kIir, 96000, moveOne, 0, 139},
                 {kIir, 44100, moveAll, 353, 64},
                 {kCascade, 48000, moveOne, 384, 70}};
    const Signal input = NoiseSignal(1, 700, 0.5);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.held + c.faded);
        Multiband splitter({.type = c.type, .rate = c.rate});
        Multiband unchanged({.type = c.type, .rate = c.rate});

        // The set that comes in has then been in use before.
        for (Multiband* m : {&splitter, &unchanged}) {
            m->Split(input);
            m->SetCutoff(0, 120);
            m->Split(input);
        }
        c.change(splitter);

        const Bands old = unchanged.Split(input);
        Bands want = Multiband({c.type, 4, {300, 2000, 10000}, c.rate}).Split(input);
        for (std::size_t i = 0; i < c.held + c.faded; ++i) {
            const double progress = i < c.held ? 0 : (i - c.held + 0.5) / c.faded;
            const double oldShare = std::pow(std::cos(std::numbers::pi / 2 * progress), 2);
            for (std::size_t b = 0; b < 4; ++b)
                want[b][0][i] = static_cast<float>(std::lerp(want[b][0][i], old[b][0][i], oldShare));
        }
        ExpectSameBands(splitter.Split(input, {16, 1, 100}), want);
    }
}

TEST(CrossOver, CutoffJumpsDoNotBurst) {
    for (const auto type : {kIir, kCascade}) {
        Multiband splitter({type, 2});
        const Signal tone{Sine(6 * 2048, 100, kRate, 0.5)};
        std::size_t first = 0;
        for (const float cutoff : {120.0f, 1000.0f, 8000.0f, 60.0f, 15000.0f, 120.0f}) {
            splitter.SetCutoff(0, cutoff);
            for (const Signal& band : splitter.Split(tone.Slice(first, 2048)))
                EXPECT_LT(Peak(band), 1) << cutoff;
            first += 2048;
        }
    }
}

TEST(CrossOver, AChangeOfLayoutStartsAfreshWithNoCrossfade) {
    static constexpr float kCutoffs[] = {120, 2000, 10000};
    const struct {
        Settings before;
        void (*change)(Multiband&);
        Settings after;
    } cases[] = {
        {{kCascade}, [](Multiband& m) { m.SetSampleRate(48000); }, {.type = kCascade, .rate = 48000}},
        {{kIir}, [](Multiband& m) { m.SetChannelCount(3); }, {.channels = 3}},
        {{kFir}, [](Multiband& m) { m.SetMaxProcessingBlockSize(1000); }, {kFir}},
        {{kIir}, [](Multiband& m) { m.SetCrossoverType(kCascade); }, {kCascade}},
        {{kIir}, [](Multiband& m) { m.SetCrossoverType(kFir); }, {kFir}},
        {{kCascade, 2}, [](Multiband& m) { m.SetNumBands(9); }, {kCascade}},
        {{kFir}, [](Multiband& m) { m.SetNumBands(3); }, {kFir, 3}},
        {{kIir}, [](Multiband& m) { m.SetCutoff(2, 30000); }, {kIir, 4, {120, 2000, 30000}}},
        {{kIir, 1}, [](Multiband& m) { m.SetCutoffs(kCutoffs, 3); }, {kIir}},
        {{kFir}, [](Multiband& m) { m.SetCutoffs(nullptr, 0), m.SetCutoffs(kCutoffs, 3); }, {kFir}},
        {{kIir}, [](Multiband& m) { m.SetCutoff(0, 500), m.Reset(); }, {kIir, 4, {500, 2000, 10000}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        Multiband splitter(c.before);
        splitter.Split(NoiseSignal(1, 700, 0.5));
        c.change(splitter);
        const Signal input = NoiseSignal(c.after.channels, 700, 0.5, 2);
        ExpectSameBands(splitter.Split(input), Multiband(c.after).Split(input), c.after.numBands);
    }
}

TEST(CrossOver, TheSoundCarriesOnThroughChangesThatAllowIt) {
    const struct {
        crossover::CrossOverType type;
        void (*change)(Multiband&);
    } cases[] = {{kCascade, [](Multiband& m) { m.SetCutoff(2, 30000); }},
                 {kFir, [](Multiband& m) { m.SetCutoff(1, 700); }}};
    const Signal input = NoiseSignal(1, 2000, 0.5);
    for (const auto& c : cases) {
        Multiband splitter({c.type});
        splitter.Split(input.Slice(0, 1000));
        c.change(splitter);
        EXPECT_LT(MaxDifference(SumOf(splitter.Split(input.Slice(1000)), 0),
                                Slice(input[0], 1000 - splitter.GetSystemDelay(), 1000)),
                  1e-6);
    }
}

TEST(CrossOver, AHostsOwnDesignPlaysLikeTheSetters) {
    const Signal input = NoiseSignal(1, 1000, 0.5);
    for (const auto type : {kIir, kFir, kCascade}) {
        Multiband splitter({type == kIir ? kCascade : kIir, 2});
        splitter.Split(input);
        splitter.SetProcessingParams(4, 7, {200, 900, 5000, 9000}, type, 5);
        const HostDesign d(splitter);
        for (unsigned b = 0; b < 4; ++b)
            splitter.SetIIRCoefficientsDSP(d.bands[b], d.gains[b], d.compensatedGains[b], b, true);
        for (unsigned s = 0; s < 3; ++s)
            splitter.Set2BandIIRCoefficientsDSP(d.splits[s], d.delays[s], d.outputLatencies[s],
                                                d.inputLatencies[s], s);
        splitter.SetFIRTapsDSP(d.taps, false);
        ExpectSameBands(splitter.Split(input), Multiband({type, 4, {200, 900, 5000}}).Split(input));
    }
}

TEST(CrossOver, IdleAndMalformedCallsDisturbNothing) {
    const Signal input = NoiseSignal(1, 600, 0.5);
    for (const auto type : {kIir, kFir, kCascade}) {
        Multiband splitter({type});
        Multiband untouched({type});
        splitter.Split(input);
        untouched.Split(input);

        std::vector<float> cutoffs(3), tooLong(4);
        splitter.GetCutoffs(cutoffs);
        splitter.GetCutoffs(tooLong);
        EXPECT_EQ(Peak(tooLong), 0);
        splitter.SetCutoffs(cutoffs.data(), 3);
        splitter.SetSampleRate(kRate);
        splitter.SetCutoff(3, 500);
        for (const auto& [size, band] : {std::pair{0, 1}, {6, 1}, {24, 0}, {24, 3}, {12, 4}}) {
            splitter.SetIIRCoefficientsDSP(std::vector<double>(size, 1), 1, 1, band, true);
            splitter.SetIIRCoefficientsUI(std::vector<double>(size, 1), 1, band);
            splitter.Set2BandIIRCoefficientsDSP(std::vector<double>(size, 1), 1, 1, 1, band);
        }
        splitter.SetFIRTapsDSP({{1}, {1}, {1}}, false);
        splitter.SetFIRTapsDSP({{1, 1}, {1, 1}, {1}, {1, 1}}, false);
        splitter.SetFIRTapsUI({}, 0);
        splitter.Set2BandIIRCoefficientsUI(4, {{}, {}, {}}, {1, 1, 1});
        splitter.GetBandFreqResponse(0, tooLong, {}, 4);
        EXPECT_EQ(splitter.GetCrossOverOutput(0, 1), nullptr);
        EXPECT_EQ(splitter.Split(input), untouched.Split(input));
    }
}

TEST(CrossOver, AnUnknownTypeLeavesTheOutputsAndTheDelay) {
    Multiband splitter({kCascade});
    splitter.Split(NoiseSignal(1, 2 * kBlock));
    const Bands last = splitter.Split(NoiseSignal(1, kBlock));
    splitter.SetCrossoverType(3);
    EXPECT_EQ(splitter.Split(Signal(1, kBlock)), last);
    EXPECT_EQ(splitter.GetSystemDelay(), 353u);
}

TEST(CrossOver, OnlyTheIirTypeSkipsItsOuterBands) {
    const Signal input = NoiseSignal(1, 600, 0.5);
    for (const auto type : {kIir, kCascade}) {
        Bands want = Multiband({type}).Split(input);
        if (type == kIir) want[0] = want[3] = Signal(1, 600);
        Multiband splitter({type});
        splitter.SetSkipLowHighBands(true);
        ExpectSameBands(splitter.Split(input), want);
    }
}

TEST(CrossOver, AddsItsOffsetToTheInputOfAtMostOneBlock) {
    Signal input(2, 500);
    Multiband splitter({.channels = 2});
    splitter.Process(100, input.Pointers());
    splitter.Process(400, input.Pointers(100));
    const Samples wave =
        Concatenated({Constant(128, 1e-10), Constant(128, -1e-10), Constant(100, 1e-10), Silence(144)});
    EXPECT_EQ(input, (Signal{wave, Scaled(wave, 2)}));
}

}  // namespace
}  // namespace dsp::test
