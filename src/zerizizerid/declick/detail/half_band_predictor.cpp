/*
 * Estimates a sample as a weighted sum of every other sample around it, with windowed sinc
 * weights. The two usual lengths are designed once at construction, and any other length, as
 * needed near the ends of a block, is designed anew in the call.
 */
#include <zerizizerid/declick/detail/half_band_predictor.h>

#include <zerizizerid/utils/detail/cosine_windows.h>
#include <zerizizerid/utils/detail/sinc.h>

#include <algorithm>
#include <cassert>
#include <cmath>
#include <numbers>

namespace dsp::declick {
namespace {

// The weights do not quite sum to 1, so they are applied around the middle of the samples' range.
float FilterEveryOther(const float* first, const double* weights, int taps) {
    float lowest = first[0];
    float highest = first[0];
    double sum = 0;
    double gain = 0;
    for (int i = 0; i < taps; ++i) {
        const float sample = first[2 * i];
        lowest = std::min(lowest, sample);
        highest = std::max(highest, sample);
        sum += weights[i] * sample;
        gain += weights[i];
    }
    // A constant input has to come out unchanged: for samples of 5 and weights that sum to 0.98,
    // 4.9 + 5 * 0.02 gives 5.
    const float middle = (lowest + highest) / 2;
    return static_cast<float>(sum + middle * (1 - gain));
}

}  // namespace

HalfBandPredictor::HalfBandPredictor() : shortWeights_(Design(kShortTaps)), longWeights_(Design(kLongTaps)) {}

float HalfBandPredictor::Predict(std::span<const float> block, int index, int taps) const {
    taps = std::min({taps, index - 2, static_cast<int>(block.size()) - index});
    assert(taps >= 4 && taps <= kLongTaps);
    // With 32 taps this reads from index - 31 to index + 31 in steps of two, which skips the
    // sample itself.
    const float* first = &block[index - taps + 1];
    if (taps == kShortTaps) return FilterEveryOther(first, shortWeights_.data(), taps);
    if (taps == kLongTaps) return FilterEveryOther(first, longWeights_.data(), taps);
    return FilterEveryOther(first, Design(taps).data(), taps);
}

HalfBandPredictor::Weights HalfBandPredictor::Design(int taps) {
    using std::numbers::pi;
    const int centre = (taps - 2) / 2;
    Weights weights{};
    for (int i = 0; i < taps; ++i) {
        // For 32 taps, weights 15 and 16 fall at -pi / 2 and pi / 2, with the predicted sample
        // midway between them.
        const double angle = (i - 0.5 - centre) / centre * (taps - 2) * pi / 2;
        const double hamming = detail::HammingAt(2 * pi * (2 * centre + 1 - i) / (taps - 1));
        weights[i] = detail::Sinc(angle) * hamming;
    }
    return weights;
}

}  // namespace dsp::declick
