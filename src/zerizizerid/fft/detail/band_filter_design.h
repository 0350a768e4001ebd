#pragma once

#include <vector>

namespace dsp::detail {

/// The band that a filter passes, or with `inverted` stops. Edges are fractions of the sample rate, 0 to 0.5.
struct FilterBand {
    double lowCutoff = 0.0;
    double highCutoff = 0.5;
    bool inverted = false;

    bool IsFullRange() const { return lowCutoff == 0.0 && highCutoff == 0.5; }
};

/// Designs `length` (3 or more) linear-phase taps, centred on `length` / 2, by sampling the ideal response
/// and applying a Kaiser window for `attenuationDb`.
std::vector<double> DesignBandFilter(const FilterBand& band, int length, double attenuationDb);

}  // namespace dsp::detail
