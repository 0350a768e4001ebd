#include <zerizizerid/filters/fir.h>

#include <support/measures.h>
#include <support/signals.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace dsp::test {
namespace {

/// At the default size, bin numbers are hertz.
Samples Decibels(const std::vector<NodeFR>& nodes, unsigned fftSize = 16000) {
    Samples out = Constant(fftSize / 2 + 1, 42);
    FIR({}, {}).BuildFreqResp(nodes.data(), static_cast<unsigned>(nodes.size()), out.data(), fftSize, 16000,
                              true);
    return out;
}

TEST(FIRNodes, ShapesHaveTheirGainsAlongTheLogAxis) {
    // With this width a band spans an octave to each side; the other types have one to each transition half.
    const float bandWidth = 1 / std::log(2.0f);
    const float width = std::pow(bandWidth, 2.0f / 3);
    const struct {
        NodeFR node;
        double wantDb[7];
    } cases[] = {{{1000, 0.5f, bandWidth, 12, 0, NodeFR::kBand}, {0, 0, 3, 6, 3, 0, 0}},
                 {{1000, 0, width, 2, 0, NodeFR::kLowPass}, {0, 0, -1.559, -6, -13.243, -20.485, -34.971}},
                 {{1000, 0, width, 2, 0, NodeFR::kHighPass}, {-34.971, -20.485, -13.243, -6, -1.559, 0, 0}},
                 {{1000, 1, width, -12, 0, NodeFR::kLowShelf}, {-12, -12, -10.243, -6, -1.757, 0, 0}},
                 {{1000, 1, width, -12, 0, NodeFR::kHighShelf}, {0, 0, -1.757, -6, -10.243, -12, -12}},
                 {{1000, 1, width, -12, 0, 5}, {}},
                 {{}, {}}};
    const int probesHz[] = {250, 500, 707, 1000, 1414, 2000, 4000};
    std::vector<NodeFR> all;
    Samples sum;
    for (const auto& c : cases) {
        const Samples curve = Decibels({c.node});
        for (std::size_t i = 0; i < std::size(probesHz); ++i)
            EXPECT_NEAR(curve[probesHz[i]], c.wantDb[i], 0.01) << c.node.type << " at " << probesHz[i];
        all.push_back(c.node);
        sum = Mixed(sum, curve);
    }
    EXPECT_LT(MaxDifference(Decibels(all), sum), 1e-3);

    Samples gains(8001);
    FIR::RunBuildFreqResp(all.data(), static_cast<unsigned>(all.size()), gains.data(), 16000, 16000);
    EXPECT_NEAR(ToDb(gains[1000]), -18, 0.001);
}

TEST(FIRNodes, NarrowBandsAreWidenedAndKeptBelowNyquist) {
    for (const auto& [hz, centre] : {std::pair{4000.0f, 4000u}, {8000.0f, 7990u}}) {
        const Samples curve = Decibels({{hz, 1, 5000, 6}});
        EXPECT_EQ(PeakPosition(curve), centre);
        EXPECT_NEAR(curve[centre], 6, 0.01);
        EXPECT_NEAR(curve[centre - 5], 3, 0.05);
        EXPECT_NEAR(curve[centre + 10], 0, 0.01);
    }
}

TEST(FIRNodes, ExtremeNodesStayFiniteAndInvalidOnesAreSkipped) {
    for (int type = NodeFR::kBand; type <= NodeFR::kHighShelf; ++type) {
        for (const float width : {0.1f, 0.005f, 1e-30f, 1e5f})
            EXPECT_TRUE(AllFinite(Decibels({{1000, 1, width, 6, 0, type}}, 256))) << type << " " << width;
        for (const float bad : {0.0f, -1.0f, std::nanf(""), std::numeric_limits<float>::infinity()})
            EXPECT_EQ(Decibels({{bad, 1, 1, 6, 0, type}, {1000, 1, bad, 6, 0, type}}, 256), Silence(129));
    }
    EXPECT_NEAR(Decibels({{1000, 1, 0.005f, 6}})[1000], 6, 0.001);
}

}  // namespace
}  // namespace dsp::test
