#pragma once

#include <array>
#include <span>

namespace dsp::declick {

/// Predicts a sample from those at odd distances on both sides, as if the audio filled only the lower half
/// of the band.
class HalfBandPredictor {
public:
    static constexpr int kShortTaps = 32;
    static constexpr int kLongTaps = 64;

    HalfBandPredictor();

    /// Uses `taps` (at most kLongTaps), or fewer near the ends of the block. `index` lies at least 6 samples
    /// from both.
    float Predict(std::span<const float> block, int index, int taps) const;

private:
    using Weights = std::array<double, kLongTaps>;

    static Weights Design(int taps);

    Weights shortWeights_;
    Weights longWeights_;
};

}  // namespace dsp::declick
