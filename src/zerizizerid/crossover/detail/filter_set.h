#pragma once

#include <zerizizerid/crossover/cross_over.h>
#include <zerizizerid/crossover/cross_over_2band.h>
#include <zerizizerid/crossover/detail/linkwitz_riley.h>

#include <optional>
#include <span>

namespace dsp::crossover {

/// Every recursive filter that one setting of the crossover needs, for both of the types that use them.
struct ZERIZIZERID_INTERNAL CrossOver::FilterSet {
    /// One band of one channel: a low-pass or a high-pass, its gain, and the high-pass of a middle band.
    struct Band {
        IIRFilter first = detail::UnloadedFilter();
        float compensatedGain = 1;
        std::optional<IIRFilter> second;
    };

    FilterSet(unsigned numChannels, float sampleRate, unsigned maxBlockSize);

    static bool HasSecondFilter(unsigned band) { return band > 0 && band + 1 < detail::kMaxBands; }

    /// Loads a band of every channel with the coefficients of its first filter, or of both.
    void LoadBand(unsigned band, std::span<const double> coefficients, float compensatedGain,
                  bool clearState);

    void Reset();

    std::vector<std::array<Band, detail::kMaxBands>> channels;
    std::vector<CrossOver2Band> twoBandSplits;
};

}  // namespace dsp::crossover
