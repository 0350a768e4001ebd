#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/generators/detail/pink_sources.h>
#include <zerizizerid/generators/noise.h>
#include <zerizizerid/utils/detail/additive_random.h>

#include <algorithm>
#include <cmath>
#include <limits>

// NoiseDSP seeds itself from the clock, so the margins of its statistics are many deviations wide.

namespace dsp::test {
namespace {

using namespace noise;
using noise::detail::GreyFilter;

constexpr int kRate = 48000;
constexpr std::size_t kGreyStart = 32768;

Signal Play(NoiseDSP& generator, Signal signal) {
    return RunInPlace(std::move(signal), 1000,
                      [&](float** io, int frames) { generator.Process(io, io, frames); });
}

Signal Play(std::initializer_list<std::pair<int, double>> settings, Signal signal) {
    NoiseDSP generator;
    generator.SetChannels(signal.Channels());
    generator.SetSampleRate(kRate);
    generator.SetDuration(1);
    for (const auto& [index, value] : settings) generator.SetParameter(index, static_cast<float>(value));
    return Play(generator, std::move(signal));
}

TEST(Noise, EachColourHasItsLevelAndSlope) {
    const struct {
        Color color;
        double rmsDb;
        double rmsToleranceDb;
        double peak;
        double dbPerOctave;
    } cases[] = {{kWhite, -13.4, 0.15, 0.64, 0}, {kPink, -17, 0.6, 0.55, -3}, {kBrown, -10, 3, 0.782, -6}};
    for (const auto& c : cases) {
        const Samples out = Play({{kColor, c.color}}, Signal(1, 1 << 19))[0];
        EXPECT_NEAR(ToDb(Rms(out)), c.rmsDb, c.rmsToleranceDb) << c.color;
        EXPECT_LE(Peak(out), c.peak) << c.color;
        const PowerSpectrum spectrum(out, kRate);
        const double perOctaveBandDb = (spectrum.BandDb(2000, 4000) - spectrum.BandDb(250, 500)) / 3;
        EXPECT_NEAR(perOctaveBandDb - 3.01, c.dbPerOctave, 0.5) << c.color;
    }
}

TEST(Noise, RelatesChannelOneToTheOthers) {
    const auto play = [](int relation, double width = 500) {
        return Play({{kColor, kWhite}, {kRelation, relation}, {kWidth, width}}, Signal(3, 30000));
    };
    const Signal independent = play(kIndependent);
    EXPECT_NEAR(Correlation(independent[0], independent[1]), 0, 0.05);
    EXPECT_EQ(independent[2], independent[0]);
    for (const Signal& same : {play(kIdentical), play(kSpatial, 0)}) EXPECT_EQ(same[1], same[0]);
    const Signal opposite = play(kOpposite);
    EXPECT_EQ(opposite[1], Scaled(opposite[0], -1));
    EXPECT_EQ(Peak(play(7)), 0);

    // The centre weighs 0.5 and each side 0.625, and the sides cross 24 frames late.
    const Signal spatial = play(kSpatial);
    EXPECT_NEAR(Correlation(spatial[0], spatial[1]), 0.242, 0.05);
    EXPECT_NEAR(Correlation(Delayed(spatial[0], 24), spatial[1]), 0.379, 0.05);
    EXPECT_NEAR(Correlation(spatial[0], Delayed(spatial[1], 24)), 0.379, 0.05);
}

TEST(Noise, AddsTheOffsetAndTheInputInPlace) {
    // What is left is the noise alone, at 2 dB. White: 6400 / 32767 of a unit-variance source, 35.24 dB down;
    // grey: the same through a kernel whose squares sum to -0.6 dB, most of it from the level held below
    // 20 Hz, which is why its measurement spreads the most. Pink: the five stages' variance,
    // sum(amplitude^2) / 3, 65 - 40 dB up. Brown: a walk that keeps 1 - 1/1536 of itself and adds steps of
    // 256 / 12 a, a = 2^(4 / 6.02) / 4, at 1/32767; its level spreads widely, its steps do not. The spatial
    // relation weighs two independent sides by 0.625 and the centre by 0.5, 0.134 dB up, and is turned down
    // by 3 dB for white and 1.6 dB for pink. The margins are five or more deviations of the measurement.
    constexpr double kSpatialDb = 0.134, kBrownKept = 1 - 1.0 / 1536;
    const struct {
        Color color;
        Relation relation;
        double kept;  ///< The share of each sample that the next one keeps; what is measured is the rest.
        double rmsDb;
        double toleranceDb;
    } cases[] = {{kWhite, kIndependent, 0, -47.42, 0.05},
                 {kWhite, kSpatial, 0, -47.42 + kSpatialDb - 3, 0.05},
                 {kGrey, kIndependent, 0, -48.0, 1.2},
                 {kPink, kIndependent, 0, -50.99, 0.3},
                 {kPink, kSpatial, 0, -50.99 + kSpatialDb - 1.6, 0.3},
                 {kBrown, kIndependent, 0, -42.91, 1.5},
                 {kBrown, kIndependent, kBrownKept, -71.77, 0.05}};
    const Signal in = Signal::Repeated(2, Sine(kGreyStart + (1 << 19), 1000, kRate, 0.5));
    for (const auto& c : cases) {
        const Signal out = Play(
            {{kColor, c.color}, {kRelation, c.relation}, {kLevel, 2}, {kDcOffset, 50}, {kOutputMode, 2}}, in);
        double power = 0;
        for (int channel = 0; channel < 2; ++channel) {
            const Samples noise =
                Slice(Difference(out[channel], Mixed(in[channel], Constant(in.Frames(), 0.5))), kGreyStart);
            Samples rest(noise.size() - 1);
            for (std::size_t i = 0; i < rest.size(); ++i)
                rest[i] = static_cast<float>(noise[i + 1] - c.kept * noise[i]);
            power += std::pow(Rms(rest), 2) / 2;
        }
        EXPECT_NEAR(ToDb(std::sqrt(power)), c.rmsDb, c.toleranceDb)
            << c.color << ' ' << c.relation << ' ' << c.kept;
    }
}

// Brown noise is a walk that leaks 1/1536 of itself back toward 0 each sample, at any level; its spectrum
// turns flat below 5 Hz at 48 kHz. A least-squares fit of each sample on the one before measures the leak.
// The walks are seeded from the clock, and over these 8 million samples the fit spreads by about 2 % (one
// standard deviation), so a bound of 12 % never fails by chance yet tells the leak from 3/4 or 4/3 of it.
TEST(Noise, TheBrownWalkLeaksAFixedShareOfItself) {
    for (const double levelDb : {-20.0, 0.0}) {
        const Signal walks =
            Play({{kColor, kBrown}, {kRelation, kIndependent}, {kLevel, levelDb}}, Signal(2, 1 << 22));
        double product = 0, power = 0;
        for (const Samples& walk : {walks[0], walks[1]}) {
            for (std::size_t i = 0; i + 1 < walk.size(); ++i) {
                product += static_cast<double>(walk[i + 1]) * walk[i];
                power += static_cast<double>(walk[i]) * walk[i];
            }
        }
        EXPECT_NEAR((1 - product / power) * 1536, 1, 0.12) << levelDb << " dB";
    }
}

TEST(Noise, AWalkThatCannotStepStandsStill) {
    for (const double level : {400.0, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_LE(Peak(Play({{kColor, kBrown}, {kLevel, level}}, Signal(1, 100))), 0.782);
}

TEST(Noise, GreyNoiseStartsLateAndACopyLeavesItsSourceSafe) {
    NoiseDSP source;
    source.SetDuration(1);
    source.SetParameter(kColor, kGrey);
    EXPECT_EQ(source.GetLatency(), 28673u);
    EXPECT_EQ(Peak(Play(source, Signal(2, 24578))), 0);

    NoiseDSP copy(source);
    EXPECT_NEAR(ToDb(Rms(Play(copy, Signal(2, 200000))[1])), -14, 3);
    EXPECT_EQ(Peak(Play(source, Signal(2, 60000)).Slice(40000)), 0);
    source.SetSampleRate(96000);
    source.SetSampleRate(44100);
    EXPECT_EQ(source.GetLatency(), 57345u);
    EXPECT_GT(Peak(Play(source, Signal(2, 60000))), 0.01);
}

TEST(Noise, WritesNothingWithoutADurationOrARate) {
    const Signal marked = Signal::Repeated(2, Constant(4, 9));
    NoiseDSP generator;
    EXPECT_EQ(Play(generator, marked), marked);
    generator.SetDuration(1);
    generator.SetSampleRate(0);
    EXPECT_EQ(Play(generator, marked), marked);
}

TEST(GreyFilter, InvertsTheAWeightingOnEveryChannel) {
    constexpr std::size_t kFrames = 60000;
    const std::size_t positions[] = {0, 24577, 20000};
    Signal signal{Impulse(kFrames, positions[0]), Impulse(kFrames, positions[1]),
                  Impulse(kFrames, positions[2])};
    GreyFilter filter;
    filter.Setup(3, kRate, GreyFilter::kBaseLength);
    for (std::size_t done = 0; done < kFrames;) {
        const auto frames =
            std::min<std::size_t>({777, kFrames - done, std::size_t(filter.FramesToBlockEnd())});
        for (int c = 0; c < 3; ++c) filter.Exchange(c, std::span{signal[c]}.subspan(done, frames));
        filter.Advance(static_cast<int>(frames));
        done += frames;
    }

    const std::pair<double, double> weighting[] = {{100, -19.1}, {1000, 0}, {2512, 1.3}, {10000, -2.5}};
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(PeakPosition(signal[c]), positions[c] + 28673);
        for (const auto& [hz, db] : weighting)
            EXPECT_NEAR(ResponseDb(signal[c], hz, kRate), -22 - db, 0.15) << hz;
    }

    // Against the standard's closed form. The design's window blurs the lift held below 20 Hz over some
    // 20 Hz, and beyond that the filter follows the curve closely.
    const auto aWeightingDb = [](double hz) {
        const double square = hz * hz;
        const double ra =
            12194.0 * 12194 * square * square /
            ((square + 20.6 * 20.6) * std::sqrt((square + 107.7 * 107.7) * (square + 737.9 * 737.9)) *
             (square + 12194.0 * 12194));
        return 20 * std::log10(ra) + 2.0;
    };
    const std::pair<double, double> tolerances[] = {{40, 1.5},    {100, 0.1},    {1000, 0.02},
                                                    {2512, 0.02}, {10000, 0.02}, {16000, 0.02}};
    for (const auto& [hz, toleranceDb] : tolerances)
        EXPECT_NEAR(ResponseDb(signal[0], hz, kRate), -22 - aWeightingDb(hz), toleranceDb) << hz;
}

TEST(NoiseGenerators, FollowTheirKnownSequences) {
    EXPECT_NEAR(noise::detail::ElevenStreams{}.Uniform(), 0.2113248, 1e-7);

    noise::detail::MinimalStandard minimal;
    for (int i = 0; i < 10000; ++i) minimal.fRandom2();
    EXPECT_EQ(minimal.state, 399268537);

    // Five held values, of which a uniform draw renews at most one: the first with a chance of 0.00198, the
    // next four up to the cumulative chances 0.01478, 0.06378, 0.23378 and 0.91578.
    {
        constexpr float kChances[] = {0.00198f, 0.01478f, 0.06378f, 0.23378f, 0.91578f};
        constexpr float kAmplitudes[] = {3.8024f, 2.9694f, 2.5970f, 3.0870f, 3.4006f};
        noise::detail::ElevenStreams streams, twinStreams;
        for (std::uint32_t k = 0; k < 11; ++k) streams.states[k] = twinStreams.states[k] = 1234567 * (k + 1);
        noise::detail::StochasticPink stochastic;
        stochastic.Restart(streams);
        float held[5];
        for (float& value : held) value = twinStreams.Uniform();
        for (int i = 0; i < 20000; ++i) {
            const float draw = twinStreams.Uniform();
            const auto chosen = std::ranges::find_if(kChances, [&](float chance) { return draw <= chance; }) -
                                std::begin(kChances);
            if (chosen < 5) held[chosen] = twinStreams.GetWhiteNoise(kAmplitudes[chosen]);
            ASSERT_EQ(stochastic.NewPinkNext(streams), held[0] + held[1] + held[2] + held[3] + held[4]) << i;
        }
    }

    noise::detail::Congruential21 random;
    noise::detail::CounterPink pink;
    dsp::detail::AdditiveRandom counterStart;
    pink.pinkSetRange(1000, 2000, 32, counterStart);
    Samples values(20000);
    for (float& value : values) value = static_cast<float>(pink.pinkNext(random));
    EXPECT_GE(std::ranges::min(values), 1000);
    EXPECT_LT(std::ranges::max(values), 2000);
    EXPECT_NEAR(Mean(values), 1500, 30);
}

}  // namespace
}  // namespace dsp::test
