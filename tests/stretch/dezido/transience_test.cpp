#include <zerizizerid/stretch/dezido/detail/transient/transience.h>

#include <gtest/gtest.h>
#include <support/allocations.h>
#include <support/signals.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::test {
namespace {

using utility::BarkBands;
using utility::Transience;

constexpr unsigned kHop = 32;
constexpr unsigned kEnergyMode = 0;
constexpr unsigned kRatioMode = 1;
constexpr unsigned kMappedFftSize = 2048;

Transience Detector(unsigned channels, unsigned mode, unsigned grouping = 2, float releaseTime = 0) {
    Transience detector;
    detector.Init(channels, 48000, 48000, 0.003f, releaseTime, 4, mode);
    detector.SetBarkGrouping(grouping);
    detector.SetFFTSize(kMappedFftSize);
    return detector;
}

struct Readings {
    Signal bands;  // One row for each hop.
    Samples overall;
    bool operator==(const Readings&) const = default;
};

Readings Feed(Transience& detector, Signal input) {
    const auto frames = static_cast<unsigned>(input.Frames());
    const unsigned hops = frames / detector.GetHopSize();
    Readings readings{Signal(static_cast<int>(hops), detector.GetNumBands()), Samples(hops)};
    detector.Process(input.Pointers(), frames, 0, readings.overall.data(), readings.bands.Pointers());
    return readings;
}

Readings Feed(Transience&& detector, const Signal& input) {
    return Feed(detector, input);
}

/// Noise that repeats every hop but for its level, so that the energy of every bin grows by exactly
/// `energyRatio` in the four hops from the past frames to the future ones.
Samples Swell(double energyRatio, unsigned hops = 12) {
    const Samples period = Noise(kHop);
    Samples swell(hops * kHop);
    for (std::size_t i = 0; i < swell.size(); ++i)
        swell[i] = static_cast<float>(100 * period[i % kHop] * std::pow(energyRatio, i / (8.0 * kHop)));
    return swell;
}

TEST(BarkBands, LieOnTheNearestBins) {
    using Bins = std::vector<unsigned>;
    EXPECT_EQ(BarkBands(2, 128, 48000).edgeBins, (Bins{0, 1, 1, 2, 2, 3, 5, 6, 8, 12, 17, 25, 41, 65}));
    EXPECT_EQ(BarkBands(2, 128, 44100).edgeBins, (Bins{0, 1, 1, 2, 3, 4, 5, 7, 9, 13, 19, 28, 45, 65}));
    EXPECT_EQ(BarkBands(2, 32, 8000).edgeBins, (Bins{0, 1, 2, 3, 4, 5, 7, 9, 13, 17, 17, 17, 17, 17}));

    const double centers[] = {100,    300,    515,    775,    1095,    1478,  1997.6,
                              2703.3, 3722.9, 5306.6, 7797.4, 12134.7, 124499};
    const BarkBands bands(2, 128, 48000);
    for (unsigned b = 0; b < bands.Count(); ++b) EXPECT_NEAR(bands.centersHz[b], centers[b], 0.06);

    const unsigned counts[][2] = {{0, 25}, {1, 25}, {3, 9}, {5, 5}, {6, 5}, {12, 3}, {24, 2}, {1000, 2}};
    for (const auto& [grouping, count] : counts) EXPECT_EQ(BarkBands(grouping, 128, 48000).Count(), count);
}

TEST(Transience, DerivesItsFrameAndHop) {
    const struct {
        float rate;
        unsigned divisor, frame, hop;
    } cases[] = {{48000, 4, 128, 32}, {44100, 4, 128, 32},  {96000, 4, 256, 64}, {8000, 4, 32, 8},
                 {1000, 4, 8, 2},     {48000, 0, 128, 128}, {48000, 999, 128, 1}};
    Transience detector = Detector(1, kRatioMode);
    for (const auto& c : cases) {
        detector.Init(2, c.rate, 512, 0.003f, 0.001f, c.divisor, kRatioMode);
        EXPECT_EQ(detector.GetHopSize(), c.hop);
        EXPECT_EQ(detector.GetFilterbankDelay(), c.frame - c.hop);
        EXPECT_EQ(detector.GetNumBands(), 13u);
    }

    detector.Init(1, 48000, 512, 100u, 0.001f, 4, kRatioMode);
    EXPECT_EQ(detector.GetHopSize(), 25u);
    EXPECT_EQ(detector.GetFilterbankDelay(), 75u);
    EXPECT_EQ(Feed(detector, {Noise(100)}).bands[1][12], 1);
}

TEST(Transience, ScoresTheRatioOfFutureToPastEnergy) {
    const struct {
        double leftRatio, rightRatio, want;
    } cases[] = {{1, 1, 0},         {4.5, 4.5, 0.5}, {20, 20, 1}, {1 / 4.5, 1 / 4.5, 0.35},
                 {0.05, 0.05, 0.7}, {20, 1, 0.5}};
    for (const auto& c : cases) {
        const Readings got = Feed(Detector(2, kRatioMode), {Swell(c.leftRatio), Swell(c.rightRatio)});
        for (const unsigned band : {0, 5, 10, 11, 12}) EXPECT_NEAR(got.bands[11][band], c.want, 1e-3) << band;
        EXPECT_EQ(got.bands[11][1], 0) << "an empty band";
        EXPECT_NEAR(got.overall[11], std::sqrt(3 * c.want / 13), 1e-3);
    }
    EXPECT_EQ(Feed(Detector(1, kRatioMode, 3), {Swell(20)}).overall, Silence(12));
}

TEST(Transience, FollowsAClickThroughItsWindowAndReleases) {
    // Frames 2 to 5 hold the click: they are in the future until hop 7 and in the past from hop 6 to 11.
    const Readings got = Feed(Detector(1, kRatioMode, 2, 0.001f), {Impulse(16 * kHop, 2 * kHop + 16)});
    EXPECT_EQ(got.bands[1], Silence(13));
    EXPECT_EQ(got.bands[2][12], 1);
    EXPECT_EQ(got.bands[5][12], 1);
    EXPECT_NEAR(got.bands[11][12], 0.7, 0.02);

    const double decay = std::exp(-1 / (0.001 * 1500));
    for (const unsigned hop : {12, 15}) {
        EXPECT_NEAR(got.bands[hop][12] / got.bands[hop - 1][12], decay, 1e-5);
        EXPECT_NEAR(got.overall[hop] / got.overall[hop - 1], decay, 1e-5);
    }
}

TEST(Transience, BandEnergyModeScoresEighthRootsOfTheFirstChannel) {
    const Samples click = Impulse(14 * kHop, 2 * kHop + 16);
    const Readings got = Feed(Detector(2, kEnergyMode), {click, Noise(click.size())});
    EXPECT_EQ(got, Feed(Detector(1, kEnergyMode), {click}));

    // The top band has 24 bins, and the window is a Hann window scaled by 4/3.
    const auto level = [](double place) {
        const double window = 4.0 / 3 * std::pow(std::sin(std::numbers::pi * (place + 0.5) / 128), 2);
        return std::pow(24 * window * window, 1.0 / 8);
    };
    EXPECT_NEAR(got.bands[2][12], level(112), 1e-4);
    EXPECT_NEAR(got.bands[5][12], level(80) + level(48) + level(16), 1e-4);
    EXPECT_NEAR(got.bands[11][12], 0.7 * level(16), 1e-4);
    EXPECT_EQ(got.bands[12][12], 0);
}

TEST(Transience, RestartsAsNewAndTakesAnySplitWithoutAllocating) {
    for (const unsigned mode : {kEnergyMode, kRatioMode}) {
        Signal input = NoiseSignal(2, 6 * kHop);
        const Readings want = Feed(Detector(2, mode, 1, 0.01f), input);

        Transience detector = Detector(2, mode, 4, 0.01f);
        detector.Init(2, 48000, 48000, 0.003f, 0.01f, 4, mode);
        detector.SetBarkGrouping(1);
        detector.SetFFTSize(kMappedFftSize);
        Feed(detector, NoiseSignal(2, 10 * kHop, 9, 3));

        Signal lastHop(1, 25);
        auto in = input.Pointers();
        auto out = lastHop.Pointers();
        const AllocationCounter allocations;
        detector.Reset();
        detector.Process(in, 5 * kHop + kHop / 2, 0, nullptr, nullptr);
        detector.Process(in, kHop, 5 * kHop, nullptr, out);
        EXPECT_EQ(allocations.Count(), 0);
        EXPECT_EQ(lastHop[0], want.bands[5]);
    }
}

TEST(Transience, MapsBandsToBinsAlongACurveThroughTheCentres) {
    // With one band raised in each row, the result is the table of weights.
    Signal bands(13, 13);
    for (int b = 0; b < 13; ++b) bands[b][b] = 1;
    Signal weights(13, kMappedFftSize / 2 + 1);
    Detector(1, kRatioMode).MapBandsToBins(bands.Pointers(), weights.Pointers(), 13);

    const struct {
        std::size_t bin, firstBand;
        std::vector<double> weights;
    } cases[] = {{4, 0, {1}},
                 {5, 0, {0.9140625, 0.0859375}},
                 {13, 0, {-0.0083, 0.9912, 0.0195, -0.0024}},
                 {518, 11, {0.99995, 0.00005}},
                 {1024, 11, {0.8944, 0.1056}}};
    for (const auto& c : cases) {
        std::vector<double> want(13);
        std::ranges::copy(c.weights, &want[c.firstBand]);
        for (int b = 0; b < 13; ++b) EXPECT_NEAR(weights[b][c.bin], want[b], 1e-4) << c.bin;
    }

    const auto cubic = [](double hz) { return std::pow(hz / 6000 - 1, 3); };
    const BarkBands layout(2, 128, 48000);
    for (std::size_t bin = 13; bin <= 517; ++bin) {
        double value = 0;
        for (int b = 0; b < 13; ++b) value += weights[b][bin] * cubic(layout.centersHz[b]);
        ASSERT_NEAR(value, cubic(bin * 48000.0 / kMappedFftSize), 1e-5) << bin;
    }
}

}  // namespace
}  // namespace dsp::test
