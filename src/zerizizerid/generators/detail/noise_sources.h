#pragma once

#include <zerizizerid/generators/detail/pink_sources.h>
#include <zerizizerid/generators/detail/random_generators.h>

#include <array>
#include <cstddef>

namespace dsp::noise::detail {

/// Three sources of one colour, and the pair of channels that a relation makes of them. Full scale is 32767,
/// except for pink noise, which stays within 16. Grey noise is still white here. Nothing allocates.
class NoiseSources {
public:
    struct Settings {
        int color = 0;
        int relation = 0;
        double levelDb = 0;  ///< Only brown noise heeds it.
        double widthMicroseconds = 0;
        int sampleRate = 0;
    };

    /// Seeds every generator from the processor clock.
    void Restart(const Settings& settings);

    void Generate(std::size_t frames, float* first, float* second);

    /// One value of the white, the brown and the pink source. There are three walks and six records.
    double getnoise3() { return gaussian_.rndd(amplitude_); }
    double getnoise1(int walk, double leak);
    double getnoise2(int record) { return pink_[record].stochastic.NewPinkNext(streams_); }

    /// The sources that no colour uses.
    void pinkSetRange(int record, int low, int high, int span, dsp::detail::AdditiveRandom& counterStarts);
    int pinkNext(int record) { return pink_[record].counter.pinkNext(congruential_); }
    double fRandom2() { return minimalStandard_.fRandom2(); }

private:
    static constexpr int kDelayLength = 44;

    struct PinkRecord {
        StochasticPink stochastic;
        CounterPink counter;
    };

    /// Also gives the generator that the pink counters draw their starts from, which only a restart uses.
    dsp::detail::AdditiveRandom srndd();
    void SetWidth(double microseconds, int sampleRate);
    double Draw(int source, double leak);
    void getnoisenew(float* first, float* second, double leak);
    void MixSpatially(float* first, float* second, double leak);

    int color_ = 0;
    int relation_ = 0;
    double amplitude_ = 0;
    double walkScale_ = 1;
    std::array<double, 3> walks_{};
    std::array<PinkRecord, 6> pink_;

    double centreWeight_ = 1;
    double sideWeight_ = 1;
    int delayFrames_ = 0;
    int writeIndex_ = 0;
    std::array<std::array<double, kDelayLength>, 2> sideLines_{};

    Congruential21 congruential_;
    MinimalStandard minimalStandard_;
    LaggedAdditive gaussian_;
    ElevenStreams streams_;
};

}  // namespace dsp::noise::detail
