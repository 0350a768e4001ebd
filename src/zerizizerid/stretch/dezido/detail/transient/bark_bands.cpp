#include <zerizizerid/stretch/dezido/detail/transient/bark_bands.h>

#include <zerizizerid/utils/rounding.h>

#include <algorithm>
#include <cmath>

namespace dsp::utility {
namespace {

constexpr auto kIntervals = static_cast<unsigned>(kBarkBandEdges.size() - 1);

/// Below this the critical bands are equally wide; above, they grow with frequency.
constexpr float kLinearRangeHz = 500.0f;

float LowerEdgeHz(unsigned band, unsigned grouping) {
    return kBarkBandEdges[std::min(band * grouping, kIntervals)];
}

float CenterHz(unsigned band, unsigned grouping) {
    const float low = LowerEdgeHz(band, grouping);
    const float high = LowerEdgeHz(band + 1, grouping);

    // The choice goes by the band's number, so the first five bands count as linear in every grouping.
    return kBarkBandEdges[band] < kLinearRangeHz ? (low + high) * 0.5f : std::sqrt(low * high);
}

}  // namespace

BarkBands::BarkBands(unsigned grouping, unsigned fftSize, float sampleRate) {
    grouping = std::clamp(grouping, 1u, kMaxGrouping);
    const unsigned count = (kIntervals + grouping - 1) / grouping;
    for (unsigned band = 0; band < count; ++band) centersHz.push_back(CenterHz(band, grouping));
    for (unsigned band = 0; band <= count; ++band) {
        const float bin = static_cast<float>(fftSize) * LowerEdgeHz(band, grouping) / sampleRate;
        edgeBins.push_back(std::min(RoundHalfUp<unsigned>(bin), fftSize / 2 + 1));
    }
}

}  // namespace dsp::utility
