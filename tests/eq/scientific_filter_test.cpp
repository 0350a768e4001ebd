#include <gtest/gtest.h>
#include <support/blocks.h>
#include <support/measures.h>
#include <support/signals.h>
#include <support/spectrum.h>
#include <zerizizerid/eq/detail/scientific_store.h>
#include <zerizizerid/eq/scientific_filter.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace dsp::test {
namespace {

using Filter = scientificfilter::ScientificFilterDSP;

/// Mono at 0 dB, with the parameters from kFamily on.
Filter Make(std::initializer_list<double> values) {
    Filter filter;
    filter.SetChannels(1);
    filter.SetParameter(Filter::kGain, 0);
    int index = 0;
    for (const double value : values) filter.SetParameter(index++, static_cast<float>(value));
    return filter;
}

Samples Filtered(Filter& filter, Signal signal) {
    filter.Process(signal.Pointers(), signal.Pointers(), static_cast<int>(signal.Frames()));
    return signal[0];
}

double Warp(double f) {
    return std::tan(std::numbers::pi * f);
}

double Chebyshev(int order, double x) {
    return x <= 1 ? std::cos(order * std::acos(x)) : std::cosh(order * std::acosh(x));
}

/// For the edges 0.1, 0.15, 0.25 and 0.3.
double PrototypeFrequency(int type, double f) {
    const double t = Warp(f);
    if (type <= 2) return type == 1 ? t / Warp(0.1) : Warp(0.15) / t;
    const double low = Warp(type == 3 ? 0.15 : 0.1), high = Warp(type == 3 ? 0.25 : 0.3);
    return std::pow(std::abs((t * t - low * high) / (t * (high - low))), type == 3 ? 1 : -1);
}

TEST(ScientificFilter, MatchesTheClosedFormsInEveryBandType) {
    const double stopEdges[][2] = {{}, {0.15, 0.15}, {0.1, 0.1}, {0.1, 0.3}, {0.15, 0.25}};
    for (const int family : {1, 2, 3}) {
        for (const int type : {1, 2, 3, 4}) {
            for (const int order : {3, 4}) {
                Filter filter = Make({1. * family, 1. * type, 1. * order, 1, 40, 0.1, 0.15, 0.25, 0.3, 1});
                const Samples impulse = Filtered(filter, {Impulse(2048)});
                const double stop = std::min(PrototypeFrequency(type, stopEdges[type][0]),
                                             PrototypeFrequency(type, stopEdges[type][1]));
                for (const double f : {0.07, 0.13, 0.22, 0.33}) {
                    const double w = PrototypeFrequency(type, f);
                    const double loss = family == 1   ? std::pow(w, order)
                                        : family == 2 ? std::sqrt(std::pow(10, 0.1) - 1) * Chebyshev(order, w)
                                                      : 100 / Chebyshev(order, stop / w);
                    double magnitude, phase, delay;
                    filter.GetAnalysisData(f * 44100, magnitude, phase, delay);
                    EXPECT_NEAR(ToDb(magnitude), -ToDb(std::hypot(1, loss)), 0.01) << family << type << order;
                    const auto drawn = std::polar(magnitude, phase * std::numbers::pi / 180);
                    EXPECT_LT(std::abs(drawn - FrequencyResponse(impulse, f, 1)), 1e-4);
                }
            }
        }
    }
}

/// Chebyshev, with the ripple derived, or inverse Chebyshev: the textbook responses of the order asked for
/// that are exactly `attenuationDb` down at the nearer stopband edge.
TEST(ScientificFilter, ChebyshevFiltersOfEveryOrderReachTheirAttenuation) {
    const double stopEdges[][2] = {{}, {0.15, 0.15}, {0.1, 0.1}, {0.1, 0.3}, {0.15, 0.25}};
    for (const int family : {2, 3}) {
        for (const int type : {1, 2, 3, 4}) {
            for (int order = 2; order <= 8; ++order) {
                for (const double attenuationDb : {40, 60}) {
                    Filter filter =
                        Make({1. * family, 1. * type, 1. * order, 1, attenuationDb, 0.1, 0.15, 0.25, 0.3});
                    filter.SetBounds(Filter::kOrderMode, 0, 2);
                    filter.SetParameter(Filter::kOrderMode,
                                        family == 2 ? Filter::kOrderGivenAttenuation : Filter::kOrderGiven);
                    const double stop = std::min(PrototypeFrequency(type, stopEdges[type][0]),
                                                 PrototypeFrequency(type, stopEdges[type][1]));
                    const double excess = std::sqrt(std::pow(10, attenuationDb / 10) - 1);
                    const auto lossDb = [&](double w) {
                        const double loss = family == 2
                                                ? excess * Chebyshev(order, w) / Chebyshev(order, stop)
                                                : excess / Chebyshev(order, stop / w);
                        return ToDb(std::hypot(1, loss));
                    };
                    for (const double f : {0.07, 0.13, 0.22, 0.33, stopEdges[type][0], stopEdges[type][1]}) {
                        double magnitude, phase, delay;
                        filter.GetAnalysisData(f * 44100, magnitude, phase, delay);
                        EXPECT_NEAR(-ToDb(magnitude), lossDb(PrototypeFrequency(type, f)), 1e-3)
                            << family << type << order << " " << attenuationDb << " " << f;
                    }
                    EXPECT_NEAR(filter.QueryActualRipple(), lossDb(1), 1e-3) << family << type << order;
                }
            }
        }
    }
}

/// The lowest order N with cosh(N arccosh r) at least sqrt((10^(A/10) - 1) / (10^(R/10) - 1)), worked out for
/// the edges 0.1 and 0.2, where r = 2.236.
TEST(ScientificFilter, ChebyshevTakesTheLowestOrderThatMeetsTheTolerances) {
    const struct {
        double attenuationDb, rippleDb;
        int order;
    } cases[] = {{18, 3, 2}, {30, 3, 3},   {40, 3, 4},   {40, 1, 5},
                 {60, 1, 6}, {60, 0.1, 7}, {80, 0.5, 8}, {40, 0.05, 6}};
    for (const int family : {2, 3}) {
        for (const auto& c : cases) {
            Filter filter = Make({1. * family, 1, 1, 0, c.attenuationDb, 0.1, 0.2, 0, 0, c.rippleDb});
            EXPECT_EQ(filter.QueryOrderValues(), c.order)
                << family << " " << c.attenuationDb << " " << c.rippleDb;
            double magnitude, phase, delay;
            filter.GetAnalysisData(0.1 * 44100, magnitude, phase, delay);
            EXPECT_LE(-ToDb(magnitude), c.rippleDb + 1e-3);
            filter.GetAnalysisData(0.2 * 44100, magnitude, phase, delay);
            EXPECT_GE(-ToDb(magnitude), c.attenuationDb - 1e-3);
        }
    }
}

TEST(ScientificFilter, BesselEdgeLevels) {
    double order = 0;
    for (const double wantDb : {-3.01, -3.01, -3.25, -2.92, -2.33, -2.08, -1.94, -1.94}) {
        Filter filter = Make({0, 1, order++, 1, 10, 0.1});
        EXPECT_NEAR(ResponseDb(Filtered(filter, {Impulse(1024)}), 0.1, 1), wantDb, 0.01);
    }
}

TEST(ScientificFilter, ChoosesAndLimitsTheOrderInBothPrecisions) {
    const std::pair<Filter, int> cases[] = {{Make({1, 1, 1, 0, 40, 0.1, 0.2}), 12},
                                            {Make({1, 1, 1, 0, 40, 0.1, 0.1}), 66},
                                            {Make({1, 3, 41}), 40},
                                            {Make({1, 3, 11.95}), 12},
                                            {Make({2, 1, 1, 0, 40, 0.1, 0.2, 0, 0, 1}), 5},
                                            {Make({2, 1, 1, 0, 190, 0.1, 0.101}), 18}};
    for (auto [filter, order] : cases) {
        EXPECT_EQ(filter.QueryOrderValues(), order);
        Filter::FilterData data;
        Filter::FiltStruct store;
        filter.ParamsToLpAmp(data);
        filter.InitFiltStruct(store);
        EXPECT_EQ(filter.DesignFilter(data, store), 0);
        EXPECT_EQ(data.order, order);
    }
}

double LevelDb(const Filter::FiltStruct& store, double fraction) {
    return ToDb(std::abs(scientificfilter::StoreResponse(store, fraction)));
}

TEST(ScientificFilter, SinglePrecisionKeepsThePassband) {
    for (const double family : {0, 1, 2, 3}) {
        for (double order = 1; order <= 8; ++order) {
            for (const double edge : {0.05, 0.2, 0.4}) {
                Filter filter = Make({family, 1, order, 1, 40, edge, 1.2 * edge});
                Filter::FilterData data;
                Filter::FiltStruct single{}, exact{};
                filter.ParamsToLpAmp(data);
                EXPECT_EQ(filter.DesignFilter(data, single), filter.dDesignFilter(data, exact));
                EXPECT_EQ(single.structure + Filter::FiltStruct::kDoublePrecision, exact.structure);
                for (const double f : {0.0, edge / 2, edge})
                    EXPECT_NEAR(LevelDb(single, f), LevelDb(exact, f), 0.05) << family << order << edge;
            }
        }
    }
}

TEST(ScientificFilter, ChebyshevDerivesItsRippleFromTheAttenuation) {
    Filter filter = Make({2, 1, 4, 1, 40, 0.1, 0.2});
    filter.SetBounds(Filter::kOrderMode, 0, 2);
    filter.SetParameter(Filter::kOrderMode, Filter::kOrderGivenAttenuation);
    const double rippleDb = ToDb(std::hypot(1, 100 / Chebyshev(4, Warp(0.2) / Warp(0.1))));
    EXPECT_NEAR(filter.QueryActualRipple(), rippleDb, 1e-4);
    const Samples impulse = Filtered(filter, {Impulse(2048)});
    EXPECT_NEAR(ResponseDb(impulse, 0.1, 1), -rippleDb, 0.01);
    EXPECT_NEAR(ResponseDb(impulse, 0.2, 1), -40, 0.01);
}

TEST(ScientificFilter, UnknownModeOrFamilyLeavesTheDefaultLowPass) {
    for (const auto& [family, status] : {std::pair<std::uint16_t, int>{2, 99}, {4, 999}}) {
        Filter filter;
        Filter::FilterData data;
        Filter::FiltStruct store;
        filter.ParamsToLpAmp(data);
        filter.InitFiltStruct(store);
        data.family = family;
        data.orderMode = 3;
        EXPECT_EQ(filter.dDesignFilter(data, store), status);
        EXPECT_EQ(store.structure, 5);
        EXPECT_NEAR(LevelDb(store, 0.1), -1, 0.02);
    }
}

TEST(ScientificFilter, PassesAudioWithImpossibleSettings) {
    for (Filter filter : {Make({1, 1, 4, 1, 10, 0}), Make({0, 3, 4, 1, 10, 0.1, 0.3, 0.2}),
                          Make({3, 1, 4, 1, 0}), Make({2, 1, 4, 0, 40, 0.2, 0.1})}) {
        EXPECT_EQ(Filtered(filter, {Noise(64)}), Noise(64));
        EXPECT_EQ(filter.QueryActualRipple(), 0);
    }
}

TEST(ScientificFilter, TakesABadSampleAsSilence) {
    Signal in = Programme(2, 40000, 44100);
    for (Samples& channel : in) std::fill(channel.begin() + 20000, channel.end(), 0.0f);
    for (const int blockFrames : {512, 700}) {
        const Signal spoilt = Spoilt(Spoilt(in, 2000, blockFrames), 21000, blockFrames);
        for (const auto& settings : {std::vector<double>{1, 1, 10, 1, 10, 0.03},
                                     {0, 2, 6, 1, 10, 0.1},
                                     {2, 3, 8, 1, 40, 0.1, 0.15, 0.25, 0.3, 1},
                                     {3, 4, 7, 1, 60, 0.05, 0.1, 0.2, 0.3}}) {
            const auto run = [&](const Signal& signal) {
                Filter filter = Make({});
                filter.SetChannels(2);
                filter.SetParameter(Filter::kGain, 12);
                int index = 0;
                for (const double value : settings) filter.SetParameter(index++, static_cast<float>(value));
                return RunInBlocks(signal, blockFrames, [&](float** from, float** to, int frames) {
                    filter.Process(from, to, frames);
                });
            };
            EXPECT_EQ(FirstDifference(run(spoilt), run(Admitted(spoilt))), "")
                << "family " << settings[0] << ", band " << settings[1] << ", blocks of " << blockFrames;
        }
    }
}

/// Ordinary input can still overflow a filter: here the sections of a Bessel low-pass at 4 Hz, with +50 dB.
TEST(ScientificFilter, AnOverflowSilencesTheBlockAndRestarts) {
    Filter filter = Make({0, 1, 6, 1, 10, 0.0001});
    filter.SetParameter(Filter::kGain, 50);
    Filter fresh = filter;
    EXPECT_EQ(Filtered(filter, {Constant(8192, 0x1p20)}), Silence(8192));
    EXPECT_EQ(Filtered(filter, {Noise(600)}), Filtered(fresh, {Noise(600)}));
}

TEST(ScientificFilter, GroupDelayOfATwoPointAverageIsHalfASample) {
    Filter filter = Make({1, 1, 1, 1, 10, 0.25});
    double magnitude, phase, delayMs;
    for (const double hz : {1000, 2000, 2000}) {
        filter.GetAnalysisData(hz, magnitude, phase, delayMs);
        EXPECT_NEAR(delayMs, 0.5 / 44.1, 1e-9);
    }
}

}  // namespace
}  // namespace dsp::test
