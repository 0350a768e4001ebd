/*
 * Works out per-bin weights once, so that spreading band values over an FFT's bins later takes
 * just multiplications and additions. Init() asks SupportAt() which bands shape the curve at each
 * bin, stores their Lagrange weights and groups neighbouring bins that share the same bands.
 * Apply() then handles one group at a time.
 */
#include <zerizizerid/stretch/dezido/detail/transient/band_interpolator.h>

#include <kivaccelerate/arithmetic.h>

#include <cassert>

namespace dsp::utility {
namespace {

namespace vec = kivaccelerate::utility;

/// The polynomial that is 1 at nodes[own] and 0 at the other nodes.
float LagrangeWeight(std::span<const float> nodes, std::size_t own, float x) {
    float numerator = 1.0f;
    float denominator = 1.0f;
    for (std::size_t other = 0; other < nodes.size(); ++other) {
        if (other == own) continue;
        numerator *= x - nodes[other];
        denominator *= nodes[own] - nodes[other];
    }
    // A lone node leaves both products at 1, which makes the curve flat outside the centres.
    return numerator / denominator;
}

}  // namespace

BandInterpolator::Support BandInterpolator::SupportAt(float hz, std::span<const float> centersHz) {
    const std::size_t lastInterval = centersHz.size() - 2;
    std::size_t interval = 0;
    while (interval < lastInterval && hz >= centersHz[interval + 1]) ++interval;

    // With centres at 500, 1500, 2500 and 3500 Hz, 1000 Hz lies in interval 0 and gets the line
    // through bands 0 and 1, while 2000 Hz lies in interval 1 and gets the cubic through bands 0
    // to 3.
    if (interval == 0) return hz < centersHz.front() ? Support{0, 1} : Support{0, 2};
    if (interval < lastInterval) return {interval - 1, kMaxTerms};
    return hz < centersHz.back() ? Support{interval, 2} : Support{interval + 1, 1};
}

void BandInterpolator::Init(std::span<const float> centersHz, unsigned fftSize, float sampleRate) {
    assert(centersHz.size() >= 2);
    const std::size_t numBins = fftSize / 2 + 1;
    runs_.clear();
    for (auto& weights : weights_) weights.assign(numBins, 0.0f);

    for (std::size_t bin = 0; bin < numBins; ++bin) {
        const float hz = static_cast<float>(bin) * sampleRate / static_cast<float>(fftSize);
        const Support support = SupportAt(hz, centersHz);
        if (runs_.empty() || runs_.back().support != support) runs_.push_back({support, bin, 0});
        ++runs_.back().bins;

        const auto nodes = centersHz.subspan(support.firstBand, support.bands);
        for (std::size_t i = 0; i < nodes.size(); ++i) weights_[i][bin] = LagrangeWeight(nodes, i, hz);
    }
}

void BandInterpolator::Apply(const float* perBand, float* perBin) const {
    for (const Run& run : runs_) {
        const float* values = perBand + run.support.firstBand;
        float* out = perBin + run.firstBin;
        // The first term overwrites the output, so the caller need not clear it.
        vec::MulConstant(run.bins, &weights_[0][run.firstBin], out, values[0]);
        for (std::size_t i = 1; i < run.support.bands; ++i)
            vec::AddProductConstant(run.bins, &weights_[i][run.firstBin], out, values[i]);
    }
}

}  // namespace dsp::utility
