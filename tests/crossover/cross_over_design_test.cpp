#include <crossover/multiband.h>
#include <gtest/gtest.h>
#include <support/measures.h>
#include <support/spectrum.h>

namespace dsp::test {
namespace {

using crossover::CrossOver;
using Counts = std::vector<unsigned>;

TEST(CrossOverDesign, EveryPathThroughTheCascadeTakes8Ms) {
    const struct {
        Settings settings;
        Counts delays, outputLatencies, inputLatencies;
    } cases[] = {{{}, {185, 10, 2}, {12, 2, 0}, {156, 0, 0}},
                 {{.rate = 48000}, {201, 11, 2}, {13, 2, 0}, {170, 0, 0}},
                 {{.numBands = 3}, {185, 10, 9}, {10, 0, 9}, {158, 0, 9}},
                 {{.numBands = 1}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}};
    for (const auto& c : cases) {
        Multiband splitter(c.settings);
        const HostDesign design(splitter);
        EXPECT_EQ(design.delays, c.delays);
        EXPECT_EQ(design.outputLatencies, c.outputLatencies);
        EXPECT_EQ(design.inputLatencies, c.inputLatencies);
    }
}

TEST(CrossOverDesign, IirBandsHaveFloatCoefficientsAndUnreachedOnesAreLeftAlone) {
    Multiband splitter({.cutoffs = {1000, 2000, 30000}});
    const HostDesign design(splitter);
    Counts sizes;
    for (const auto& band : design.bands) {
        sizes.push_back(static_cast<unsigned>(band.size()));
        for (const double value : band) EXPECT_EQ(value, static_cast<float>(value));
    }
    EXPECT_EQ(sizes, (Counts{12, 24, 12, 0}));
    EXPECT_FLOAT_EQ(design.compensatedGains[1], 1.75f * design.gains[1]);

    splitter.SetCutoff(1, 999);
    EXPECT_EQ(HostDesign(splitter).bands[0], (std::vector<double>{1, 0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0}));
}

TEST(CrossOverDesign, FirBandsFollowRaisedCosinesAsSteepAsAsked) {
    Multiband splitter({kFir});
    for (const float steepness : {1.0f, 5.0f}) {
        splitter.SetProcessingParams(4, 4, {2000, 6000, 12000}, kFir, steepness);
        const HostDesign design(splitter);
        for (std::size_t b = 0; b < 4; ++b)
            for (double hz = 500; hz < 22000; hz *= 1.1)
                EXPECT_NEAR(std::abs(FrequencyResponse(design.taps[b], hz, kRate)),
                            IdealBandGain(hz, {2000, 6000, 12000}, b, kRate, 1 - std::sqrt(steepness / 40)),
                            0.012)
                    << "band " << b << " at " << hz;
    }
}

TEST(CrossOverDesign, BrickWallsOnGridPointsStillAddUpToAnImpulse) {
    Multiband splitter({.type = kFir, .rate = 48000});
    splitter.SetProcessingParams(4, 4, {375, 3000, 12000}, kFir, 40);
    const HostDesign design(splitter);
    Samples sum;
    for (const Samples& taps : design.taps) sum = Mixed(sum, taps);
    EXPECT_LT(MaxDifference(sum, Impulse(1024, 511)), 1e-6);
    // The Kaiser window of beta 9 keeps the ripple 8.7 + 9 / 0.1102 = 90 dB down, beyond a transition of
    // (90 - 8) / (2.285 * 2 pi * 1024) of the rate, 268 Hz, to either side of each wall.
    const struct {
        std::size_t band;
        double hz;
    } stops[] = {{0, 675}, {1, 75}, {1, 3300}, {2, 2700}, {2, 12300}, {3, 11700}};
    for (const auto& [band, hz] : stops) EXPECT_LT(ResponseDb(design.taps[band], hz, 48000), -90) << hz;
}

TEST(CrossOverDisplay, TheCurvesMatchTheMeasuredBands) {
    const std::vector<float> grid = {50, 120, 400, 1500, 2000, 5000, 10000, 20000};
    FIR complete({1024, 4096}, {});
    FIR designOnly({1024}, {});
    for (const Settings& settings :
         {Settings{kIir}, Settings{kCascade}, Settings{kFir}, Settings{.type = kFir, .fir = &complete},
          Settings{.type = kFir, .fir = &designOnly}}) {
        Multiband splitter(settings);
        const HostDesign design(splitter);
        splitter.SetFreqsGrid(grid);
        if (settings.type == kCascade) splitter.Set2BandIIRCoefficientsUI(4, design.splits, design.delays);
        const Bands bands = splitter.Split({Impulse(4096)});
        for (unsigned b = 0; b < 4; ++b) {
            if (settings.type == kIir)
                splitter.SetIIRCoefficientsUI(design.bands[b], design.compensatedGains[b], b);
            if (settings.type == kFir) splitter.SetFIRTapsUI(design.taps[b], b);
            std::vector<float> curve(grid.size());
            splitter.GetBandFreqResponse(b, curve, {}, 0);
            for (std::size_t i = 0; i < grid.size(); ++i)
                EXPECT_NEAR(FromDb(curve[i]), std::abs(FrequencyResponse(bands[b][0], grid[i], kRate)),
                            settings.type == kFir ? 2e-3 : 2e-5)
                    << "type " << settings.type << ", band " << b << " at " << grid[i];
        }
    }
}

TEST(CrossOverDisplay, TakesAnyTapCountAndCutsALongGrid) {
    Multiband splitter({});
    splitter.SetFreqsGrid(std::vector<float>(2000, kRate / 4));
    std::vector<float> curve(2000, 7);
    splitter.SetFIRTapsUI({0.25f, 0.5f, 0.25f}, 3);
    splitter.GetBandFreqResponse(3, curve, {}, 0);
    EXPECT_NEAR(curve[1023], ToDb(0.5), 1e-4);
    EXPECT_EQ(curve[1024], 7);

    splitter.SetIIRCoefficientsUI(HostDesign(splitter).bands[3], 0, 3);
    splitter.GetBandFreqResponse(3, curve, {}, 0);
    EXPECT_EQ(curve[0], -400);
}

TEST(CrossOverCutoffs, TrimmingKeepsThemApartAndInRange) {
    const struct {
        std::vector<float> cutoffs;
        unsigned index;
        float hz, want;
    } cases[] = {{{120, 2000, 10000}, 1, 700, 700},
                 {{120, 2000, 10000}, 1, 150, 240},
                 {{120, 2000, 10000}, 1, 9000, 5000},
                 {{120, 2000, 10000}, 0, 5, 20},
                 {{120, 2000, 10000}, 2, 25000, 20000},
                 {{1000, 1200, 1500}, 1, 1200, 750},
                 {{20, 30}, 0, 25, 20},
                 {{120}, 5, 130, 130}};
    for (const auto& c : cases)
        EXPECT_NEAR(CrossOver::TrimCutoffFreq(c.cutoffs, c.index, c.hz, 1), c.want, 1e-5 * c.want);
}

TEST(CrossOverCutoffs, AResetSpreadsToCrowdedNeighbours) {
    const struct {
        std::vector<float> cutoffs;
        unsigned index;
        Counts want;
    } cases[] = {{{120, 2000, 10000}, 1, {1}},
                 {{1500, 2500, 3000}, 0, {0, 1, 2}},
                 {{1500, 6000, 20000}, 2, {0, 1, 2}},
                 {{30, 100, 10000}, 0, {0, 1}},
                 {{120, 2000}, 2, {9}},
                 {{120, 4400, 4500}, 1, {1}},
                 {{1100, 1200, 10000}, 1, {0, 1}}};
    for (const auto& c : cases) {
        Counts indices = {9};
        CrossOver::GetResetCutoffs(c.cutoffs, c.index, indices, 1);
        EXPECT_EQ(indices, c.want);
    }
}

}  // namespace
}  // namespace dsp::test
